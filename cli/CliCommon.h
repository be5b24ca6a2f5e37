#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "Console.h"
#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"

namespace dravik::cli {

// Prints "dravik-cli: <message>" as one line on stderr and returns the failure exit code 1.
int fail(const QString& message);
// The same for a command line that is wrong (unknown option, bad value, missing argument):
// returns the usage exit code 2.
int failUsage(const QString& message);
// fail() with the decoder's last diagnostic and, where LibRaw gave one, LibRaw's own reason;
// "PATH: " goes first when the diagnostic does not name the file.
int failDecoder(const raw::TPyLibraw& decoder, const QString& path);

// Prints "dravik-cli: warning: FILE: the file is damaged; part of the picture is missing" on
// stderr when the decoder's picture is not whole (the command still succeeds).
void warnIfPartial(const raw::TPyLibraw& decoder, const QString& path);

// Walks a command's arguments: options first (--name or --name VALUE), then positionals. A "--"
// ends the options, so that a file name beginning with dashes can follow it.
class ArgReader {
public:
    explicit ArgReader(QStringList args) : args_(std::move(args)) {}
    bool atEnd() const { return pos_ >= args_.size(); }
    // True when the next argument is an option; takes a "--" that ends the options (and from
    // then on gives false).
    bool atOption();
    const QString& peek() const { return args_[pos_]; }
    QString take() { return args_[pos_++]; }
    // The value after option `name`; an error text when it is missing.
    std::optional<QString> value(const QString& name, QString& error);
    QStringList rest() const { return args_.mid(pos_); }

private:
    QStringList args_;
    qsizetype pos_ = 0;
    bool optionsEnded_ = false;
};

// A whole decimal integer within [min, max]; nothing for any other text.
std::optional<int> parseIntInRange(const QString& text, int min, int max);
// parseIntInRange, with an error text naming the option when the text is not such a number.
std::optional<int> parseInt(const QString& option, const QString& text, int min, int max, QString& error);

// Writes the bitmap as 8-bit RGB PNG or binary PPM, chosen by the extension of path (".png",
// ".ppm", any case), through a temporary file in the target folder renamed over the target, so a
// failure never leaves a partial file. Returns an empty string or an error text. With
// pngWhenUnknown a name of no known extension gets PNG (file managers hand out temporary names).
QString writeRgbImage(const imaging::Bitmap32& bitmap, const QString& path, bool pngWhenUnknown = false);
// True when writeRgbImage knows the extension of path.
bool isSupportedImagePath(const QString& path);

} // namespace dravik::cli
