#pragma once

#include <array>

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace dravik::app {

class THttpThread;

// The update dialog "Обновление"; a QDialog. It shows the check in progress, its failure, "up to
// date", or the newer version with its notes and the download button.
class TFormUpdate : public QDialog {
    Q_OBJECT
public:
    // The tag of the dialog.
    enum State { Checking = 0, Failed = 1, UpToDate = 2, NewerShown = 3 };

    explicit TFormUpdate(QWidget* Owner);
    ~TFormUpdate() override;

    // The first activation: starts the check, once.
    void FormActivate();
    // Shows the dialog modally (through ExecModal); starts the check when it has not started yet.
    int showModal();

    int tag() const { return FTag; }
    bool firstActive() const { return FFirstActive; }
    bool cancelled() const { return FCancelled; }
    bool isShownModally() const { return FShownModally; }
    THttpThread* updateThread() const { return FUpdateThread; }

    // The result of the download, in the user-interface thread.
    void ShowResult(const QByteArray& Body, const QString& Err);

signals:
    // After ShowResult has settled the dialog's state (not after a cancel).
    void resultShown(int Tag);

private:
    void ButtonCancelClick();
    void ButtonCloseClick();
    void ButtonDownloadClick();
    void showCheckPanel(const QString& Text, int Tag);

    QWidget* FPanelCheck = nullptr;
    QLabel* FLabelCheck = nullptr;
    QPushButton* FButtonCancel = nullptr;
    QWidget* FPanelClient = nullptr;
    QLabel* FLabelTitle = nullptr;
    QLabel* FLabelVersion = nullptr;
    QLabel* FLabelText = nullptr;
    std::array<QLabel*, 5> FNoteLabels{};
    QPushButton* FButtonDownload = nullptr;
    QPushButton* FButtonClose = nullptr;

    THttpThread* FUpdateThread = nullptr;
    bool FFirstActive = true;
    bool FCancelled = false;
    bool FShownModally = false;
    int FTag = Checking;
};

} // namespace dravik::app
