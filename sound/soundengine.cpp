#include "sound/soundengine.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/path.h"
#include "zqgen_lib/dbglog.h"

namespace zq {

CSoundEngine g_soundEngine;

bool CSoundEngine::load(int32_t buffer, const char* file, uint32_t attributes, int32_t volume, int32_t copies,
                        int32_t minDelay)
{
    // Sound names come from the item database: they are opened only inside the game folder.
    std::string resolved;
    if (!file || !platform::resolveInRoot(platform::currentDirectory(), file, resolved) ||
        !platform::canOpenFile(resolved, false)) {
        dbgLog("SFX: can not load '%s'...\n", file ? file : "");
        return false;
    }
    m_buffers[buffer] = CSoundBuffer{file, attributes, volume, copies, minDelay, 0.0f};
    return true;
}

void CSoundEngine::releaseBuffers(uint32_t categoryMask)
{
    for (auto it = m_buffers.begin(); it != m_buffers.end();) {
        const bool release = categoryMask == 0 || (it->second.attributes & kCategoryMask) == categoryMask;
        it = release ? m_buffers.erase(it) : std::next(it);
    }
}

CSoundBuffer* CSoundEngine::getBuffer(int32_t buffer)
{
    const auto it = m_buffers.find(buffer);
    return it == m_buffers.end() ? nullptr : &it->second;
}

}  // namespace zq
