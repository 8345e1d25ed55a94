// Fuzz target of the key-binding file "user.keys" (players copy it between installations): the
// file is read over the default bindings as the game starts, written again and read back; what
// the game writes after reading it must read back to the same file.

#include "app/input/keysets.h"
#include "platform/files/userfolders.h"
#include "tools/fuzz/fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zq;

namespace {

// The game writes below the write root: the scratch folder, in portable mode.
class PortableInScratch {
public:
    PortableInScratch() : m_was(platform::isPortableMode()) { platform::setPortableMode(true); }
    ~PortableInScratch() { platform::setPortableMode(m_was); }

private:
    fuzz::InScratchFolder m_here;
    bool m_was;
};

std::string saved()
{
    if (!SaveUserKeys())
        std::abort();  // the scratch folder is writable
    return fuzz::readFileBytes(kUserKeysFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    PortableInScratch scratch;
    if (FILE* file = std::fopen(kUserKeysFile, "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    SetDefaultKeyBindings();
    LoadUserKeys();
    const std::string first = saved();
    SetDefaultKeyBindings();
    LoadUserKeys();
    if (saved() != first)
        std::abort();
    std::remove(kUserKeysFile);
    return 0;
}

// The default bindings as the game writes them, and one set rebound.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    PortableInScratch scratch;
    SetDefaultKeyBindings();
    fuzz::writeSeed(folder, "defaults.keys", saved());
    _keybinding binding;
    _keyset::makeBinding(binding, 77, kHoldKeyPeriodMs, 0x10, 0x41);
    g_keysGame.addBinding(binding);
    g_keysChat.clear();
    fuzz::writeSeed(folder, "rebound.keys", saved());
    std::remove(kUserKeysFile);
    SetDefaultKeyBindings();
}
