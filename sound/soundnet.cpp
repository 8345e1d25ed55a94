// The network-mirrored sound engine: writing the sound messages and applying received ones.
#include "sound/soundnet.h"

#include <cmath>
#include <cstring>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "sound/soundobjectset.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/text/texthelpers.h"

namespace zq {

CSoundEngine_net g_soundEngine;

namespace {

// Takes the wide number, so the range is checked before a caller narrows it to 16 bits. It also
// turns away -1, which marks a sender's object without a local counterpart.
bool isPoolObject(int32_t number)
{
    return number >= 0 && number < CSoundObjectSet::kPoolSize;
}

bool isSoundNumber(int32_t n)
{
    return n >= 0 && n <= 0x7FFF;
}

void logDropped(const char* what, const std::string& reason)
{
    dbgLog("[sound] dropped %s from a peer: %s\n", what, reason.c_str());
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = toLowerChar(c);
    return text;
}

}  // namespace

// Splits off the first path component, compares it without regard to case, and resolves the rest
// against that folder under the current directory. For "SFX\boom.wav" start is 0, end is 3, the
// folder is "sfx" and the rest is "boom.wav".
bool isPeerSoundName(const std::string& name, std::string& reason)
{
    static const char* const kSoundFolders[] = {"sfx", "music"};
    size_t start = 0;
    while (start < name.size() && platform::isPathSeparator(name[start]))
        ++start;
    size_t end = start;
    while (end < name.size() && !platform::isPathSeparator(name[end]))
        ++end;
    const std::string folder = lowered(name.substr(start, end - start));
    bool known = false;
    for (const char* f : kSoundFolders)
        known = known || folder == f;
    // A leading separator makes start nonzero and is refused. The last test wants at least one
    // character after the separator: "sfx" (3 + 1 >= 3) and "sfx\" (3 + 1 >= 4) fail, while
    // "sfx\a" (4 < 5) passes.
    if (start != 0 || !known || end + 1 >= name.size()) {
        reason = "not in a sound folder";
        return false;
    }
    std::string resolved;
    const std::string root = platform::resolvePath(platform::currentDirectory() + "\\" + folder);
    if (!platform::resolveInRoot(root, std::string_view(name).substr(end + 1), resolved)) {
        reason = "outside the sound folder";
        return false;
    }
    return true;
}

// The message is written before the local call and whatever its result, so peers are told of the
// sound even when it is refused here. The looped operations work the other way round.
bool CSoundEngine_net::playSound(int32_t n, int32_t x, int32_t y, int16_t objectNumber)
{
    ISoundWorld& world = soundWorld();
    if (world.isNetworked())
        world.writePlaySound(static_cast<uint16_t>(n), static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                             static_cast<uint16_t>(objectNumber));
    return CSoundEngine::playSound(n, x, y, objectNumber);
}

// Peers hear of the loop only after the local engine has accepted it; a start that returns false
// sends nothing.
bool CSoundEngine_net::playSoundLooped(int32_t n, const SoundObjectRef& object)
{
    if (!CSoundEngine::playSoundLooped(n, object))
        return false;
    ISoundWorld& world = soundWorld();
    if (world.isNetworked())
        world.writeLoopedSound(true, object.number, static_cast<uint16_t>(n));
    return true;
}

// As with the start, a stop that the local engine refuses is not announced, which keeps the start
// and stop messages paired with real local changes.
bool CSoundEngine_net::stopLoopedSound(int32_t n, const SoundObjectRef& object)
{
    if (!CSoundEngine::stopLoopedSound(n, object))
        return false;
    ISoundWorld& world = soundWorld();
    if (world.isNetworked())
        world.writeLoopedSound(false, object.number, static_cast<uint16_t>(n));
    return true;
}

// A fade has no result to test, so in a network game it is written each time after the local call.
// The music and voice fades below differ only in the fader number they send.
void CSoundEngine_net::sfx_fadeTo(float factor, int32_t ms)
{
    CSoundEngine::sfx_fadeTo(factor, ms);
    if (soundWorld().isNetworked())
        soundWorld().writeFaderFadeTo(kFaderEffects, factor, ms);
}

void CSoundEngine_net::music_fadeTo(float factor, int32_t ms)
{
    CSoundEngine::music_fadeTo(factor, ms);
    if (soundWorld().isNetworked())
        soundWorld().writeFaderFadeTo(kFaderMusic, factor, ms);
}

void CSoundEngine_net::voice_fadeTo(float factor, int32_t ms)
{
    CSoundEngine::voice_fadeTo(factor, ms);
    if (soundWorld().isNetworked())
        soundWorld().writeFaderFadeTo(kFaderVoice, factor, ms);
}

void CSoundEngine_net::applyPlaySound(int32_t n, uint16_t x, uint16_t y, int32_t objectNumber)
{
    if (!isSoundNumber(n) || !isPoolObject(objectNumber))
        return;
    // The qualified name bypasses virtual dispatch. A plain playSound() would run this class's
    // override and write the message out again.
    CSoundEngine::playSound(n, x, y, static_cast<int16_t>(objectNumber));
}

void CSoundEngine_net::applyLoopedSound(bool start, int32_t n, int32_t objectNumber)
{
    if (!isSoundNumber(n) || !isPoolObject(objectNumber))
        return;
    // The message carries just a number; the world supplies the unique id that the engine's object
    // sets need. An empty slot comes back as number -1 and ends the call.
    const SoundObjectRef object = soundWorld().objectRef(static_cast<int16_t>(objectNumber));
    if (object.number < 0)
        return;
    if (start)
        CSoundEngine::playSoundLooped(n, object);
    else
        CSoundEngine::stopLoopedSound(n, object);
}

void CSoundEngine_net::applyFade(bool in, int32_t n, int32_t ms)
{
    if (!isSoundNumber(n))
        return;
    // Neither fade is overridden in this class, so the plain calls stay local.
    if (in)
        fadeIn(n, ms);
    else
        fadeOut(n, ms);
}

bool CSoundEngine_net::applyLoadStream(int32_t n, uint32_t attributes, int32_t startSample, const char* name,
                                       size_t length)
{
    if (!isSoundNumber(n))
        return false;
    // The search is bounded by length, so it cannot run past the received bytes. A null name also
    // leaves end null and is dropped by the same test.
    const void* end = name ? std::memchr(name, 0, length) : nullptr;
    if (!end) {
        logDropped("a stream", "the name does not end within its length");
        return false;
    }
    const std::string file(name, static_cast<const char*>(end));
    if (file.size() > kMaxStreamNameLength) {
        logDropped("a stream", "the name is longer than 255 characters");
        return false;
    }
    // Only the category bits are compared; other attribute bits pass through to load() unchanged.
    // The log shifts the category down by 28 bits to show it as a small number.
    const uint32_t category = attributes & SBA_CAT_MASK;
    if (category < SBA_CAT_MUSIC || category > SBA_CAT_STREAM_LOOP) {
        logDropped("a stream", "category " + std::to_string(category >> 28) + " is not 2 to 5");
        return false;
    }
    std::string reason;
    if (!isPeerSoundName(file, reason)) {
        logDropped("a stream", "'" + file + "' " + reason);
        return false;
    }
    // The copy count and minimum delay are local constants, not values taken from the message.
    return load(n, file.c_str(), attributes, kReceivedCopies, kReceivedMinDelay, startSample);
}

void CSoundEngine_net::applyStartStream(int32_t n, float level)
{
    // A NaN differs from 0, so startStream would take its playing branch with it, and std::clamp
    // could not bring it into range.
    if (!isSoundNumber(n) || !std::isfinite(level))
        return;
    startStream(n, level);
}

void CSoundEngine_net::applyFaderFadeTo(int32_t fader, float factor, int32_t ms)
{
    if (!std::isfinite(factor))
        return;
    // Each case calls the base class by name so that the fade is not sent on; an unknown fader
    // number is ignored.
    switch (fader) {
    case kFaderEffects:
        CSoundEngine::sfx_fadeTo(factor, ms);
        return;
    case kFaderMusic:
        CSoundEngine::music_fadeTo(factor, ms);
        return;
    case kFaderVoice:
        CSoundEngine::voice_fadeTo(factor, ms);
        return;
    default:
        return;
    }
}

}  // namespace zq
