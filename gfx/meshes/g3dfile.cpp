// Reading G3D mesh files: mesh sections into meshes, textures into sprites.
#include "gfx/meshes/g3dfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>

#include "gfx/meshes/meshes.h"
#include "gfx/sprites/chunkdata.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/tgachunk.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {

namespace {

constexpr int32_t kSectionFlagsOffset = 6;
constexpr int32_t kCountOffset = 2;
constexpr int32_t kVertexSize = 12;

// Checks the count against the chunk's size before anything is allocated or read: a 30-byte chunk
// has room for (30 - 6) / 12 = 2 vertices, so a count of 3 fails. On success the read position is
// just behind the count, where the callers go on with the first record.
bool readCount(CChunkFile& file, int32_t recordSize, int32_t& count)
{
    const int32_t size = presentChunkDataSize(file);
    if (size < kCountOffset + 4 || !file.seekChunkData(kCountOffset) || !file.readChunkLong(count))
        return false;
    return count >= 0 && count <= (size - kCountOffset - 4) / recordSize;
}

bool readVertices(CChunkFile& file, CMesh& mesh)
{
    int32_t count = 0;
    if (!readCount(file, kVertexSize, count))
        return false;
    // If a later read fails, the mesh keeps its full vertex count, with the unread coordinates at
    // zero.
    mesh.vertices.resize(static_cast<size_t>(count));
    for (MeshVertex& vertex : mesh.vertices) {
        if (!file.readChunkFloat(vertex.x) || !file.readChunkFloat(vertex.y) || !file.readChunkFloat(vertex.z))
            return false;
    }
    return true;
}

// Needs the vertices read first, because each index is checked against their number. Without
// vertices, a file with even one face fails.
bool readFaces(CChunkFile& file, CMesh& mesh)
{
    int32_t count = 0;
    if (!readCount(file, CG3DFile::kFaceSize, count))
        return false;
    const auto vertexCount = static_cast<int32_t>(mesh.vertices.size());
    for (int32_t face = 0; face < count; ++face) {
        int32_t index[3] = {};
        float uv[6] = {};
        uint32_t color[3] = {};
        for (int32_t& i : index) {
            // Indices are stored as int16, where negative values close a group, so anything above
            // INT16_MAX must be refused rather than narrowed.
            if (!file.readChunkLong(i) || i < 0 || i >= vertexCount || i > INT16_MAX)
                return false;
        }
        for (float& f : uv) {
            if (!file.readChunkFloat(f))
                return false;
        }
        for (uint32_t& c : color) {
            if (!file.readChunkULong(c))
                return false;
        }
        for (int k = 0; k < 3; ++k) {
            // Texture coordinates and colours come per face corner but are kept per vertex, so
            // where faces share a vertex the last face read decides them.
            MeshVertex& vertex = mesh.vertices[static_cast<size_t>(index[k])];
            vertex.u = uv[2 * k];
            vertex.v = uv[2 * k + 1];
            vertex.color = color[k];
        }
        // The stored winding is reversed: a, c, b.
        mesh.rclIndices.push_back(static_cast<int16_t>(index[0]));
        mesh.rclIndices.push_back(static_cast<int16_t>(index[2]));
        mesh.rclIndices.push_back(static_cast<int16_t>(index[1]));
    }
    return true;
}

// The TGA record of the current chunk as an uncompressed 16-bit sprite; null when unreadable.
PUREGFX* readPicture(CChunkFile& file)
{
    PureGfxPtr sprite(pureGfx_alloc());
    CTGAUtilityChunkFile reader;
    if (!reader.read(file, sprite.get(), file.getChunkDataSize()))
        return nullptr;
    pureGfx_convertTo16(sprite.get(), true);
    if (sprite->sBpp != 2)
        return nullptr;
    return sprite.release();
}

void compressIfNeeded(PUREGFX* sprite)
{
    if (!(sprite->usFlags & PGA_COMPRESSED))
        pureGfx_compress(sprite);
}

// Goes to the chunk of that name among the siblings from first on.
bool findSibling(CChunkFile& file, int32_t first, const char* name)
{
    // Starting from first each time makes the order of the sub-chunks irrelevant. The chunk at
    // first is compared on its own before the search moves on to the ones after it.
    if (!file.gotoChunkAtPos(first))
        return false;
    return resNameEquals(file.getHeader().name, name) || file.findNextChunk(name);
}

// Reads the frame chunk the file stands on into a new mesh of the list.
bool readFrame(CChunkFile& file, CMeshes& meshes, bool uncentred)
{
    if (!file.gotoSubChunk())
        return true;  // a frame without sub-chunks adds nothing
    const int32_t first = file.getChunkPos();
    auto mesh = std::make_unique<CMesh>();
    bool ok = true;
    if (findSibling(file, first, "[vertices]"))
        ok = readVertices(file, *mesh);
    // An uncentred mesh keeps the coordinates of the file: with a zero centre, CMesh::update has
    // nothing to subtract. The flag is set without looking at the vertices.
    if (uncentred) {
        mesh->fCenterX = mesh->fCenterY = mesh->fCenterZ = 0.0f;
        mesh->bCentered = 1;
    } else {
        mesh->computeCenter();
    }
    // Measured from the centre, so it has to follow the centre's calculation.
    mesh->computeRadius();
    // A missing vertex or face chunk is not an error here; only one that is present but damaged
    // makes the frame fail.
    if (ok && findSibling(file, first, "[faces]"))
        ok = readFaces(file, *mesh);
    // The terminator must be in place before makeStrip, which looks for exactly seven entries: two
    // triangles and this -1.
    mesh->rclIndices.push_back(kRclList);
    mesh->makeStrip();
    file.gotoParentChunk();
    // The mesh is added even when reading failed, so after a false result the list may hold a
    // partly read frame.
    meshes.meshes.push_back(std::move(mesh));
    return ok;
}

}  // namespace

bool CG3DFile::readMeshes(CMeshes& meshes, const char* section)
{
    if (!section || !findChunkPath("[meshes]", section))
        return false;
    int32_t sectionFlags = 0;
    if (!seekChunkData(kSectionFlagsOffset) || !readChunkLong(sectionFlags))
        return false;
    // Only these two bits are carried over: section flags of 0x7 give render flags of 6.
    meshes.lRenderFlags = ((sectionFlags & 0x2) ? 2 : 0) + ((sectionFlags & 0x4) ? 4 : 0);
    // A leading underscore in the section name selects the uncentred treatment for all its frames.
    const bool uncentred = section[0] == '_';
    if (!gotoSubChunk())
        return false;
    if (!resNameEquals(getHeader().name, "[frame]") && !findNextChunk("[frame]"))
        return false;
    // A damaged file may link its frames in a ring: a frame met again fails the section.
    std::unordered_set<int32_t> seen;
    do {
        const int32_t frame = getChunkPos();
        if (!seen.insert(frame).second || !readFrame(*this, meshes, uncentred))
            return false;
        // Back to the frame itself, since readFrame has walked through its sub-chunks and the
        // search must go on among the frames.
        gotoChunkAtPos(frame);
    } while (findNextChunk("[frame]"));
    return true;
}

const char* CG3DFile::readName()
{
    if (!seekChunkData(kTextureNameOffset))
        return nullptr;
    m_name[0] = '\0';
    // A failed read is still accepted when some characters arrived. The result points into m_name,
    // so the next call overwrites it.
    if (!readChunkString(0, m_name, sizeof m_name) && m_name[0] == '\0')
        return nullptr;
    return m_name;
}

PUREGFX* CG3DFile::readTextures(const char* name)
{
    if (!name || !findChunkPath("[textures]", name))
        return nullptr;
    PureGfxPtr colour(readPicture(*this));
    if (!colour)
        return nullptr;
    // The alpha picture is optional: a texture named "x" looks for "x/a" and without it is only
    // brought into the display format, if it is in 0555.
    const std::string alphaName = std::string(name) + kAlphaSuffix;
    if (!findChunkPath("[textures]", alphaName.c_str())) {
        if (colour->usFlags & PGA_FORMAT0555)
            pureGfx_convertToDisplay(colour.get(), g_pixelLayout16.selector);
        compressIfNeeded(colour.get());
        return colour.release();
    }
    PureGfxPtr alpha(readPicture(*this));
    // The two pictures are merged pixel by pixel, so they must agree in size and both be in 0555
    // format.
    if (!alpha || alpha->sWidth != colour->sWidth || alpha->sHeight != colour->sHeight ||
        !(alpha->usFlags & PGA_FORMAT0555) || !(colour->usFlags & PGA_FORMAT0555))
        return nullptr;
    // The alpha is reduced to 8 bits first, then merged into the colour sprite, which becomes
    // 4444. The alpha sprite is freed on return, while the colour sprite passes to the caller.
    pureGfx_convert555to8(alpha.get());
    pureGfx_convert555to4444(alpha.get(), colour.get());
    compressIfNeeded(colour.get());
    return colour.release();
}

}  // namespace zq
