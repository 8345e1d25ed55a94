// Graphics pack files: directory reading and pack building.
#include "gfx/packs/gfxpack.h"

#include <algorithm>
#include <cstring>

#include "gfx/packs/gfxlist.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

// Reads and builds the pack container: a 4-byte header, fixed-size directory entries and the
// pictures behind them. The parser upper-cases names while reading, so findGfxPackEntry can
// compare exactly and expects an upper-case frame name.
void upperAscii(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

bool parseGfxPackDirectory(const uint8_t* data, size_t size, std::vector<GfxPackDirEntry>& out)
{
    out.clear();
    if (!data || size < 4)
        return false;
    const size_t count = getLE16(data);
    // Two entries need 4 + 528 bytes. The test for size < 4 above keeps the subtraction from
    // wrapping.
    if (count * kGfxPackEntrySize > size - 4)
        return false;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 4 + i * kGfxPackEntrySize;
        const char* name = reinterpret_cast<const char*>(entry);
        GfxPackDirEntry e;
        // The length limit covers a name that fills its field without a terminator.
        e.name.assign(name, strnlen(name, kGfxPackNameSize));
        upperAscii(e.name);
        e.offset = getLE32(entry + kGfxPackNameSize);
        out.push_back(std::move(e));
    }
    return true;
}

const GfxPackDirEntry* findGfxPackEntry(const std::vector<GfxPackDirEntry>& directory, const std::string& frame)
{
    const std::string withExtension = frame + ".TGA";
    for (const GfxPackDirEntry& entry : directory)
        if (entry.name == frame || entry.name == withExtension)
            return &entry;
    return nullptr;
}

std::vector<uint8_t> buildGfxPack(const std::vector<GfxPackFile>& files)
{
    std::vector<uint8_t> out(4 + files.size() * kGfxPackEntrySize, 0);
    putLE16(out.data(), static_cast<uint16_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        uint8_t* entry = out.data() + 4 + i * kGfxPackEntrySize;
        // Copying at most 259 bytes into the zeroed field leaves a terminator.
        std::memcpy(entry, files[i].name.data(), std::min<size_t>(files[i].name.size(), kGfxPackNameSize - 1));
        putLE32(entry + kGfxPackNameSize, static_cast<uint32_t>(out.size()));
        // Appending may move the buffer, so entry is computed anew in each round and its offset is
        // written before this.
        out.insert(out.end(), files[i].tga.begin(), files[i].tga.end());
    }
    return out;
}

}  // namespace zq
