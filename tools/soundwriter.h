#pragma once
// Writes sound files from samples: RIFF wave files (8-bit unsigned or 16-bit signed PCM) and
// Ogg Vorbis files (through libvorbisenc); and the small synthesisers of the sample sounds.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

// Interleaved 16-bit samples with their channel count and rate.
struct PcmSamples {
    uint16_t channels = 1;
    uint32_t rate = 22050;
    std::vector<int16_t> samples;

    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// A RIFF "WAVE" file of 16-bit PCM, or of 8-bit PCM when bits is 8. False when it cannot be written.
bool writeWaveFile(const std::string& path, const PcmSamples& pcm, uint16_t bits = 16);

// The serial number of the Ogg stream the writer makes unless told another.
constexpr int kOggSerial = 0x5a51;

// An Ogg Vorbis file at the given quality (-0.1 to 1), its stream under `serial` (streams chained
// in one file need different ones). False when encoding or writing fails.
bool writeOggFile(const std::string& path, const PcmSamples& pcm, float quality = 0.4f, int serial = kOggSerial);

// An Ogg Vorbis file of chained streams, one per entry of `links`, each under its own serial
// number, played one after another. False when encoding or writing fails.
bool writeChainedOggFile(const std::string& path, const std::vector<PcmSamples>& links, float quality = 0.4f);

// A sine tone of `frequency` Hz, `ms` long, with a short attack and a linear decay.
PcmSamples synthTone(uint32_t rate, float frequency, int32_t ms, float amplitude);

// A burst of decaying noise (seeded, so the files are the same on every build).
PcmSamples synthNoise(uint32_t rate, int32_t ms, float amplitude, uint32_t seed);

// A stereo music loop: a few bars of a bass line and a melody that start and end on silence-free
// sample boundaries so that the loop joins without a click.
PcmSamples synthMusicLoop(uint32_t rate, int32_t seconds);
// The levels' music, stereo loops of the seconds (whole bars, so that they join): the calm one
// and the one of a fight.
PcmSamples synthCalmLoop(uint32_t rate, int32_t seconds);
PcmSamples synthBattleLoop(uint32_t rate, int32_t seconds);

// A ramp of 16-bit values, sample i of channel c is (i * (c + 1) * step) wrapped to 16 bits:
// a pattern that tests recognise at any position.
PcmSamples rampSamples(uint16_t channels, uint32_t rate, size_t frames, int32_t step);

}  // namespace zq
