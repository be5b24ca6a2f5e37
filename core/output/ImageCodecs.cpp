/*
 * Turns rasters into JPEG, PNG, BMP or TIFF bytes held in memory, and decodes JPEG back into an
 * Image24 or a Bitmap32, wrapping libjpeg, libpng and libtiff behind CodecError exceptions. Each C
 * library reports a fatal error by longjmp to a setjmp in the raw function that owns the codec;
 * that function returns false with a message, and the public functions turn it into a throw.
 * encodeJpegDecoding runs the encoder and a decoder thread side by side over a ChunkStream, so the
 * decoded picture is ready when the last byte is. TIFF output is built through memory callbacks
 * and can then be rewritten by Exiv2 to carry EXIF tags.
 */
#include "output/ImageCodecs.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <jpeglib.h>
#include <jerror.h>
#include <exiv2/basicio.hpp>
#include <exiv2/image.hpp>
#include <png.h>
#include <tiffio.h>

#include "output/ExifWriting.h"

namespace dravik::output {

namespace {

// ---------------------------------------------------------------- JPEG
// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the setjmp of the function that owns the codec. Those functions keep only trivially
// destructible locals between setjmp and the end of the codec's use.
struct JpegErrorManager {
    // pub must stay first: jpegErrorExit casts cinfo->err, which points at pub, back to the whole
    // struct.
    jpeg_error_mgr pub;
    // Set by the setjmp of the function that owns the codec.
    std::jmp_buf jump;
    // Filled by format_message just before the jump; the owner copies it out.
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Never returns: setjmp in the owner returns 1 and the owner cleans up.
    std::longjmp(err->jump, 1);
}

void jpegSilentOutput(j_common_ptr) {}

jpeg_error_mgr* installErrorManager(JpegErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    // Warnings, including the JWRN_JPEG_EOF raised by streamFill, are dropped instead of printed
    // to stderr.
    err.pub.output_message = jpegSilentOutput;
    err.message[0] = 0;
    return &err.pub;
}

// A growable memory destination whose buffer always belongs to the caller (libjpeg's own
// memory destination loses track of its buffer when the encoding is abandoned).
struct MemoryDestination {
    // pub first, so cinfo->dest can be cast back to MemoryDestination.
    jpeg_destination_mgr pub;
    unsigned char* buffer;
    size_t capacity;
    size_t size;
};

void failOutOfMemory(j_compress_ptr cinfo)
{
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
}

void memInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // The first buffer is 64 KiB; memEmpty doubles it on each overflow.
    d->capacity = 1 << 16;
    d->buffer = static_cast<unsigned char*>(std::malloc(d->capacity));
    // failOutOfMemory does not return, so a null buffer is never used below.
    if (!d->buffer)
        failOutOfMemory(cinfo);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = d->capacity;
}

boolean memEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const size_t old = d->capacity;
    // libjpeg calls this only when free_in_buffer has reached 0, so the whole old buffer is
    // output; doubling keeps it and writing resumes at its end, e.g. 65536 bytes grow to 131072
    // with 65536 free from offset 65536. On failure d->buffer still holds the old block for the
    // caller to free.
    auto* grown = static_cast<unsigned char*>(std::realloc(d->buffer, old * 2));
    if (!grown)
        failOutOfMemory(cinfo);
    d->buffer = grown;
    d->capacity = old * 2;
    // realloc may move the block, so the write position is taken from the new pointer.
    d->pub.next_output_byte = d->buffer + old;
    d->pub.free_in_buffer = d->capacity - old;
    return TRUE;
}

void memTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // Runs only from jpeg_finish_compress; a stopped encoding leaves size as it was.
    d->size = d->capacity - d->pub.free_in_buffer;
}

// A Bitmap32 pixel as it lies in memory, in libjpeg-turbo's names: read with the fourth byte
// ignored, written with it set to 255 (the bitmap's opaque alpha).
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
// On a little-endian machine the pixel 0xAARRGGBB lies in memory as B, G, R, A.
constexpr J_COLOR_SPACE kBitmapReadSpace = kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
constexpr J_COLOR_SPACE kBitmapWriteSpace = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// The rows the compressor reads: packed RGB, or 32-bit pixels read where they lie. The colour
// conversion to YCbCr is the same for both, so both give the same file.
struct JpegInput {
    int width;
    int height;
    const uint8_t* pixels;
    // Bytes from one row to the next; for a Bitmap32 its bytesPerLine.
    size_t stride;
    int components;
    J_COLOR_SPACE space;
};

JpegInput inputOf(const Image24& image)
{
    return {image.width, image.height, image.rgb.data(), image.stride(), 3, JCS_RGB};
}

JpegInput inputOf(const imaging::Bitmap32& image)
{
    return {image.width(), image.height(), reinterpret_cast<const uint8_t*>(image.bits()), image.bytesPerLine(),
            4, kBitmapReadSpace};
}

int64_t memEmitted(const jpeg_destination_mgr* dest)
{
    const auto* d = reinterpret_cast<const MemoryDestination*>(dest);
    // Bytes handed to the destination so far; the buffer only grows, so the final file can only be
    // larger.
    return int64_t(d->pub.next_output_byte - d->buffer);
}

// Returns its argument so the caller can take ->pub in the same expression.
MemoryDestination* memoryDestination(MemoryDestination* dest)
{
    dest->pub.init_destination = memInit;
    dest->pub.empty_output_buffer = memEmpty;
    dest->pub.term_destination = memTerm;
    return dest;
}

// Returns false (and fills message) on a libjpeg error; what the destination holds is the
// caller's to free on every path. *cancelled is set when the caller's cancel flag stopped the
// encoding, *overCap when the bytes emitted so far (emitted, needed only with a cap) already
// exceed stop.sizeCap (the file can only grow).
bool encodeJpegRaw(const JpegInput& image, int quality, int smoothing, const Bytes& exifApp1, const JpegStop& stop,
                   jpeg_destination_mgr* dest, int64_t (*emitted)(const jpeg_destination_mgr*), bool* cancelled,
                   bool* overCap, char* message)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = installErrorManager(err);
    // Returns 0 on the first pass and 1 when jpegErrorExit jumps back; the codec is then destroyed
    // and its message copied out.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = dest;
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.components;
    cinfo.in_color_space = image.space;
    // jpeg_set_defaults chooses the JPEG colour space from in_color_space, so that must be set
    // first.
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.smoothing_factor = smoothing;
    jpeg_start_compress(&cinfo, TRUE);
    // Markers must be written after jpeg_start_compress and before the first scanline; APP0 + 1 is
    // the APP1 marker.
    if (!exifApp1.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exifApp1.data(), unsigned(exifApp1.size()));
    // jpeg_write_icc_profile splits the profile over as many APP2 markers as it needs.
    if (const Bytes& icc = SrgbIccProfile(); !icc.empty())
        jpeg_write_icc_profile(&cinfo, icc.data(), unsigned(icc.size()));
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        // Checked once per batch of up to 16 rows, so a cancel takes effect within one batch; it
        // is not an error, and the destination keeps its buffer for the caller to free.
        if (stop.cancel && stop.cancel->load(std::memory_order_relaxed)) {
            *cancelled = true;
            jpeg_destroy_compress(&cinfo);
            return true;
        }
        // With sizeCap 2000000, once more than 2000000 bytes have reached the destination the
        // encoding stops, since the rest can only add bytes.
        if (stop.sizeCap >= 0 && emitted(dest) > stop.sizeCap) {
            *overCap = true;
            jpeg_destroy_compress(&cinfo);
            return true;
        }
        int n = 0;
        // The last batch may be short: 100 rows go as six batches of 16 and one of 4. The
        // const_cast is needed because JSAMPROW is not const; the compressor only reads the rows.
        for (; n < kRowsPerCall && cinfo.next_scanline + JDIMENSION(n) < cinfo.image_height; ++n)
            rows[n] = const_cast<JSAMPROW>(image.pixels + (cinfo.next_scanline + JDIMENSION(n)) * image.stride);
        // Both destinations return TRUE and never suspend, so all n rows are taken and
        // next_scanline advances by n.
        jpeg_write_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    // Flushes the remaining data and the end marker, then calls term_destination.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Where the decoder writes: a packed RGB raster or a 32-bit bitmap, sized once the header is
// read. size() reports a failed allocation by returning false (it must not throw past libjpeg).
struct Image24Target {
    Image24* image;
    static constexpr J_COLOR_SPACE space = JCS_RGB;
    // noexcept and catching bad_alloc, because an exception must not unwind through libjpeg's C
    // frames; false makes decodeJpegRaw report "out of memory".
    bool size(int w, int h) noexcept
    {
        try {
            image->resize(w, h);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    JSAMPROW row(int y) { return image->row(y); }
};

struct Bitmap32Target {
    imaging::Bitmap32* image;
    // The extended colour space makes libjpeg set the fourth byte to 255.
    static constexpr J_COLOR_SPACE space = kBitmapWriteSpace;
    bool size(int w, int h) noexcept
    {
        try {
            image->setSize(w, h);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    JSAMPROW row(int y) { return reinterpret_cast<JSAMPROW>(image->scanLine(y)); }
};

// Where the decoder reads from: attach(cinfo, source) installs the source manager.
struct JpegSource {
    // Lets decodeJpegRaw read from a memory block or from a ChunkStream through the same code.
    void (*attach)(j_decompress_ptr, void*);
    void* source;
};

struct MemorySource {
    const uint8_t* data;
    size_t size;
};

void attachMemorySource(j_decompress_ptr cinfo, void* source)
{
    const auto* m = static_cast<const MemorySource*>(source);
    jpeg_mem_src(cinfo, m->data, static_cast<unsigned long>(m->size));
}

// eighths: the decoded picture's size in eighths of the file's (8: as it is); libjpeg reduces
// in the inverse DCT itself, each pixel of the result standing for its block of the picture.
// A cancel flag that becomes true ends the decoding early, *cancelled set (the target then
// holds a partial picture).
template <typename Target>
bool decodeJpegRaw(JpegSource source, Target target, char* message, int eighths = 8,
                   const std::atomic<bool>* cancel = nullptr, bool* cancelled = nullptr)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = installErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    source.attach(&cinfo, source.source);
    // TRUE makes a stream holding only tables, with no image, an error.
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header and starting the decompression; the JCS_EXT_ spaces come from
    // libjpeg-turbo.
    cinfo.out_color_space = Target::space;
    // Values outside 1..7 decode at full size. With eighths 2, a 6000 x 4001 picture gives
    // ceil(6000 * 2 / 8) = 1500 by ceil(4001 * 2 / 8) = 1001.
    if (eighths >= 1 && eighths < 8) {
        cinfo.scale_num = unsigned(eighths);
        cinfo.scale_denom = 8;
    }
    jpeg_start_decompress(&cinfo);
    // output_width and output_height are known only after jpeg_start_decompress, so the target is
    // sized here.
    if (!target.size(int(cinfo.output_width), int(cinfo.output_height))) {
        // A plain return does not pass through the setjmp branch, so the codec is destroyed here.
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "out of memory");
        return false;
    }
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.output_scanline < cinfo.output_height) {
        // cancelled must be non-null whenever cancel is; the check runs once per batch of up to 16
        // rows.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            *cancelled = true;
            jpeg_destroy_decompress(&cinfo);
            return true;
        }
        int n = 0;
        for (; n < kRowsPerCall && cinfo.output_scanline + JDIMENSION(n) < cinfo.output_height; ++n)
            rows[n] = target.row(int(cinfo.output_scanline) + n);
        // The row pointers are recomputed from output_scanline each batch, so a call that returns
        // fewer rows than asked is simply continued.
        jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

template <typename Image>
Bytes encodeJpegOf(const Image& image, int quality, int smoothing, const Bytes& exifApp1, JpegStop& stop)
{
    // Checked before libjpeg, which would fail on a zero dimension.
    if (image.isEmpty())
        throw CodecError("JPEG encoder: the image is empty");
    // Zero-initialised so that a null buffer is freed harmlessly when memInit never ran.
    MemoryDestination dest{};
    bool cancelled = false;
    bool overCap = false;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = encodeJpegRaw(inputOf(image), quality, smoothing, exifApp1, stop, &memoryDestination(&dest)->pub,
                                  memEmitted, &cancelled, &overCap, message);
    // Takes the buffer after the encoding, so it is freed on the throw below, on a stop and on
    // success.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(dest.buffer, &std::free);
    if (!ok)
        throw CodecError(std::string("JPEG encoder: ") + message);
    // Written even when the caller's cancel flag stopped the encoding.
    stop.stoppedOverCap = overCap;
    if (cancelled || overCap)
        return {};
    return Bytes(dest.buffer, dest.buffer + dest.size);
}

// ---------------------------------------------------------------- JPEG decoded while encoded
// The encoder's bytes in fixed-size chunks that never move once written. Each chunk is handed
// to the decoder on another thread as soon as it is full, so the decoding runs beside the
// encoding instead of after it.
struct ChunkStream {
    // 32 KiB per chunk.
    static constexpr size_t kChunkSize = size_t(1) << 15;
    struct FreeChunk {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::mutex mutex;
    std::condition_variable more;
    // Guarded by mutex because emplace_back may reallocate the vector while the decoder indexes
    // it; the chunk bytes never move, so the decoder reads them unlocked.
    std::vector<std::unique_ptr<uint8_t, FreeChunk>> chunks;
    size_t published = 0;   // chunks the decoder may read
    size_t lastSize = 0;    // bytes in the last chunk once finished
    bool finished = false;  // the encoder wrote its last byte
    bool abandoned = false; // the encoder failed: the decoder gives up

    void publish(size_t count, bool last, size_t lastBytes)
    {
        {
            std::lock_guard lock(mutex);
            published = count;
            if (last) {
                finished = true;
                lastSize = lastBytes;
            }
        }
        // Notified after the lock is released, so a woken decoder does not block on it at once.
        more.notify_all();
    }
    void abandon()
    {
        {
            std::lock_guard lock(mutex);
            abandoned = true;
        }
        more.notify_all();
    }
    // The whole file; only once the encoder and the decoder are done.
    Bytes joined() const
    {
        Bytes out;
        // An abandoned stream yields no bytes.
        if (!finished)
            return out;
        // A finished stream holds at least the chunk added by streamInit; three chunks with
        // lastSize 4000 give 2 * 32768 + 4000 = 69536 bytes.
        out.reserve((chunks.size() - 1) * kChunkSize + lastSize);
        for (size_t i = 0; i < chunks.size(); ++i)
            out.insert(out.end(), chunks[i].get(), chunks[i].get() + (i + 1 == chunks.size() ? lastSize : kChunkSize));
        return out;
    }
};

struct StreamDestination {
    jpeg_destination_mgr pub;
    ChunkStream* stream;
};

// Adds a chunk and points the encoder at it; false when memory ran out.
bool streamNextChunk(StreamDestination* d)
{
    // malloc rather than new, so a failure gives null instead of an exception inside libjpeg.
    uint8_t* chunk = static_cast<uint8_t*>(std::malloc(ChunkStream::kChunkSize));
    if (!chunk)
        return false;
    try {
        std::lock_guard lock(d->stream->mutex);
        d->stream->chunks.emplace_back(chunk);
    } catch (const std::bad_alloc&) {
        // The vector's storage failed before it adopted the chunk, so the chunk is still ours to
        // free.
        std::free(chunk);
        return false;
    }
    d->pub.next_output_byte = chunk;
    d->pub.free_in_buffer = ChunkStream::kChunkSize;
    return true;
}

void streamInit(j_compress_ptr cinfo)
{
    // failOutOfMemory jumps to encodeJpegRaw's setjmp.
    if (!streamNextChunk(reinterpret_cast<StreamDestination*>(cinfo->dest)))
        failOutOfMemory(cinfo);
}

boolean streamEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<StreamDestination*>(cinfo->dest);
    size_t count;
    {
        std::lock_guard lock(d->stream->mutex);
        count = d->stream->chunks.size();
    }
    // libjpeg calls this only when the current chunk is full, so every chunk held so far can be
    // given to the decoder.
    d->stream->publish(count, false, 0);
    if (!streamNextChunk(d))
        failOutOfMemory(cinfo);
    return TRUE;
}

void streamTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<StreamDestination*>(cinfo->dest);
    size_t count;
    {
        std::lock_guard lock(d->stream->mutex);
        count = d->stream->chunks.size();
    }
    // The last chunk's used bytes, e.g. 4096 left free gives 28672.
    d->stream->publish(count, true, ChunkStream::kChunkSize - d->pub.free_in_buffer);
}

struct StreamSource {
    jpeg_source_mgr pub;
    ChunkStream* stream;
    size_t next; // the chunk to read next
};

// Nothing to set up or release: the stream outlives the decoding.
void streamSourceInit(j_decompress_ptr) {}
void streamSourceTerm(j_decompress_ptr) {}

// Waits for the next chunk. Past the end of a finished file an end-of-image marker is supplied
// (as libjpeg's memory source does); an abandoned encoding ends the decoding with an error.
boolean streamFill(j_decompress_ptr cinfo)
{
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    const uint8_t* chunk = nullptr;
    size_t size = 0;
    bool abandoned = false;
    {
        std::unique_lock lock(src->stream->mutex);
        ChunkStream& st = *src->stream;
        // Wakes when a chunk not yet read is published, or when the stream is finished or
        // abandoned.
        st.more.wait(lock, [&] { return st.published > src->next || st.finished || st.abandoned; });
        // Published chunks are read first even after the stream is finished or abandoned.
        if (st.published > src->next) {
            chunk = st.chunks[src->next].get();
            // Only the final chunk of a finished stream is shorter than kChunkSize.
            size = st.finished && src->next + 1 == st.published ? st.lastSize : ChunkStream::kChunkSize;
            ++src->next;
        } else {
            // Reached only when every published chunk is read and the stream is finished or
            // abandoned.
            abandoned = st.abandoned;
        }
    }
    // The lock is released before libjpeg may jump out of this function.
    if (abandoned)
        ERREXIT(cinfo, JERR_INPUT_EOF);
    if (!chunk) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // Static, because libjpeg reads it after this function returns.
        chunk = kEndOfImage;
        size = 2;
    }
    src->pub.next_input_byte = chunk;
    src->pub.bytes_in_buffer = size;
    return TRUE;
}

void streamSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    // A skip can span chunks: 40000 bytes with 1000 left consume those 1000, fill and pass a whole
    // 32768-byte chunk, then fill again and advance 6232 into the next.
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        streamFill(cinfo);
    }
    if (count > 0) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
    }
}

void attachStreamSource(j_decompress_ptr cinfo, void* source)
{
    auto* src = static_cast<StreamSource*>(source);
    src->pub.init_source = streamSourceInit;
    src->pub.fill_input_buffer = streamFill;
    src->pub.skip_input_data = streamSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = streamSourceTerm;
    // An empty buffer makes libjpeg call streamFill before its first read.
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    // The manager is the caller's struct, not one allocated by libjpeg, so it must live until the
    // decoder is destroyed.
    cinfo->src = &src->pub;
}

template <typename Image>
Bytes encodeJpegDecodingOf(const Image& image, int quality, int smoothing, const Bytes& exifApp1,
                           imaging::Bitmap32& decoded, int eighths)
{
    if (image.isEmpty())
        throw CodecError("JPEG encoder: the image is empty");
    // The thread takes these locals by reference; decoder.join runs before every return and throw
    // after it starts, so they stay alive.
    ChunkStream stream;
    StreamSource source{{}, &stream, 0};
    imaging::Bitmap32 out;
    bool decodedOk = false;
    char decodeMessage[JMSG_LENGTH_MAX] = {};
    std::thread decoder;
    try {
        // Starts at once and waits in streamFill until the first chunk is published.
        decoder = std::thread([&] {
            decodedOk = decodeJpegRaw({attachStreamSource, &source}, Bitmap32Target{&out}, decodeMessage, eighths);
        });
    } catch (const std::system_error&) {
        // No thread to be had: one after the other.
        Bytes jpeg = encodeJpeg(image, quality, smoothing, exifApp1);
        // Without a thread: the whole file is encoded first, then decoded from memory.
        decodeJpegToBitmap32(jpeg.data(), jpeg.size(), decoded, eighths);
        return jpeg;
    }
    StreamDestination dest{{}, &stream};
    dest.pub.init_destination = streamInit;
    dest.pub.empty_output_buffer = streamEmpty;
    dest.pub.term_destination = streamTerm;
    bool cancelled = false;
    bool overCap = false;
    char message[JMSG_LENGTH_MAX] = {};
    // Null emitted is accepted because encodeJpegRaw calls it only when stop.sizeCap >= 0, so the
    // default JpegStop must carry no cap; it also carries no cancel flag.
    const bool ok = encodeJpegRaw(inputOf(image), quality, smoothing, exifApp1, JpegStop{}, &dest.pub, nullptr,
                                  &cancelled, &overCap, message);
    // Wakes a decoder waiting for chunks that will never come; without it join would hang.
    if (!ok)
        stream.abandon();
    // A joinable std::thread that is destroyed calls std::terminate, so the join comes before
    // either throw.
    decoder.join();
    if (!ok)
        throw CodecError(std::string("JPEG encoder: ") + message);
    if (!decodedOk)
        throw CodecError(std::string("JPEG decoder: ") + decodeMessage);
    // decoded is replaced only when both the encoding and the decoding succeeded.
    decoded = std::move(out);
    return stream.joined();
}

// ---------------------------------------------------------------- PNG
struct PngWriteState {
    Bytes* out;
    char message[256];
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* st = static_cast<PngWriteState*>(png_get_io_ptr(png));
    try {
        // A bad_alloc must not cross libpng's C frames, so it becomes png_error, which does not
        // return.
        st->out->insert(st->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void pngFlush(png_structp) {}

// Must not return: png_longjmp goes back to the setjmp in encodePngRaw with the message saved.
void pngError(png_structp png, png_const_charp msg)
{
    auto* st = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::snprintf(st->message, sizeof st->message, "%s", msg);
    png_longjmp(png, 1);
}

// Warnings are dropped.
void pngWarning(png_structp, png_const_charp) {}

bool encodePngRaw(const Image24& image, PngWriteState* st)
{
    // st is the error pointer as well, so pngError finds its message buffer.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st, pngError, pngWarning);
    if (!png) {
        std::snprintf(st->message, sizeof st->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // This setjmp also catches every later png_error; the branch destroys the structs and leaves
    // the message pngError stored.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    // Routes every output byte through pngWrite into st->out.
    png_set_write_fn(png, st, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 6 with adaptive filtering: a fair balance of size and speed for photographs.
    png_set_compression_level(png, 6);
    if (const Bytes& icc = SrgbIccProfile(); !icc.empty())
        png_set_iCCP(png, info, "sRGB", PNG_COMPRESSION_TYPE_BASE, icc.data(), png_uint_32(icc.size()));
    png_write_info(png, info);
    // Non-interlaced, so each row is written once, top to bottom.
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.row(y)));
    // Writes the end chunk; the bytes are all in st->out after this.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---------------------------------------------------------------- TIFF
struct MemoryTiff {
    Bytes data;
    // May lie past the end of data after a seek; the next write grows data up to it, the gap
    // zero-filled.
    uint64_t pos = 0;
    std::string error;
};

tmsize_t tiffRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemoryTiff*>(h);
    // Reading at or past the end gives 0 bytes.
    if (m->pos >= m->data.size())
        return 0;
    const tmsize_t n = std::min<tmsize_t>(size, tmsize_t(m->data.size() - m->pos));
    std::memcpy(buf, m->data.data() + m->pos, size_t(n));
    m->pos += uint64_t(n);
    return n;
}

tmsize_t tiffWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemoryTiff*>(h);
    // Writing 50 bytes at pos 100 of 120 bytes grows data to 150.
    const uint64_t end = m->pos + uint64_t(size);
    try {
        if (end > m->data.size())
            m->data.resize(size_t(end));
    } catch (const std::bad_alloc&) {
        // -1 tells libtiff that the write failed.
        return -1;
    }
    std::memcpy(m->data.data() + m->pos, buf, size_t(size));
    m->pos = end;
    return size;
}

toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemoryTiff*>(h);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(m->pos);
    else if (whence == SEEK_END)
        base = int64_t(m->data.size());
    const int64_t target = base + int64_t(off);
    // A negative position is refused with (toff_t)-1 and pos stays as it was.
    if (target < 0)
        return toff_t(-1);
    m->pos = uint64_t(target);
    return m->pos;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<MemoryTiff*>(h)->data.size(); }
// 0: no mapping, so libtiff reads through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    auto* m = static_cast<MemoryTiff*>(user);
    // Only the first error is kept.
    if (m->error.empty())
        m->error = std::string(module ? module : "libtiff") + ": " + buf;
    // Non-zero marks the error as handled, so libtiff's global handler is not called.
    return 1;
}

int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Deleters that let unique_ptr close the TIFF and free its open options.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct TiffOptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The TIFF file with the EXIF tags added to its image directory (and its EXIF and GPS
// directories), the pixels and the other tags as they were.
Bytes withExifTags(const Bytes& tiff, const Exiv2::ExifData& added)
{
    auto file = Exiv2::ImageFactory::open(tiff.data(), long(tiff.size()));
    // The existing tags are read first, so the merge keeps them.
    file->readMetadata();
    Exiv2::ExifData& tags = file->exifData();
    for (const Exiv2::Exifdatum& tag : added)
        tags[tag.key()] = tag.value();
    file->writeMetadata();
    Exiv2::BasicIo& io = file->io();
    Bytes out(size_t(io.size()));
    // The rewritten file is read back from the image's own io; a short read throws.
    if (io.open() != 0 || io.read(out.data(), long(out.size())) != long(out.size()))
        throw CodecError("TIFF encoder: cannot read the file back after adding the EXIF tags");
    io.close();
    return out;
}

Bytes withExifTags(const Bytes& tiff, const ExifFields& exif)
{
    // OutputExif places the fields for a TIFF file; WriteWithExif is given the message prefix and
    // the merge to run.
    return WriteWithExif(exif, "TIFF encoder: EXIF: ", [&](const ExifFields& fields) {
        return withExifTags(tiff, OutputExif(fields, ExifTarget::Tiff));
    });
}

} // namespace

Bytes encodeJpeg(const Image24& image, int quality, int smoothing, const Bytes& exifApp1,
                 const std::atomic<bool>* cancel)
{
    JpegStop stop;
    stop.cancel = cancel;
    return encodeJpeg(image, quality, smoothing, exifApp1, stop);
}

// stop is taken by reference so that stoppedOverCap reaches the caller.
Bytes encodeJpeg(const Image24& image, int quality, int smoothing, const Bytes& exifApp1, JpegStop& stop)
{
    return encodeJpegOf(image, quality, smoothing, exifApp1, stop);
}

// The 32-bit pixels are read where they lie, with no Image24 made first.
Bytes encodeJpeg(const imaging::Bitmap32& image, int quality, int smoothing, const Bytes& exifApp1,
                 const std::atomic<bool>* cancel)
{
    JpegStop stop;
    stop.cancel = cancel;
    return encodeJpegOf(image, quality, smoothing, exifApp1, stop);
}

Bytes encodeJpegDecoding(const imaging::Bitmap32& image, int quality, int smoothing, const Bytes& exifApp1,
                         imaging::Bitmap32& decoded, int eighths)
{
    return encodeJpegDecodingOf(image, quality, smoothing, exifApp1, decoded, eighths);
}

Bytes encodeJpegDecoding(const Image24& image, int quality, int smoothing, const Bytes& exifApp1,
                         imaging::Bitmap32& decoded, int eighths)
{
    return encodeJpegDecodingOf(image, quality, smoothing, exifApp1, decoded, eighths);
}

Image24 decodeJpeg(const uint8_t* data, size_t size)
{
    Image24 image;
    char message[JMSG_LENGTH_MAX] = {};
    // Checked before libjpeg sees the data.
    if (!data || size == 0)
        throw CodecError("JPEG decoder: no data");
    MemorySource source{data, size};
    if (!decodeJpegRaw({attachMemorySource, &source}, Image24Target{&image}, message))
        throw CodecError(std::string("JPEG decoder: ") + message);
    return image;
}

// The smallest number of eighths whose decoded size, rounded up as libjpeg rounds it, still covers
// box: 6000 x 4000 for a 1000 x 800 box gives 750 at e = 1, too small, and 1500 x 1000 at e = 2.
// Returns 8 when no reduction covers it.
int EighthsToCover(int width, int height, QSize box)
{
    for (int e = 1; e < 8; ++e)
        if ((int64_t(width) * e + 7) / 8 >= box.width() && (int64_t(height) * e + 7) / 8 >= box.height())
            return e;
    return 8;
}

void decodeJpegToBitmap32(const uint8_t* data, size_t size, imaging::Bitmap32& out, int eighths,
                          const std::atomic<bool>* cancel)
{
    char message[JMSG_LENGTH_MAX] = {};
    if (!data || size == 0) {
        // out is cleared on every failure, so the caller never keeps a stale or half-decoded
        // picture.
        out.clear();
        throw CodecError("JPEG decoder: no data");
    }
    MemorySource source{data, size};
    bool cancelled = false;
    if (!decodeJpegRaw({attachMemorySource, &source}, Bitmap32Target{&out}, message, eighths, cancel, &cancelled)) {
        out.clear();
        throw CodecError(std::string("JPEG decoder: ") + message);
    }
    // A cancelled decode leaves a partial picture, which is dropped.
    if (cancelled)
        out.clear();
}

Bytes encodePng(const Image24& image)
{
    if (image.isEmpty())
        throw CodecError("PNG encoder: the image is empty");
    Bytes out;
    // An estimate: 6000 x 4000 pixels hold 72000000 bytes and 36000000 are reserved; insert grows
    // it if needed.
    out.reserve(image.rgb.size() / 2);
    PngWriteState st{&out, {}};
    if (!encodePngRaw(image, &st))
        throw CodecError(std::string("PNG encoder: ") + st.message);
    return out;
}

Bytes encodeBmp(const Image24& image)
{
    if (image.isEmpty())
        throw CodecError("BMP encoder: the image is empty");
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15, rounded to 16.
    const uint64_t rowBytes = (uint64_t(image.width) * 3 + 3) & ~uint64_t(3);
    const uint64_t pixelBytes = rowBytes * uint64_t(image.height);
    const uint64_t fileSize = 14 + 40 + pixelBytes;
    // The BMP size field is 32-bit.
    if (fileSize > 0xFFFFFFFFull)
        throw CodecError("BMP encoder: the image is too large for a BMP file");
    // Zero-filled, so the row padding is 0.
    Bytes out(size_t(fileSize), 0);
    // BMP fields are little-endian.
    auto put16 = [&](size_t at, uint16_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // BITMAPFILEHEADER
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(fileSize));
    // The pixels start right after the 14-byte file header and the 40-byte info header.
    put32(10, 14 + 40);
    // BITMAPINFOHEADER
    put32(14, 40);
    put32(18, uint32_t(image.width));
    put32(22, uint32_t(image.height)); // positive: rows stored bottom-up
    put16(26, 1);                      // planes
    put16(28, 24);                     // bits per pixel
    put32(30, 0);                      // BI_RGB
    put32(34, uint32_t(pixelBytes));
    put32(38, 2835); // 72 dpi in pixels per metre
    put32(42, 2835);
    uint8_t* dst = out.data() + 54;
    // The bottom row is stored first, as a positive height requires.
    for (int y = image.height - 1; y >= 0; --y, dst += rowBytes) {
        const uint8_t* src = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            // BMP stores each pixel as B, G, R.
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return out;
}

Bytes encodeTiff(const Image24& image, const ExifFields* exif)
{
    if (image.isEmpty())
        throw CodecError("TIFF encoder: the image is empty");
    MemoryTiff mem;
    mem.data.reserve(image.rgb.size() / 2);
    // The handlers get &mem, so libtiff's messages land in mem.error.
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> opts(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), tiffErrorHandler, &mem);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), tiffWarningHandler, &mem);
    // Opened for writing, with every read, write and seek going to mem.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "w", &mem, tiffRead, tiffWrite, tiffSeek,
                                                            tiffClose, tiffSize, tiffMap, tiffUnmap, opts.get()));
    // Prefers libtiff's own message over the generic one.
    auto fail = [&](const char* what) {
        throw CodecError(std::string("TIFF encoder: ") + (mem.error.empty() ? what : mem.error));
    };
    if (!tif)
        fail("cannot start the file");
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // LZW with the horizontal predictor: lossless.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // 0 lets libtiff choose the rows per strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (const Bytes& icc = SrgbIccProfile(); !icc.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    // The predictor works in place on the row it is given, so each row goes through a copy.
    std::vector<uint8_t> row(image.stride());
    // Rows go in increasing order, as libtiff needs for compressed data.
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(row.data(), image.row(y), row.size());
        if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0)
            fail("cannot write the pixels");
    }
    if (!TIFFWriteDirectory(t))
        fail("cannot write the image directory");
    tif.reset(); // TIFFClose flushes everything into mem
    // Errors raised while closing land in mem.error; fail("") then reports them.
    if (!mem.error.empty())
        fail("");
    // The TIFF is rewritten by Exiv2 with the EXIF tags added.
    if (exif)
        return withExifTags(mem.data, *exif);
    return std::move(mem.data);
}

} // namespace dravik::output
