#pragma once
// CTGAUtility: TGA images to sprites and back. The decoder takes the image's length and checks
// the header, the id field, the colour map and every packet against it; a failure answers false,
// logs one line naming the image and the reason, and leaves the sprite empty (no pixels, sizes 0).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/sprites/puregfx.h"

namespace zq {

// Decode options.
enum : uint32_t {
    TGA_TO_DISPLAY = 0x01,
    TGA_24TO16 = 0x02,
    TGA_24TRUNCATE = 0x04,
    TGA_32TO4444 = 0x08,
    TGA_32TRUNCATE = 0x10,
};

inline constexpr int32_t kTgaHeaderSize = 18;

class CTGAUtility {
public:
    // Every object resets the shared target format to 1555.
    CTGAUtility();
    virtual ~CTGAUtility() = default;

    // Opens the file inside the game folder, else inside the fallback folder, and decodes it.
    bool load(const char* name, PUREGFX* sprite, uint32_t options);
    // Reads the whole open file and decodes it; what names the image in log lines.
    bool decodeFile(FILE* file, PUREGFX* sprite, uint32_t options, const char* what = "");
    bool decode(PUREGFX* sprite, const uint8_t* image, size_t length, uint32_t options, const char* what = "");

    bool readHeader(const char* name);
    bool readHeader(FILE* file);
    static bool copyInfo(const void* source, void* destination);

    // Writes the header and run-length pixels; the file is created at the path given.
    bool saveFile(const char* name, const PUREGFX* sprite);
    bool write(FILE* file, const PUREGFX* sprite);

    // Shared settings: the 16-bit target format (0 = 0655, 1 = 0565, 2 = 1555) and the folder
    // tried after the game folder.
    static void syncTargetFormat();
    static void setGfxFolder();
    static int32_t targetFormat() { return s_targetFormat; }
    static void setTargetFormat(int32_t format) { s_targetFormat = format; }
    static const std::string& gfxFolder() { return s_gfxFolder; }

private:
    static int32_t s_targetFormat;
    static std::string s_gfxFolder;
};

// The 18-byte header of a sprite as the writers store it (type 10, 11 for 1-byte pixels).
void pureGfx_makeTGAHeader(const PUREGFX* sprite, uint8_t* header);
// The run-length pixel data of an uncompressed sprite, rows top first; false (and an error box)
// for a compressed one.
bool pureGfx_createTGAData(const PUREGFX* sprite, std::vector<uint8_t>& out);

}  // namespace zq
