// The update check: the dialog's states and texts for good, stale, malformed and failing answers,
// the five-day rule, and the automatic check that stays invisible unless a newer version exists.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "LocalHttpServer.h"
#include "ServiceTestSupport.h"
#include "SettingsSandbox.h"
#include "service/ServiceDialogs.h"
#include "service/ServiceSchedule.h"
#include "service/TFormUpdate.h"

using dravik::app::ServiceDialogs;
using dravik::app::TFormUpdate;
using dravik::state::SettingsStore;
using dravik::test::LocalHttpServer;
using dravik::test::ModalRecorder;
using dravik::test::utf16le;
namespace values = dravik::service::values;

namespace {

const char* kUpdates = "/product/updates.txt";

QString labelText(QWidget& w, const char* name)
{
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

QString buttonText(QWidget& w, const char* name)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
    return b ? b->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

bool panelShown(QWidget& w, const char* name)
{
    auto* p = w.findChild<QWidget*>(QString::fromLatin1(name));
    return p && !p->isHidden();
}

// What the dialog showed once its check was over.
struct Seen {
    int tagWhileChecking = -1;
    QString checkingText;
    QString cancelWhileChecking;
    int tag = -1;
    QString labelCheck;
    QString cancelCaption;
    QString version;
    QStringList notes;
    bool client = false;
};

Seen look(TFormUpdate& d)
{
    Seen s;
    s.tag = d.tag();
    s.labelCheck = labelText(d, "LabelCheck");
    s.cancelCaption = buttonText(d, "ButtonCancel");
    s.version = labelText(d, "LabelVersion");
    for (int k = 1; k <= 5; ++k)
        s.notes << labelText(d, QStringLiteral("Label%1").arg(k).toLatin1().constData());
    s.client = panelShown(d, "PanelClient") && !panelShown(d, "PanelCheck");
    return s;
}

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        sites = std::make_unique<dravik::test::LocalSites>();
        server = &sites->server;
        QVERIFY(server->listening());
    }
    void cleanup() { sites.reset(); }

    void manualCheckShowsWhatTheFileSays();
    void automaticCheckEveryFiveDaysAndOnlyANewerVersionShows();
    void cancellingDropsTheAnswer();
    void downloadButtonAndANewCheckReplacingTheOld();

private:
    std::unique_ptr<dravik::test::LocalSites> sites;
    LocalHttpServer* server = nullptr;
};

void UpdateCheckTest::manualCheckShowsWhatTheFileSays()
{
    const QString failed = QStringLiteral("Не удалось проверить обновления...");
    const QString latest = QStringLiteral("Вы используете самую последнюю версию.");
    // The look() function always gathers Label1 to Label5. A result that is not newer leaves all
    // five empty, so the expected list holds five empty strings.
    const QStringList noNotes{"", "", "", "", ""};
    struct Case {
        const char* what;
        LocalHttpServer::Answer answer;
        int tag;
        QString labelCheck;
        QString version;
        QStringList notes;
    };
    // Builds an answer with only a body set. Status and headers keep their defaults.
    auto body = [](const QByteArray& b) {
        LocalHttpServer::Answer a;
        a.body = b;
        return a;
    };
    // A 302 answer pointing elsewhere. The case expects Failed, so the check must not follow the
    // Location header.
    LocalHttpServer::Answer redirect;
    redirect.status = 302;
    redirect.headers.append(qMakePair(QByteArray("Location"), QByteArray("/product/elsewhere.txt")));
    LocalHttpServer::Answer missing;
    missing.status = 404;
    // The table sets a final tag for each answer. The labelCheck text is checked only for results
    // that are not newer; version and notes only for NewerShown. "nine lines" gives a version, a
    // date and seven notes, so n6 and n7 fall off the five labels. "two lines" has no note line
    // and ends UpToDate despite 3.0. "over 64 KB" is 8 header characters plus 40000 x's, about
    // 80000 bytes in UTF-16, above 65536.
    const Case cases[] = {
        {"newer, one note", body(utf16le("2.1\r\n01.02.2017\r\nБыстрая загрузка")), TFormUpdate::NewerShown, {}, "2.1",
            {"• Быстрая загрузка", "", "", "", ""}},
        {"same version", body(utf16le("2.0\r\n01.02.2017\r\nnote\r\n")), TFormUpdate::UpToDate, latest, {}, noNotes},
        {"older", body(utf16le("1.9\r\n01.02.2017\r\nnote")), TFormUpdate::UpToDate, latest, {}, noNotes},
        {"two points", body(utf16le("2.0.1\r\n01.02.2017\r\nfix")), TFormUpdate::NewerShown, {}, "2.0.1",
            {"• fix", "", "", "", ""}},
        {"nine lines", body(utf16le("3.0\nd\nn1\nn2\nn3\nn4\nn5\nn6\nn7")), TFormUpdate::NewerShown, {}, "3.0",
            {"• n1", "• n2", "• n3", "• n4", "• n5"}},
        {"two lines", body(utf16le("3.0\r\n01.02.2017")), TFormUpdate::UpToDate, latest, {}, noNotes},
        {"no byte order mark", body(utf16le("2.1\r\nd\r\nnote", false)), TFormUpdate::Failed, failed, {}, noNotes},
        {"8-bit text", body("2.1\r\n01.02.2017\r\nnote\r\n"), TFormUpdate::Failed, failed, {}, noNotes},
        {"binary junk", body(QByteArray("\xFF\xFE\x00\x00\x89PNG\r\n", 10)), TFormUpdate::Failed, failed, {}, noNotes},
        {"HTML", body(utf16le("<html>\n<b>2.1</b>\n</html>")), TFormUpdate::Failed, failed, {}, noNotes},
        {"over 64 KB", body(utf16le("2.1\r\nd\r\n" + QString(40000, u'x'))), TFormUpdate::Failed, failed, {}, noNotes},
        {"empty", body({}), TFormUpdate::Failed, failed, {}, noNotes},
        {"redirect not followed", redirect, TFormUpdate::Failed, failed, {}, noNotes},
        {"not found", missing, TFormUpdate::Failed, failed, {}, noNotes},
    };
    // Each case runs a whole manual check with its own service and owner.
    for (const Case& c : cases) {
        server->set(kUpdates, c.answer);
        // Clears the stored date so the final RegValueExists check reflects only this case.
        SettingsStore::RegDeleteValue(values::kCheckUpdates);
        Seen seen;
        // Runs when the dialog goes modal. It records the Checking state first. It then waits up
        // to 5 s for the tag to leave Checking, snapshots the result and rejects to close the
        // dialog. Dialogs that are not TFormUpdate are closed with 0 at once.
        ModalRecorder modal([&](QDialog& d) {
            auto* form = qobject_cast<TFormUpdate*>(&d);
            if (!form)
                return 0;
            seen.tagWhileChecking = form->tag();
            seen.checkingText = labelText(*form, "LabelCheck");
            seen.cancelWhileChecking = buttonText(*form, "ButtonCancel");
            // On timeout seen.tag stays -1, so the tag comparison below fails.
            if (!QTest::qWaitFor([form] { return form->tag() != TFormUpdate::Checking; }, 5000))
                return int(QDialog::Rejected);
            // Fields are copied one by one because a whole assignment would wipe the three values
            // caught while checking.
            const Seen after = look(*form);
            seen.tag = after.tag;
            seen.labelCheck = after.labelCheck;
            seen.cancelCaption = after.cancelCaption;
            seen.version = after.version;
            seen.notes = after.notes;
            seen.client = after.client;
            return int(QDialog::Rejected);
        });
        QWidget owner;
        ServiceDialogs service;
        // The checks below rely on this call returning only after the modal run has ended.
        service.checkUpdatesNow(&owner);

        QCOMPARE(modal.shown(), QStringList{"FormUpdate"}); // once: no second modal run for a newer version
        QCOMPARE(seen.tagWhileChecking, int(TFormUpdate::Checking));
        QCOMPARE(seen.checkingText, QStringLiteral("Проверка наличия обновлений..."));
        QCOMPARE(seen.cancelWhileChecking, QStringLiteral("Отмена"));
        QVERIFY2(seen.tag == c.tag, c.what);
        // The client panel replaces the checking panel exactly when a newer version is shown.
        QCOMPARE(seen.client, c.tag == TFormUpdate::NewerShown);
        if (c.tag == TFormUpdate::NewerShown) {
            QCOMPARE(seen.version, c.version);
            QCOMPARE(seen.notes, c.notes);
        } else {
            QCOMPARE(seen.labelCheck, c.labelCheck);
            // Every outcome that is not newer leaves the same close caption on the cancel button.
            QCOMPARE(seen.cancelCaption, QStringLiteral("Закрыть"));
        }
        // Only a good answer is remembered as a check.
        QVERIFY2(SettingsStore::RegValueExists(values::kCheckUpdates) == (c.tag != TFormUpdate::Failed), c.what);
    }
}

void UpdateCheckTest::automaticCheckEveryFiveDaysAndOnlyANewerVersionShows()
{
    // Taken once, so every day count in this test measures from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    server->setBody(kUpdates, utf16le("2.0\r\n01.02.2017\r\nnote"));
    QWidget owner;
    ModalRecorder modal([](QDialog& d) {
        auto* form = qobject_cast<TFormUpdate*>(&d);
        return form ? form->tag() : -1;
    });

    // Four days ago: no check.
    SettingsStore::RegWriteDateTime(values::kCheckUpdates, now.addDays(-4));
    {
        // At four days no form is created and no request is made.
        ServiceDialogs service;
        service.CheckUpdatesIfDue(&owner);
        QVERIFY(!service.updateForm());
        // Gives a stray request time to reach the server before the count is read.
        QTest::qWait(200);
        QCOMPARE(server->count(kUpdates), 0);
    }

    // Five days ago: a check, up to date, nothing shown, the date renewed.
    SettingsStore::RegWriteDateTime(values::kCheckUpdates, now.addDays(-5));
    {
        ServiceDialogs service;
        service.CheckUpdatesIfDue(&owner);
        // At five days the form exists even though it is never shown.
        QVERIFY(service.updateForm());
        QSignalSpy result(service.updateForm(), &TFormUpdate::resultShown);
        QVERIFY(result.wait(5000));
        QCOMPARE(service.updateForm()->tag(), int(TFormUpdate::UpToDate));
        QVERIFY(!service.updateForm()->isVisible());
        QVERIFY(modal.shown().isEmpty());
        // The stored date was rewritten during this run, so zero whole days lie between it and
        // now.
        QVERIFY(dravik::service::WholeDaysBetween(SettingsStore::RegReadDateTime(values::kCheckUpdates, {}), now) == 0);
    }

    // A failure shows nothing and keeps the old date, so the next start tries again.
    server->clearRequests();
    // Nine days is well past five, so the check is due.
    const QDateTime old = now.addDays(-9);
    SettingsStore::RegWriteDateTime(values::kCheckUpdates, old);
    // A plain 8-bit body fails, as in the manual table.
    server->setBody(kUpdates, "junk");
    {
        ServiceDialogs service;
        service.CheckUpdatesIfDue(&owner);
        QSignalSpy result(service.updateForm(), &TFormUpdate::resultShown);
        QVERIFY(result.wait(5000));
        QCOMPARE(service.updateForm()->tag(), int(TFormUpdate::Failed));
        QVERIFY(modal.shown().isEmpty());
        // The date must stay exactly as written. UpdateCheckDue then still holds for the next
        // start.
        QCOMPARE(SettingsStore::RegReadDateTime(values::kCheckUpdates, {}), old);
        QVERIFY(dravik::service::UpdateCheckDue(now));
    }

    // A newer version: the dialog comes up modally, showing it.
    server->setBody(kUpdates, utf16le("2.1\r\n01.02.2017\r\nnote"));
    {
        // The failure above left the nine-day-old date in place, so this check runs too.
        ServiceDialogs service;
        service.CheckUpdatesIfDue(&owner);
        // Polls, because the modal run starts only after the answer arrives.
        QTRY_COMPARE_WITH_TIMEOUT(modal.shown(), QStringList{"FormUpdate"}, 5000);
        QCOMPARE(service.updateForm()->tag(), int(TFormUpdate::NewerShown));
        QCOMPARE(service.updateForm()->parentWidget(), &owner);
    }
}

void UpdateCheckTest::cancellingDropsTheAnswer()
{
    // The server never answers, so the dialog stays in Checking until cancelled.
    LocalHttpServer::Answer silent;
    silent.never = true;
    server->set(kUpdates, silent);
    QWidget owner;
    ServiceDialogs service;
    ModalRecorder modal([](QDialog& d) {
        // The callback clicks Cancel at once and hands back whatever result that click set.
        d.findChild<QPushButton*>("ButtonCancel")->click();
        return d.result();
    });
    service.checkUpdatesNow(&owner);
    // The service still holds the form after its modal run.
    TFormUpdate* form = service.updateForm();
    QVERIFY(form);
    QVERIFY(form->cancelled());
    QCOMPARE(form->result(), int(QDialog::Rejected));
    // An answer arriving after the cancel changes nothing, not even the stored date.
    form->ShowResult(utf16le("2.1\r\nd\r\nnote"), QString());
    QCOMPARE(form->tag(), int(TFormUpdate::Checking));
    QVERIFY(!SettingsStore::RegValueExists(values::kCheckUpdates));
    QCOMPARE(modal.shown().size(), 1);
}

void UpdateCheckTest::downloadButtonAndANewCheckReplacingTheOld()
{
    // 2.1 gives NewerShown, which offers the Download button.
    server->setBody(kUpdates, utf16le("2.1\r\n01.02.2017\r\nnote"));
    dravik::test::PageRecorder pages;
    QWidget owner;
    ServiceDialogs service;
    // The callback waits for the result, clicks Download and accepts.
    ModalRecorder modal([](QDialog& d) {
        auto* form = qobject_cast<TFormUpdate*>(&d);
        if (!QTest::qWaitFor([form] { return form->tag() != TFormUpdate::Checking; }, 5000))
            return int(QDialog::Rejected);
        form->findChild<QPushButton*>("ButtonDownload")->click();
        return int(QDialog::Accepted);
    });
    service.checkUpdatesNow(&owner);
    // Exactly one page is opened: the server base plus product/download2.php.
    QCOMPARE(pages.opened(), QList<QUrl>{QUrl(server->base() + "product/download2.php")});

    // QPointer turns null once the form is deleted, which shows whether the second check freed it.
    QPointer<TFormUpdate> first = service.updateForm();
    service.checkUpdatesNow(&owner);
    QVERIFY(first.isNull()); // freed by the new check
    QVERIFY(service.updateForm());
    // Each of the two checks makes its own request.
    QCOMPARE(server->count(kUpdates), 2);
}

QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
