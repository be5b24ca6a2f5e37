// What the main window's start timer, menu and close query get from the service dialogs: the
// start-up order (review request, else news, update check when no news download started), no
// waiting for the network, the About box, the review request, the social invitations and the
// restoring of hidden dialogs.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "LocalHttpServer.h"
#include "ServiceTestSupport.h"
#include "SettingsSandbox.h"
#include "service/ServiceDialogs.h"
#include "service/ServiceSchedule.h"
#include "service/TFormUpdate.h"

using dravik::app::ServiceDialogs;
using dravik::state::SettingsStore;
using dravik::test::LocalHttpServer;
using dravik::test::ModalRecorder;
using dravik::test::PageRecorder;
namespace values = dravik::service::values;

namespace {

// The request paths the update check and the news download hit: LocalSites points the product and
// company sites at server->base() plus "product/" and "company/", so both requests land on the
// local server.
const char* kUpdates = "/product/updates.txt";
const char* kNews = "/company/news/news.dat";

// Presses the named button of a dialog handed to a ModalRecorder answer; if the button is missing,
// QFAIL marks the test failed and returns from this helper only.
void click(QDialog& d, const char* name)
{
    if (auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name)))
        b->click();
    else
        QFAIL(name);
}

// Returns an empty string when the dialog has no such label, so a missing label shows up as a
// failed comparison instead of a null dereference.
QString label(QDialog& d, const char* name)
{
    auto* l = d.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

} // namespace

class ServiceStartupTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh LocalSites (a scratch settings key and a new server that both sites
    // point at), so settings and served answers never carry over from one test to the next.
    void init()
    {
        sites = std::make_unique<dravik::test::LocalSites>();
        server = &sites->server;
        QVERIFY(server->listening());
    }
    // Dropping LocalSites ends both the settings sandbox and the server; server dangles until the
    // next init.
    void cleanup() { sites.reset(); }

    void startTimerOrderWithoutWaitingForTheNetwork();
    void closingWhileDownloadsRun();
    void reviewRequest();
    void aboutBox();
    void socialInvitations();
    void restoringHiddenDialogs();

private:
    // Owns the sandbox and server; server is a plain pointer into it and is valid only between
    // init and cleanup.
    std::unique_ptr<dravik::test::LocalSites> sites;
    LocalHttpServer* server = nullptr;
};

void ServiceStartupTest::startTimerOrderWithoutWaitingForTheNetwork()
{
    // Yes leaves an item due, No writes a date one day back so it is not due, and Off switches it
    // off through its own setting.
    enum Due { No, Yes, Off };
    struct Case {
        const char* what;
        Due review, news, update;
        bool reviewShown, newsFetched, updateFetched;
    };
    // The expected columns encode the start-up rule: a due review is shown and followed by the
    // update check, with no news; otherwise due news is fetched alone; otherwise a due update
    // check runs.
    const Case cases[] = {
        {"review due: review, then the update check", Yes, Yes, Yes, true, false, true},
        {"news due: news only", No, Yes, Yes, false, true, false},
        {"news not due: update check", No, No, Yes, false, false, true},
        {"news switched off: update check", No, Off, Yes, false, false, true},
        {"nothing due", No, No, No, false, false, false},
        {"review switched off, news due", Off, Yes, Yes, false, true, false},
    };
    // The servers never answer: every step must return at once all the same.
    LocalHttpServer::Answer silent;
    // A never-answering server means any step that waited on the network would hang inside
    // onStartTimer.
    silent.never = true;
    server->set(kUpdates, silent);
    server->set(kNews, silent);
    const QDateTime now = QDateTime::currentDateTime();
    for (const Case& c : cases) {
        // Without this, the previous case's requests would be counted again.
        server->clearRequests();
        // All six values are deleted each round so that one case's writes cannot leak into the
        // next.
        for (const QString& v : {values::kReviewNoShow, values::kLastReviewDate, values::kReviewShow5Days,
                 values::kNewsCheck, values::kNewsLast, values::kCheckUpdates})
            SettingsStore::RegDeleteValue(v);
        // Five days back counts as due for the review in these cases and one day back as not due.
        SettingsStore::RegWriteDateTime(values::kLastReviewDate, now.addDays(c.review == Yes ? -5 : -1));
        if (c.review == Off)
            SettingsStore::RegWriteBool(values::kReviewNoShow, true);
        // For Yes, kNewsLast stays deleted, so news that was never fetched counts as due.
        if (c.news == No)
            SettingsStore::RegWriteDateTime(values::kNewsLast, now.addDays(-1));
        if (c.news == Off)
            SettingsStore::RegWriteBool(values::kNewsCheck, false);
        // For Yes, kCheckUpdates stays deleted; the table never switches updates Off.
        if (c.update == No)
            SettingsStore::RegWriteDateTime(values::kCheckUpdates, now.addDays(-1));

        // With no answer, each modal dialog is recorded by object name and rejected at once, so
        // the review request does not block.
        ModalRecorder modal;
        QWidget window;
        ServiceDialogs service;
        service.onStartTimer(&window);
        // Back from the timer before any request has even reached the server.
        QVERIFY2(server->requests().isEmpty(), c.what);
        QCOMPARE(modal.shown(), c.reviewShown ? QStringList{"FormReview"} : QStringList{});

        // QTRY_COMPARE keeps running the event loop until its timeout, giving the asynchronous
        // requests time to arrive.
        if (c.newsFetched)
            QTRY_COMPARE(server->count(kNews), 1);
        if (c.updateFetched)
            QTRY_COMPARE(server->count(kUpdates), 1);
        // The extra 150 ms lets an unexpected request arrive, so the counts below are exact: 1 for
        // what should fetch and 0 for what should not.
        QTest::qWait(150);
        QVERIFY2(server->count(kNews) == int(c.newsFetched), c.what);
        QVERIFY2(server->count(kUpdates) == int(c.updateFetched), c.what);
        // Since the server never answers, a started news download is still running here.
        QCOMPARE(service.newsRunning(), c.newsFetched);
        // An automatic check in progress is invisible.
        if (c.updateFetched)
            QVERIFY(service.updateForm() && !service.updateForm()->isVisible());
    }
}

void ServiceStartupTest::closingWhileDownloadsRun()
{
    LocalHttpServer::Answer silent;
    silent.never = true;
    server->set(kUpdates, silent);
    server->set(kNews, silent);
    ModalRecorder modal;
    auto window = std::make_unique<QWidget>();
    auto service = std::make_unique<ServiceDialogs>();
    // The fresh sandbox has no last-news date, so the news is due and its download starts.
    QVERIFY(service->CheckNewsIfDue(window.get()));
    service->CheckUpdatesIfDue(window.get());
    // Both requests must have reached the server, so the teardown below happens mid-download.
    QTRY_COMPARE(server->requests().size(), 2);
    // Closing: the window and the service object go while both downloads still wait.
    service.reset();
    window.reset();
    // The event loop runs briefly after the teardown; a download whose owners are gone must show
    // no dialog.
    QTest::qWait(100);
    QVERIFY(modal.shown().isEmpty());
}

void ServiceStartupTest::reviewRequest()
{
    const QDateTime now = QDateTime::currentDateTime();
    PageRecorder pages;
    struct Case {
        const char* what;
        const char* button;
        bool tick;
        bool noShowAfter;
    };
    // Later without the tick leaves the no-show flag false, later with the tick sets it, and
    // writing a review sets it regardless of the box.
    const Case cases[] = {
        {"later", "ButtonLater", false, false},
        {"later, never again", "ButtonLater", true, true},
        {"review written", "ButtonReview", false, true},
    };
    for (const Case& c : cases) {
        SettingsStore::RegDeleteValue(values::kReviewNoShow);
        SettingsStore::RegDeleteValue(values::kReviewShow5Days);
        SettingsStore::RegWriteDateTime(values::kLastReviewDate, now.addDays(-5));
        // Ticks the box when the case asks, clicks the button and returns whatever result that
        // click set on the dialog.
        ModalRecorder modal([&](QDialog& d) {
            if (c.tick)
                d.findChild<QCheckBox*>("CheckBoxNoShow")->setChecked(true);
            click(d, c.button);
            return d.result();
        });
        ServiceDialogs service;
        // Due because the last review date was written five days back.
        QVERIFY2(service.offerReviewIfDue(nullptr), c.what);
        QCOMPARE(modal.shown(), QStringList{"FormReview"});
        QVERIFY2(SettingsStore::RegReadBool(values::kReviewNoShow, false) == c.noShowAfter, c.what);
        // Read with a default of true, so this passes only if the value is stored as false.
        QVERIFY(!SettingsStore::RegReadBool(values::kReviewShow5Days, true));
        // The last review date is moved to today: zero whole days between it and now.
        QCOMPARE(dravik::service::WholeDaysBetween(SettingsStore::RegReadDateTime(values::kLastReviewDate, {}), now), 0);
        QVERIFY2(!service.offerReviewIfDue(nullptr), c.what); // not again the same day
    }
    // Over all three cases only the review button opened a page, and only once.
    QCOMPARE(pages.opened(), QList<QUrl>{QUrl(server->base() + "product/review.php")});
}

void ServiceStartupTest::aboutBox()
{
    PageRecorder pages;
    QString product, version;
    // Reads both labels, then clicks both link buttons; the returned 0 closes the box.
    ModalRecorder modal([&](QDialog& d) {
        product = label(d, "LabelProduct");
        version = label(d, "LabelVersion");
        click(d, "ButtonSite");
        click(d, "ButtonSupport");
        return 0;
    });
    ServiceDialogs service;
    service.showAbout(nullptr);
    QCOMPARE(modal.shown(), QStringList{"FormAbout"});
    QCOMPARE(product, QStringLiteral("Dravik"));
    QCOMPARE(version, QStringLiteral("Версия 2.0"));
    // The site button opens the product site's root and the support button its support page, in
    // click order.
    QCOMPARE(pages.opened(),
        (QList<QUrl>{QUrl(server->base() + "product/"), QUrl(server->base() + "product/support.php")}));
}

void ServiceStartupTest::socialInvitations()
{
    PageRecorder pages;
    ModalRecorder modal([](QDialog& d) {
        click(d, "ButtonNetwork1");
        click(d, "ButtonNetwork2");
        return 0;
    });
    ServiceDialogs service;
    // n = 0 shows FormSocial1; 1 and 5 both show FormSocial2, as the recorded names below require.
    for (int n : {0, 1, 5})
        service.onSecondRunClosing(nullptr, n);
    QCOMPARE(modal.shown(), (QStringList{"FormSocial1", "FormSocial2", "FormSocial2"}));
    // Each of the three dialogs gets two clicks, each opening one page: 3 × 2 = 6, of which only
    // the first dialog's two addresses are checked.
    QCOMPARE(pages.opened().size(), 6);
    QCOMPARE(pages.opened().at(0), QUrl(server->base() + "product/social1.php"));
    QCOMPARE(pages.opened().at(1), QUrl(server->base() + "product/social2.php"));
}

void ServiceStartupTest::restoringHiddenDialogs()
{
    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Every modal here is a QMessageBox; answer is captured by reference, so changing it later
    // changes the reply.
    ModalRecorder modal([&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        texts << box->windowTitle() + " | " + box->text();
        return int(answer);
    });
    ServiceDialogs service;
    // Hides two dialogs: the review request and the news check.
    SettingsStore::RegWriteBool(values::kReviewNoShow, true);
    SettingsStore::RegWriteBool(values::kNewsCheck, false);

    // Answering No returns false and leaves the hidden flags in place.
    QVERIFY(!service.restoreHiddenDialogs(nullptr));
    QVERIFY(SettingsStore::RegValueExists(values::kReviewNoShow)); // "No" keeps them hidden
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0),
        QStringLiteral("Dravik | Будет восстановлен показ диалоговых окон с установленной отметкой \"не показывать в "
                       "дальнейшем\".\nТаким образом, если ранее Вы скрывали окна програмы - они вновь смогут "
                       "отображаться.\n\nПродолжить?"));

    // Answering Yes deletes both values; this call asks again and then confirms, giving three
    // boxes over both calls.
    answer = QMessageBox::Yes;
    QVERIFY(service.restoreHiddenDialogs(nullptr));
    QVERIFY(!SettingsStore::RegValueExists(values::kReviewNoShow));
    QVERIFY(!SettingsStore::RegValueExists(values::kNewsCheck));
    QCOMPARE(modal.shown(), (QStringList{"RestoreHiddenDialogsQuestion", "RestoreHiddenDialogsQuestion",
                                "RestoreHiddenDialogsDone"}));
    QCOMPARE(texts.last(), QStringLiteral("Dravik | Отображение всех диалоговых окон восстановлено."));
}

QTEST_MAIN(ServiceStartupTest)
#include "ServiceStartupTest.moc"
