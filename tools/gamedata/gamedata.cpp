// Makes the generated files of the game's sample folder:
//   zq_gamedata <item-database source> <game folder> <graphics source> [<tile set source> <level source>...]
// (level sources named "*_objects.txt" hold a level's placed objects and become its ".OBD")
// writes <game folder>/bmdb.idb from the source table, the meshes and named points in gfx\, the pixel
// fonts in gfx\fonts\, the sounds in sfx\ and the voices in sfx\lng\en\, the intro video in video\, the
// menu images in GUI\, the sample level's illustration "gfx\skirmish1_banner.tga", the large
// cursor picture "gfx\BigCursor0000.tga" the cursor test routine loads,
// and the graphics packs, "DynGFX.ini" and interface sprite lists of the graphics source.
// Exit code 0 on success; on failure the reason goes to standard error.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/display/igvwriter.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/tgachunk.h"
#include "tools/gfxsource.h"
#include "tools/guiimages.h"
#include "tools/itemdbsource.h"
#include "tools/levelsource.h"
#include "tools/objectsource.h"
#include "tools/tilesetsource.h"
#include "tools/aviwriter.h"
#include "tools/soundwriter.h"
#include "tools/pixelfont.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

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

// The large cursor picture: a 64 x 64 pointer, pale with a dark outline, its tip at the centre, on
// black (transparent) ground.
bool writeBigCursor(const std::filesystem::path& folder)
{
    PureGfxPtr sprite(CGfxSource::paintShape(64, 64, "arrow", 0xE8E0C0, 0x302818, 315));
    std::vector<uint8_t> tga;
    if (!sprite || !pureGfx_encodeTGA(sprite.get(), tga))
        return false;
    std::ofstream out(folder / "BigCursor0000.tga", std::ios::binary);
    out.write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    return bool(out);
}

// The sample level's illustration: a 512 x 64 panorama of a valley at dusk (sky, two ridges of
// hills, a river), which the level's script scrolls through a 256-pixel window. No pixel is black,
// so nothing of it is transparent.
bool writeIllustration(const std::filesystem::path& folder)
{
    constexpr int32_t kWidth = 512;
    constexpr int32_t kHeight = 64;
    const double pi = 3.14159265358979;
    PureGfxPtr sprite(pureGfx_new(3, kWidth, kHeight));
    const auto clamp = [](double v) { return uint8_t(v < 1 ? 1 : v > 255 ? 255 : v); };
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const double u = 2 * pi * x / kWidth;
            const double far = 30 + 8 * std::sin(u * 3) + 4 * std::sin(u * 7 + 1);
            const double near = 44 + 6 * std::sin(u * 2 + 2) + 3 * std::sin(u * 11);
            double r = 250 - y * 2.5, g = 150 - y * 1.2, b = 90 + y * 1.5;
            if (y > near) {
                r = 40 + (y - near) * 2; g = 90 + (y - near) * 3; b = 40;
            } else if (y > far) {
                r = 90; g = 80; b = 120;
            }
            if (y >= 58 && std::abs(std::sin(u * 4 + y * 0.2)) < 0.35) {
                r = 70; g = 140; b = 210;
            }
            uint8_t* pixel = sprite->pData + (size_t(y) * kWidth + size_t(x)) * 3;
            pixel[0] = clamp(r);
            pixel[1] = clamp(g);
            pixel[2] = clamp(b);
        }
    }
    std::vector<uint8_t> tga;
    if (!pureGfx_encodeTGA(sprite.get(), tga))
        return false;
    std::ofstream out(folder / "skirmish1_banner.tga", std::ios::binary);
    out.write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    return bool(out);
}

// A tracer: a thin bar along +y, pale yellow.
G3DFrame tracerBar()
{
    // Model units are tenths of a pixel: a bar 10 pixels long (along y), 1.5 wide and 1 high.
    G3DFrame frame = box(15, 10);
    for (std::array<float, 3>& v : frame.vertices)
        v[1] = v[1] > 0 ? 50.0f : -50.0f;
    for (G3DFace& face : frame.faces)
        face.color = {0xFFFFF0A0, 0xFFFFF0A0, 0xFFFFF0A0};
    return frame;
}

// A flat fan on the ground: the centre in one colour, the rim (radius r, `segments` points) in
// another, so that a rim of alpha 0 fades smoothly.
G3DFrame disc(float r, int32_t segments, uint32_t centre, uint32_t rim)
{
    G3DFrame frame;
    frame.vertices.push_back({0, 0, 0});
    for (int32_t i = 0; i < segments; ++i) {
        const float a = 6.2831853f * float(i) / float(segments);
        frame.vertices.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    for (int32_t i = 0; i < segments; ++i) {
        G3DFace face;
        face.index = {0, 1 + i, 1 + (i + 1) % segments};
        face.uv = {0.5f, 0.5f, 0, 0, 1, 1};
        face.color = {centre, rim, rim};
        frame.faces.push_back(face);
    }
    return frame;
}

// A flat ring from radius `inner` to `outer`, brightest halfway and fading to both edges.
G3DFrame ring(float inner, float outer, int32_t segments, uint32_t color)
{
    G3DFrame frame;
    const float mid = (inner + outer) / 2;
    const uint32_t clear = color & 0x00FFFFFF;
    for (int32_t i = 0; i < segments; ++i) {
        const float a = 6.2831853f * float(i) / float(segments);
        for (const float r : {inner, mid, outer})
            frame.vertices.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    for (int32_t i = 0; i < segments; ++i) {
        const int32_t a = 3 * i, b = 3 * ((i + 1) % segments);
        for (int32_t k = 0; k < 2; ++k) {
            const uint32_t c0 = k == 0 ? clear : color, c1 = k == 0 ? color : clear;
            for (const auto& tri : {std::array<int32_t, 3>{a + k, a + k + 1, b + k + 1},
                                    std::array<int32_t, 3>{a + k, b + k + 1, b + k}}) {
                G3DFace face;
                face.index = tri;
                face.uv = {0, 0, 1, 0, 1, 1};
                face.color = {tri[0] % 3 == k ? c0 : c1, tri[1] % 3 == k ? c0 : c1, tri[2] % 3 == k ? c0 : c1};
                frame.faces.push_back(face);
            }
        }
    }
    return frame;
}

// The meshes of the effects, ten frames each where the effect animates: "G3D_spark" (a streak
// that shortens), "Gen_rect10x10" (a 10 x 10 square the explosion sprites are mapped on),
// "Gen_WhiteCircle_Smooth" (a soft white glow), "fx_shockwave01" (a widening ring) and
// "Gen_SmokeTurning1" (a grey puff that grows and thins).
std::vector<G3DSection> effectMeshes()
{
    constexpr int32_t kFrames = 10;
    G3DSection spark{"G3D_spark", 0x2, "", {}}, glow{"Gen_WhiteCircle_Smooth", 0x2, "", {}};
    G3DSection shockwave{"fx_shockwave01", 0x2, "", {}}, smoke{"Gen_SmokeTurning1", 0x2, "", {}};
    for (int32_t i = 0; i < kFrames; ++i) {
        const float t = float(i) / float(kFrames - 1);
        G3DFrame streak = box(1.5f, 1.5f);
        for (std::array<float, 3>& v : streak.vertices)
            v[1] = v[1] > 0 ? 6.0f * (1.0f - 0.7f * t) : -2.0f;
        for (G3DFace& face : streak.faces)
            face.color = {0xFFFFFFC0, 0xFFFFE080, 0xFFFFE080};
        spark.frames.push_back(std::move(streak));
        glow.frames.push_back(disc(12, 16, 0xFFFFFFFF, 0x00FFFFFF));
        shockwave.frames.push_back(ring(4 + 26 * t, 8 + 30 * t, 24, 0xC0E0F0FF));
        const auto alpha = uint32_t(0xB0 * (1.0f - 0.6f * t)) << 24;
        smoke.frames.push_back(disc(6 + 10 * t, 12, alpha | 0x808080, 0x00606060));
    }
    G3DFrame square;
    square.vertices = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    square.faces = {G3DFace{{0, 1, 2}, {0, 0, 1, 0, 1, 1}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
                    G3DFace{{0, 2, 3}, {0, 0, 1, 1, 0, 1}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}}};
    // The smoke and burn particles of code 0x8007 run 32 frames: two more turning puffs, a static
    // dark one and a small orange burning one.
    constexpr int32_t kParticleFrames = 32;
    G3DSection smoke2{"Gen_SmokeTurning2", 0x2, "", {}}, smoke3{"Gen_SmokeTurning3", 0x2, "", {}};
    G3DSection smokeStatic{"Gen_SmokeStatic", 0x2, "", {}}, burn{"Gen_BurnParticle", 0x2, "", {}};
    for (int32_t i = 0; i < kParticleFrames; ++i) {
        const float t = float(i) / float(kParticleFrames - 1);
        const auto alpha = uint32_t(0xB0 * (1.0f - 0.8f * t)) << 24;
        smoke2.frames.push_back(disc(5 + 12 * t, 10, alpha | 0x909090, 0x00707070));
        smoke3.frames.push_back(disc(4 + 14 * t, 8, alpha | 0x707070, 0x00505050));
        smokeStatic.frames.push_back(disc(6 + 8 * t, 12, alpha | 0x505050, 0x00404040));
        burn.frames.push_back(disc(3 + 2 * t, 8, alpha | 0xFFA040, 0x00FF6000));
    }
    return {spark, {"Gen_rect10x10", 0x2, "", {square}}, glow, shockwave, smoke, smoke2, smoke3, smokeStatic, burn};
}

bool writeMeshes(const std::filesystem::path& folder)
{
    CG3DWriter unit;
    unit.sections.push_back({"body", 0x2, "unittex", {box(16, 8), box(16, 9)}});
    unit.sections.push_back({"_turret", 0x4, "", {box(6, 4)}});
    unit.textures.push_back({"unittex", CG3DWriter::makeTga(4, 4, 0xFF4080C0)});
    // The machine guns' tracer bullets, the mesh list "G3D_TracerBullets".
    CG3DWriter tracers;
    tracers.sections.push_back({"G3D_TracerBullets", 0x2, "", {tracerBar()}});
    CG3DWriter effects;
    effects.sections = effectMeshes();
    return unit.writeFile((folder / "unit.g3d").string().c_str()) &&
           tracers.writeFile((folder / "tracers.g3d").string().c_str()) &&
           effects.writeFile((folder / "effects.g3d").string().c_str());
}

// A named-point set: one frame of loose points (no faces).
G3DSection pointSet(const char* name, std::vector<std::array<float, 3>> points)
{
    G3DFrame frame;
    frame.vertices = std::move(points);
    return {name, 0, "", {std::move(frame)}};
}

// The named points of the sample units: pivots and the damage, smoke, shot and emitter points.
// The drone's shot pivot lies at the origin, which counts as no shot pivot.
bool writeNamedPoints(const std::filesystem::path& folder)
{
    CG3DWriter unit;
    unit.sections = {pointSet("ShotPivot", {{0, 0, 1}}),
                     pointSet("HitPts", {{-4, 0, 2}, {4, 0, 2}, {0, 4, 6}}),
                     pointSet("SmokeDps", {{0, -2, 8}}),
                     pointSet("ShotDps", {{0, 12, 4}, {2, 12, 4}}),
                     pointSet("ShotDps_om1", {{0, 10, 4}}),
                     pointSet("emitterDps", {{0, -8, 3}})};
    CG3DWriter drone;
    drone.sections = {pointSet("ShotPivot", {{0, 0, 0}}), pointSet("HitPts", {{0, 0, 2}})};
    return unit.writeFile((folder / "hu_points.g3d").string().c_str()) &&
           drone.writeFile((folder / "drone_points.g3d").string().c_str());
}

// A short click: 8-bit mono PCM at 22050 Hz.
PcmSamples click()
{
    PcmSamples pcm{1, 22050, std::vector<int16_t>(441, 0)};
    for (size_t i = 0; i < 40; ++i)
        pcm.samples[i] = (i / 5) % 2 ? 18000 : -18000;
    return pcm;
}

// Two tones one after the other.
PcmSamples twoTones(float first, float second, int32_t ms)
{
    PcmSamples pcm = synthTone(22050, first, ms, 0.4f);
    const PcmSamples next = synthTone(22050, second, ms, 0.4f);
    pcm.samples.insert(pcm.samples.end(), next.samples.begin(), next.samples.end());
    return pcm;
}

// The sample sounds of the item database, synthesised: event and interface sounds, a few
// effects, the menu's music loop and the levels' calm and fighting loops.
bool writeSounds(const std::filesystem::path& folder)
{
    const auto wav = [&](const char* name, const PcmSamples& pcm, uint16_t bits = 16) {
        return writeWaveFile((folder / name).string(), pcm, bits);
    };
    PcmSamples hum = synthTone(22050, 55, 1000, 0.3f);
    for (size_t i = 0; i < hum.samples.size(); ++i)  // a steady level, so that the loop joins
        hum.samples[i] = static_cast<int16_t>(9000 * std::sin(2 * 3.14159265 * 55 * double(i) / 22050));
    return wav("click.wav", click(), 8) && wav("hover.wav", synthTone(22050, 1760, 25, 0.2f)) &&
           wav("key.wav", synthTone(22050, 1320, 40, 0.3f)) && wav("chat.wav", twoTones(880, 1175, 70)) &&
           wav("refused.wav", twoTones(330, 220, 120)) &&
           wav("menu.wav", twoTones(660, 990, 90)) && wav("explosion.wav", synthNoise(22050, 900, 0.9f, 7)) &&
           wav("shot.wav", synthNoise(22050, 150, 0.7f, 11)) && wav("hum.wav", hum) &&
           writeOggFile((folder / "music.ogg").string(), synthMusicLoop(22050, 8)) &&
           writeOggFile((folder / "calm.ogg").string(), synthCalmLoop(22050, 8)) &&
           writeOggFile((folder / "battle.ogg").string(), synthBattleLoop(22050, 8));
}

// The voices of misc\tdb_misc.txt, synthesised: the sample unit's replies in sfx\lng\en\units
// and the party voice messages in sfx\lng\en\.
bool writeVoices(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder / "units", error);
    const auto wav = [&](const std::filesystem::path& name, const PcmSamples& pcm) {
        return writeWaveFile((folder / name).string(), pcm);
    };
    return wav("units/har_yes.wav", twoTones(520, 780, 80)) && wav("units/har_ready.wav", twoTones(780, 520, 80)) &&
           wav("units/har_moving.wav", twoTones(600, 900, 60)) &&
           wav("units/har_attack.wav", synthTone(22050, 300, 160, 0.5f)) &&
           wav("units/har_down.wav", twoTones(400, 200, 120)) && wav("construction.wav", twoTones(700, 1050, 150)) &&
           wav("research.wav", twoTones(1050, 700, 150));
}

// The intro video: three seconds of 1024 × 576 MJPEG pictures (without Huffman tables, as
// capture cards write them) at 12 frames a second, with a rising tone.
bool writeIntroVideo(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    AviSource intro;
    intro.width = 1024;
    intro.height = 576;
    intro.rate = 12;
    intro.frames = introFrames(intro.width, intro.height, 36);
    intro.mjpeg = true;
    intro.jpegQuality = 60;
    intro.omitHuffmanTables = true;
    intro.sound = true;
    intro.pcm = twoTones(330, 495, 1500);
    intro.pcm.rate = 22050;
    return writeAviFile((folder / "zqintro.avi").string(), intro);
}

// A small in-game video data file: header 1, 64, 48 and a ramp of 256 bytes.
bool writeSampleIgv(const std::filesystem::path& folder)
{
    std::vector<uint8_t> data(256);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    return writeIgvFile((folder / "sample.igv").string(), 1, 64, 48, data);
}

}  // namespace

// The tile sets into gfx\ and each level's ".lvd" and ".act".
bool writeGround(const std::filesystem::path& folder, const char* tileSetSource, const std::vector<const char*>& levels)
{
    CTileSetSource tileSets;
    if (!tileSets.parseFile(tileSetSource) || !tileSets.write((folder / "gfx").string())) {
        std::fprintf(stderr, "%s\n", tileSets.error().c_str());
        return false;
    }
    for (const char* path : levels) {
        CLevelSource level(tileSets);
        if (!level.parseFile(path) || !level.write(folder.string())) {
            std::fprintf(stderr, "%s\n", level.error().c_str());
            return false;
        }
    }
    return true;
}

// Each level's placed objects and shapes: "%s.OBD".
bool writeLevelObjects(const std::filesystem::path& folder, const std::vector<const char*>& sources)
{
    for (const char* path : sources) {
        CObjectSource objects;
        if (!objects.parseFile(path)) {
            std::fprintf(stderr, "%s\n", objects.error().c_str());
            return false;
        }
        if (!objects.write(folder.string())) {
            std::fprintf(stderr, "cannot write the object definitions of %s\n", path);
            return false;
        }
    }
    return true;
}

// Level sources named "*_objects.txt" hold placed objects; the others hold grounds.
bool isObjectSource(const std::string& path)
{
    const std::string suffix = "_objects.txt";
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: zq_gamedata <item-database source> <game folder> <graphics source> "
                             "[<tile set source> <level source>...]\n");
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
    if (!writeIllustration(folder / "gfx") || !writeBigCursor(folder / "gfx")) {
        std::fprintf(stderr, "cannot write the illustration in %s\n", (folder / "gfx").string().c_str());
        return 1;
    }
    if (!writeMeshes(folder / "gfx") || !writeNamedPoints(folder / "gfx")) {
        std::fprintf(stderr, "cannot write the meshes in %s\n", (folder / "gfx").string().c_str());
        return 1;
    }
    if (!writeVoices(folder / "sfx" / "lng" / "en")) {
        std::fprintf(stderr, "cannot write the voices in %s\n", (folder / "sfx" / "lng" / "en").string().c_str());
        return 1;
    }
    if (!writeIntroVideo(folder / "video") || !writeSampleIgv(folder / "video")) {
        std::fprintf(stderr, "cannot write the intro video in %s\n", (folder / "video").string().c_str());
        return 1;
    }
    if (!writeSounds(folder / "sfx")) {
        std::fprintf(stderr, "cannot write the sounds in %s\n", (folder / "sfx").string().c_str());
        return 1;
    }
    std::string reason;
    if (!writePixelFonts(folder.string(), reason) || !writeGuiImages(folder.string(), reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    CGfxSource graphics;
    if (!graphics.generate(argv[3], folder.string())) {
        std::fprintf(stderr, "%s\n", graphics.error().c_str());
        return 1;
    }
    std::vector<const char*> grounds;
    std::vector<const char*> objects;
    for (int i = 5; i < argc; ++i)
        (isObjectSource(argv[i]) ? objects : grounds).push_back(argv[i]);
    if (argc > 4 && !writeGround(folder, argv[4], grounds))
        return 1;
    return writeLevelObjects(folder, objects) ? 0 : 1;
}
