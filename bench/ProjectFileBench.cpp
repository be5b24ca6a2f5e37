// Writing and reading a folder data file with 100 000 photograph elements, each with the three
// marks a folder file holds for a photograph that was edited with a preset and saved.
// Times compare with reading the same file's bytes raw (the floor for any parser). Memory is
// printed before the benchmarks: the peak resident growth of one open and of one write, per
// photograph and as a multiple of the file size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "state/TProjectFile.h"

using dravik::state::TElementDocXML;
using dravik::state::TProjectFile;

namespace {

constexpr int kPhotos = 100000;

void fillFolderDocument(TProjectFile& pf)
{
    TElementDocXML* dir
        = pf.AddElementXML(QStringLiteral("Parameters"))->AddElement(QStringLiteral("CurrentDirectory"));
    for (int i = 0; i < kPhotos; ++i) {
        TElementDocXML* photo = dir->AddElement(QStringLiteral("IMG_%1.CR2").arg(i, 5, 10, QLatin1Char('0')));
        pf.WriteString(photo, QStringLiteral("PresetID"), QStringLiteral("1500000000123456789.dkpf"));
        pf.WriteBoolean(photo, QStringLiteral("Edited"), true);
        pf.WriteBoolean(photo, QStringLiteral("Saved"), true);
    }
}

void writeFolderFile(const QString& path)
{
    TProjectFile pf;
    pf.SetFileName(path);
    pf.OpenFile(false, true);
    fillFolderDocument(pf);
    pf.FlushXML(true);
}

// Linux: a size field ("VmRSS", "VmHWM") of /proc/self/status in bytes; 0 elsewhere.
long long procStatus(const char* field)
{
    long long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, field, n) == 0 && line[n] == ':')
                std::sscanf(line + n + 1, "%lld", &kb);
        }
        std::fclose(f);
    }
    return kb * 1024;
}

// Resets the peak resident size, so the next VmHWM covers only what follows.
void resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Memory is measured in children forked before the benchmarks allocate anything, so the resident
// size is not blurred by memory that earlier runs freed but the allocator kept.
template <typename Body>
void inFreshChild(Body body)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void reportMemory(const QString& path)
{
    const double fileBytes = double(QFileInfo(path).size());
    inFreshChild([&] {
        resetPeak();
        const long long before = procStatus("VmRSS");
        TProjectFile pf;
        pf.SetFileName(path);
        pf.OpenFile(true, false, 0, true);
        const long long kept = procStatus("VmRSS") - before;
        const long long peak = procStatus("VmHWM") - before;
        std::printf("open+parse: file %.1f MB, peak +%.1f MB = %.0f B/photo = %.2f x file; "
                    "document kept %.0f B/photo\n",
            fileBytes / 1e6, double(peak) / 1e6, double(peak) / kPhotos, double(peak) / fileBytes,
            double(kept) / kPhotos);
    });
    inFreshChild([&] {
        QTemporaryDir dir;
        TProjectFile pf;
        pf.SetFileName(dir.filePath(QStringLiteral("w.dat")));
        pf.OpenFile(false, true);
        fillFolderDocument(pf);
        resetPeak();
        const long long before = procStatus("VmRSS");
        pf.FlushXML(true);
        const long long peak = procStatus("VmHWM") - before;
        std::printf("write: peak +%.1f MB over the document = %.2f x file\n", double(peak) / 1e6,
            double(peak) / fileBytes);
    });
}

struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ZelmarRAWParams.dat"));
    qint64 fileBytes = 0;
    Fixture()
    {
        writeFolderFile(path);
        fileBytes = QFileInfo(path).size();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadRawBytes(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const QString text(reinterpret_cast<const QChar*>(bytes.constData() + 4), (bytes.size() - 12) / 2);
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["file_MB"] = double(f.fileBytes) / 1e6;
}

void BM_OpenAndParse(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TProjectFile pf;
        pf.SetFileName(f.path);
        pf.OpenFile(true, false, 0, true);
        benchmark::DoNotOptimize(pf.GetRoot());
    }
    state.counters["photos"] = kPhotos;
}

void BM_BuildAndWrite(benchmark::State& state)
{
    const QString path = fixture().dir.filePath(QStringLiteral("written.dat"));
    for (auto _ : state)
        writeFolderFile(path);
    state.counters["photos"] = kPhotos;
}

void BM_WriteOnly(benchmark::State& state)
{
    TProjectFile pf;
    pf.SetFileName(fixture().dir.filePath(QStringLiteral("rewritten.dat")));
    pf.OpenFile(false, true);
    fillFolderDocument(pf);
    for (auto _ : state)
        pf.FlushXML(true);
    state.counters["photos"] = kPhotos;
}

} // namespace

BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ZelmarRAWParams.dat"));
        inFreshChild([&] { writeFolderFile(path); });
        reportMemory(path);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
