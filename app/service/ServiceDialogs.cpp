/*
 * Carries out the main window's service actions: the review request, news, update checks, the
 * About box, the social invitation and restoring hidden dialogs. A news download is held in FNews
 * from CheckNewsIfDue until its finished signal reaches ShowNews; while FNews is set, no second
 * download starts. The current update dialog lives in the QPointer FUpdateForm and is replaced by
 * each check. Modal dialogs go through ExecModal, so a replacement runner can answer them.
 */
#include "service/ServiceDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QWidget>

#include "service/ModalDialogs.h"
#include "service/ServiceSchedule.h"
#include "service/ServiceText.h"
#include "service/TFormAbout.h"
#include "service/TFormNews.h"
#include "service/TFormReview.h"
#include "service/TFormSocial.h"
#include "service/TFormUpdate.h"
#include "service/TThreadCheckNews.h"

namespace dravik::app {

ServiceDialogs::ServiceDialogs(QObject* parent) : QObject(parent) {}

ServiceDialogs::~ServiceDialogs()
{
    // A download still running is aborted before this object, its parent, destroys it.
    if (FNews)
        FNews->abort();
}

TFormUpdate* ServiceDialogs::updateForm() const
{
    return FUpdateForm.data();
}

void ServiceDialogs::onStartTimer(QWidget* Parent)
{
    // If the review request is shown, the update check follows. If a news download starts, the
    // update check is skipped this time. If news is not due, or a download is already running, the
    // update check runs.
    if (offerReviewIfDue(Parent) || !CheckNewsIfDue(Parent))
        CheckUpdatesIfDue(Parent);
}

bool ServiceDialogs::offerReviewIfDue(QWidget* Parent)
{
    if (!service::ReviewDue(QDateTime::currentDateTime()))
        return false;
    TFormReview dialog(Parent);
    ExecModal(dialog);
    // Recorded after the dialog closes, with the user's choice from its check box.
    service::MarkReviewShown(QDateTime::currentDateTime(), dialog.neverAgain());
    return true;
}

bool ServiceDialogs::CheckNewsIfDue(QWidget* Parent)
{
    if (FNews || !service::StartNewsCheckIfDue(QDateTime::currentDateTime()))
        return false;
    // Kept as a QPointer, so a window closed during the download reads as null.
    FNewsParent = Parent;
    FNews = new TThreadCheckNews(this);
    connect(FNews, &TThreadCheckNews::finished, this, &ServiceDialogs::ShowNews);
    FNews->start();
    return true;
}

void ServiceDialogs::ShowNews(const QByteArray& TextStream, const QByteArray& ImageStream)
{
    // deleteLater() is used because this slot is running from the downloader's own signal.
    FNews->deleteLater();
    FNews = nullptr;
    bool shown = false;
    // An empty text stream means there is no news; text that does not decode as UTF-16 also shows
    // no dialog.
    const std::optional<QString> text
        = TextStream.isEmpty() ? std::nullopt : service::DecodeUtf16Text(TextStream, service::ByteOrderMark::Optional);
    if (text) {
        const QImage picture = TFormNews::DecodePicture(ImageStream);
        // The answer can arrive much later, so the window active at that moment owns the dialog.
        // Otherwise the stored parent is used, which may by then be null.
        QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : FNewsParent.data();
        TFormNews dialog(owner);
        if (dialog.FillNews(*text, picture)) {
            shown = true;
            dialog.showModal();
        }
    }
    emit newsFinished(shown);
}

void ServiceDialogs::CheckUpdatesIfDue(QWidget* Owner)
{
    if (!service::UpdateCheckDue(QDateTime::currentDateTime()))
        return;
    // Only one update dialog exists at a time; deleting a null QPointer does nothing.
    delete FUpdateForm.data();
    FUpdateForm = new TFormUpdate(Owner);
    FUpdateForm->FormActivate();
}

void ServiceDialogs::checkUpdatesNow(QWidget* Parent)
{
    delete FUpdateForm.data();
    FUpdateForm = new TFormUpdate(Parent);
    FUpdateForm->showModal();
}

void ServiceDialogs::showAbout(QWidget* Parent)
{
    TFormAbout dialog(Parent);
    ExecModal(dialog);
}

void ServiceDialogs::onSecondRunClosing(QWidget* Parent, int SocialDialogN)
{
    // Any nonzero SocialDialogN selects invitation 1, and zero selects invitation 0.
    TFormSocial dialog(Parent, SocialDialogN != 0 ? 1 : 0);
    ExecModal(dialog);
}

bool ServiceDialogs::restoreHiddenDialogs(QWidget* Parent)
{
    QMessageBox question(QMessageBox::Question, service::ProductName,
        QStringLiteral("Будет восстановлен показ диалоговых окон с установленной отметкой \"не показывать в "
                       "дальнейшем\".\nТаким образом, если ранее Вы скрывали окна програмы - они вновь смогут "
                       "отображаться.\n\nПродолжить?"),
        QMessageBox::Yes | QMessageBox::No, Parent);
    question.setObjectName(QStringLiteral("RestoreHiddenDialogsQuestion"));
    // Plain text, so the quotes and line breaks in the question are shown literally.
    question.setTextFormat(Qt::PlainText);
    // Any answer other than Yes, including closing the box, leaves everything as it was.
    if (ExecModal(question) != QMessageBox::Yes)
        return false;
    // If restoring fails, the information box is not shown.
    if (!service::RestoreHiddenDialogs())
        return false;
    QMessageBox done(QMessageBox::Information, service::ProductName,
        QStringLiteral("Отображение всех диалоговых окон восстановлено."), QMessageBox::Ok, Parent);
    done.setObjectName(QStringLiteral("RestoreHiddenDialogsDone"));
    done.setTextFormat(Qt::PlainText);
    ExecModal(done);
    return true;
}

} // namespace dravik::app
