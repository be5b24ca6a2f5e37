#pragma once

#include <memory>
#include <thread>

#include <QMainWindow>
#include <QString>

#include "imaging/Bitmap32.h"

class QLabel;
class QMessageBox;
class QProgressBar;

namespace dravik::app {

class BitmapView;

// A first window of the program: develops one RAW photograph on a worker thread (half size, the
// file's own settings) and shows it scaled to fit. Titled "Dravik".
class RawPreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RawPreviewWindow(QWidget* parent = nullptr);
    ~RawPreviewWindow() override;

    // Starts developing FileName; a development still running is waited for first.
    void openFile(const QString& FileName);

    bool isDeveloping() const { return FDeveloping; }
    BitmapView* view() const { return FView; }
    // The message box of the last failure, while it is shown; null otherwise.
    QMessageBox* errorBox() const;

    // The first RAW file (by name) in Folder, or an empty string.
    static QString firstRawFile(const QString& Folder);

signals:
    void imageShown();
    void openFailed(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Result {
        QString FileName;
        std::shared_ptr<imaging::Bitmap32> Bitmap;
        QString Error; // the decoder's English diagnostic; empty on success
    };

    void develop(const QString& FileName);
    void showProgress(int Event, int Position);
    void showResult(const Result& R);
    void showError(const QString& FileName, const QString& Details);

    BitmapView* FView = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FStatus = nullptr;
    bool FDeveloping = false;
    bool FClosing = false;
    std::thread FWorker; // last member: joined before anything it reports to goes away
};

} // namespace dravik::app
