#pragma once

// For benchmarks that start the program and time what it shows: with the environment variable
// DRAVIK_PAINT_LOG naming a file, the program appends one line per event below, stamped with the
// monotonic clock in nanoseconds (the clock a benchmark shares with the process it started), once
// the paint is through and the window's contents are handed to the screen:
//   window NS                   the first main window painted
//   picture N WIDTHxHEIGHT NS   a zoom view painted its N-th picture for the first time
// Without the variable nothing is installed and nothing is written.

#include <QSize>

namespace dravik::app::paint_time_log {

// Reads the variable once per process; later calls do nothing.
void InstallFromEnvironment();
// Called by a zoom view during the first paint of a picture; logged after that paint.
void PicturePainted(quint64 Number, QSize Size);

} // namespace dravik::app::paint_time_log
