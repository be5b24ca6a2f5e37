// The JPEG APP1 block with the shooting data, built with libexif.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include "output/ImageCodecs.h"

namespace dravik::output {

namespace {

constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;
// Real values are stored as fractions over this denominator (enough for APEX and millimetres).
constexpr uint32_t kDenominator = 100000;

struct ExifDataUnref {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

// Adds an entry with freshly allocated data of the given format and count; libexif then owns it.
ExifEntry* addEntry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned long components)
{
    ExifMem* mem = exif_mem_new_default();
    ExifEntry* entry = exif_entry_new_mem(mem);
    const size_t size = size_t(exif_format_get_size(format)) * components;
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, ExifLong(size)));
    entry->size = static_cast<unsigned int>(size);
    entry->tag = tag;
    entry->format = format;
    entry->components = components;
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry); // the content holds its own reference
    exif_mem_unref(mem);
    return entry;
}

void addText(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text)
{
    if (text.empty())
        return;
    ExifEntry* e = addEntry(data, ifd, tag, EXIF_FORMAT_ASCII, text.size() + 1);
    std::memcpy(e->data, text.c_str(), text.size() + 1);
}

void addRational(ExifData* data, ExifIfd ifd, ExifTag tag, double value)
{
    ExifEntry* e = addEntry(data, ifd, tag, EXIF_FORMAT_RATIONAL, 1);
    const ExifRational r{ExifLong(std::llround(value * kDenominator)), kDenominator};
    exif_set_rational(e->data, kOrder, r);
}

void addSRational(ExifData* data, ExifIfd ifd, ExifTag tag, double value)
{
    ExifEntry* e = addEntry(data, ifd, tag, EXIF_FORMAT_SRATIONAL, 1);
    const ExifSRational r{ExifSLong(std::llround(value * kDenominator)), ExifSLong(kDenominator)};
    exif_set_srational(e->data, kOrder, r);
}

} // namespace

Bytes buildExifApp1(const ExifFields& exif)
{
    std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data)
        throw CodecError("EXIF: out of memory");
    ExifData* d = data.get();
    exif_data_set_byte_order(d, kOrder);
    exif_data_set_data_type(d, EXIF_DATA_TYPE_COMPRESSED);
    addText(d, EXIF_IFD_0, EXIF_TAG_MAKE, exif.make);
    addText(d, EXIF_IFD_0, EXIF_TAG_MODEL, exif.model);
    addText(d, EXIF_IFD_0, EXIF_TAG_DATE_TIME, exif.dateTime);
    addText(d, EXIF_IFD_0, EXIF_TAG_ARTIST, exif.artist);
    addText(d, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, exif.description);
    if (exif.apertureValue && *exif.apertureValue >= 0)
        addRational(d, EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE, *exif.apertureValue);
    if (exif.shutterSpeedValue)
        addSRational(d, EXIF_IFD_EXIF, EXIF_TAG_SHUTTER_SPEED_VALUE, *exif.shutterSpeedValue);
    if (exif.iso) {
        ExifEntry* e = addEntry(d, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_FORMAT_SHORT, 1);
        exif_set_short(e->data, kOrder, ExifShort(std::clamp(*exif.iso, 0, 65535)));
    }
    if (exif.focalLength)
        addRational(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, *exif.focalLength);

    unsigned char* raw = nullptr;
    unsigned int size = 0;
    exif_data_save_data(d, &raw, &size);
    if (!raw)
        throw CodecError("EXIF: cannot build the block");
    Bytes out(raw, raw + size);
    std::free(raw);
    if (out.size() > 65533)
        throw CodecError("EXIF: the block is larger than a JPEG marker can hold");
    return out;
}

} // namespace dravik::output
