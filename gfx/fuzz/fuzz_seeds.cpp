// Seeds of the graphics readers' fuzz target: one small valid input of each reader, written as
// <folder>/seed-<name> with the reader and option bytes in front.

#include "gfx/fonts/fontfile.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/sprites/puregfx.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Writes five corpus files, each starting with a byte that selects the reader and a byte of
// options, followed by the input itself. The TGA and split-image pictures are built straight in
// memory, while the mesh and font writers take a path, so their output goes through one shared
// scratch file and is read back. main chains the writes in order, deletes the scratch file and
// reports success only when all of them went through.
bool writeSeed(const std::string& folder, const char* name, uint8_t reader, uint8_t options,
               const std::vector<uint8_t>& bytes)
{
    std::ofstream out(folder + "/seed-" + name, std::ios::binary);
    out.put(static_cast<char>(reader)).put(static_cast<char>(options));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A path that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parity of row plus column picks the colour. At width 6, pixel 7 is row 1, column 1, sum 2,
// so black; pixel 8 has sum 3 and gets 0xC08040.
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
    // The two triangles share the edge between vertices 1 and 2 and together fill the 100 by 100
    // square.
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
        // 3 by 5 pixels of two bytes each make the 15 values written here.
        for (int32_t i = 0; i < 15; ++i)
            reinterpret_cast<uint16_t*>(glyph->pData)[i] = (i % 2) ? 0x7FFF : 0;
        // The glyph list holds only the raw pointer, so the sprites must stay alive until the font
        // file is written.
        sprites.emplace_back(glyph);
        glyphs.push_back({code, glyph});
    }
    return writeFontFile(scratch.c_str(), glyphs) ? readFile(scratch) : std::vector<uint8_t>{};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gfx_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string scratch = folder + "/.scratch";
    const bool ok = writeSeed(folder, "tga24", 0, 0, CG3DWriter::makeTga24(6, 5, checker(6, 5))) &&
                    writeSeed(folder, "tga32", 0, 0x1F, CG3DWriter::makeTga(5, 3, 0x80FF8000)) &&
                    writeSeed(folder, "g3d", 3, 0, g3dFile(scratch)) &&
                    writeSeed(folder, "font", 4, 0, fontFile(scratch)) &&
                    writeSeed(folder, "splitimage", 5, 3, CG3DWriter::makeTga24(20, 12, checker(20, 12)));
    // Runs after a failed write too, so the scratch file does not stay behind among the seeds.
    std::remove(scratch.c_str());
    return ok ? 0 : 1;
}
