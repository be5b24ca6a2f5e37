#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include <QByteArrayView>
#include <QString>

#include "state/ExclusiveFile.h"

// What the Posix and the Windows sides of ExclusiveFile share (ExclusiveFilePosix.cpp,
// ExclusiveFileWin.cpp); only they and ExclusiveFile.cpp include this.

namespace dravik::state::exclusive_file {

constexpr int64_t kChunk = 1024 * 1024;

// The test hook of setReadOnlyMediumForTest: true when path is to behave as on a read-only medium.
bool onReadOnlyMedium(const QString& path);

// Name of a fresh temporary file beside target: hidden on POSIX, unlikely to collide anywhere.
QString temporaryNameFor(const QString& target);

// Calls readSome(pos, out, want), which gives the bytes read (0 or less: failure), until n are in.
template <typename ReadSome>
bool readFully(int64_t pos, char* out, int64_t n, ReadSome readSome)
{
    while (n > 0) {
        const int64_t got = readSome(pos, out, std::min<int64_t>(n, 1 << 30));
        if (got <= 0)
            return false;
        out += got;
        pos += got;
        n -= got;
    }
    return true;
}

enum class WriteResult { Done, Stopped, Failed };

// Writes the parts in chunks through writeSome(data, want), which gives the bytes written (0 or
// less: failure). The test hook is asked before every chunk and may stop the write there.
template <typename WriteSome>
WriteResult writeParts(
    std::initializer_list<QByteArrayView> parts, const ExclusiveFile::WriteHook& hook, WriteSome writeSome)
{
    int64_t written = 0;
    for (QByteArrayView part : parts) {
        const char* data = part.data();
        int64_t left = part.size();
        while (left > 0) {
            if (hook && !hook(written))
                return WriteResult::Stopped;
            const int64_t n = writeSome(data, std::min(left, kChunk));
            if (n <= 0)
                return WriteResult::Failed;
            data += n;
            left -= n;
            written += n;
        }
    }
    return WriteResult::Done;
}

bool notWritable(QString* error);

// Removes temporary files of target left behind by a writer that died before its rename. Only the
// holder of the target's lock writes them, so while the lock is ours none of them can be live.
void removeStaleTemporaries(const QString& target);

} // namespace dravik::state::exclusive_file
