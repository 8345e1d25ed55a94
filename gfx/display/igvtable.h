#pragma once
// The in-game video table: up to 256 entries of video data files ("IGV" files) that the host
// defines, loads and starts and the clients replay from the game messages. An entry owns its
// file: the whole image once loaded, or the open file while it is streamed. Nothing in the game
// reads the data yet.
//
// IGV file: three little-endian 32-bit header values (12 bytes), then the data. The name opened
// is the entry's name, with "CL" (start) or "cl" (load) appended in the 0655 display format.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zq {

inline constexpr int32_t kIgvSlots = 256;
inline constexpr int32_t kIgvClientIdBase = 0x4000;
inline constexpr int32_t kIgvHeaderSize = 12;
// Files larger than this are refused.
inline constexpr int64_t kIgvMaxFileSize = int64_t(64) << 20;
// Entry state bits.
inline constexpr uint32_t kIgvStarted = 0x1;
inline constexpr uint32_t kIgvInMemory = 0x8;

struct IgvFileCloser {
    void operator()(std::FILE* file) const;
};

struct IgvEntry {
    int32_t id = 0;
    uint16_t type = 0;
    std::string fileName;
    int32_t value = 0;
    int32_t flags = 0;
    uint32_t state = 0;
    int32_t position = 0;
    // The file's three header values.
    int32_t header[3] = {};
    // The whole file while it is held in memory (the data starts after the header) ...
    std::vector<uint8_t> image;
    // ... or the open file, just after its header, while it is streamed.
    std::unique_ptr<std::FILE, IgvFileCloser> file;

    // The data after the header of a loaded file; null when not in memory.
    const uint8_t* data() const { return image.size() >= size_t(kIgvHeaderSize) ? image.data() + kIgvHeaderSize : nullptr; }
};

// How the table reaches the network game: whether this machine is a client or the host, and the
// writers of the messages the host sends for entries of types 1 and 3. The game installs its
// implementation; until then a single-player game stands in (neither host nor client, nothing
// sent).
class IIgvMessages {
public:
    virtual ~IIgvMessages() = default;
    virtual bool isHost() const { return false; }
    virtual bool isClient() const { return false; }
    virtual void writeDefine(int16_t /*id*/, const std::string& /*fileName*/, int32_t /*value*/, int32_t /*flags*/,
                             uint16_t /*type*/)
    {
    }
    virtual void writeLoad(int16_t /*id*/) {}
    virtual void writeStart(int16_t /*id*/) {}
};

// Installs the game's message writers (null restores the single-player stand-in); they must
// outlive their use.
void setIgvMessages(IIgvMessages* messages);
IIgvMessages& igvMessages();

// Empties every slot.
void igv_init();
// Frees every entry (a loaded one frees its image, a streamed one closes its file).
void igv_freeAll();
// Frees the entries of types 2 and 3, leaving their slots freed.
void igv_freeTypes2And3();
// Frees the entry of the slot, leaving it freed; a freed slot is left alone.
void igv_free(int32_t slot);
// The first used entry, or null.
IgvEntry* igv_first();
// A new entry in the first empty or freed slot: its id (id -1: the slot number, plus 0x4000 on a
// client); -1 with a log line when the table is full. The host sends its definition (with the id
// answered) for types 1 and 3.
int32_t igv_define(uint16_t type, const char* fileName, int32_t value, int32_t flags, int32_t id);
// Opens the entry's file unless it is in memory, reads its header, sets the started bit and
// position 0; nothing for an unknown id. A file that cannot be opened, is shorter than the header
// or larger than 64 MiB is refused with a log line naming it.
void igv_start(int32_t id);
// Reads the entry's whole file into memory (closing a streamed one), takes its header and sets
// the in-memory bit; nothing for an unknown id; refused files as for igv_start.
void igv_load(int32_t id);
// The entry with the id: the walk from slot 0 passes over empty and freed slots.
IgvEntry* igv_find(int32_t id);

}  // namespace zq
