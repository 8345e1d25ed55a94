// The PCM format check and the choice of reader by file name.
#include "sound/soundfile.h"

#include <cstring>

#include "sound/oggfile.h"
#include "sound/wavefile.h"
#include "zqgen_lib/text/texthelpers.h"

namespace zq {

// Decides which PCM formats are accepted and which reader a file name gets. A rejected format sets
// `reason` to the first rule broken, and an accepted one leaves it untouched.
bool isPlayableFormat(const SoundFormat& format, std::string& reason)
{
    if (format.formatTag != kWaveFormatPcm) {
        reason = "not PCM";
        return false;
    }
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
        reason = "not 8 or 16 bits per sample";
        return false;
    }
    if (format.channels < 1 || format.channels > 2) {
        reason = "not 1 or 2 channels";
        return false;
    }
    if (format.samplesPerSec < kMinSampleRate || format.samplesPerSec > kMaxSampleRate) {
        reason = "sample rate outside 1000 to 192000 Hz";
        return false;
    }
    // 16-bit stereo needs 2 * 16 / 8 = 4 bytes.
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) {
        reason = "wrong block alignment";
        return false;
    }
    return true;
}

bool nameContains(const char* name, const char* lowerText)
{
    if (!name)
        return false;
    // Works on a copy, so the caller's name keeps its case.
    std::string lower(name);
    for (char& c : lower)
        c = toLowerChar(c);
    return lower.find(lowerText) != std::string::npos;
}

// The text may stand anywhere, so "a.ogg.wav" gets the Ogg reader; a null name gets the wave
// reader.
std::unique_ptr<SoundFile> makeSoundFile(const char* name)
{
    if (nameContains(name, ".ogg"))
        return std::make_unique<OggFile>();
    return std::make_unique<CWaveFile>();
}

}  // namespace zq
