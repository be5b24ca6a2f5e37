#include "state/ExclusiveFile.h"

#include <mutex>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "state/ExclusiveFileParts.h"

namespace dravik::state {

namespace exclusive_file {

namespace {

std::mutex readOnlyMediumMutex;
ExclusiveFile::ReadOnlyMediumHook readOnlyMedium;

} // namespace

// The test hook of setReadOnlyMediumForTest: true when path is to behave as on a read-only medium.
bool onReadOnlyMedium(const QString& path)
{
    std::lock_guard lock(readOnlyMediumMutex);
    return readOnlyMedium && readOnlyMedium(QFileInfo(path).absoluteFilePath());
}

// Name of a fresh temporary file beside target: hidden on POSIX, unlikely to collide anywhere.
QString temporaryNameFor(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.'
        + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
}

bool notWritable(QString* error)
{
    if (error)
        *error = QStringLiteral("the file is not open for writing");
    return false;
}

// Removes temporary files of target left behind by a writer that died before its rename. Only the
// holder of the target's lock writes them, so while the lock is ours none of them can be live.
void removeStaleTemporaries(const QString& target)
{
    const QFileInfo info(target);
    const QRegularExpression stale(QStringLiteral("^\\.%1\\.[0-9a-z]+\\.tmp$")
                                        .arg(QRegularExpression::escape(info.fileName())));
    QDir dir(info.absolutePath());
    const QStringList candidates = dir.entryList(
        {QStringLiteral(".") + info.fileName() + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        if (stale.match(name).hasMatch())
            dir.remove(name);
    }
}

} // namespace exclusive_file

void ExclusiveFile::setReadOnlyMediumForTest(ReadOnlyMediumHook hook)
{
    std::lock_guard lock(exclusive_file::readOnlyMediumMutex);
    exclusive_file::readOnlyMedium = std::move(hook);
}

} // namespace dravik::state
