#pragma once

#include <stdexcept>
#include <string>

#include <QString>

#include "output/ImageCodecs.h"

namespace dravik::output {

// A file could not be written (unwritable folder, full disk, ...). The message is English and
// names the file.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// stem + "(" + number + ")" + extension, the extension taken from the last "." of the last
// path component: "a.jpg" -> "a(1).jpg", "a" -> "a(1)".
QString numberedFileName(const QString& fileName, int number);

// Writes data as fileName and returns the name actually written.
// The bytes go to a temporary file in the target folder first, are flushed to the disk and
// only then get their final name, so a reader never sees half a file and a failure leaves
// nothing behind.
// replace true: an existing file is replaced in one step.
// replace false: an existing file is never touched; the first free name of fileName,
// numberedFileName(fileName, 1), (…, 2), … is claimed atomically (the final name is only
// taken if nobody holds it at that instant), so two writers can never overwrite each other.
// The first write into a folder in this process also removes what killed writers left there
// (removeStaleTemporaryFiles).
// Throws WriteError.
QString writeFileSafely(const QString& fileName, const Bytes& data, bool replace);

// Removes the hidden temporary files (".dravik-XXXXXX.part") in folder that were last written
// more than minAgeSeconds ago: a writer killed before it gave its file the final name leaves one
// behind, while a writer at work keeps its own fresh. Returns how many were removed.
int removeStaleTemporaryFiles(const QString& folder, int minAgeSeconds = 60);

// Test hook: when set, called with the temporary file's name after the bytes are written and
// before the final name is claimed; throwing from it simulates a failure at that point.
using BeforeClaimHook = void (*)(const QString& tempName);
void setBeforeClaimHookForTests(BeforeClaimHook hook);

} // namespace dravik::output
