/*
 * Windows side of ExclusiveFile: exclusion comes from the share mode of the held handle rather
 * than a lock, since a writer shares reading and deleting but not writing. open() maps a missing
 * file, a sharing violation and other errors onto Status. replace() writes a temporary beside the
 * file, flushes it and renames it over the path by its own handle, so the temporary's handle
 * becomes the held one. When the extended rename is refused, the old handle is closed first and a
 * plain replacing rename is tried, reopening the old file if that fails too.
 */
#include "state/ExclusiveFile.h"

#include <cstring>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDir>
#include <QFileInfo>

#include "state/ExclusiveFileParts.h"

namespace dravik::state {

using namespace exclusive_file;

namespace {

QString lastErrorText(DWORD code)
{
    wchar_t* buf = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates buf itself, hence the
    // pointer-to-pointer cast and the LocalFree below; with no message for code the text becomes
    // "error N".
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    QString text = buf ? QString::fromWCharArray(buf).trimmed() : QStringLiteral("error %1").arg(code);
    if (buf)
        LocalFree(buf);
    return text;
}

// FILE_RENAME_INFO with the flags word of FileRenameInfoEx; for plain FileRenameInfo the low byte
// of Flags is the ReplaceIfExists BOOLEAN, so one layout serves both.
struct RenameInfo {
    DWORD Flags;
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[1];
};
constexpr int kFileRenameInfoEx = 22;
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

bool renameByHandle(HANDLE h, const QString& target, bool extended)
{
    const std::wstring name = QDir::toNativeSeparators(target).toStdWString();
    // sizeof(RenameInfo) already counts one WCHAR, so the zero-filled vector leaves a zero WCHAR
    // after the copied name; FileNameLength gives the name's length in bytes.
    std::vector<char> buf(sizeof(RenameInfo) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<RenameInfo*>(buf.data());
    // Extended: replace if it exists, with POSIX semantics, under which the rename may succeed
    // while the held handle is still open. Plain: 1 sets the ReplaceIfExists byte.
    info->Flags = extended ? (kRenameReplaceIfExists | kRenamePosixSemantics) : 1;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    return SetFileInformationByHandle(h,
               extended ? FILE_INFO_BY_HANDLE_CLASS(kFileRenameInfoEx) : FileRenameInfo, info,
               DWORD(buf.size()))
        != 0;
}

void deleteByHandle(HANDLE h)
{
    // Marks the file for deletion when its handle closes; temporaries are opened with DELETE
    // access for this.
    FILE_DISPOSITION_INFO d {TRUE}; // the one field is DeleteFile, which windows.h renames by macro
    SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d);
}

// A writer shares reading (snapshot readers) and deleting (the holder renames a replacement over
// the file) but not writing, so a second writer is refused. A reader shares everything, so that it
// never stands in a writer's way.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
// A reader also shares writing, so a writer opening later is never refused because of it.
constexpr DWORD kReaderShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

ExclusiveFile::Status ExclusiveFile::open(const QString& path, bool readOnly, bool canCreate, QString* error)
{
    close();
    const std::wstring wpath = QDir::toNativeSeparators(path).toStdWString();
    if (!readOnly && onReadOnlyMedium(path)) {
        if (!QFileInfo::exists(path) && !canCreate)
            return Status::Missing;
        if (error)
            *error = lastErrorText(ERROR_WRITE_PROTECT);
        return Status::Failed;
    }
    const DWORD access = GENERIC_READ | (readOnly ? 0 : GENERIC_WRITE);
    const DWORD share = readOnly ? kReaderShare : kShare;
    // OPEN_EXISTING first, so that a missing file can be told apart and reported as Missing unless
    // a writer may create it.
    HANDLE h = CreateFileW(wpath.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // A missing folder counts as Missing only for a reader; for a writer it falls through to
        // Failed.
        if (code == ERROR_FILE_NOT_FOUND || (readOnly && code == ERROR_PATH_NOT_FOUND)) {
            if (!canCreate || readOnly) // a reader creates nothing
                return Status::Missing;
            // OPEN_ALWAYS also opens a file that another process created between the two calls,
            // instead of failing.
            h = CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                FILE_ATTRIBUTE_NORMAL, nullptr);
            code = GetLastError();
        }
        if (h == INVALID_HANDLE_VALUE) {
            if (error)
                *error = lastErrorText(code);
            // A sharing violation here means another handle without FILE_SHARE_WRITE, such as
            // another writer, holds the file.
            return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? Status::Locked
                                                                                     : Status::Failed;
        }
    }
    handle_ = h;
    readOnly_ = readOnly;
    // Symbolic links are not resolved here; path_ is only made absolute.
    path_ = QFileInfo(path).absoluteFilePath();
    if (!readOnly)
        removeStaleTemporaries(path_);
    return Status::Ok;
}

bool ExclusiveFile::isOpen() const
{
    return handle_ != nullptr;
}

void ExclusiveFile::close()
{
    if (handle_)
        CloseHandle(handle_);
    handle_ = nullptr;
}

int64_t ExclusiveFile::size() const
{
    LARGE_INTEGER s;
    if (!handle_ || !GetFileSizeEx(handle_, &s))
        return -1;
    return s.QuadPart;
}

ExclusiveFile::Identity ExclusiveFile::identity() const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!handle_ || !GetFileInformationByHandle(handle_, &info))
        return {};
    auto join = [](DWORD high, DWORD low) { return (uint64_t(high) << 32) | low; };
    // Volume serial and 64-bit file index identify the file; modified holds the last-write
    // FILETIME and changed the creation FILETIME, both in 100-ns units, so a replacement differs
    // from its predecessor in index and creation time.
    return {info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
        int64_t(join(info.nFileSizeHigh, info.nFileSizeLow)),
        int64_t(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
        int64_t(join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime))};
}

bool ExclusiveFile::readAt(int64_t pos, void* buffer, int64_t n) const
{
    if (!handle_ || pos < 0 || n < 0)
        return false;
    return readFully(pos, static_cast<char*>(buffer), n, [this](int64_t at, char* out, int64_t want) -> int64_t {
        OVERLAPPED ov {};
        ov.Offset = DWORD(uint64_t(at));
        ov.OffsetHigh = DWORD(uint64_t(at) >> 32);
        DWORD got = 0;
        // On a synchronous handle the OVERLAPPED offset sets the read position; at end of file
        // ReadFile succeeds with 0 bytes, which readFully treats as failure, so a short file gives
        // false.
        return ReadFile(handle_, out, DWORD(want), &got, &ov) ? int64_t(got) : -1;
    });
}

bool ExclusiveFile::replace(std::initializer_list<QByteArrayView> parts, QString* error)
{
    if (!handle_ || readOnly_)
        return notWritable(error);
    BY_HANDLE_FILE_INFORMATION old {};
    GetFileInformationByHandle(handle_, &old);
    // The replacement keeps the hidden, system, archive and not-indexed attributes; with none of
    // them CreateFileW gets FILE_ATTRIBUTE_NORMAL.
    DWORD attrs = old.dwFileAttributes
        & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (attrs == 0)
        attrs = FILE_ATTRIBUTE_NORMAL;

    if (onReadOnlyMedium(path_)) {
        if (error)
            *error = lastErrorText(ERROR_WRITE_PROTECT);
        return false;
    }
    HANDLE tmp = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails with ERROR_FILE_EXISTS on a name clash, which draws a fresh name, up to 16
    // times; any other error ends replace() at once.
    for (int attempt = 0; attempt < 16 && tmp == INVALID_HANDLE_VALUE; ++attempt) {
        const std::wstring name = QDir::toNativeSeparators(temporaryNameFor(path_)).toStdWString();
        // DELETE access is what the rename by handle and deleteByHandle need.
        tmp = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShare, nullptr, CREATE_NEW, attrs,
            nullptr);
        if (tmp == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            if (error)
                *error = lastErrorText(GetLastError());
            return false;
        }
    }
    if (tmp == INVALID_HANDLE_VALUE) {
        if (error)
            *error = QStringLiteral("no free temporary file name");
        return false;
    }
    auto fail = [&](DWORD code) {
        if (error)
            *error = lastErrorText(code);
        deleteByHandle(tmp);
        CloseHandle(tmp);
        return false;
    };

    const WriteResult wrote = writeParts(parts, writeHook_, [tmp](const char* data, int64_t want) -> int64_t {
        DWORD done = 0;
        return WriteFile(tmp, data, DWORD(want), &done, nullptr) ? int64_t(done) : -1;
    });
    if (wrote != WriteResult::Done)
        return fail(wrote == WriteResult::Failed && GetLastError() ? GetLastError() : ERROR_DISK_FULL);
    if (!FlushFileBuffers(tmp))
        return fail(GetLastError());

    // Rename over the held file while still holding it (POSIX semantics, Windows 10 and later);
    // older systems refuse, and then the old handle has to go first.
    if (!renameByHandle(tmp, path_, true)) {
        // From here until the rename or the reopen below, no handle of ours holds the file.
        CloseHandle(handle_);
        handle_ = nullptr;
        if (!renameByHandle(tmp, path_, false)) {
            const DWORD code = GetLastError();
            deleteByHandle(tmp);
            CloseHandle(tmp);
            // Take the old file back; if someone slipped in, the file counts as closed.
            const std::wstring wpath = QDir::toNativeSeparators(path_).toStdWString();
            // Reopens with the writer's share mode; if this fails, handle_ stays null and the
            // object is no longer open.
            HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING,
                FILE_ATTRIBUTE_NORMAL, nullptr);
            handle_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
            if (error)
                *error = lastErrorText(code);
            return false;
        }
    }
    // handle_ is null here only after the fallback path closed it.
    if (handle_)
        CloseHandle(handle_);
    // The temporary, now under the target's name, was opened with the writer's share mode, so
    // after the extended rename the file stays held without a gap.
    handle_ = tmp;
    return true;
}

} // namespace dravik::state
