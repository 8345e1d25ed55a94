// The in-game video table.
#include "gfx/display/igvtable.h"

#include <array>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/log.h"

namespace zq {

namespace {

// The 0655 display format (the pixel layout's selector 0) names its files with a suffix.
constexpr int32_t kDisplayFormat0655 = 0;

// A slot is empty (null), freed (marked) or holds an entry.
struct IgvSlot {
    // The slot owns its entry: resetting it frees the image and closes an open file, and pointers
    // obtained from igv_find or igv_first end with it.
    std::unique_ptr<IgvEntry> entry;
    // Only igv_free looks at this mark; igv_define reuses empty and freed slots alike.
    bool freed = false;
};

std::array<IgvSlot, kIgvSlots> g_slots;

IIgvMessages g_singlePlayer;
IIgvMessages* g_messages = nullptr;

bool mirrored(uint16_t type)
{
    return type == 1 || type == 3;
}

int32_t readLE32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, so a high bit in the last byte does not
    // overflow a signed int. The bytes 01 02 00 00 give 0x0201, which is 513.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void takeHeader(IgvEntry& entry, const uint8_t* bytes)
{
    // Reads offsets 0, 4 and 8, so the caller must supply at least kIgvHeaderSize bytes.
    for (int32_t i = 0; i < 3; ++i)
        entry.header[i] = readLE32(bytes + 4 * i);
}

// Opens the entry's file inside the game folder and checks its size; null with a log line.
std::unique_ptr<std::FILE, IgvFileCloser> openChecked(const IgvEntry& entry, const char* suffix, int64_t& size)
{
    std::string name = entry.fileName;
    // The suffix goes after the whole name, extension included, so "a.igv" becomes "a.igvCL" for a
    // start.
    if (g_pixelLayout16.selector == kDisplayFormat0655)
        name += suffix;
    std::string resolved;
    // Resolved before fopen, so a name that leads out of the game folder is refused without being
    // opened.
    if (!platform::resolveInRoot(platform::currentDirectory(), name, resolved)) {
        logError("in-game video '%s': outside the game folder", name.c_str());
        return nullptr;
    }
    std::unique_ptr<std::FILE, IgvFileCloser> file(std::fopen(resolved.c_str(), "rb"));
    if (!file) {
        logError("in-game video '%s': cannot be opened", name.c_str());
        return nullptr;
    }
    // The size is found by seeking to the end. The seek back to 0 is needed because both callers
    // read from the start of the file.
    if (std::fseek(file.get(), 0, SEEK_END) != 0 || (size = std::ftell(file.get())) < 0 ||
        std::fseek(file.get(), 0, SEEK_SET) != 0) {
        logError("in-game video '%s': cannot be read", name.c_str());
        return nullptr;
    }
    // The lower limit guarantees that the header can be taken from the bytes; the upper one bounds
    // the memory that igv_load allocates.
    if (size < kIgvHeaderSize || size > kIgvMaxFileSize) {
        logError("in-game video '%s': %lld bytes (%d to %lld allowed): refused", name.c_str(), (long long)size,
                 int(kIgvHeaderSize), (long long)kIgvMaxFileSize);
        return nullptr;
    }
    return file;
}

}  // namespace

void IgvFileCloser::operator()(std::FILE* file) const
{
    if (file)
        std::fclose(file);
}

void setIgvMessages(IIgvMessages* messages)
{
    g_messages = messages;
}

IIgvMessages& igvMessages()
{
    return g_messages ? *g_messages : g_singlePlayer;
}

void igv_init()
{
    // Assigning a new slot destroys the old entry and also clears the freed mark, unlike igv_free,
    // which sets it.
    for (IgvSlot& slot : g_slots)
        slot = IgvSlot{};
}

void igv_freeAll()
{
    igv_init();
}

void igv_free(int32_t slot)
{
    if (slot < 0 || slot >= kIgvSlots || g_slots[size_t(slot)].freed)
        return;
    g_slots[size_t(slot)].entry.reset();
    g_slots[size_t(slot)].freed = true;
}

void igv_freeTypes2And3()
{
    for (int32_t i = 0; i < kIgvSlots; ++i) {
        const IgvEntry* entry = g_slots[size_t(i)].entry.get();
        if (entry && (entry->type == 2 || entry->type == 3))
            igv_free(i);
    }
}

IgvEntry* igv_first()
{
    for (IgvSlot& slot : g_slots) {
        if (slot.entry)
            return slot.entry.get();
    }
    return nullptr;
}

int32_t igv_define(uint16_t type, const char* fileName, int32_t value, int32_t flags, int32_t id)
{
    IIgvMessages& messages = igvMessages();
    for (int32_t i = 0; i < kIgvSlots; ++i) {
        IgvSlot& slot = g_slots[size_t(i)];
        if (slot.entry)
            continue;
        auto entry = std::make_unique<IgvEntry>();
        // A given id is taken as it is; if two entries share one, igv_find returns the one in the
        // lower slot. With -1, slot 5 gives id 5, or 0x4005 on a client, which keeps the two
        // ranges apart.
        entry->id = id != -1 ? id : i + (messages.isClient() ? kIgvClientIdBase : 0);
        entry->type = type;
        entry->fileName = fileName ? fileName : "";
        entry->value = value;
        entry->flags = flags;
        slot.entry = std::move(entry);
        slot.freed = false;
        // Taken from the slot because the local pointer is null after the move.
        const IgvEntry& made = *slot.entry;
        // The clients define the entry under the id the host answers, so that its loads and
        // starts reach it there too.
        if (messages.isHost() && mirrored(type))
            messages.writeDefine(int16_t(made.id), made.fileName, value, flags, type);
        return made.id;
    }
    logError("in-game video '%s': all %d entries are in use", fileName ? fileName : "", int(kIgvSlots));
    return -1;
}

IgvEntry* igv_find(int32_t id)
{
    for (IgvSlot& slot : g_slots) {
        if (slot.entry && slot.entry->id == id)
            return slot.entry.get();
    }
    return nullptr;
}

void igv_start(int32_t id)
{
    IgvEntry* entry = igv_find(id);
    if (!entry)
        return;
    IIgvMessages& messages = igvMessages();
    // Sent before the local file is opened, so the clients get the start even if the file is
    // refused here.
    if (messages.isHost() && mirrored(entry->type))
        messages.writeStart(int16_t(id));
    // A loaded entry already has its header and data, so only the state and position change.
    if (!(entry->state & kIgvInMemory)) {
        int64_t size = 0;
        auto file = openChecked(*entry, "CL", size);
        if (!file)
            return;
        uint8_t header[kIgvHeaderSize];
        if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
            logError("in-game video '%s': header cannot be read", entry->fileName.c_str());
            return;
        }
        takeHeader(*entry, header);
        // Replacing the pointer closes a file left open by an earlier start. The new one stands
        // just after the header.
        entry->file = std::move(file);
    }
    entry->state |= kIgvStarted;
    entry->position = 0;
}

void igv_load(int32_t id)
{
    IgvEntry* entry = igv_find(id);
    if (!entry)
        return;
    IIgvMessages& messages = igvMessages();
    if (messages.isHost() && mirrored(entry->type))
        messages.writeLoad(int16_t(id));
    int64_t size = 0;
    auto file = openChecked(*entry, "cl", size);
    if (!file)
        return;
    // Read into a local buffer first, so a short read leaves the entry's old image, header and
    // state untouched.
    std::vector<uint8_t> image(static_cast<size_t>(size));
    if (std::fread(image.data(), 1, image.size(), file.get()) != image.size()) {
        logError("in-game video '%s': cannot be read", entry->fileName.c_str());
        return;
    }
    takeHeader(*entry, image.data());
    entry->image = std::move(image);
    entry->file.reset();
    // From now on igv_start skips opening the file. The started bit, if set, is kept.
    entry->state |= kIgvInMemory;
}

}  // namespace zq
