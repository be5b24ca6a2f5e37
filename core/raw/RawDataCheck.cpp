#include "raw/RawDataCheck.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include <QFile>
#include <QtEndian>

namespace dravik::raw {

namespace {

// Bytes a decoder may ask for past the end of the file without anything being missing: readers
// fill fixed-size buffers (LibRaw's JPEG source reads 4 KiB at a time, the Panasonic decoder
// 16 KiB), and the last fill of data that end with the file runs past it.
constexpr uint64_t kReadAheadSlack = 64 * 1024;
// Less than this share of the bytes a frame needs, and the file counts as holding no picture.
constexpr int64_t kMissingShare = 128;

// Whether the picture data of a TIFF-based RAW file (DNG, CR2, NEF, ARW, ...) run past the end of
// the file: a file cut short whose directories survived. Looks at the full-size images (new
// subfile type 0) of the main directory chain and of their sub-directories. False for files that
// are not TIFF-based, and whenever the directories themselves cannot be followed.
bool pictureDataCutShort(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    auto readAt = [&](qint64 pos, void* out, qint64 n) { return pos >= 0 && pos + n <= size && file.seek(pos) && file.read(static_cast<char*>(out), n) == n; };
    uint8_t header[8];
    if (!readAt(0, header, 8))
        return false;
    const bool little = header[0] == 'I' && header[1] == 'I';
    if (!(little || (header[0] == 'M' && header[1] == 'M')))
        return false;
    auto u16 = [&](const uint8_t* p) { return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p); };
    auto u32 = [&](const uint8_t* p) { return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p); };
    // 42 for TIFF and everything built on it; 0x55 for the Panasonic flavour.
    if (u16(header + 2) != 42 && u16(header + 2) != 0x55)
        return false;

    // The values of one entry (SHORT or LONG), at most `limit` of them.
    auto values = [&](const uint8_t* entry, size_t limit) {
        std::vector<quint32> out;
        const quint16 type = u16(entry + 2);
        const quint32 count = u32(entry + 4);
        const int width = type == 3 ? 2 : type == 4 || type == 13 ? 4 : 0;
        if (width == 0 || count == 0 || count > limit)
            return out;
        std::vector<uint8_t> raw(size_t(count) * width);
        if (raw.size() <= 4)
            std::memcpy(raw.data(), entry + 8, raw.size());
        else if (!readAt(u32(entry + 8), raw.data(), qint64(raw.size())))
            return out;
        for (quint32 i = 0; i < count; ++i)
            out.push_back(width == 2 ? u16(raw.data() + 2 * i) : u32(raw.data() + 4 * i));
        return out;
    };

    constexpr size_t kMaxParts = 1 << 20;
    std::vector<quint32> pending {u32(header + 4)};
    std::set<quint32> seen;
    while (!pending.empty() && seen.size() < 64) {
        const quint32 at = pending.back();
        pending.pop_back();
        if (at == 0 || !seen.insert(at).second)
            continue;
        uint8_t countBytes[2];
        if (!readAt(at, countBytes, 2))
            continue;
        const int entries = u16(countBytes);
        std::vector<uint8_t> table(size_t(entries) * 12 + 4);
        if (!readAt(qint64(at) + 2, table.data(), qint64(table.size())))
            continue;
        quint32 subfileType = 0;
        std::vector<quint32> offsets, counts;
        for (int e = 0; e < entries; ++e) {
            const uint8_t* entry = table.data() + size_t(e) * 12;
            switch (u16(entry)) {
            case 254: // NewSubfileType
                if (auto v = values(entry, 1); !v.empty())
                    subfileType = v[0];
                break;
            case 273: // StripOffsets
            case 324: // TileOffsets
                offsets = values(entry, kMaxParts);
                break;
            case 279: // StripByteCounts
            case 325: // TileByteCounts
                counts = values(entry, kMaxParts);
                break;
            case 330: // SubIFDs
                for (quint32 sub : values(entry, 64))
                    pending.push_back(sub);
                break;
            default:
                break;
            }
        }
        if (subfileType == 0 && offsets.size() == counts.size()) {
            for (size_t i = 0; i < offsets.size(); ++i) {
                if (qint64(offsets[i]) + qint64(counts[i]) > size)
                    return true;
            }
        }
        pending.push_back(u32(table.data() + size_t(entries) * 12)); // the next directory
    }
    return false;
}

// LibRaw's name of the decoder chosen for the open file, without the "()".
QByteArray decoderName(libraw_data_t& Data)
{
    libraw_decoder_info_t info {};
    if (libraw_get_decoder_info(&Data, &info) != LIBRAW_SUCCESS || !info.decoder_name)
        return {};
    QByteArray name(info.decoder_name);
    if (name.endsWith("()"))
        name.chop(2);
    return name;
}

// The fewest bits one photosite (one sample of it, for several samples a pixel) takes in the
// file's data with this decoder. Fixed-size formats take exactly their bit depth; Huffman coded
// lossless data never take less than one bit a sample; anything else is held to one bit for 64
// photosites, which only a file without its data falls short of.
double leastBitsPerSample(const QByteArray& decoder, unsigned tiffBps)
{
    struct Rate {
        const char* decoder;
        double bits; // 0: the file's bit depth
    };
    static const Rate rates[] = {
        {"unpacked_load_raw", 16},
        {"unpacked_load_raw_reversed", 16},
        {"unpacked_load_raw_FujiDBP", 16},
        {"unpacked_load_raw_fuji_f700s20", 16},
        {"eight_bit_load_raw", 8},
        {"packed_load_raw", 0},
        {"packed_dng_load_raw", 0},
        {"nokia_load_raw", 0},
        {"android_tight_load_raw", 10},
        {"android_loose_load_raw", 10},
        {"sony_arw2_load_raw", 8},
        {"panasonic_load_raw", 9},
        {"panasonicC6_load_raw", 9},
        {"panasonicC7_load_raw", 9},
        {"lossless_jpeg_load_raw", 1},
        {"lossless_dng_load_raw", 1},
        {"nikon_load_raw", 1},
        {"pentax_load_raw", 1},
        {"sony_arw_load_raw", 1},
    };
    for (const Rate& r : rates) {
        if (decoder == r.decoder) {
            if (r.bits > 0)
                return r.bits;
            return tiffBps > 0 && tiffBps <= 32 ? double(tiffBps) : 1.0 / 64;
        }
    }
    return 1.0 / 64;
}

RawDataFinding finding(RawDataVerdict verdict, const QString& reason) { return {verdict, reason}; }

} // namespace

RawDataFinding CheckPictureData(libraw_data_t& Data, const QString& FileName, int64_t FileSize)
{
    auto* libraw = static_cast<LibRaw*>(Data.parent_class);
    const unpacker_data_t& unpacker = libraw->get_internal_data_pointer()->unpacker_data;
    const QByteArray decoder = decoderName(Data);

    int64_t offset = unpacker.data_offset;
    int64_t declared = 0; // length of the data where the container says it
    if (decoder == "crxLoadRaw" && unpacker.crx_track_selected >= 0
        && unpacker.crx_track_selected < LIBRAW_CRXTRACKS_MAXCOUNT) {
        const crx_data_header_t& track = unpacker.crx_header[unpacker.crx_track_selected];
        offset = track.MediaOffset;
        declared = track.MediaSize;
    }
    if (offset > 0 && offset >= FileSize)
        return finding(RawDataVerdict::Missing, QStringLiteral("the picture data begin past the end of the file"));
    const int64_t available = declared > 0 ? std::min(declared, FileSize - offset) : FileSize - offset;
    const int64_t samples = int64_t(Data.sizes.raw_width) * Data.sizes.raw_height
        * std::max<int64_t>(1, decoder.contains("dng") ? unpacker.tiff_samples : 1);
    const double bits = leastBitsPerSample(decoder, unpacker.tiff_bps);
    const int64_t needed = int64_t(double(samples) * bits / 8);
    if (available * kMissingShare < needed)
        return finding(RawDataVerdict::Missing,
            QStringLiteral("the file holds %1 bytes of picture data where the frame needs at least %2").arg(available).arg(needed));
    if (declared > 0 && offset + declared > FileSize)
        return finding(RawDataVerdict::Partial, QStringLiteral("the picture data run past the end of the file"));
    if (available < needed)
        return finding(RawDataVerdict::Partial,
            QStringLiteral("the file holds %1 bytes of picture data where the frame needs at least %2").arg(available).arg(needed));
    if (pictureDataCutShort(FileName))
        return finding(RawDataVerdict::Partial, QStringLiteral("the picture data run past the end of the file"));
    return {};
}

RawDataFinding CheckUnpackedData(libraw_data_t& Data, uint64_t MissingBytes)
{
    auto* libraw = static_cast<LibRaw*>(Data.parent_class);
    if (MissingBytes > kReadAheadSlack)
        return finding(RawDataVerdict::Partial, QStringLiteral("the picture data end %1 bytes early").arg(MissingBytes));
    if (libraw->error_count() > 0)
        return finding(RawDataVerdict::Partial, QStringLiteral("LibRaw met %1 errors in the picture data").arg(libraw->error_count()));
    return {};
}

RawDataFinding CheckThumbnailData(libraw_data_t& Data, int64_t FileSize)
{
    auto* libraw = static_cast<LibRaw*>(Data.parent_class);
    const int64_t offset = libraw->get_internal_data_pointer()->internal_data.toffset;
    const int64_t length = Data.thumbnail.tlength;
    if (offset <= 0 && length == 0)
        return {}; // no thumbnail; LibRaw says so itself
    if (offset >= FileSize)
        return finding(RawDataVerdict::Missing, QStringLiteral("the thumbnail begins past the end of the file"));
    if (length > 0 && offset + length > FileSize)
        return finding(RawDataVerdict::Partial, QStringLiteral("the thumbnail runs past the end of the file"));
    return {};
}

} // namespace dravik::raw
