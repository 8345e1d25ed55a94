// libFuzzer target for the graphics readers that take mod files: the TGA decoder (every option
// set), the TGA chunk records (raw streams, 4444-marked and plain TGAs) and the pack directory
// with the TGAs it points at. Decoded sprites are also compressed and walked, as loading does.
//
// Input: [u8 reader][u8 options][the bytes]; reader % 3 picks the TGA decoder, the chunk
// record or the pack.

#include "gfx/gfxpack.h"
#include "gfx/puregfxstream.h"
#include "gfx/tgachunk.h"
#include "zqgen_lib/log.h"

#include <cstddef>
#include <cstdint>

using namespace zq;

namespace {

void quiet(const char*) {}

// What loading does with a decoded sprite: crop, compress and walk the stream.
void use(PUREGFX* sprite)
{
    if (sprite->sBpp == 2 && !(sprite->usFlags & PGA_COMPRESSED)) {
        pureGfx_crop(sprite);
        pureGfx_compress(sprite);
    }
    if (sprite->usFlags & PGA_COMPRESSED) {
        uint32_t sum = 0;
        pureGfxStream_forEachRun(sprite, [&](int32_t, int32_t, int32_t count, const uint8_t* p) { sum += count + p[0]; });
        (void)sum;
    }
}

void decodeTga(const uint8_t* data, size_t size, uint32_t options)
{
    PureGfxPtr sprite(pureGfx_alloc());
    CTGAUtility tga;
    if (tga.decode(sprite.get(), data, size, options, "fuzz"))
        use(sprite.get());
}

void decodeRecord(const uint8_t* data, size_t size)
{
    PureGfxPtr sprite(pureGfx_alloc());
    CTGAUtilityChunkFile reader;
    if (reader.decodeRecord(data, size, sprite.get(), "fuzz"))
        use(sprite.get());
}

void decodePack(const uint8_t* data, size_t size, uint32_t options)
{
    std::vector<GfxPackDirEntry> directory;
    if (!parseGfxPackDirectory(data, size, directory))
        return;
    for (const GfxPackDirEntry& entry : directory)
        if (entry.offset < size)
            decodeTga(data + entry.offset, size - entry.offset, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setSeverityLogHook(quiet);
    if (size < 2)
        return 0;
    const uint32_t options = data[1] & 0x1F;
    switch (data[0] % 3) {
    case 0: decodeTga(data + 2, size - 2, options); break;
    case 1: decodeRecord(data + 2, size - 2); break;
    default: decodePack(data + 2, size - 2, options); break;
    }
    return 0;
}
