// Replays the inputs the project-file fuzzers found worth keeping, so every build checks them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../../fuzz/CorpusFiles.h"
#include "../../fuzz/ProjectFileFuzzing.h"

using dravik::fuzz::bytes;
using dravik::fuzz::contents;
using dravik::fuzz::corpus;

// The two replay tests take every kept input from a fuzzer's corpus folder and pass it to the
// matching fuzz harness.
TEST(FuzzCorpus, SimploXMLInputsParseAndWrite)
{
    const QFileInfoList files = corpus("FuzzSimploXML");
    // An empty corpus would let the loop pass without checking anything, so the test stops at once
    // if no inputs are found.
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo& f : files) {
        SCOPED_TRACE(f.fileName().toStdString());
        const QByteArray b = contents(f);
        // The harness returns an empty string when the input is handled; any other text is the
        // failure, and the trace above names the input file.
        EXPECT_EQ(dravik::fuzz::exerciseSimploXML(bytes(b), size_t(b.size())), "");
    }
}

TEST(FuzzCorpus, ProjectFileInputsOpenOrFailCleanly)
{
    const QFileInfoList files = corpus("FuzzProjectFile");
    ASSERT_FALSE(files.isEmpty());
    // One temporary folder serves every input, and each run writes to the same input.dat path
    // inside it.
    QTemporaryDir dir;
    for (const QFileInfo& f : files) {
        SCOPED_TRACE(f.fileName().toStdString());
        const QByteArray b = contents(f);
        EXPECT_EQ(dravik::fuzz::exerciseProjectFile(bytes(b), size_t(b.size()), dir.filePath(QStringLiteral("input.dat"))), "");
    }
}
