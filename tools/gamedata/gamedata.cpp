// Makes the generated files of the game's sample folder:
//   zq_gamedata <item-database source> <game folder> <graphics source>
// writes <game folder>/bmdb.idb from the source table, the meshes in gfx\, the pixel fonts in
// gfx\fonts\, the sounds in sfx\,
// and the graphics packs, "DynGFX.ini" and interface sprite lists of the graphics source.
// Exit code 0 on success; on failure the reason goes to standard error.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/g3dwriter.h"
#include "tools/gfxsource.h"
#include "tools/itemdbsource.h"
#include "tools/pixelfont.h"
#include "zqgen_lib/itemdbwriter.h"

namespace {

using namespace zq;

G3DFrame box(float size, float height)
{
    G3DFrame frame;
    const float s = size / 2;
    frame.vertices = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0},
                      {-s, -s, height}, {s, -s, height}, {s, s, height}, {-s, s, height}};
    const int32_t quads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    for (const auto& q : quads) {
        for (const auto& tri : {std::array<int32_t, 3>{q[0], q[1], q[2]}, std::array<int32_t, 3>{q[0], q[2], q[3]}}) {
            G3DFace face;
            face.index = tri;
            face.uv = {0, 0, 1, 0, 1, 1};
            face.color = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
            frame.faces.push_back(face);
        }
    }
    return frame;
}

bool writeMeshes(const std::filesystem::path& folder)
{
    CG3DWriter unit;
    unit.sections.push_back({"body", 0x2, "unittex", {box(16, 8), box(16, 9)}});
    unit.sections.push_back({"_turret", 0x4, "", {box(6, 4)}});
    unit.textures.push_back({"unittex", CG3DWriter::makeTga(4, 4, 0xFF4080C0)});
    return unit.writeFile((folder / "unit.g3d").string().c_str());
}

void putU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    putU16(out, static_cast<uint16_t>(v));
    putU16(out, static_cast<uint16_t>(v >> 16));
}

void putTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// A short click: 8-bit mono PCM at 22050 Hz.
bool writeClick(const std::filesystem::path& file)
{
    constexpr uint32_t kRate = 22050;
    std::vector<uint8_t> samples(441, 128);
    for (size_t i = 0; i < 40; ++i)
        samples[i] = (i / 5) % 2 ? 200 : 56;
    std::vector<uint8_t> wav;
    putTag(wav, "RIFF");
    putU32(wav, static_cast<uint32_t>(36 + samples.size()));
    putTag(wav, "WAVE");
    putTag(wav, "fmt ");
    putU32(wav, 16);
    putU16(wav, 1);  // PCM
    putU16(wav, 1);  // mono
    putU32(wav, kRate);
    putU32(wav, kRate);
    putU16(wav, 1);
    putU16(wav, 8);
    putTag(wav, "data");
    putU32(wav, static_cast<uint32_t>(samples.size()));
    wav.insert(wav.end(), samples.begin(), samples.end());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zq_gamedata <item-database source> <game folder> <graphics source>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::error_code error;
    std::filesystem::create_directories(folder / "gfx", error);
    std::filesystem::create_directories(folder / "sfx", error);

    CItemDbWriter writer;
    CItemDbSource source;
    if (!source.parseFile(argv[1], writer)) {
        std::fprintf(stderr, "%s\n", source.error().c_str());
        return 1;
    }
    if (!writer.writeFile((folder / "bmdb.idb").string().c_str())) {
        std::fprintf(stderr, "cannot write %s\n", (folder / "bmdb.idb").string().c_str());
        return 1;
    }
    if (!writeMeshes(folder / "gfx")) {
        std::fprintf(stderr, "cannot write the meshes in %s\n", (folder / "gfx").string().c_str());
        return 1;
    }
    if (!writeClick(folder / "sfx" / "click.wav")) {
        std::fprintf(stderr, "cannot write the sounds in %s\n", (folder / "sfx").string().c_str());
        return 1;
    }
    std::string reason;
    if (!writePixelFonts(folder.string(), reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    CGfxSource graphics;
    if (!graphics.generate(argv[3], folder.string())) {
        std::fprintf(stderr, "%s\n", graphics.error().c_str());
        return 1;
    }
    return 0;
}
