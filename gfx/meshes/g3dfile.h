#pragma once
// CG3DFile: a ".g3d" mesh file, a chunk file of named mesh sections and named textures:
//
//   "[meshes]"                       its sub-chunks are the sections, named freely
//   "[meshes]"/section               data: 6 bytes not read; int32 flags (0x2 and 0x4 become the
//                                    render flags); 256 bytes: the texture name, zero-terminated
//   "[meshes]"/section/"[frame]"     one per animation frame, with "[vertices]" and "[faces]"
//   "[vertices]"                     2 bytes not read; int32 n; n × float32 x, y, z
//   "[faces]"                        2 bytes not read; int32 m; m × 48 bytes: int32 a, b, c;
//                                    float32 u, v of a, of b, of c; uint32 colour of a, b, c
//   "[textures]"/name                the texture as a TGA chunk record
//   "[textures]"/name + "/a"         optional: a grey picture whose blue channel is the alpha
//
// Counts and indices read from the file are checked against the chunk's data and the vertex count.

#include <cstdint>

#include "zqgen_lib/io/chunkfile.h"

namespace zq {

class CMeshes;
struct PUREGFX;

class CG3DFile : public CChunkFile {
public:
    static constexpr int32_t kTextureNameOffset = 10;
    static constexpr int32_t kTextureNameSize = 256;
    static constexpr int32_t kFaceSize = 48;
    static constexpr const char* kAlphaSuffix = "/a";

    ~CG3DFile() override = default;

    // Reads the frames of "[meshes]"/section into meshes, one CMesh per frame; false when the
    // section or its first frame is missing or a chunk is damaged.
    bool readMeshes(CMeshes& meshes, const char* section);
    // The texture name at offset 10 of the current chunk's data; null when it cannot be reached.
    const char* readName();
    // The texture of that name as a new compressed 16-bit sprite: in the display format, or 4444
    // with the alpha of its "/a" sibling. Null when missing or unreadable.
    PUREGFX* readTextures(const char* name);

private:
    char m_name[kTextureNameSize + 1] = {};
};

}  // namespace zq
