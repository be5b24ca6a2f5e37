/*
 * Writes a file by putting the bytes into a hidden temporary file in the target folder, flushing
 * and finishing it, and only then claiming the final name through ClaimName. The claim either
 * replaces the existing file or takes the first free numbered name. The first write into each
 * folder in the process also sweeps stale temporaries; the folders already swept are kept in a
 * process-wide, mutex-guarded set. A test hook, stored atomically, can run between writing the
 * bytes and claiming the name.
 */
#include "output/SafeFileWriter.h"

#include <algorithm>
#include <atomic>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include "output/FileClaim.h"

namespace dravik::output {

namespace {

// Loaded once per write, after the temporary file is closed and before the final name is claimed.
std::atomic<BeforeClaimHook> beforeClaimHook{nullptr};

// Must stay in step with the glob and the regular expression in removeStaleTemporaryFiles, or
// stale files left by this pattern would not be found.
const QString kTemporaryPattern = QStringLiteral(".dravik-XXXXXX.part");

// Folders already cleared of stale temporary files by this process.
struct ClearedFolders {
    QMutex mutex;
    QSet<QString> folders;
};

ClearedFolders& clearedFolders()
{
    static ClearedFolders cleared;
    return cleared;
}

// The folder is marked before the sweep runs, and outside the lock. Concurrent first writers into
// one folder therefore sweep it only once, and the later ones do not wait for the directory scan.
void clearFolderOnce(const QString& folder)
{
    ClearedFolders& cleared = clearedFolders();
    {
        QMutexLocker lock(&cleared.mutex);
        if (cleared.folders.contains(folder))
            return;
        cleared.folders.insert(folder);
    }
    removeStaleTemporaryFiles(folder);
}

WriteError writeError(const QString& fileName, const QString& reason)
{
    return WriteError(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason).toStdString());
}

} // namespace

void setBeforeClaimHookForTests(BeforeClaimHook hook) { beforeClaimHook.store(hook); }

int removeStaleTemporaryFiles(const QString& folder, int minAgeSeconds)
{
    if (folder.isEmpty())
        return 0;
    // QTemporaryFile puts six letters or digits in place of the X's.
    static const QRegularExpression name(QStringLiteral("^\\.dravik-[A-Za-z0-9]{6}\\.part$"));
    // Only files last modified before now minus minAgeSeconds go; with the default 60, a temporary
    // written within the last minute stays.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    const QFileInfoList candidates = QDir(folder).entryInfoList({QStringLiteral(".dravik-*.part")},
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    // The glob is wider than the six-character form, so the regular expression filters again. A
    // file that cannot be removed is simply not counted.
    for (const QFileInfo& f : candidates) {
        if (name.match(f.fileName()).hasMatch() && f.lastModified() < before
            && QFile::remove(f.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

// The dot only counts when it lies after the last slash or backslash: "dir.v2/a" with 3 gives
// "dir.v2/a(3)", not "dir(3).v2/a".
QString numberedFileName(const QString& fileName, int number)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExt = dot > slash;
    const QString stem = hasExt ? fileName.left(dot) : fileName;
    const QString ext = hasExt ? fileName.mid(dot) : QString();
    return stem + QLatin1Char('(') + QString::number(number) + QLatin1Char(')') + ext;
}

QString writeFileSafely(const QString& fileName, const Bytes& data, bool replace)
{
    if (fileName.isEmpty())
        throw WriteError("Cannot write a file without a name");
    const QFileInfo target(fileName);
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir())
        throw writeError(fileName, QStringLiteral("the folder does not exist"));

    // The cleaned path is the key, so one folder reached through different spellings is swept only
    // once.
    clearFolderOnce(QDir::cleanPath(dir));
    QTemporaryFile temp(dir + u'/' + kTemporaryPattern);
    temp.setAutoRemove(true); // whatever happens below, the temporary name does not stay
    if (!temp.open())
        throw writeError(fileName, temp.errorString());
    qint64 written = 0;
    // Loops because write may accept fewer bytes than asked; zero or negative progress is treated
    // as a failure. Empty data skips the loop and produces an empty file.
    while (written < qint64(data.size())) {
        const qint64 n = temp.write(reinterpret_cast<const char*>(data.data()) + written, qint64(data.size()) - written);
        if (n <= 0)
            throw writeError(fileName, temp.errorString());
        written += n;
    }
    if (!temp.flush())
        throw writeError(fileName, temp.errorString());
    if (const QString reason = FinishTemporaryFile(temp); !reason.isEmpty())
        throw writeError(fileName, reason);
    const QString tempName = temp.fileName();
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        throw writeError(fileName, temp.errorString());
    if (BeforeClaimHook hook = beforeClaimHook.load())
        hook(tempName);

    const QString wanted = target.absoluteFilePath();
    QString reason;
    // With replace, the one claim must succeed, and the error names the wanted path rather than
    // the temporary one.
    if (replace) {
        if (ClaimName(tempName, wanted, true, &reason) != Claim::Done)
            throw writeError(wanted, reason);
        return wanted;
    }
    constexpr int kMaxNumber = 1000000;
    // i = 0 tries the plain name, then a(1).jpg upwards. The exists check is only a quick skip:
    // the claim itself decides who gets a name, so a name taken in between yields Taken and the
    // search goes on.
    for (int i = 0; i <= kMaxNumber; ++i) {
        const QString candidate = i == 0 ? wanted : numberedFileName(wanted, i);
        if (QFileInfo::exists(candidate))
            continue;
        switch (ClaimName(tempName, candidate, false, &reason)) {
        case Claim::Done:
            return candidate; // a hard-linked temporary name is removed by QTemporaryFile
        case Claim::Taken:
            continue; // another writer got there first
        case Claim::Failed:
            throw writeError(candidate, reason);
        }
    }
    // Reached only when all 1,000,001 candidates existed or were taken.
    throw writeError(wanted, QStringLiteral("no free numbered name"));
}

} // namespace dravik::output
