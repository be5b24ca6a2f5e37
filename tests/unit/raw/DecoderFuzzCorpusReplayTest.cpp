// Replays the kept inputs of the RAW-decoder and JPEG-thumbnail fuzzers, so every build checks them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../../fuzz/CorpusFiles.h"
#include "../../fuzz/DecoderFuzzing.h"

using dravik::fuzz::bytes;
using dravik::fuzz::contents;
using dravik::fuzz::corpus;

TEST(FuzzCorpus, RawDecoderInputsDevelopOrFailCleanly)
{
    const QFileInfoList files = corpus("FuzzRawDecoder");
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir dir;
    int decoded = 0;
    for (const QFileInfo& f : files) {
        SCOPED_TRACE(f.fileName().toStdString());
        const QByteArray b = contents(f);
        const auto outcome = dravik::fuzz::exerciseRawDecoder(bytes(b), size_t(b.size()), dir.filePath(QStringLiteral("input.raw")));
        EXPECT_EQ(outcome.problem, "");
        decoded += outcome.decoded;
    }
    // The corpus starts from whole files: a decoder that refuses everything must not pass.
    EXPECT_GE(decoded, 4);
}

TEST(FuzzCorpus, JpegThumbnailInputsDecodeOrFailCleanly)
{
    const QFileInfoList files = corpus("FuzzJpegThumbnail");
    ASSERT_FALSE(files.isEmpty());
    int decoded = 0;
    for (const QFileInfo& f : files) {
        SCOPED_TRACE(f.fileName().toStdString());
        const QByteArray b = contents(f);
        const auto outcome = dravik::fuzz::exerciseJpegThumbnail(bytes(b), size_t(b.size()));
        EXPECT_EQ(outcome.problem, "");
        decoded += outcome.decoded;
    }
    EXPECT_GE(decoded, 4);
}
