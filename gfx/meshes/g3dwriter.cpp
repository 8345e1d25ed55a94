// Writing G3D mesh files.
#include "gfx/meshes/g3dwriter.h"

#include <vector>

#include "gfx/meshes/g3dfile.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/tgachunk.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// 10 bytes up to the texture name plus its 256 bytes give 266, which writeFile checks at compile
// time.
constexpr int32_t kSectionDataSize = CG3DFile::kTextureNameOffset + CG3DFile::kTextureNameSize;

// Expects the file to stand on "[meshes]" and returns there on success, so the next section
// becomes a sibling. After a failed write, the ok chain skips all later ones.
bool writeSection(CChunkFile& file, const G3DSection& section)
{
    if (!file.addNamedSubChunk(section.name.c_str()))
        return false;
    // Six filler bytes put the flags at offset 6 and the texture name at offset 10, where CG3DFile
    // looks for them.
    const uint8_t unused[6] = {};
    bool ok = file.writeChunkData(unused, sizeof unused) && file.writeChunkLong(section.flags) &&
              file.writeChunkText(section.texture.c_str(), CG3DFile::kTextureNameSize);
    for (const G3DFrame& frame : section.frames) {
        // The vertex chunk goes below the frame and the face chunk beside it. Each starts with two
        // filler bytes, which the reader skips to reach the count at offset 2.
        ok = ok && file.addNamedSubChunk("[frame]") && file.addNamedSubChunk("[vertices]") &&
             file.writeChunkShort(0) && file.writeChunkLong(static_cast<int32_t>(frame.vertices.size()));
        for (const auto& v : frame.vertices)
            ok = ok && file.writeChunkFloat(v[0]) && file.writeChunkFloat(v[1]) && file.writeChunkFloat(v[2]);
        ok = ok && file.addNamedChunk("[faces]") && file.writeChunkShort(0) &&
             file.writeChunkLong(static_cast<int32_t>(frame.faces.size()));
        // Each face takes 12 + 24 + 12 = 48 bytes, the record size the reader uses to check the
        // count.
        for (const G3DFace& face : frame.faces) {
            for (int32_t i : face.index)
                ok = ok && file.writeChunkLong(i);
            for (float f : face.uv)
                ok = ok && file.writeChunkFloat(f);
            for (uint32_t c : face.color)
                ok = ok && file.writeChunkULong(c);
        }
        // Two steps up, from the faces to the frame and from there to the section, so that the
        // next frame is added under the section.
        ok = ok && file.gotoParentChunk() && file.gotoParentChunk();
    }
    return ok && file.gotoParentChunk();
}

}  // namespace

bool CG3DWriter::writeFile(const char* path) const
{
    static_assert(kSectionDataSize == 266);
    CChunkFile file;
    if (!file.open(path, CChunkFile::kModeCreate))
        return false;
    bool ok = file.addNamedChunk("[meshes]");
    for (const G3DSection& section : sections)
        ok = ok && writeSection(file, section);
    if (!textures.empty()) {
        ok = ok && file.addNamedChunk("[textures]");
        for (const G3DTexture& texture : textures) {
            ok = ok && file.addNamedSubChunk(texture.name.c_str()) &&
                 file.writeChunkData(texture.tga.data(), static_cast<int32_t>(texture.tga.size())) &&
                 file.gotoParentChunk();
            // The alpha picture becomes a separate chunk beside the colour one, found by its name
            // with the suffix.
            if (!texture.alpha.empty())
                ok = ok && file.addNamedSubChunk((texture.name + CG3DFile::kAlphaSuffix).c_str()) &&
                     file.writeChunkData(texture.alpha.data(), static_cast<int32_t>(texture.alpha.size())) &&
                     file.gotoParentChunk();
        }
    }
    // The close comes first in the condition so that it also runs after a failed write.
    return file.close() && ok;
}

std::vector<uint8_t> CG3DWriter::makeTga(int16_t width, int16_t height, uint32_t argb)
{
    PureGfxPtr sprite(pureGfx_new(4, width, height));
    sprite->usFlags = PGA_FORMAT32BIT;
    // Little-endian order stores 0xFF102030 as the bytes 30 20 10 FF: blue, green, red, alpha.
    for (int32_t i = 0; i < width * height; ++i)
        putLE32(sprite->pData + i * 4, argb);
    std::vector<uint8_t> tga;
    pureGfx_encodeTGA(sprite.get(), tga);
    return tga;
}

std::vector<uint8_t> CG3DWriter::makeTga24(int16_t width, int16_t height, const std::vector<uint32_t>& rgb)
{
    PureGfxPtr sprite(pureGfx_new(3, width, height));
    // Surplus values are ignored, and with too few the remaining pixels stay as pureGfx_new left
    // them. 0x102030 is stored as 30 20 10.
    for (size_t i = 0; i < rgb.size() && i < static_cast<size_t>(width * height); ++i) {
        sprite->pData[i * 3] = static_cast<uint8_t>(rgb[i]);
        sprite->pData[i * 3 + 1] = static_cast<uint8_t>(rgb[i] >> 8);
        sprite->pData[i * 3 + 2] = static_cast<uint8_t>(rgb[i] >> 16);
    }
    std::vector<uint8_t> tga;
    pureGfx_encodeTGA(sprite.get(), tga);
    return tga;
}

}  // namespace zq
