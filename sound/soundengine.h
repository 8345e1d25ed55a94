#pragma once
// The sound engine: numbered sound buffers loaded from ".wav" and ".ogg" files, each with its
// attribute word (the top four bits are the buffer's category, bit 0 marks a streamed buffer),
// volume, number of copies and minimum delay between plays.
//
// This is the part the application shell uses to load and release the item database's sounds;
// mixing and playing come with the sound device.

#include <cstdint>
#include <map>
#include <string>

namespace zq {

struct CSoundBuffer {
    std::string file;
    uint32_t attributes = 0;
    int32_t volume = 0;
    int32_t copies = 0;
    int32_t minDelay = 0;
    // The float setting the shell stores after loading (item-database column 78).
    float floatSetting = 0.0f;
};

class CSoundEngine {
public:
    static constexpr uint32_t kNoSound = 0x1;           // flags: the no-sound switch
    static constexpr uint32_t kStreamed = 0x1;          // attributes: a streamed buffer
    static constexpr uint32_t kCategoryMask = 0xF0000000;
    static constexpr uint32_t kCategoryItemDb = 0x10000000;

    virtual ~CSoundEngine() = default;

    // Loads the file (a game path) into buffer number `buffer`; logs "SFX: can not load '%s'...\n"
    // and answers false when the file cannot be read.
    virtual bool load(int32_t buffer, const char* file, uint32_t attributes, int32_t volume, int32_t copies,
                      int32_t minDelay);
    // Releases every buffer whose category bits equal the mask; 0 releases all.
    virtual void releaseBuffers(uint32_t categoryMask);

    // The loaded buffer of that number; null when none.
    CSoundBuffer* getBuffer(int32_t buffer);
    size_t bufferCount() const { return m_buffers.size(); }

    uint32_t flags = 0;

private:
    std::map<int32_t, CSoundBuffer> m_buffers;
};

extern CSoundEngine g_soundEngine;

}  // namespace zq
