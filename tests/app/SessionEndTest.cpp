// The end of a session: SIGTERM (logout, shutdown) and SIGHUP close the program as its close button
// does, storing what the user did and the window's placement, without a question.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "ScriptedWindowPlatform.h"
#include "SettingsSandbox.h"
#include "TestSamples.h"
#include "editor/TMainHelper.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"
#include "window/TMainForm.h"
#include "window/TerminationSignals.h"

using dravik::app::TMainForm;
using dravik::app::TerminationSignals;
using dravik::editor::TMainHelper;
using dravik::state::SettingsStore;

namespace {

// A generous limit for loading and developing the raw sample.
constexpr int kDevelopTimeoutMs = 120000;

#ifdef __linux__
// Whether the process has a handler for Signal (its "SigCgt" mask in /proc).
bool catches(qint64 pid, int signal)
{
    // An unreadable status file (no such process, or no /proc) counts as not catching the signal.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            // mid(7) skips the seven characters of "SigCgt:"; the rest is the mask in hexadecimal.
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            // Signal n is bit n − 1 of the mask: SIGTERM, 15, is bit 14; a parse failure gives
            // false.
            return ok && (mask >> (signal - 1) & 1);
        }
    }
    return false;
}
#endif

} // namespace

class SessionEndTest : public QObject {
    Q_OBJECT
    std::unique_ptr<dravik::test::SettingsSandbox> FSandbox; // a fresh program's settings for each test

private slots:
    // Resets CancelRAWProcessing so a cancel flag left set cannot stop this test's loading; the
    // old sandbox is dropped before the new one is made.
    void init()
    {
        dravik::raw::CancelRAWProcessing = false;
        FSandbox.reset();
        FSandbox = std::make_unique<dravik::test::SettingsSandbox>();
    }
    void cleanup() { FSandbox.reset(); }
    void aSignalStoresThePendingEditAndClosesWithoutAQuestion_data();
    void aSignalStoresThePendingEditAndClosesWithoutAQuestion();
    void theProgramEndsOnSigtermWithItsPlacementSaved();
};

void SessionEndTest::aSignalStoresThePendingEditAndClosesWithoutAQuestion_data()
{
    // One row per signal, so the same close path is checked for both.
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void SessionEndTest::aSignalStoresThePendingEditAndClosesWithoutAQuestion()
{
    QFETCH(int, signal);
    const QString sample = dravik::test::samplePath(QStringLiteral("canon_eos_6d.dng"));
    if (sample.isEmpty())
        QSKIP("sample canon_eos_6d.dng not found (set DRAVIK_SAMPLES_DIR)");
    // The sample is copied into a scratch folder so stored edits are keyed to a throwaway path.
    QTemporaryDir photos;
    const QString photo = photos.filePath(QStringLiteral("canon_eos_6d.dng"));
    QVERIFY(QFile::copy(sample, photo));

    QStringList messages;
    dravik::test::ScriptedWindowPlatform platform;
    platform.transcript = &messages;
    // Two runs is where the close button would raise a social invitation; the signal path must
    // raise none.
    platform.runsCount = 2; // the run whose close button asks to say goodbye
    TMainHelper helper(SettingsStore::AppDataDir());
    TMainForm form(helper);
    form.SetPlatform(&platform);
    QSignalSpy invitations(&form, &TMainForm::SocialInvitationDue);
    int closes = 0;
    // The handler counts its calls and closes the form without questions.
    TerminationSignals sessionEnd([&] {
        ++closes;
        form.CloseWithoutQuestions();
    });
    // Without installed handlers, the kill below would end the test process by the default action.
    QVERIFY(sessionEnd.Installed());
    form.resize(1000, 700);
    form.show();
    QSignalSpy loaded(&helper, &TMainHelper::imageLoaded);
    // The loaded signal alone is not enough: the helper must also be neither busy nor loading
    // before the edit.
    QVERIFY(form.OpenPath(photo));
    QVERIFY(loaded.wait(kDevelopTimeoutMs));
    QVERIFY(QTest::qWaitFor([&] { return !helper.IsBusy() && !helper.IsLoading(); }, kDevelopTimeoutMs));

    // An edit still inside the change delay: nothing of it is stored yet.
    helper.setChangeDelay(60000);
    form.findChild<QSlider*>(QStringLiteral("TrackBarBrightness"))->setValue(37);
    QVERIFY(helper.IsChangePending());
    QVERIFY(!SettingsStore::RegValueExists(dravik::state::settings::kMF_State));

    // The signal goes to this very process; the handler closes the form.
    QCOMPARE(::kill(::getpid(), signal), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 5000);
    // A second signal while closing changes nothing.
    QCOMPARE(::kill(::getpid(), signal), 0);
    QTest::qWait(100);
    // The second signal did not run the handler again.
    QCOMPARE(closes, 1);
    QCOMPARE(invitations.count(), 0);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    // The pending edit was flushed on close: stored, marked edited, with brightness 37.
    const auto stored = helper.ParamsLastUsed().ReadStoredParams(photo);
    QVERIFY(stored && stored->Edited);
    QCOMPARE(stored->State.Brightness, 37);
    QVERIFY(SettingsStore::RegValueExists(dravik::state::settings::kMF_State));
    // Stops any remaining background work before the form and helper are destroyed.
    helper.CancelAll();
}

void SessionEndTest::theProgramEndsOnSigtermWithItsPlacementSaved()
{
#ifndef __linux__
    QSKIP("reads the signal mask from /proc");
#else
    // The program binary is expected beside the test binary.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/dravik");
    if (!QFileInfo(program).isExecutable())
        QFAIL(qPrintable(program + QStringLiteral(" is not built")));
    QTemporaryDir home, folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen display, with config and data dirs in a scratch home so the saved settings can be
    // read back from there.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    QProcess dravik;
    dravik.setProcessEnvironment(env);
    dravik.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dravik.start(program, {folder.path()});
    QVERIFY(dravik.waitForStarted());
    // Polls until the program has a SIGTERM handler; an earlier SIGTERM would hit the default
    // action and end it without saving.
    QVERIFY2(QTest::qWaitFor([&] { return catches(dravik.processId(), SIGTERM); }, 60000), "the program never took SIGTERM");
    QTest::qWait(500); // into the event loop

    QElapsedTimer took;
    took.start();
    // SIGTERM must give a normal exit with code 0 within 20 seconds.
    QCOMPARE(::kill(pid_t(dravik.processId()), SIGTERM), 0);
    QVERIFY(dravik.waitForFinished(20000));
    QCOMPARE(dravik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(dravik.exitCode(), 0);
    qInfo("closed %lld ms after SIGTERM", qint64(took.elapsed()));
    const QSettings settings(home.filePath(QStringLiteral("config/Zelmar Software/Dravik.conf")), QSettings::IniFormat);
    QVERIFY2(settings.contains(dravik::state::settings::kMF_State), "the placement was saved");
    // The folder given on the command line is stored as the last path; both sides go through
    // cleanPath before comparing.
    QCOMPARE(QDir::cleanPath(settings.value(dravik::state::settings::kLastPath).toString()), QDir::cleanPath(folder.path()));
#endif
}

QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
