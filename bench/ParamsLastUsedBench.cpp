// The per-folder memory on big folders, as ratios to what the file's bytes cost on their own:
//   Store/N       SetParamsForFile for one photograph in a folder file that holds N edited photos,
//                 repeated by one object (the editor storing after every accepted change)
//   StoreCold/N   the same from a fresh object, which has to read the file first (the first store
//                 after opening, or after another program stored): the editor's worst stall
//   StoreColdLast/N  the same for the folder's last photograph, whose element lies at the end
//   WriteFloor/N  writing that file's bytes to a new file, syncing it and renaming it over the file
//   Open/N        OpenDirectory of that folder from a fresh object and its first mark (loading the marks)
//   ReadAll/N     ReadStoredParams of every photograph of that folder from a fresh object (the
//                 browser's edited thumbnails), against ReadFloor
//   ReadFloor/N   reading that file's bytes and decoding them into a string
//   Sort/N        NaturalCompare ordering N file names, against std::sort with QString::compare
// The file format is one block, so every store rewrites the whole file: WriteFloor is the least a
// store can cost, and Store / WriteFloor shows what the memory adds to it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include "RatioReporter.h"
#include "state/NaturalCompare.h"
#include "state/ParamStateXML.h"
#include "state/TParamsLastUsed.h"
#include "state/TProjectFile.h"

using namespace dravik::state;

namespace {

// A scratch folder of `photos` photographs (empty files) whose data file holds them all, edited.
struct Folder {
    QTemporaryDir tmp;
    TEditorParamState state; // the editor's hand-edited state
    std::unique_ptr<TParamsLastUsed> memory;

    explicit Folder(int photos)
    {
        QDir().mkpath(tmp.path() + "/photos");
        memory = std::make_unique<TParamsLastUsed>(tmp.path() + "/appdata");
        state.Levels = dravik::imaging::TLevelsParams();
        // Written in one go, as the memory itself would have left it after `photos` edits.
        TProjectFile file;
        file.SetFileName(tmp.path() + "/photos/ZelmarRAWParams.dat");
        file.OpenFile(false, true);
        TElementDocXML* dir = file.AddElementXML(QStringLiteral("CurrentDirectory"), file.AddElementXML("Parameters"));
        for (int i = 0; i < photos; ++i) {
            // The photographs themselves lie beside the data file, as in a real folder.
            QFile(tmp.path() + QStringLiteral("/photos/IMG_%1.CR2").arg(i)).open(QIODevice::WriteOnly);
            TElementDocXML* photo = file.AddElementXML(QStringLiteral("IMG_%1.CR2").arg(i), dir);
            file.WriteString(photo, QStringLiteral("PresetID"), QStringLiteral("__DKDefaultPreset_USER"));
            file.WriteBoolean(photo, QStringLiteral("Edited"), true);
            state.Brightness = i % 100;
            WriteEditorState(state, &file, photo);
        }
        file.FlushXML(true);
        file.CloseFile();
    }
};

void BM_Store(benchmark::State& state)
{
    Folder folder(int(state.range(0)));
    const QString photo = folder.tmp.path() + "/photos/IMG_0.CR2";
    folder.memory->SetParamsForFile(photo, folder.state); // the editor has the folder open already
    int i = 0;
    for (auto _ : state) {
        folder.state.Contrast = ++i % 100;
        benchmark::DoNotOptimize(folder.memory->SetParamsForFile(photo, folder.state));
    }
}

void storeCold(benchmark::State& state, int photoIndex)
{
    Folder folder(int(state.range(0)));
    const QString photo = folder.tmp.path() + QStringLiteral("/photos/IMG_%1.CR2").arg(photoIndex);
    int i = 0;
    for (auto _ : state) {
        TParamsLastUsed editor(folder.tmp.path() + "/appdata");
        folder.state.Contrast = ++i % 100;
        benchmark::DoNotOptimize(editor.SetParamsForFile(photo, folder.state));
    }
}

void BM_StoreCold(benchmark::State& state) { storeCold(state, 0); }
void BM_StoreColdLast(benchmark::State& state) { storeCold(state, int(state.range(0)) - 1); }

void BM_WriteFloor(benchmark::State& state)
{
    Folder folder(int(state.range(0)));
    const QString path = folder.tmp.path() + "/photos/ZelmarRAWParams.dat";
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    for (auto _ : state) {
        QSaveFile out(folder.tmp.path() + "/photos/copy.dat"); // new file, synced, renamed over
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        benchmark::DoNotOptimize(out.commit());
    }
}

void BM_Open(benchmark::State& state)
{
    Folder folder(int(state.range(0)));
    const QString dir = folder.tmp.path() + "/photos";
    for (auto _ : state) {
        TParamsLastUsed browser(folder.tmp.path() + "/appdata");
        browser.OpenDirectory(dir);
        benchmark::DoNotOptimize(browser.ParamsForFileExists(QStringLiteral("IMG_0.CR2")));
    }
}

void BM_ReadAll(benchmark::State& state)
{
    const int n = int(state.range(0));
    Folder folder(n);
    QStringList photos;
    for (int i = 0; i < n; ++i)
        photos << folder.tmp.path() + QStringLiteral("/photos/IMG_%1.CR2").arg(i);
    for (auto _ : state) {
        TParamsLastUsed thumbnails(folder.tmp.path() + "/appdata");
        int edited = 0;
        for (const QString& photo : photos)
            edited += thumbnails.ReadStoredParams(photo).has_value();
        if (edited != n)
            state.SkipWithError("a photograph's settings were not read");
        benchmark::DoNotOptimize(edited);
    }
}

void BM_ReadFloor(benchmark::State& state)
{
    Folder folder(int(state.range(0)));
    const QString path = folder.tmp.path() + "/photos/ZelmarRAWParams.dat";
    for (auto _ : state) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 4),
            (bytes.size() - 12) / 2);
        benchmark::DoNotOptimize(text.constData());
    }
}

QStringList fileNames(int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("IMG_%1_%2.CR2").arg((i * 7919) % n).arg(i % 7);
    return names;
}

void BM_SortNatural(benchmark::State& state)
{
    const QStringList names = fileNames(int(state.range(0)));
    for (auto _ : state) {
        QStringList copy = names;
        std::sort(copy.begin(), copy.end(), [](const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_SortPlain(benchmark::State& state)
{
    const QStringList names = fileNames(int(state.range(0)));
    for (auto _ : state) {
        QStringList copy = names;
        std::sort(copy.begin(), copy.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_WriteFloor)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Store)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreCold)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreColdLast)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAll)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFloor)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortPlain)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortNatural)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    dravik::bench::RatioReporter reporter(
        "ratios:", std::vector<dravik::bench::RatioReporter::Pair>{
                       {"BM_Store/1000", "BM_WriteFloor/1000"}, {"BM_Store/5000", "BM_WriteFloor/5000"},
                       {"BM_StoreCold/1000", "BM_WriteFloor/1000"}, {"BM_StoreCold/5000", "BM_WriteFloor/5000"},
                       {"BM_StoreColdLast/5000", "BM_WriteFloor/5000"}, {"BM_ReadAll/5000", "BM_ReadFloor/5000"},
                       {"BM_Open/1000", "BM_ReadFloor/1000"}, {"BM_Open/5000", "BM_ReadFloor/5000"},
                       {"BM_Store/5000", "BM_Store/1"}, {"BM_Open/5000", "BM_Open/1"},
                       {"BM_SortNatural/10000", "BM_SortPlain/10000"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
