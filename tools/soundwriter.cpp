// Sound file writers (RIFF wave, Ogg Vorbis through libvorbisenc) and the sample sound synthesisers.
#include "tools/soundwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <vorbis/vorbisenc.h>

#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends exactly four characters without a terminator, so shorter names carry their padding, as
// in "fmt ".
void putTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

// RIFF numbers are little-endian, so the value goes through putLE16 instead of being copied in the
// host's byte order.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    uint8_t b[2];
    putLE16(b, v);
    out.insert(out.end(), b, b + 2);
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    putLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// Limits the value before the cast, because converting a float outside the int16_t range is
// undefined. The cast drops the fraction, so 1.9 becomes 1.
int16_t clampSample(float v)
{
    if (v > 32767.0f)
        return 32767;
    if (v < -32768.0f)
        return -32768;
    return static_cast<int16_t>(v);
}

// Owns the libvorbis encoder state for one file.
class VorbisEncoder {
public:
    VorbisEncoder()
    {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
    }
    ~VorbisEncoder()
    {
        // The stream, block and analysis states exist only once encode has got past the encoder
        // setup. They are released in reverse order of creation, before the info structure that
        // the analysis state refers to.
        if (m_started) {
            ogg_stream_clear(&m_stream);
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    // The libvorbis structures hold pointers to one another and to memory they own, so a copy
    // would share them and free them twice.
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // Feeds the samples in chunks through analysis, packets and pages, appending the finished
    // pages to out without clearing it; this lets chained links share one buffer. Call it once per
    // object, since a second call would set up the states again over the live ones.
    bool encode(const PcmSamples& pcm, float quality, int serial, std::vector<uint8_t>& out)
    {
        if (vorbis_encode_init_vbr(&m_info, pcm.channels, static_cast<long>(pcm.rate), quality) != 0)
            return false;
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        ogg_stream_init(&m_stream, serial);  // a fixed serial number: the same bytes on every build
        m_started = true;
        writeHeaders(out);
        constexpr size_t kChunk = 1024;
        const size_t frames = pcm.frames();
        for (size_t start = 0; start < frames; start += kChunk) {
            const size_t n = frames - start < kChunk ? frames - start : kChunk;
            float** buffer = vorbis_analysis_buffer(&m_dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                // Samples are interleaved while libvorbis wants one array per channel: in stereo,
                // frame 3 of channel 1 is sample 7. Dividing by 32768 maps the 16-bit range to -1
                // up to just below 1.
                for (uint16_t c = 0; c < pcm.channels; ++c)
                    buffer[c][i] = pcm.samples[(start + i) * pcm.channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&m_dsp, static_cast<int>(n));
            drain(out);
        }
        // A count of zero tells libvorbis that the input has ended, so the following drain can
        // fetch the last blocks.
        vorbis_analysis_wrote(&m_dsp, 0);
        drain(out);
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0)
            append(page, out);
        return true;
    }

private:
    void writeHeaders(std::vector<uint8_t>& out)
    {
        ogg_packet header, comment, code;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &comment, &code);
        ogg_stream_packetin(&m_stream, &header);
        ogg_stream_packetin(&m_stream, &comment);
        ogg_stream_packetin(&m_stream, &code);
        ogg_page page;
        // Vorbis requires the audio to begin on a fresh page, so the header packets are flushed
        // out now even though they may not fill a page.
        while (ogg_stream_flush(&m_stream, &page) != 0)
            append(page, out);
    }

    // Moves everything the encoder can finish so far into out. Samples that do not yet make a
    // block stay inside libvorbis until more input or the end mark arrives, and pageout holds back
    // packets until a page is due.
    void drain(std::vector<uint8_t>& out)
    {
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
                ogg_stream_packetin(&m_stream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&m_stream, &page) != 0)
                    append(page, out);
            }
        }
    }

    // The page only points into memory of the stream state, which later stream calls may reuse, so
    // both parts are copied at once.
    static void append(const ogg_page& page, std::vector<uint8_t>& out)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }

    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    ogg_stream_state m_stream{};
    bool m_started = false;
};

}  // namespace

// Builds the whole file in memory, then writes it. A bits value of 8 gives 8-bit samples; every
// other value gives 16-bit ones.
bool writeWaveFile(const std::string& path, const PcmSamples& pcm, uint16_t bits)
{
    const uint16_t bytesPerSample = bits == 8 ? 1 : 2;
    const auto blockAlign = static_cast<uint16_t>(pcm.channels * bytesPerSample);
    const auto dataSize = static_cast<uint32_t>(pcm.samples.size() * bytesPerSample);
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk, 8 for the
    // data chunk's header, then the data and its padding. Three mono 8-bit samples give 36 + 3 + 1
    // = 40.
    put32(out, 36 + dataSize + (dataSize & 1));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    // Format tag 1 is uncompressed PCM.
    put16(out, 1);
    put16(out, pcm.channels);
    put32(out, pcm.rate);
    put32(out, pcm.rate * blockAlign);
    put16(out, blockAlign);
    put16(out, bits == 8 ? 8 : 16);
    putTag(out, "data");
    put32(out, dataSize);
    for (int16_t s : pcm.samples) {
        // Wave files store 8-bit samples unsigned around 128, so -32768 becomes 0, 0 becomes 128
        // and 32767 becomes 255. Samples of 16 bits stay signed.
        if (bits == 8)
            out.push_back(static_cast<uint8_t>((s >> 8) + 128));
        else
            put16(out, static_cast<uint16_t>(s));
    }
    // RIFF chunks are aligned to two bytes. The pad byte is counted in the RIFF size but not in
    // the data chunk's own size.
    if (dataSize & 1)
        out.push_back(0);
    return writeBytes(path, out);
}

bool writeOggFile(const std::string& path, const PcmSamples& pcm, float quality, int serial)
{
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.samples.empty())
        return false;
    std::vector<uint8_t> out;
    VorbisEncoder encoder;
    // The file is opened only after encoding has succeeded, so a failed encode leaves an existing
    // file untouched.
    return encoder.encode(pcm, quality, serial, out) && writeBytes(path, out);
}

bool writeChainedOggFile(const std::string& path, const std::vector<PcmSamples>& links, float quality)
{
    std::vector<uint8_t> out;
    int serial = kOggSerial;
    for (const PcmSamples& pcm : links) {
        if (pcm.channels < 1 || pcm.channels > 2 || pcm.samples.empty())
            return false;
        // Each link is a complete stream with its own headers, so it needs a new encoder. The
        // serial number goes up by one per link because chained streams must be told apart by it.
        VorbisEncoder encoder;
        if (!encoder.encode(pcm, quality, serial++, out))
            return false;
    }
    return !links.empty() && writeBytes(path, out);
}

PcmSamples synthTone(uint32_t rate, float frequency, int32_t ms, float amplitude)
{
    PcmSamples pcm{1, rate, {}};
    const size_t frames = static_cast<size_t>(rate) * static_cast<size_t>(ms) / 1000;
    // The attack lasts about a twentieth of the tone, and the added 1 keeps the divisor above
    // zero. At 22050 Hz, 100 ms give 2205 frames and an attack of 111; the remaining 2094 fade out
    // linearly.
    const size_t attack = frames / 20 + 1;
    pcm.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const float envelope = i < attack ? float(i) / float(attack) : 1.0f - float(i - attack) / float(frames - attack);
        pcm.samples[i] = clampSample(32767.0f * amplitude * envelope * std::sin(2 * kPi * frequency * float(i) / float(rate)));
    }
    return pcm;
}

PcmSamples synthNoise(uint32_t rate, int32_t ms, float amplitude, uint32_t seed)
{
    PcmSamples pcm{1, rate, {}};
    const size_t frames = static_cast<size_t>(rate) * static_cast<size_t>(ms) / 1000;
    pcm.samples.resize(frames);
    // The same seed always gives the same noise. Setting the lowest bit makes seeds 4 and 5
    // equivalent.
    uint32_t state = seed | 1;
    float low = 0;
    for (size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits, 0 to 65535, are shifted to -32768 to 32767 and scaled to the range
        // from -1 to just below 1.
        const float white = float(int32_t(state >> 16) - 32768) / 32768.0f;
        low += 0.2f * (white - low);  // a little darker than white noise
        const float envelope = 1.0f - float(i) / float(frames);
        pcm.samples[i] = clampSample(32767.0f * amplitude * envelope * envelope * low * 2.0f);
    }
    return pcm;
}

PcmSamples synthMusicLoop(uint32_t rate, int32_t seconds)
{
    static const float kBass[] = {110.0f, 110.0f, 146.83f, 130.81f};
    static const float kMelody[] = {440.0f, 523.25f, 587.33f, 659.25f, 587.33f, 523.25f, 493.88f, 440.0f};
    PcmSamples pcm{2, rate, {}};
    const size_t frames = static_cast<size_t>(rate) * static_cast<size_t>(seconds);
    const size_t beat = frames / 8;
    pcm.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const float t = float(i) / float(rate);
        // Eight beats fill the loop: the melody moves on every beat, the bass every second one. At
        // 22050 Hz and 8 seconds a beat is 22050 frames, so frame 55125 is the middle of step 2,
        // with bass entry 1 and melody entry 2. The modulos also cover leftover frames when the
        // length is not a multiple of eight.
        const size_t step = i / beat;
        const float inBeat = float(i % beat) / float(beat);
        const float env = std::sin(kPi * inBeat);  // zero at both ends of every beat
        const float bass = 0.30f * env * std::sin(2 * kPi * kBass[(step / 2) % 4] * t);
        const float melody = 0.18f * env * std::sin(2 * kPi * kMelody[step % 8] * t);
        // The melody leans to the right channel. The peak is at most 0.30 + 1.3 * 0.18 = 0.534 of
        // full scale, so clamping does not distort the mix.
        pcm.samples[i * 2] = clampSample(32767.0f * (bass + 0.7f * melody));
        pcm.samples[i * 2 + 1] = clampSample(32767.0f * (bass + 1.3f * melody));
    }
    return pcm;
}

PcmSamples synthCalmLoop(uint32_t rate, int32_t seconds)
{
    // Slow chords of three soft tones, one a bar, each swelling in and out.
    static const float kChords[][3] = {
        {130.81f, 196.0f, 261.63f}, {110.0f, 164.81f, 220.0f}, {87.31f, 130.81f, 174.61f}, {98.0f, 146.83f, 196.0f}};
    PcmSamples pcm{2, rate, {}};
    const size_t frames = static_cast<size_t>(rate) * static_cast<size_t>(seconds);
    // A loop of fewer than four frames would give a bar of zero and a division by zero below.
    const size_t bar = std::max<size_t>(1, frames / 4);
    pcm.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const float t = float(i) / float(rate);
        const float* chord = kChords[(i / bar) % 4];
        // The swell starts each bar at zero, so neither the chord change nor the jump back to the
        // loop's start clicks.
        const float env = std::sin(kPi * float(i % bar) / float(bar));
        const float low = 0.16f * env * std::sin(2 * kPi * chord[0] * t);
        const float mid = 0.12f * env * std::sin(2 * kPi * chord[1] * t);
        const float high = 0.09f * env * std::sin(2 * kPi * chord[2] * t);
        // The middle tone leans left and the high one right, while the low tone is equal on both
        // sides.
        pcm.samples[i * 2] = clampSample(32767.0f * (low + 1.2f * mid + 0.8f * high));
        pcm.samples[i * 2 + 1] = clampSample(32767.0f * (low + 0.8f * mid + 1.2f * high));
    }
    return pcm;
}

PcmSamples synthBattleLoop(uint32_t rate, int32_t seconds)
{
    // A minor bass walking in eighths under a short pulse on every beat and a slow high line.
    static const float kBass[] = {73.42f, 73.42f, 87.31f, 73.42f, 65.41f, 65.41f, 98.0f, 82.41f};
    static const float kLine[] = {293.66f, 349.23f, 329.63f, 261.63f};
    PcmSamples pcm{2, rate, {}};
    const size_t frames = static_cast<size_t>(rate) * static_cast<size_t>(seconds);
    // The loop has 32 eighths, which make four bars of eight. The bass pattern therefore repeats
    // every bar, while the high line plays one note per bar.
    const size_t eighth = std::max<size_t>(1, frames / 32);
    pcm.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const float t = float(i) / float(rate);
        const size_t step = i / eighth;
        const float inStep = float(i % eighth) / float(eighth);
        const float env = std::sin(kPi * inStep);  // zero at both ends of every eighth
        const float bass = 0.32f * env * std::sin(2 * kPi * kBass[step % 8] * t);
        // The pulse: a falling tone at the start of every second eighth.
        const float pulseEnv = (step % 2 == 0) ? std::max(0.0f, 1.0f - 4.0f * inStep) * env : 0.0f;
        // The pulse envelope reaches zero a quarter of the way into the eighth, so the tone sounds
        // only before that point.
        const float pulse = 0.22f * pulseEnv * std::sin(2 * kPi * (55.0f + 40.0f * (1.0f - inStep)) * t);
        const size_t bar = i / (eighth * 8);
        const float barIn = float(i % (eighth * 8)) / float(eighth * 8);
        const float line = 0.10f * std::sin(kPi * barIn) * std::sin(2 * kPi * kLine[bar % 4] * t);
        pcm.samples[i * 2] = clampSample(32767.0f * (bass + pulse + 1.2f * line));
        pcm.samples[i * 2 + 1] = clampSample(32767.0f * (bass + pulse + 0.8f * line));
    }
    return pcm;
}

// Gives predictable data in which channel c rises by (c + 1) * step per frame. The product is
// formed in 64 bits and cut to its low 16, so it wraps instead of being clamped: with step 1000,
// frame 40 of channel 0 is 40000, stored as -25536.
PcmSamples rampSamples(uint16_t channels, uint32_t rate, size_t frames, int32_t step)
{
    PcmSamples pcm{channels, rate, {}};
    pcm.samples.resize(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c)
            pcm.samples[i * channels + c] = static_cast<int16_t>(static_cast<uint16_t>(int64_t(i) * (c + 1) * step));
    }
    return pcm;
}

}  // namespace zq
