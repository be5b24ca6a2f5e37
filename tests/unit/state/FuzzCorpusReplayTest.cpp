// Replays the inputs the project-file fuzzers found worth keeping, so every build checks them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../../fuzz/ProjectFileFuzzing.h"

namespace {

QFileInfoList corpus(const char* target)
{
    return QDir(QStringLiteral(DRAVIK_SOURCE_DIR "/tests/fuzz/corpus/") + QLatin1String(target))
        .entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray contents(const QFileInfo& f)
{
    QFile file(f.absoluteFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const uint8_t* bytes(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}

} // namespace

TEST(FuzzCorpus, SimploXMLInputsParseAndWrite)
{
    const QFileInfoList files = corpus("FuzzSimploXML");
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo& f : files) {
        SCOPED_TRACE(f.fileName().toStdString());
        const QByteArray b = contents(f);
        dravik::fuzz::exerciseSimploXML(bytes(b), size_t(b.size()));
    }
}

TEST(FuzzCorpus, ProjectFileInputsOpenOrFailCleanly)
{
    const QFileInfoList files = corpus("FuzzProjectFile");
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir dir;
    for (const QFileInfo& f : files) {
        SCOPED_TRACE(f.fileName().toStdString());
        const QByteArray b = contents(f);
        dravik::fuzz::exerciseProjectFile(bytes(b), size_t(b.size()), dir.filePath(QStringLiteral("input.dat")));
    }
}
