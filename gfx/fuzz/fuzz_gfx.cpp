// libFuzzer target for the graphics readers that take mod files: the TGA decoder (every option
// set), the TGA chunk records (raw streams, 4444-marked and plain TGAs), the pack directory
// with the TGAs it points at, G3D mesh files (first section and first texture), font files and
// split images (cut with and without a crop record). Decoded sprites are also compressed and
// walked, as loading does.
//
// Input: [u8 reader][u8 options][the bytes]; reader % 6 picks the TGA decoder, the chunk
// record, the pack, the G3D file, the font file or the split image. Files are read through a
// temporary file. Seeds of each kind: gfx_fuzz_seeds <folder> (see run.sh).

#include "gfx/fonts/fontfile.h"
#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/meshes.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/sprites/puregfxstream.h"
#include "gfx/sprites/tgachunk.h"
#include "zqgen_lib/diagnostics/log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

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

// The input as a file of this process.
std::string writeInput(const uint8_t* data, size_t size)
{
    const std::string path = "/tmp/zq-gfx-fuzz-" + std::to_string(getpid()) + ".bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

// The name of the first sub-chunk of a top-level chunk; empty when there is none.
std::string firstChild(CChunkFile& file, const char* top)
{
    if (!file.findChunkPath(top) || file.getHeader().firstChild == 0 || !file.gotoSubChunk())
        return {};
    return file.getHeader().name;
}

void readG3D(const uint8_t* data, size_t size)
{
    const std::string path = writeInput(data, size);
    CG3DFile file;
    if (path.empty() || !file.open(path.c_str(), CChunkFile::kModeMemory))
        return;
    const std::string section = firstChild(file, "[meshes]");
    CMeshes meshes;
    if (!section.empty() && file.readMeshes(meshes, section.c_str()) && file.findChunkPath("[meshes]", section.c_str()))
        file.readName();
    const std::string texture = firstChild(file, "[textures]");
    if (!texture.empty())
        PureGfxPtr sprite(file.readTextures(texture.c_str()));
}

void readFont(const uint8_t* data, size_t size)
{
    const std::string path = writeInput(data, size);
    CPureGfxList list;
    if (!path.empty())
        loadFontFile(path.c_str(), list, 1);
}

// The piece size comes from the options: 8 to 256 in steps of 8.
void readSplitImage(const uint8_t* data, size_t size, uint32_t options)
{
    const std::string path = writeInput(data, size);
    if (path.empty())
        return;
    const int32_t pieceSize = 8 * static_cast<int32_t>(1 + (options & 0x1F));
    CPureGfxSplitImg image;
    SplitImgCrop crop;
    image.load(path.c_str(), pieceSize, (options & 1) ? &crop : nullptr, (options & 2) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setSeverityLogHook(quiet);
    if (size < 2)
        return 0;
    const uint32_t options = data[1] & 0x1F;
    switch (data[0] % 6) {
    case 0: decodeTga(data + 2, size - 2, options); break;
    case 1: decodeRecord(data + 2, size - 2); break;
    case 2: decodePack(data + 2, size - 2, options); break;
    case 3: readG3D(data + 2, size - 2); break;
    case 4: readFont(data + 2, size - 2); break;
    default: readSplitImage(data + 2, size - 2, options); break;
    }
    return 0;
}
