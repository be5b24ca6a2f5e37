#pragma once

#include <QFile>
#include <QString>

// How the safe writer puts a finished temporary file under its final name; each platform has
// its own file (FileClaimPosix.cpp, FileClaimWin.cpp).

namespace dravik::output {

enum class Claim { Done, Taken, Failed };

// Moves the finished file `from` to the name `to`. Without replace, a name that is already held
// is never overwritten: Taken, and the caller tries the next name. Failed sets reason.
Claim ClaimName(const QString& from, const QString& to, bool replace, QString* reason);

// Gives the written, flushed temporary file its final permissions and puts it on the disk.
// Empty, or why the data could not be put on the disk: with delayed allocation a nearly full disk
// accepts every write and refuses only here ("No space left on device").
QString FinishTemporaryFile(QFile& file);

} // namespace dravik::output
