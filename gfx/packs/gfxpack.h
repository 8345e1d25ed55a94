#pragma once
// Graphics pack files: the directory reader (checked against the file) and the writer.
//   0 u16 entry count n, 2 u16 unused, then n entries of 264 bytes at 4 + 264 i:
//   260 bytes zero-terminated name ("BASE0001.TGA"), u32 offset of the TGA from the file's start.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct GfxPackDirEntry {
    std::string name;  // upper case
    uint32_t offset = 0;
};

// ASCII letters of the text in upper case, in place.
void upperAscii(std::string& text);

// Reads the directory; false when the count does not fit the file (nothing is kept then).
bool parseGfxPackDirectory(const uint8_t* data, size_t size, std::vector<GfxPackDirEntry>& out);
// The entry named frame (upper case) or frame + ".TGA"; null when absent.
const GfxPackDirEntry* findGfxPackEntry(const std::vector<GfxPackDirEntry>& directory, const std::string& frame);

struct GfxPackFile {
    std::string name;
    std::vector<uint8_t> tga;
};
// The bytes of a pack holding the files in order.
std::vector<uint8_t> buildGfxPack(const std::vector<GfxPackFile>& files);

}  // namespace zq
