#pragma once

#include <QString>

namespace dravik::state {

// The file-name order of every file list: case-insensitive, "_" counts as a blank, and runs of
// digits compare as numbers (20 before 100). Returns -1, 0 or 1.
int NaturalCompare(const QString& A, const QString& B);

} // namespace dravik::state
