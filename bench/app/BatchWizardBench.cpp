// The batch wizard's run against the command line's convert with two jobs on the same files and
// settings ("Авто" development, "Авто" save settings: JPEG quality 80, no EXIF), in one script:
// the ratio of the wizard's wall time to the command line's.
//   bin/BatchWizardBench [photographs] [runs]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchEventLoop.h"
#include "SettingsSandbox.h"
#include "TestSamples.h"
#include "batch/IUiThreadInvoker.h"
#include "batch/TFormBatchProc.h"
#include "batch/TThreadBatch.h"
#include "state/TPresets.h"

using namespace dravik;
using bench::median;
using bench::waitUntil;

// Places count links or copies of one sample in a temporary folder, then for each run times the
// wizard and the command line on the same files and prints the ratio of their median wall times.
// Returns 1 when the sample is missing, when a file cannot be placed, or when either side writes
// fewer than count files.
int main(int argc, char** argv)
{
    // The offscreen platform is set only when the caller gave none, so the widgets can be shown
    // without a display while an explicit choice is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and std::max lifts that to 1; for example both
    // "abc" and "0" give 1 photograph.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 12;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QString sample = test::samplePath(QStringLiteral("IMG_5952.CR2"));
    if (sample.isEmpty()) {
        std::printf("sample IMG_5952.CR2 not found: nothing measured\n");
        return 1;
    }
    test::SettingsSandbox sandbox;
    QTemporaryDir folder;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.CR2").arg(5952 + i);
        // A link avoids duplicating the RAW data, and a copy is the fallback where no link can be
        // made. Each name carries a distinct number from 5952 upward, so the outputs do not
        // collide.
        if (!QFile::link(sample, folder.filePath(name)) && !QFile::copy(sample, folder.filePath(name)))
            return 1;
        files << name;
    }
    // The preset folders are created inside the sandbox before Init, so both lists read from paths
    // that exist.
    QDir().mkpath(sandbox.appDataDir() + QStringLiteral("Presets"));
    QDir().mkpath(sandbox.appDataDir() + QStringLiteral("SavePresets"));
    state::TPresets editorPresets, savePresets;
    editorPresets.Init(sandbox.appDataDir() + QStringLiteral("Presets/"), state::ptEditor);
    savePresets.Init(sandbox.appDataDir() + QStringLiteral("SavePresets/"), state::ptSave);

    std::vector<double> wizard, cli;
    for (int r = 0; r < runs; ++r) {
        // Fresh output folders are made on every run, so the count of files written reflects only
        // this run; they are removed when the iteration ends.
        QTemporaryDir outWizard, outCli;
        app::TBatchWizardContext context;
        context.SourceFolder = folder.path();
        context.Files = files;
        context.EditorPresets = &editorPresets;
        context.SavePresets = &savePresets;
        app::TFormBatchProc w(context);
        // Any dialog returns 0 at once instead of blocking the offscreen run.
        w.setDialogRunner([](QDialog&) { return 0; });
        w.show();
        w.selection()->setAll(true);
        // The first Next moves to the page that holds the destination field; the second Next
        // starts processing, which is why the timer starts just before it.
        w.findChild<QPushButton*>(QStringLiteral("ButtonNext"))->click();
        w.findChild<QLineEdit*>(QStringLiteral("DirectoryEditDst"))->setText(outWizard.path());
        auto* label = w.findChild<QLabel*>(QStringLiteral("LabelProcess"));
        QElapsedTimer t;
        t.start();
        w.findChild<QPushButton*>(QStringLiteral("ButtonNext"))->click();
        // Runs the event loop, which the wizard needs in order to progress, until the progress
        // label begins with the wizard's completion text.
        waitUntil([label] { return label->text().startsWith(QStringLiteral("Пакетная обработка завершена")); });
        wizard.push_back(t.nsecsElapsed() / 1e9);
        // The output folder is listed only after the time is taken, so the listing is not part of
        // the measurement.
        const int written = int(QDir(outWizard.path()).entryList(QDir::Files).size());

        QStringList args{QStringLiteral("convert"), QStringLiteral("--auto"), QStringLiteral("--format"),
                         QStringLiteral("jpg"), QStringLiteral("--no-exif"), QStringLiteral("--jobs"), QStringLiteral("2"),
                         QStringLiteral("--out"), outCli.path()};
        for (const QString& f : files)
            args << folder.filePath(f);
        QProcess p;
        t.restart();
        // dravik-cli is expected next to this executable, and waitForFinished(-1) waits with no
        // time-out.
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dravik-cli"), args);
        p.waitForFinished(-1);
        cli.push_back(t.nsecsElapsed() / 1e9);
        const int cliWritten = int(QDir(outCli.path()).entryList(QDir::Files).size());
        // A ratio means something only when both sides wrote every file, so any shortfall or a
        // non-zero exit ends the benchmark with 1.
        if (p.exitCode() != 0 || written != count || cliWritten != count) {
            std::printf("run %d failed: wizard wrote %d, command line %d (exit %d) of %d\n", r, written, cliWritten,
                        p.exitCode(), count);
            return 1;
        }
        // The same run in this process without the wizard, for the record.
        QTemporaryDir outCore;
        batch::TBatchConfig config;
        config.SourceDirectory = folder.path() + QLatin1Char('/');
        config.Files = files;
        config.DestinationDirectory = outCore.path() + QLatin1Char('/');
        // With BENCH_PRESET set, the in-process run develops with the first editor preset; without
        // it, the camera's settings are used, as --auto does.
        config.Processing = qEnvironmentVariableIsSet("BENCH_PRESET") ? batch::TProcessingMode::Preset
                                                                       : batch::TProcessingMode::Camera;
        config.ProcessingPreset = *editorPresets.Entry(0);
        config.Save = state::StandardAutoSaveState();
        // 0 keeps no developed image for display, as the command line also sets.
        config.LastImageMaxSide = 0;
        t.restart();
        // With BENCH_INVOKER set, callbacks go through a Qt invoker and the event loop turns until
        // Finished arrives, as in the wizard. Otherwise the thread simply blocks in WaitFor.
        if (qEnvironmentVariableIsSet("BENCH_INVOKER")) {
            QObject ui;
            batch::QtUiThreadInvoker invoker(&ui);
            bool done = false;
            batch::TBatchCallbacks callbacks;
            callbacks.Finished = [&done](const batch::TBatchSummary&) { done = true; };
            batch::TThreadBatch run(callbacks, &invoker);
            run.StartProcessing(config);
            waitUntil([&done] { return done; });
        } else {
            batch::TThreadBatch run;
            run.StartProcessing(config);
            run.WaitFor();
        }
        // This time is printed per run only; the final ratio uses just the wizard and command-line
        // medians.
        const double core = t.nsecsElapsed() / 1e9;
        std::printf("run %d: wizard %.2f s, command line %.2f s, batch run in this process %.2f s\n", r, wizard.back(),
                    cli.back(), core);
    }
    std::printf("photographs: %d, runs: %d\n", count, runs);
    // median takes the middle element of the sorted times, the upper one for an even count; for
    // example runs of 4.1, 4.0 and 4.4 s give 4.1.
    std::printf("wizard / command line --jobs 2 (median): %.3f  (target <= 1.1)\n", median(wizard) / median(cli));
    return 0;
}
