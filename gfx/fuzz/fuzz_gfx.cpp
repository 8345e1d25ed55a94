// libFuzzer target for the graphics readers that take mod files: the TGA decoder (every option
// set), the TGA chunk records (raw streams, 4444-marked and plain TGAs), the pack directory
// with the TGAs it points at, G3D mesh files (first section and first texture), font files and
// split images (cut with and without a crop record), and sprite-list files (every list of the
// "[TGAs]" chunk, as the unit graphics and the map's shape textures load them). Decoded sprites
// are also compressed and walked, as loading does.
//
// Input: [u8 reader][u8 options][the bytes]; reader % 7 picks the TGA decoder, the chunk
// record, the pack, the G3D file, the font file, the split image or the sprite list. Files are
// read through a temporary file.

#include "gfx/fonts/fontfile.h"
#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/meshes.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/sprites/puregfxstream.h"
#include "gfx/sprites/tgachunk.h"
#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/diagnostics/log.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>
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
    return fuzz::inputFile(data, size, ".bin");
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

// Every list of a sprite-list file by name; option bit 0 turns pure green transparent.
void readSpriteLists(const uint8_t* data, size_t size, uint32_t options)
{
    CChunkFile file;
    if (!file.openImage(std::vector<uint8_t>(data, data + size), "fuzz.gfx"))
        return;
    std::vector<std::string> names;
    if (!firstChild(file, "[TGAs]").empty()) {
        std::unordered_set<int32_t> seen;  // a damaged file may link its lists in a ring
        do
            names.emplace_back(file.getHeader().name);
        while (seen.insert(file.getChunkPos()).second && names.size() < 64 && file.getHeader().next != 0 &&
               file.gotoNextChunk());
    }
    for (const std::string& name : names) {
        CPureGfxList list;
        loadTGAs(file, list, name.c_str(), (options & 1) != 0);
        for (size_t i = 0; i < list.size(); ++i)
            if (PUREGFX* sprite = list.getAt(i))
                use(sprite);
    }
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

bool writeSeed(const std::string& folder, const char* name, uint8_t reader, uint8_t options,
               const std::vector<uint8_t>& bytes)
{
    std::ofstream out(folder + "/seed-" + name, std::ios::binary);
    out.put(static_cast<char>(reader)).put(static_cast<char>(options));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint32_t> checker(int32_t width, int32_t height)
{
    std::vector<uint32_t> rgb;
    for (int32_t i = 0; i < width * height; ++i)
        rgb.push_back(((i / width + i % width) % 2) ? 0xC08040 : 0x000000);
    return rgb;
}

std::vector<uint8_t> g3dFile(const std::string& scratch)
{
    CG3DWriter writer;
    G3DFrame frame;
    frame.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
    for (const auto& index : {std::array<int32_t, 3>{0, 1, 2}, {2, 1, 3}}) {
        G3DFace face;
        face.index = index;
        face.uv = {0, 0, 1, 0, 0, 1};
        frame.faces.push_back(face);
    }
    writer.sections.push_back({"body", 6, "skin", {frame, frame}});
    const std::vector<uint8_t> picture = CG3DWriter::makeTga24(4, 4, checker(4, 4));
    writer.textures.push_back({"skin", picture, picture});
    return writer.writeFile(scratch.c_str()) ? readFile(scratch) : std::vector<uint8_t>{};
}

std::vector<uint8_t> fontFile(const std::string& scratch)
{
    std::vector<PureGfxPtr> sprites;
    std::vector<FontGlyphSource> glyphs;
    for (uint16_t code : {uint16_t('A'), uint16_t('b'), uint16_t(0xE4)}) {
        PUREGFX* glyph = pureGfx_new(2, 3, 5);
        for (int32_t i = 0; i < 15; ++i)
            reinterpret_cast<uint16_t*>(glyph->pData)[i] = (i % 2) ? 0x7FFF : 0;
        sprites.emplace_back(glyph);
        glyphs.push_back({code, glyph});
    }
    return writeFontFile(scratch.c_str(), glyphs) ? readFile(scratch) : std::vector<uint8_t>{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setSeverityLogHook(quiet);
    if (size < 2)
        return 0;
    const uint32_t options = data[1] & 0x1F;
    switch (data[0] % 7) {
    case 0: decodeTga(data + 2, size - 2, options); break;
    case 1: decodeRecord(data + 2, size - 2); break;
    case 2: decodePack(data + 2, size - 2, options); break;
    case 3: readG3D(data + 2, size - 2); break;
    case 4: readFont(data + 2, size - 2); break;
    case 5: readSplitImage(data + 2, size - 2, options); break;
    default: readSpriteLists(data + 2, size - 2, options); break;
    }
    return 0;
}

// One small valid input of each reader, with the reader and option bytes in front.
extern "C" void ZqFuzzWriteSeeds(const char* out)
{
    const std::string folder = out;
    const std::string scratch = folder + "/.scratch";
    writeSeed(folder, "tga24", 0, 0, CG3DWriter::makeTga24(6, 5, checker(6, 5)));
    writeSeed(folder, "tga32", 0, 0x1F, CG3DWriter::makeTga(5, 3, 0x80FF8000));
    writeSeed(folder, "g3d", 3, 0, g3dFile(scratch));
    writeSeed(folder, "font", 4, 0, fontFile(scratch));
    writeSeed(folder, "splitimage", 5, 3, CG3DWriter::makeTga24(20, 12, checker(20, 12)));
    std::remove(scratch.c_str());
}
