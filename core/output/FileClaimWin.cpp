/*
 * Puts a finished temporary file under its final name with one MoveFileExW call; the Windows
 * counterpart of the POSIX claim, with nothing to do when finishing the temporary file.
 */
#include "output/FileClaim.h"

#include <windows.h>

#include <QDir>
#include <QFileInfo>

namespace dravik::output {

Claim ClaimName(const QString& from, const QString& to, bool replace, QString* reason)
{
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (replace)
        flags |= MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()), flags))
        return Claim::Done;
    const DWORD e = GetLastError();
    // ACCESS_DENIED can have other causes, so it counts as Taken only when the name really exists;
    // with replace, every failure is Failed.
    if (!replace && (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS || e == ERROR_ACCESS_DENIED) && QFileInfo::exists(to))
        return Claim::Taken;
    *reason = QStringLiteral("system error %1").arg(e);
    return Claim::Failed;
}

QString FinishTemporaryFile(QFile&) { return {}; }

} // namespace dravik::output
