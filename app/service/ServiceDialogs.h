#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QWidget;

namespace dravik::app {

class TFormUpdate;
class TThreadCheckNews;

// The main window's way to the service dialogs: what its start timer, menu and close query do
// about the review request, the news, the update check, the About box, the social-network
// invitation and the hidden dialogs. Nothing here waits for the network: downloads run in the
// background and their dialogs come up when (and if) an answer arrives.
//
// Wiring in the main window (which owns one ServiceDialogs):
//   TimerDialogs (1 s, single shot, started on the first show) -> onStartTimer(this)
//   menu "Проверить обновление..." -> checkUpdatesNow(this); "О программе..." -> showAbout(this);
//   "Восстановить скрытые диалоговые окна" -> restoreHiddenDialogs(this)
//   close query: when GetRunsCount() returned 2 -> onSecondRunClosing(this, SocialDialogN)
// and in main(): a TApplication instead of a QApplication, with TApplication::SetContextProvider
// telling the error report the active page and the photograph.
class ServiceDialogs : public QObject {
    Q_OBJECT
public:
    explicit ServiceDialogs(QObject* parent = nullptr);
    ~ServiceDialogs() override;

    // TimerDialogs fired (once, a second after the first show): the review request when it is due;
    // otherwise the news check; the automatic update check when the review request was shown or
    // no news download was started.
    void onStartTimer(QWidget* Parent);

    // The review request, modally, when due (5 days after the first start, then every 14 days).
    bool offerReviewIfDue(QWidget* Parent);
    // Starts the news download when due; true when one was started.
    bool CheckNewsIfDue(QWidget* Parent);
    // Starts the automatic update check when due; its dialog comes up only for a newer version.
    void CheckUpdatesIfDue(QWidget* Owner);

    // Menu "Проверить обновление...": a new update dialog, shown modally, checking at once.
    void checkUpdatesNow(QWidget* Parent);
    // Menu "О программе...".
    void showAbout(QWidget* Parent);
    // Close query of the second run (GetRunsCount returned 2): one of the two invitations, the
    // second when SocialDialogN is not 0.
    void onSecondRunClosing(QWidget* Parent, int SocialDialogN);
    // Menu "Восстановить скрытые диалоговые окна": asks, restores, informs. True when restored.
    bool restoreHiddenDialogs(QWidget* Parent);

    // The update dialog of the last check (automatic or from the menu), while it exists.
    TFormUpdate* updateForm() const;
    bool newsRunning() const { return FNews != nullptr; }

signals:
    // The news download is over; Shown tells whether a dialog was shown.
    void newsFinished(bool Shown);

private:
    void ShowNews(const QByteArray& TextStream, const QByteArray& ImageStream);

    QPointer<TFormUpdate> FUpdateForm;
    QPointer<QWidget> FNewsParent;
    TThreadCheckNews* FNews = nullptr;
};

} // namespace dravik::app
