#include "output/CameraExif.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>

#include <exiv2/error.hpp>
#include <exiv2/image.hpp>
#include <exiv2/value.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <QFile>

#include "output/ExifWriting.h"

namespace dravik::output {

namespace {

// What makes a camera's value worth copying.
enum class Keep {
    Text,     // text that is not blank (nor an unset date)
    Positive, // a measure above zero: 0 is how cameras write "not recorded"
    Any,      // any value (fractions with a denominator)
    Serial,   // a text, or a maker's serial number stored as one integer
};

struct CopyRule {
    const char* target;
    Keep keep;
    std::initializer_list<const char*> sources; // the first one worth copying wins
};

// IFD0 names (Exif.Image) are where TIFF/EP files such as Kodak's keep their exposure tags.
const CopyRule kCopyRules[] = {
    {"Exif.Image.Make", Keep::Text, {"Exif.Image.Make"}},
    {"Exif.Image.Model", Keep::Text, {"Exif.Image.Model"}},
    {"Exif.Image.Artist", Keep::Text, {"Exif.Image.Artist"}},
    {"Exif.Image.ImageDescription", Keep::Text, {"Exif.Image.ImageDescription"}},
    {"Exif.Image.Copyright", Keep::Text, {"Exif.Image.Copyright"}},
    {"Exif.Photo.DateTimeOriginal", Keep::Text, {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTimeOriginal"}},
    {"Exif.Photo.DateTimeDigitized", Keep::Text, {"Exif.Photo.DateTimeDigitized"}},
    {"Exif.Photo.SubSecTime", Keep::Text, {"Exif.Photo.SubSecTime"}},
    {"Exif.Photo.SubSecTimeOriginal", Keep::Text, {"Exif.Photo.SubSecTimeOriginal"}},
    {"Exif.Photo.SubSecTimeDigitized", Keep::Text, {"Exif.Photo.SubSecTimeDigitized"}},
    {"Exif.Photo.OffsetTime", Keep::Text, {"Exif.Photo.OffsetTime"}},
    {"Exif.Photo.OffsetTimeOriginal", Keep::Text, {"Exif.Photo.OffsetTimeOriginal"}},
    {"Exif.Photo.OffsetTimeDigitized", Keep::Text, {"Exif.Photo.OffsetTimeDigitized"}},
    {"Exif.Photo.ExposureTime", Keep::Positive, {"Exif.Photo.ExposureTime", "Exif.Image.ExposureTime"}},
    {"Exif.Photo.FNumber", Keep::Positive, {"Exif.Photo.FNumber", "Exif.Image.FNumber"}},
    {"Exif.Photo.ApertureValue", Keep::Any, {"Exif.Photo.ApertureValue", "Exif.Image.ApertureValue"}},
    {"Exif.Photo.ShutterSpeedValue", Keep::Any, {"Exif.Photo.ShutterSpeedValue", "Exif.Image.ShutterSpeedValue"}},
    {"Exif.Photo.ISOSpeedRatings", Keep::Positive, {"Exif.Photo.ISOSpeedRatings", "Exif.Image.ISOSpeedRatings"}},
    {"Exif.Photo.FocalLength", Keep::Positive, {"Exif.Photo.FocalLength", "Exif.Image.FocalLength"}},
    {"Exif.Photo.ExposureProgram", Keep::Any, {"Exif.Photo.ExposureProgram", "Exif.Image.ExposureProgram"}},
    {"Exif.Photo.ExposureBiasValue", Keep::Any, {"Exif.Photo.ExposureBiasValue", "Exif.Image.ExposureBiasValue"}},
    {"Exif.Photo.MeteringMode", Keep::Any, {"Exif.Photo.MeteringMode", "Exif.Image.MeteringMode"}},
    {"Exif.Photo.Flash", Keep::Any, {"Exif.Photo.Flash", "Exif.Image.Flash"}},
    {"Exif.Photo.FocalLengthIn35mmFilm", Keep::Positive, {"Exif.Photo.FocalLengthIn35mmFilm"}},
    {"Exif.Photo.LensMake", Keep::Text, {"Exif.Photo.LensMake"}},
    {"Exif.Photo.LensModel", Keep::Text, {"Exif.Photo.LensModel", "Exif.Canon.LensModel", "Exif.OlympusEq.LensModel"}},
    {"Exif.Photo.LensSerialNumber", Keep::Text, {"Exif.Photo.LensSerialNumber", "Exif.OlympusEq.LensSerialNumber"}},
    {"Exif.Photo.BodySerialNumber", Keep::Serial,
     {"Exif.Photo.BodySerialNumber", "Exif.Image.CameraSerialNumber", "Exif.Canon.SerialNumber",
      "Exif.Nikon3.SerialNumber", "Exif.OlympusEq.SerialNumber"}},
};

bool isRational(Exiv2::TypeId type) { return type == Exiv2::unsignedRational || type == Exiv2::signedRational; }

bool isBlank(const std::string& text)
{
    for (const char c : text)
        if (c != ' ' && c != '\0' && c != '\t')
            return false;
    return true;
}

bool isText(const Exiv2::Exifdatum& tag)
{
    return tag.typeId() == Exiv2::asciiString || tag.typeId() == Exiv2::unsignedByte;
}

bool worthCopying(const Exiv2::Exifdatum& tag, Keep keep)
{
    if (tag.count() == 0)
        return false;
    switch (keep) {
    case Keep::Text: {
        const std::string text = tag.toString();
        return !isBlank(text) && text.rfind("0000:00:00", 0) != 0;
    }
    case Keep::Serial:
        return isText(tag) ? !isBlank(tag.toString()) : tag.typeId() == Exiv2::unsignedLong && tag.count() == 1;
    case Keep::Positive:
        if (isRational(tag.typeId()) && tag.toRational(0).second == 0)
            return false;
        return std::isfinite(tag.toFloat(0)) && tag.toFloat(0) > 0;
    case Keep::Any:
        if (isRational(tag.typeId()))
            for (long i = 0; i < tag.count(); ++i)
                if (tag.toRational(i).second == 0)
                    return false;
        return true;
    }
    return false;
}

void copyTags(const Exiv2::ExifData& from, Exiv2::ExifData& to)
{
    for (const CopyRule& rule : kCopyRules) {
        for (const char* source : rule.sources) {
            const auto it = from.findKey(Exiv2::ExifKey(source));
            if (it == from.end() || !worthCopying(*it, rule.keep))
                continue;
            if (rule.keep == Keep::Serial && !isText(*it)) {
                // A serial number kept as an integer, written as cameras print it: ten digits.
                char digits[16];
                std::snprintf(digits, sizeof digits, "%010lu", static_cast<unsigned long>(it->toLong(0)));
                to[rule.target] = std::string(digits);
            } else {
                to[rule.target] = it->value();
            }
            break;
        }
    }
    // The position, as the camera (or its phone) recorded it.
    for (const Exiv2::Exifdatum& tag : from)
        if (tag.groupName() == "GPSInfo")
            to.add(tag);
}

} // namespace

void PrepareExiv2()
{
    static const bool prepared = [] {
        // Exiv2 reports oddities of the files it reads on stderr; a damaged tag is not the
        // user's concern.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // Exiv2 parses a RAW file's XMP packet (DNG files carry one) with a toolkit that is not
        // thread-safe by itself; several files are read at once in a batch.
        static std::recursive_mutex xmpToolkit;
        Exiv2::XmpParser::initialize(
            [](void* mutex, bool lock) {
                auto* m = static_cast<std::recursive_mutex*>(mutex);
                if (lock)
                    m->lock();
                else
                    m->unlock();
            },
            &xmpToolkit);
        return true;
    }();
    (void)prepared;
}

std::shared_ptr<const CameraExif> ReadCameraExif(const QString& Path)
{
    if (Path.isEmpty())
        return nullptr;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 size = file.size();
    if (size <= 0 || size > LONG_MAX)
        return nullptr;
    // Mapped, not read: Exiv2 looks at the few places of a RAW file where its tags are.
    const uchar* data = file.map(0, size);
    if (!data)
        return nullptr;
    PrepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get())
            return nullptr;
        image->readMetadata();
        auto camera = std::make_shared<CameraExif>();
        copyTags(image->exifData(), camera->tags);
        if (camera->tags.empty())
            return nullptr;
        return camera;
    } catch (const std::exception&) {
        // Not a file Exiv2 knows, or a damaged one: the decoder's shooting data is all there is.
        return nullptr;
    }
}

} // namespace dravik::output
