// The AVI writer: headers, stream lists, frame and sound chunks, the index; and JPEG pictures.
#include "tools/aviwriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace zq {

namespace {

// Builds a complete AVI file in memory and writes it out in one go. Pictures become padded BGR
// rows or JPEG data and sound becomes 8- or 16-bit bytes; then the headers, the mixed sound and
// picture chunks and the optional index are appended to one little-endian buffer. A chunk starts
// with size 0 and gets its real size when it ends, so nested chunks must end innermost first. The
// index entries are gathered while the movi list is written, so the index follows that list.
class Bytes {
public:
    void u8(uint8_t v) { data.push_back(v); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void fourcc(const char* text) { data.insert(data.end(), text, text + 4); }
    void append(const std::vector<uint8_t>& more) { data.insert(data.end(), more.begin(), more.end()); }
    // Starts a chunk and answers where its size goes.
    size_t begin(const char* id)
    {
        fourcc(id);
        // A position rather than a pointer, because the vector may move its bytes as it grows
        // before the size is patched in.
        const size_t at = data.size();
        u32(0);
        return at;
    }
    size_t beginList(const char* type, const char* id = "LIST")
    {
        const size_t at = begin(id);
        fourcc(type);
        return at;
    }
    void end(size_t sizeAt)
    {
        // Counts what follows the size field, including a list's type. The pad byte is added after
        // the size is taken: 5 bytes are recorded as 5 but occupy 6, and the enclosing chunk
        // counts all 6.
        const auto size = uint32_t(data.size() - sizeAt - 4);
        patch(sizeAt, size);
        if (size & 1)
            u8(0);
    }
    void patch(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    std::vector<uint8_t> data;
};

struct IndexEntry {
    char id[5];
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
};

std::vector<uint8_t> uncompressedFrame(const AviSource& s, const std::vector<uint8_t>& rgb)
{
    const int32_t bytes = s.bitCount / 8;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and a stride
    // of 16. The padding stays 0 from the buffer's creation.
    const size_t stride = (size_t(s.width) * size_t(bytes) + 3) & ~size_t(3);
    std::vector<uint8_t> out(stride * size_t(s.height), 0);
    for (int32_t y = 0; y < s.height; ++y) {
        // The source has its top row first; unless topDown is set, that row goes to the end of the
        // buffer, as bottom-up bitmaps need.
        const int32_t row = s.topDown ? y : s.height - 1 - y;
        uint8_t* to = out.data() + size_t(row) * stride;
        const uint8_t* from = rgb.data() + size_t(y) * size_t(s.width) * 3;
        for (int32_t x = 0; x < s.width; ++x) {
            // Swaps red and blue, since the source is RGB and the bitmap holds blue first.
            to[x * bytes] = from[3 * x + 2];
            to[x * bytes + 1] = from[3 * x + 1];
            to[x * bytes + 2] = from[3 * x];
            if (bytes == 4)
                to[x * bytes + 3] = 0xFF;
        }
    }
    return out;
}

std::vector<uint8_t> soundBytes(const AviSource& s)
{
    std::vector<uint8_t> out;
    if (s.soundBits == 8) {
        // 8-bit wave sound is unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
        // becomes 255.
        for (int16_t v : s.pcm.samples)
            out.push_back(uint8_t((v >> 8) + 128));
    } else {
        for (int16_t v : s.pcm.samples) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
    return out;
}

// Rate divided by scale gives the units per second that length counts: frames for video, sample
// blocks for sound. A sampleSize of 0 marks a stream whose chunks may differ in size, as the
// frames do.
void writeStreamHeader(Bytes& b, const char* type, const char* handler, uint32_t scale, uint32_t rate,
                       uint32_t length, uint32_t bufferSize, uint32_t sampleSize, int32_t w, int32_t h)
{
    const size_t strh = b.begin("strh");
    b.fourcc(type);
    b.fourcc(handler);
    b.u32(0);  // flags
    b.u16(0);  // priority
    b.u16(0);  // language
    b.u32(0);  // initial frames
    b.u32(scale);
    b.u32(rate);
    b.u32(0);  // start
    b.u32(length);
    b.u32(bufferSize);
    b.u32(0xFFFFFFFFu);  // quality
    b.u32(sampleSize);
    b.u16(0);
    b.u16(0);
    b.u16(uint16_t(w));
    b.u16(uint16_t(h));
    b.end(strh);
}

// The libjpeg part must stay the first member, because onJpegError casts a pointer to it back to
// the whole structure.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

void onJpegError(j_common_ptr info)
{
    // libjpeg's error_exit must not return, and its default ends the program; the jump makes
    // compress answer false instead.
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// Only plain data lives in this frame, so the jump back skips no destructor.
bool compress(const uint8_t* rgb, int32_t width, int32_t height, int32_t quality, unsigned char** out,
              unsigned long* size)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // With a null buffer and size 0 from encodeJpeg, libjpeg allocates the output itself and sets
    // both when compression finishes.
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(info.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::vector<uint8_t> encodeJpeg(const uint8_t* rgb, int32_t width, int32_t height, int32_t quality)
{
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> jpeg;
    if (compress(rgb, width, height, quality, &out, &size) && out)
        jpeg.assign(out, out + size);
    // The buffer comes from libjpeg's malloc, so it is released with free, which also accepts
    // null.
    std::free(out);
    return jpeg;
}

// Copies the JPEG without its Huffman table segments (marker 0xC4). This suits frames from
// encodeJpeg, which leaves table optimization off and so uses the standard tables that Motion JPEG
// decoders can supply themselves.
std::vector<uint8_t> stripHuffmanTables(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    if (jpeg.size() < 2)
        return jpeg;
    out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2);
    at = 2;
    // Segments up to the start of scan; the rest is copied as it is.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // After the start of scan comes compressed data without segment lengths, so the walk has
        // to end here.
        if (marker == 0xDA)
            break;
        if (marker != 0xC4)
            out.insert(out.end(), jpeg.begin() + long(at), jpeg.begin() + long(std::min(jpeg.size(), at + 2 + length)));
        // A segment's length counts its own two bytes but not the two marker bytes: a length of 31
        // moves on by 33.
        at += 2 + length;
    }
    if (at < jpeg.size())
        out.insert(out.end(), jpeg.begin() + long(at), jpeg.end());
    return out;
}

std::vector<uint8_t> buildAviFile(const AviSource& s)
{
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& rgb : s.frames) {
        if (!s.mjpeg) {
            frames.push_back(uncompressedFrame(s, rgb));
            continue;
        }
        std::vector<uint8_t> jpeg = encodeJpeg(rgb.data(), s.width, s.height, s.jpegQuality);
        frames.push_back(s.omitHuffmanTables ? stripHuffmanTables(jpeg) : jpeg);
    }
    const std::vector<uint8_t> sound = s.sound ? soundBytes(s) : std::vector<uint8_t>{};
    const uint16_t blockAlign = uint16_t(s.pcm.channels * s.soundBits / 8);
    const uint32_t avgBytes = s.pcm.rate * blockAlign;
    size_t largest = 0;
    for (const auto& f : frames)
        largest = std::max(largest, f.size());

    Bytes b;
    const size_t riff = b.beginList("AVI ", "RIFF");
    const size_t hdrl = b.beginList("hdrl");
    const size_t avih = b.begin("avih");
    // Microseconds per frame: scale 1 and rate 15 give 66666. The product is taken in 64 bits
    // because a scale above 4294 would overflow 32.
    b.u32(s.rate ? uint32_t(uint64_t(1000000) * s.scale / s.rate) : 0);
    b.u32(0);
    b.u32(0);
    b.u32(s.index ? 0x10 : 0);  // has index
    b.u32(uint32_t(frames.size()));
    b.u32(0);
    b.u32(s.sound ? 2 : 1);
    b.u32(uint32_t(largest));
    b.u32(uint32_t(s.width));
    b.u32(uint32_t(s.height));
    for (int i = 0; i < 4; ++i)
        b.u32(0);
    b.end(avih);

    const size_t strlVideo = b.beginList("strl");
    writeStreamHeader(b, "vids", s.mjpeg ? "MJPG" : "DIB ", s.scale, s.rate, uint32_t(frames.size()),
                      uint32_t(largest), 0, s.width, s.height);
    const size_t strfVideo = b.begin("strf");
    b.u32(40);
    b.u32(uint32_t(s.width));
    // A negative height marks rows stored top-down. It must agree with the row order
    // uncompressedFrame chose from the same flag; JPEG pictures keep a positive height.
    b.u32(uint32_t(s.topDown && !s.mjpeg ? -s.height : s.height));
    b.u16(1);
    b.u16(s.mjpeg ? 24 : s.bitCount);
    if (s.mjpeg)
        b.fourcc("MJPG");
    else
        b.u32(0);
    b.u32(uint32_t(s.mjpeg ? size_t(s.width) * size_t(s.height) * 3 : frames.empty() ? 0 : frames[0].size()));
    for (int i = 0; i < 4; ++i)
        b.u32(0);
    b.end(strfVideo);
    b.end(strlVideo);

    if (s.sound) {
        const size_t strlSound = b.beginList("strl");
        // Scale and rate are given in bytes, so their quotient is the sample rate: 176400 / 4 is
        // 44100. The length counts whole sample blocks.
        writeStreamHeader(b, "auds", "\0\0\0\0", blockAlign, avgBytes, uint32_t(sound.size() / blockAlign),
                          avgBytes / 2, blockAlign, 0, 0);
        const size_t strfSound = b.begin("strf");
        b.u16(1);
        b.u16(s.pcm.channels);
        b.u32(s.pcm.rate);
        b.u32(avgBytes);
        b.u16(blockAlign);
        b.u16(s.soundBits);
        b.u16(0);
        b.end(strfSound);
        b.end(strlSound);
    }
    b.end(hdrl);

    std::vector<IndexEntry> index;
    const size_t movi = b.beginList("movi");
    // Index offsets count from the list's type "movi", which follows the size field, so the first
    // chunk has offset 4.
    const size_t moviType = movi + 4;
    auto addChunk = [&](const char* id, const uint8_t* data, size_t size, uint32_t flags) {
        IndexEntry e{};
        std::memcpy(e.id, id, 4);
        e.flags = flags;
        // Taken before the chunk is begun, so that it points at the chunk's id and not at its
        // data.
        e.offset = uint32_t(b.data.size() - moviType);
        e.size = uint32_t(size);
        index.push_back(e);
        const size_t at = b.begin(id);
        b.data.insert(b.data.end(), data, data + size);
        b.end(at);
    };
    // Sound in half-second pieces ahead of the frames they go with.
    const size_t soundPiece = std::max<size_t>(blockAlign, size_t(avgBytes / 2) / blockAlign * blockAlign);
    // Always advances by whole pieces until the rest is shorter. A piece is rounded down to full
    // sample blocks: 44100 bytes per second in blocks of 4 give 22048 bytes, not 22050, so no
    // sample is split between chunks.
    size_t soundAt = 0;
    const double msPerFrame = s.rate ? 1000.0 * s.scale / s.rate : 0.0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double frameEnd = double(i + 1) * msPerFrame;
        // A piece goes ahead of the first frame that ends at or after the piece's start. At 15
        // frames per second the first piece precedes frame 0, and one starting at 500 ms precedes
        // frame 7, which ends at 533 ms.
        while (s.sound && soundAt < sound.size() && double(soundAt) * 1000.0 / avgBytes <= frameEnd) {
            const size_t n = std::min(soundPiece, sound.size() - soundAt);
            addChunk("01wb", sound.data() + soundAt, n, 0x10);
            soundAt += n;
        }
        addChunk(s.mjpeg ? "00dc" : "00db", frames[i].data(), frames[i].size(), 0x10);
    }
    // Sound that outlasts the pictures, or has none beside it, follows after the last frame.
    while (s.sound && soundAt < sound.size()) {
        const size_t n = std::min(soundPiece, sound.size() - soundAt);
        addChunk("01wb", sound.data() + soundAt, n, 0x10);
        soundAt += n;
    }
    b.end(movi);
    if (s.index) {
        const size_t idx1 = b.begin("idx1");
        for (const IndexEntry& e : index) {
            b.fourcc(e.id);
            b.u32(e.flags);
            b.u32(e.offset);
            b.u32(e.size);
        }
        b.end(idx1);
    }
    b.end(riff);
    return b.data;
}

bool writeAviFile(const std::string& path, const AviSource& source)
{
    const std::vector<uint8_t> bytes = buildAviFile(source);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // too, since buffered bytes may fail only then.
    return std::fclose(file) == 0 && written;
}

std::vector<std::vector<uint8_t>> introFrames(int32_t width, int32_t height, int32_t count)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t f = 0; f < count; ++f) {
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        // The box runs from the left edge in the first frame to the right edge in the last: at 320
        // × 240 with 11 frames it moves 26 pixels a frame, from 0 to 260. The lower bound of 1
        // avoids a division by zero for a single frame.
        const int32_t boxX = (width - height / 4) * f / std::max(1, count - 1);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                // Dark blue ground with eight vertical bars whose brightness follows the frame.
                const int32_t bar = x * 8 / width;
                const bool inBar = (x * 8 / width) % 2 == 0;
                // The remainder keeps red between 40 and 159 however many frames are made: bar 2
                // in frame 10 gives 40 + 70 = 110. Odd bars keep the ground colour.
                p[0] = uint8_t(inBar ? 40 + (bar * 20 + f * 3) % 120 : 16);
                p[1] = uint8_t(inBar ? 40 + (bar * 10 + f * 2) % 100 : 24);
                p[2] = uint8_t(inBar ? 120 : 64);
                // A yellow box that crosses the picture.
                if (x >= boxX && x < boxX + height / 4 && y >= height * 3 / 8 && y < height * 5 / 8) {
                    p[0] = 240;
                    p[1] = 200;
                    p[2] = 40;
                }
            }
        }
        frames.push_back(std::move(rgb));
    }
    return frames;
}

}  // namespace zq
