/*
 * Answers the file-system questions for POSIX systems: full paths start with "/", letter case
 * matters except on macOS, hiding does nothing, and entry problems are read from the errno that
 * stat leaves.
 */
#include "state/FileSystemRules.h"

#include <cerrno>

#include <sys/stat.h>

#include <QFile>

namespace dravik::state {

bool IsFullPathName(const QString& FileName) { return FileName.startsWith(u'/'); }

bool FileNamesIgnoreCase()
{
#if defined(__APPLE__)
    return true; // the default macOS file system
#else
    return false;
#endif
}

void MarkHidden(const QString&) {}

QString EntryProblemText(const QString& Path)
{
    const QByteArray name = QFile::encodeName(Path);
    struct stat st {};
    // stat follows links, so a link loop or a link with a missing target fails here; any errno not
    // listed gives empty text, which EntryProblemMessage turns into the caller's not-found words.
    if (::stat(name.constData(), &st) != 0) {
        switch (errno) {
        case ELOOP:
            return QStringLiteral("петля символических ссылок");
        case EACCES:
            return QStringLiteral("нет прав доступа");
        case ENOTDIR:
        // lstat looks at the name itself and not at its target, so it succeeding here means a link
        // exists whose target does not.
        case ENOENT:
            // A link whose target is gone still exists itself.
            return ::lstat(name.constData(), &st) == 0 ? QStringLiteral("ссылка указывает на несуществующий файл")
                                                       : QString();
        default:
            return {};
        }
    }
    // Anything stat resolves that is neither a regular file nor a folder, such as a FIFO, device
    // or socket, gets the non-regular text.
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return {};
    return QStringLiteral("не обычный файл: канал, устройство или сокет");
}

} // namespace dravik::state
