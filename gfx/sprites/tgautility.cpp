// TGA images: the checked decoder into sprites and the run-length encoder of sprites.
#include "gfx/sprites/tgautility.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/gameengine/gfxenginebrimel.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

// Shared by every object: the last constructor, sync or set call decides how later TGA_TO_DISPLAY
// decodes convert their pixels.
int32_t CTGAUtility::s_targetFormat = 2;
std::string CTGAUtility::s_gfxFolder;

namespace {

// The largest int32_t. Pixel byte counts are cast to int32_t for the allocation, so a bigger image
// would turn the size negative.
constexpr size_t kMaxPixelBytes = 0x7FFFFFFF;

struct TgaHeader {
    int32_t idLength = 0;
    int32_t colourMap = 0;
    int32_t mapEntryBits = 0;
    int32_t type = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int32_t depth = 0;
    bool topFirst = false;

    static TgaHeader parse(const uint8_t* h)
    {
        TgaHeader t;
        // Read as signed on purpose of the check that follows: a length byte of 128 to 255 turns
        // negative and checkHeader refuses it, so at most 127 id bytes are skipped.
        t.idLength = static_cast<int8_t>(h[0]);
        t.type = h[2];
        // The high byte of the colour map's entry count: a 256-entry map gives 1 here.
        t.colourMap = h[6];
        t.mapEntryBits = h[7];
        t.x = static_cast<int16_t>(getLE16(h + 8));
        t.y = static_cast<int16_t>(getLE16(h + 10));
        // Sizes are signed too, so a stored 0x8000 or more becomes negative and is refused before
        // it reaches any size arithmetic.
        t.width = static_cast<int16_t>(getLE16(h + 12));
        t.height = static_cast<int16_t>(getLE16(h + 14));
        t.depth = h[16];
        // Bit 5 of the descriptor: set when the first stored row is the top one, clear when the
        // rows run bottom up.
        t.topFirst = (h[17] & 0x20) != 0;
        return t;
    }
    bool isRunLength() const { return type == 9 || type == 10 || type == 11 || type == 130; }
};

// The colour tools' ordered dither from 8 bits to 5 or 4 at every value and position in the
// 4 x 4 pattern, worked out once.
class DitherTable {
public:
    explicit DitherTable(int32_t bits)
    {
        // Cells are numbered row by row, x = cell % 4 and y = cell / 4; level() must index with
        // the same y * 4 + x.
        for (int32_t v = 0; v < 256; ++v)
            for (int32_t cell = 0; cell < 16; ++cell)
                m_levels[v][cell] = static_cast<uint8_t>(ditherLevel(8, bits, static_cast<float>(v), cell % 4, cell / 4));
    }
    // The pattern repeats every 4 pixels: column 6 of row 5 uses cell 1 * 4 + 2 = 6.
    int32_t level(uint8_t value, int32_t x, int32_t y) const { return m_levels[value][(y & 3) * 4 + (x & 3)]; }

    static const DitherTable& of(int32_t bits)
    {
        // Both tables are built on the first call, whichever is asked for, and then kept. Any
        // width other than 5 gets the 4-bit table.
        static const DitherTable s_five(5), s_four(4);
        return bits == 5 ? s_five : s_four;
    }

private:
    uint8_t m_levels[256][16];
};

// Turns stored pixels into result pixels.
class PixelConverter {
public:
    PixelConverter(int32_t depth, uint32_t options) : m_depth(depth), m_options(options) {}

    // Bytes per result pixel. The row layout and the allocation both rest on this, so it must
    // match what convert() writes for the same depth and options.
    int32_t resultBytes() const
    {
        if (m_depth == 24)
            return (m_options & TGA_24TO16) ? 2 : 3;
        if (m_depth == 32)
            return (m_options & TGA_32TO4444) ? 2 : 4;
        return m_depth / 8;
    }

    uint16_t resultFlags() const
    {
        switch (resultBytes()) {
        case 1: return PGA_FORMAT8BIT;
        // Only 32-bit sources are reduced to 4444. Stored 16-bit pixels are copied unchanged and
        // labelled 0555, like reduced 24-bit ones.
        case 2: return (m_depth == 32) ? (PGA_FORMAT16BIT | PGA_FORMAT4444) : (PGA_FORMAT16BIT | PGA_FORMAT0555);
        case 3: return PGA_FORMAT24BIT;
        default: return PGA_FORMAT32BIT;
        }
    }

    // One stored pixel at column x of stored row r into out.
    void convert(const uint8_t* in, uint8_t* out, int32_t x, int32_t r) const
    {
        switch (m_depth) {
        case 8: out[0] = in[0]; return;
        case 16: out[0] = in[0]; out[1] = in[1]; return;
        case 24: convert24(in, out, x, r); return;
        default: convert32(in, out, x, r); return;
        }
    }

private:
    int32_t reduce(uint8_t c, int32_t bits, bool truncate, int32_t x, int32_t r) const
    {
        // Truncating keeps the top bits: 200 to 5 bits is 200 >> 3 = 25. Otherwise the position
        // picks the dither level. The row is the stored one, so in a bottom-first image the
        // pattern is counted from the bottom.
        return truncate ? c >> (8 - bits) : DitherTable::of(bits).level(c, x, r);
    }

    void convert24(const uint8_t* in, uint8_t* out, int32_t x, int32_t r) const
    {
        if (!(m_options & TGA_24TO16)) {
            // Stored as blue, green, red but held as red, green, blue; pureGfx_createTGAData swaps
            // them back.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            return;
        }
        const bool cut = (m_options & TGA_24TRUNCATE) != 0;
        // Red ends in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Truncated, red 255, green
        // 16, blue 8 give 31 << 10 | 2 << 5 | 1 = 0x7C41.
        const int32_t v = reduce(in[2], 5, cut, x, r) << 10 | reduce(in[1], 5, cut, x, r) << 5 | reduce(in[0], 5, cut, x, r);
        putLE16(out, static_cast<uint16_t>(v));
    }

    void convert32(const uint8_t* in, uint8_t* out, int32_t x, int32_t r) const
    {
        // A pixel with alpha 0 becomes all zero in either result format, whatever colour was
        // stored under it.
        const bool clear = in[3] == 0;
        if (!(m_options & TGA_32TO4444)) {
            for (int i = 0; i < 4; ++i)
                out[i] = clear ? 0 : in[i];
            return;
        }
        if (clear) {
            putLE16(out, 0);
            return;
        }
        const bool cut = (m_options & TGA_32TRUNCATE) != 0;
        // Alpha takes the top four bits, then red, green and blue. Truncated, alpha 0xFF, red
        // 0x80, green 0x40, blue 0x10 give 0xF841.
        const int32_t v = reduce(in[3], 4, cut, x, r) << 12 | reduce(in[2], 4, cut, x, r) << 8 |
                          reduce(in[1], 4, cut, x, r) << 4 | reduce(in[0], 4, cut, x, r);
        putLE16(out, static_cast<uint16_t>(v));
    }

    int32_t m_depth;
    uint32_t m_options;
};

// The pixel part of an image: fills the sprite's rows from the stored rows.
class TgaPixelReader {
public:
    // Header and converter are held by reference and the data by pointer, so they must outlive the
    // reader. The sprite must already own width * height * resultBytes() bytes.
    TgaPixelReader(const uint8_t* data, size_t length, const TgaHeader& header, const PixelConverter& converter,
                   PUREGFX* sprite)
        : m_data(data), m_length(length), m_header(header), m_converter(converter), m_sprite(sprite),
          m_srcBytes(header.depth / 8), m_dstBytes(converter.resultBytes())
    {
    }

    // Empty on success, else the reason.
    const char* read(size_t at)
    {
        m_at = at;
        for (int32_t r = 0; r < m_header.height; ++r) {
            // Sprites are held top row first. With a height of 4 and bottom-first storage, stored
            // row 0 goes to sprite row 3.
            const int32_t row = m_header.topFirst ? r : m_header.height - 1 - r;
            uint8_t* out = m_sprite->pData + static_cast<size_t>(row) * m_header.width * m_dstBytes;
            const char* failure = m_header.isRunLength() ? readPackedRow(out, r) : readPlainRow(out, r);
            if (failure)
                return failure;
        }
        return nullptr;
    }

private:
    bool take(size_t n, const uint8_t*& p)
    {
        // Compared with what is left rather than as m_at + n, which could wrap. This needs m_at <=
        // m_length at the start, which decode() checks before calling read().
        if (n > m_length - m_at)
            return false;
        p = m_data + m_at;
        m_at += n;
        return true;
    }

    const char* readPlainRow(uint8_t* out, int32_t r)
    {
        const uint8_t* in = nullptr;
        if (!take(static_cast<size_t>(m_header.width) * m_srcBytes, in))
            return "pixel data cut short";
        for (int32_t x = 0; x < m_header.width; ++x)
            m_converter.convert(in + x * m_srcBytes, out + x * m_dstBytes, x, r);
        return nullptr;
    }

    // Expands packets until the row is full. A packet is one head byte, then one pixel to repeat
    // (high bit set) or count separate pixels.
    const char* readPackedRow(uint8_t* out, int32_t r)
    {
        int32_t x = 0;
        while (x < m_header.width) {
            const uint8_t* packet = nullptr;
            if (!take(1, packet))
                return "packet cut short";
            // The low seven bits hold the count less one: 0x83 is a run of 4, 0x03 is 4 separate
            // pixels.
            const int32_t count = (packet[0] & 0x7F) + 1;
            // Keeps writes inside the row, and for the last sprite row inside the buffer: at
            // column 8 of 10, a packet of 4 is refused.
            if (count > m_header.width - x)
                return "packet crosses the end of a row";
            const bool run = (packet[0] & 0x80) != 0;
            const uint8_t* in = nullptr;
            if (!take(static_cast<size_t>(run ? 1 : count) * m_srcBytes, in))
                return "packet cut short";
            for (int32_t i = 0; i < count; ++i, ++x)
                m_converter.convert(run ? in : in + i * m_srcBytes, out + x * m_dstBytes, x, r);
        }
        return nullptr;
    }

    const uint8_t* m_data;
    size_t m_length;
    const TgaHeader& m_header;
    const PixelConverter& m_converter;
    PUREGFX* m_sprite;
    int32_t m_srcBytes;
    int32_t m_dstBytes;
    size_t m_at = 0;
};

// Why a header cannot be decoded, or null.
const char* checkHeader(const TgaHeader& h)
{
    if (h.depth != 8 && h.depth != 16 && h.depth != 24 && h.depth != 32)
        return "unsupported pixel depth";
    if (h.type != 2 && h.type != 3 && !h.isRunLength())
        return "unsupported image type";
    if (h.idLength < 0)
        return "id length out of range";
    // Zero passes: such an image simply has no pixels to read.
    if (h.width < 0 || h.height < 0)
        return "negative size";
    return nullptr;
}

FILE* openRooted(const std::string& root, const char* name)
{
    std::string resolved;
    if (!platform::resolveInRoot(root, name, resolved))
        return nullptr;
    return std::fopen(resolved.c_str(), "rb");
}

bool decodeFailed(PUREGFX* sprite, const char* what, const char* reason)
{
    // Rows may already have been written when a packet turns out bad, so the half-filled sprite is
    // emptied here. Returning false lets callers return this call directly.
    pureGfx_clearPixels(sprite);
    logError("TGA '%s': %s", what, reason);
    return false;
}

}  // namespace

CTGAUtility::CTGAUtility()
{
    // Creating an object undoes an earlier syncTargetFormat() or setTargetFormat(), so those must
    // be called after the construction.
    s_targetFormat = 2;
}

void CTGAUtility::syncTargetFormat()
{
    s_targetFormat = g_pixelLayout16.selector;
}

void CTGAUtility::setGfxFolder()
{
    s_gfxFolder = g_gfxFolderName;
}

bool CTGAUtility::decode(PUREGFX* sprite, const uint8_t* image, size_t length, uint32_t options, const char* what)
{
    pureGfx_clearPixels(sprite);
    if (!image || length < static_cast<size_t>(kTgaHeaderSize))
        return decodeFailed(sprite, what, "header cut short");
    const TgaHeader header = TgaHeader::parse(image);
    if (const char* reason = checkHeader(header))
        return decodeFailed(sprite, what, reason);
    // The pixels start after the header, the id field and the colour map. The map is skipped, not
    // applied; with 24-bit entries it takes 256 * 3 = 768 bytes.
    size_t at = kTgaHeaderSize + static_cast<size_t>(header.idLength);
    if (header.colourMap != 0)
        at += 256u * static_cast<size_t>(header.mapEntryBits / 8);
    // Must come before the subtraction length - at below, which would wrap if at were larger.
    if (at > length)
        return decodeFailed(sprite, what, "id field or colour map past the end");

    const PixelConverter converter(header.depth, options);
    const int32_t bytes = converter.resultBytes();
    const size_t pixels = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
    // With both sides at most 32767 and 4 bytes a pixel, the product stays below 2^32, so it
    // cannot wrap even where size_t has 32 bits.
    if (pixels * static_cast<size_t>(bytes) > kMaxPixelBytes)
        return decodeFailed(sprite, what, "image too large");
    // A packet holds at most 128 pixels of one row: an image shorter than that cannot be whole.
    const size_t srcBytes = static_cast<size_t>(header.depth / 8);
    const size_t packetsPerRow = (static_cast<size_t>(header.width) + 127) / 128;
    // The least a run-length image can take is one run packet per 128 pixels: a row 200 wide at 24
    // bits needs 2 * (1 + 3) = 8 bytes. Checking this first keeps a short file from claiming a
    // huge allocation.
    const size_t least = header.isRunLength() ? packetsPerRow * static_cast<size_t>(header.height) * (1 + srcBytes)
                                              : pixels * srcBytes;
    if (least > length - at)
        return decodeFailed(sprite, what, "pixel data cut short");

    sprite->sBpp = static_cast<int16_t>(bytes);
    sprite->sWidth = sprite->sFullWidth = header.width;
    sprite->sHeight = header.height;
    sprite->sOffX = header.x;
    sprite->sOffY = header.y;
    sprite->usFlags = converter.resultFlags();
    pureGfx_setPixels(sprite, pureGfx_allocPixels(static_cast<int32_t>(pixels * bytes)), static_cast<int32_t>(pixels * bytes));

    TgaPixelReader reader(image, length, header, converter, sprite);
    if (const char* reason = reader.read(at))
        return decodeFailed(sprite, what, reason);
    // 4444 results are left alone; only 0555 pixels are converted to the shared target format.
    if ((options & TGA_TO_DISPLAY) && bytes == 2 && (sprite->usFlags & PGA_FORMAT0555))
        pureGfx_convertToDisplay(sprite, s_targetFormat);
    return true;
}

bool CTGAUtility::decodeFile(FILE* file, PUREGFX* sprite, uint32_t options, const char* what)
{
    pureGfx_clearPixels(sprite);
    // Tests for 18 bytes from the current position, but the decode below takes the file from its
    // start.
    if (!readHeader(file))
        return decodeFailed(sprite, what, "header cut short");
    if (std::fseek(file, 0, SEEK_END) != 0)
        return decodeFailed(sprite, what, "cannot be read");
    const long length = std::ftell(file);
    if (length < 0 || static_cast<unsigned long>(length) > kMaxPixelBytes || std::fseek(file, 0, SEEK_SET) != 0)
        return decodeFailed(sprite, what, "cannot be read");
    std::vector<uint8_t> image(static_cast<size_t>(length));
    if (std::fread(image.data(), 1, image.size(), file) != image.size())
        return decodeFailed(sprite, what, "cannot be read");
    return decode(sprite, image.data(), image.size(), options, what);
}

bool CTGAUtility::load(const char* name, PUREGFX* sprite, uint32_t options)
{
    const std::string root = platform::currentDirectory();
    FILE* file = openRooted(root, name);
    // The fallback path is resolved against the same root, so the folder is taken as relative to
    // the game folder.
    if (!file && !s_gfxFolder.empty())
        file = openRooted(root, (s_gfxFolder + "\\" + name).c_str());
    if (!file)
        return decodeFailed(sprite, name, "cannot be opened");
    const bool ok = decodeFile(file, sprite, options, name);
    std::fclose(file);
    return ok;
}

bool CTGAUtility::readHeader(FILE* file)
{
    const long at = std::ftell(file);
    uint8_t header[kTgaHeaderSize];
    const bool ok = std::fread(header, 1, sizeof header, file) == sizeof header;
    // Puts the position back even after a short read, so the caller can go on reading from where
    // it was.
    std::fseek(file, at, SEEK_SET);
    return ok;
}

bool CTGAUtility::readHeader(const char* name)
{
    FILE* file = openRooted(platform::currentDirectory(), name);
    if (!file)
        return false;
    const bool ok = readHeader(file);
    std::fclose(file);
    return ok;
}

bool CTGAUtility::copyInfo(const void* source, void* destination)
{
    // Copies 20 bytes; both blocks must be that large and must not overlap.
    std::memcpy(destination, source, 5 * sizeof(int32_t));
    return true;
}

bool CTGAUtility::saveFile(const char* name, const PUREGFX* sprite)
{
    FILE* file = platform::openFile(name, "wb");
    if (!file)
        return false;
    const bool ok = write(file, sprite);
    // fclose comes first so that the file is closed even when writing failed. Its result counts
    // because buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && ok;
}

bool CTGAUtility::write(FILE* file, const PUREGFX* sprite)
{
    std::vector<uint8_t> data;
    // Encoded before anything is written, so a refused sprite leaves no header in the file.
    if (!pureGfx_createTGAData(sprite, data))
        return false;
    uint8_t header[kTgaHeaderSize];
    pureGfx_makeTGAHeader(sprite, header);
    return std::fwrite(header, 1, sizeof header, file) == sizeof header &&
           std::fwrite(data.data(), 1, data.size(), file) == data.size();
}

void pureGfx_makeTGAHeader(const PUREGFX* sprite, uint8_t* header)
{
    std::memset(header, 0, kTgaHeaderSize);
    header[2] = sprite->sBpp == 1 ? 11 : 10;
    putLE16(header + 8, static_cast<uint16_t>(sprite->sOffX));
    putLE16(header + 10, static_cast<uint16_t>(sprite->sOffY));
    putLE16(header + 12, static_cast<uint16_t>(sprite->sWidth));
    putLE16(header + 14, static_cast<uint16_t>(sprite->sHeight));
    header[16] = static_cast<uint8_t>(8 * sprite->sBpp);
    // Marks the rows as top first, the order pureGfx_createTGAData writes them in.
    header[17] = 0x20;
}

bool pureGfx_createTGAData(const PUREGFX* sprite, std::vector<uint8_t>& out)
{
    out.clear();
    if (sprite->usFlags & PGA_COMPRESSED) {
        errorBox("pureGfx_createTGAData: wrong format, expected uncompressed...");
        return false;
    }
    const int32_t bpp = sprite->sBpp;
    const int32_t width = sprite->sWidth;
    // Multiplied in 64 bits and compared with the sprite's own byte count, so the loops below
    // never read past its pixels.
    if (bpp < 1 || bpp > 4 || static_cast<int64_t>(bpp) * width * sprite->sHeight > sprite->lSize)
        return false;
    // The worst case is a packet per pixel, bpp + 1 bytes each, which is never more than 2 * bpp.
    out.reserve(static_cast<size_t>(2 * bpp * width * sprite->sHeight));
    // Stored order: 3-byte pixels (red, green, blue in memory) are stored blue, green, red;
    // 4-byte pixels are held in stored order already.
    auto putPixel = [&](const uint8_t* p) {
        if (bpp == 3) {
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            return;
        }
        out.insert(out.end(), p, p + bpp);
    };
    for (int32_t y = 0; y < sprite->sHeight; ++y) {
        const uint8_t* row = sprite->pData + static_cast<size_t>(y) * width * bpp;
        for (int32_t x = 0; x < width;) {
            const uint8_t* pixel = row + x * bpp;
            int32_t count = 1;
            // Runs stop at 128 pixels, the most a packet can hold, and at the row's end, since the
            // decoder refuses packets that cross it.
            while (count < 128 && x + count < width && std::memcmp(pixel, row + (x + count) * bpp, bpp) == 0)
                ++count;
            // Only run packets are written, even for single pixels: a count of 1 gives 0x80, 128
            // gives 0xFF.
            out.push_back(static_cast<uint8_t>((count - 1) | 0x80));
            putPixel(pixel);
            x += count;
        }
    }
    return true;
}

}  // namespace zq
