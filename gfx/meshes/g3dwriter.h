#pragma once
// Writes ".g3d" mesh files (the layout of g3dfile.h) through the chunk-file writer: for the
// game's own sample data and for tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct G3DFace {
    std::array<int32_t, 3> index{};
    std::array<float, 6> uv{};       // u, v of each vertex
    std::array<uint32_t, 3> color{};
};

struct G3DFrame {
    std::vector<std::array<float, 3>> vertices;
    std::vector<G3DFace> faces;
};

struct G3DSection {
    std::string name;
    int32_t flags = 0;
    std::string texture;  // empty: no texture
    std::vector<G3DFrame> frames;
};

struct G3DTexture {
    std::string name;
    std::vector<uint8_t> tga;    // a complete TGA image
    std::vector<uint8_t> alpha{};  // empty, or a grey TGA written as name + "/a"
};

class CG3DWriter {
public:
    std::vector<G3DSection> sections;
    std::vector<G3DTexture> textures;

    // Writes the file (replacing it only when all was written); false on failure.
    bool writeFile(const char* path) const;

    // A run-length 32-bit TGA (rows top first) of one colour, 0xAARRGGBB.
    static std::vector<uint8_t> makeTga(int16_t width, int16_t height, uint32_t argb);
    // A run-length 24-bit TGA of the pixels given as 0xRRGGBB, rows top first.
    static std::vector<uint8_t> makeTga24(int16_t width, int16_t height, const std::vector<uint32_t>& rgb);
};

}  // namespace zq
