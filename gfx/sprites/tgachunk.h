#pragma once
// CTGAUtilityChunkFile: TGA chunk records, the data of one chunk of a chunk file, in three
// variants told apart by the first word: a raw compressed sprite (0xBAADF00D, header, stream
// length, stream), a TGA whose 16-bit pixels are 4444 (0xCAFECAFE, TGA) and a plain TGA.
// A raw stream is checked once when it is read; a broken record answers false with one log line.

#include <cstdint>
#include <vector>

#include "gfx/sprites/tgautility.h"

namespace zq {

class CChunkFile;

inline constexpr uint32_t kTgaRawMarker = 0xBAADF00D;
inline constexpr uint32_t kTga4444Marker = 0xCAFECAFE;

class CTGAUtilityChunkFile : public CTGAUtility {
public:
    ~CTGAUtilityChunkFile() override = default;

    // 18 bytes of the current chunk's data from the read position, which is then restored.
    bool readHeader(CChunkFile& file, uint8_t* header);
    // Reads the record of the current chunk (dataSize bytes from the start of its data).
    bool read(CChunkFile& file, PUREGFX* sprite, int32_t dataSize);
    bool readRaw(CChunkFile& file, PUREGFX* sprite);
    bool save(CChunkFile& file, const PUREGFX* sprite);
    bool saveUncompressed(CChunkFile& file, const PUREGFX* sprite);

    // The same on memory: a whole record, and the two records the writers make.
    bool decodeRecord(const uint8_t* data, size_t size, PUREGFX* sprite, const char* what = "");
    static bool encodeRaw(const PUREGFX* sprite, std::vector<uint8_t>& out);
    static bool encodeUncompressed(const PUREGFX* sprite, std::vector<uint8_t>& out);
};

// A whole TGA of an uncompressed sprite (header and run-length pixels).
bool pureGfx_encodeTGA(const PUREGFX* sprite, std::vector<uint8_t>& out);

}  // namespace zq
