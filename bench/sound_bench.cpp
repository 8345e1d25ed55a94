// Sound benchmarks: mixing 32 effects and 2 streams into 10 ms of output (budget: 1 % of a core,
// 100 µs per 10 ms), ours against SDL_MixAudioFormat; Ogg Vorbis decoding in MB/s of PCM,
// libvorbisfile against stb_vorbis. One iteration of a mix benchmark is 10 ms of output.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "sound/mixerbuffer.h"
#include "sound/oggfile.h"
#include "sound/soundmixer.h"
#include "tools/soundwriter.h"

#if ZQ_HAVE_STB_VORBIS
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#endif

namespace {

using namespace zq;

// Ten milliseconds at 22,050 Hz are 220.5 frames, rounded up here, so one iteration mixes slightly
// more than 10 ms.
constexpr int32_t kFramesPer10Ms = 221;  // 22,050 Hz
constexpr int kEffects = 32;
constexpr int kStreams = 2;

// The sources of the mix: effects at 11,025, 22,050 and 44,100 Hz (mono), streams at 44,100 Hz
// (stereo), each a second of sound.
struct Source {
    SoundFormat format;
    std::vector<uint8_t> bytes;
};

// Indices below kEffects give mono tones whose rate cycles with i % 3, the rest give stereo music.
// For example i = 4 is a 22,050 Hz effect with 348 as its tone argument, and i = 32 is the first
// stream.
Source makeSource(int i)
{
    const bool stream = i >= kEffects;
    const uint32_t rates[] = {11025, 22050, 44100};
    const uint32_t rate = stream ? 44100 : rates[i % 3];
    const uint16_t channels = stream ? 2 : 1;
    const PcmSamples pcm = stream ? synthMusicLoop(rate, 1) : synthTone(rate, 200.0f + 37.0f * i, 1000, 0.1f);
    Source s;
    // The byte rate and frame size follow from two bytes a sample: a stereo stream at 44,100 Hz
    // has 176,400 bytes a second and 4 bytes a frame.
    s.format = {1, channels, rate, rate * channels * 2u, uint16_t(channels * 2), 16, 0};
    s.bytes.resize(pcm.samples.size() * 2);
    std::memcpy(s.bytes.data(), pcm.samples.data(), s.bytes.size());
    return s;
}

std::vector<Source>& sources()
{
    // Built on the first call and kept for the process, so both mix benchmarks use identical
    // sounds and the synthesis stays outside their timed loops.
    static std::vector<Source> all = [] {
        std::vector<Source> v;
        for (int i = 0; i < kEffects + kStreams; ++i)
            v.push_back(makeSource(i));
        return v;
    }();
    return all;
}

void BM_MixOurs(benchmark::State& state)
{
    auto mixer = std::make_shared<CSoundMixer>();
    std::vector<std::unique_ptr<CMixerBuffer>> buffers;
    for (const Source& s : sources()) {
        auto buffer = std::make_unique<CMixerBuffer>(mixer, s.format, static_cast<int32_t>(s.bytes.size()));
        uint8_t* first = nullptr;
        uint8_t* second = nullptr;
        int32_t firstBytes = 0;
        int32_t secondBytes = 0;
        // The lock starts at offset 0 and covers the whole buffer, so the sound is expected in the
        // first span; the copy is bounded by that span's length.
        buffer->lock(0, buffer->size(), &first, &firstBytes, &second, &secondBytes);
        std::memcpy(first, s.bytes.data(), static_cast<size_t>(firstBytes));
        buffer->setVolume(-600);
        // The buffer is not in the vector yet, so size() is its own index: pans run from -5000 for
        // the first to 4900 for the 34th. The cast comes before the subtraction because an
        // unsigned difference would wrap for the early ones.
        buffer->setPan(static_cast<int32_t>(buffers.size() * 300) - 5000);
        buffer->play(true);
        buffers.push_back(std::move(buffer));
    }
    std::vector<int16_t> out(kFramesPer10Ms * 2);
    for (auto _ : state) {
        mixer->mix(out.data(), kFramesPer10Ms);
        benchmark::DoNotOptimize(out.data());
    }
}

// SDL's mixer cannot resample or pan: every source is converted to the output format once, and
// each 10 ms mix adds the converted bytes with a volume.
void BM_MixSdl(benchmark::State& state)
{
    // No subsystem is started: the conversion and mixing functions work on plain memory and need
    // no audio device.
    SDL_Init(0);
    std::vector<std::vector<uint8_t>> converted;
    for (const Source& s : sources()) {
        SDL_AudioCVT cvt;
        SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, uint8_t(s.format.channels), int(s.format.samplesPerSec), AUDIO_S16LSB, 2,
                          22050);
        // SDL converts in place, so the buffer must hold the source length times len_mult. An
        // 11,025 Hz mono second of 22,050 bytes, for instance, grows to about 88,200 bytes as
        // 22,050 Hz stereo.
        std::vector<uint8_t> data(s.bytes.size() * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1) + 64);
        std::memcpy(data.data(), s.bytes.data(), s.bytes.size());
        cvt.buf = data.data();
        cvt.len = static_cast<int>(s.bytes.size());
        if (cvt.needed)
            SDL_ConvertAudio(&cvt);
        // Cuts the working space off, so that the mix loop, which wraps by size(), reads converted
        // sound only. len_cvt is meaningful only after a conversion; otherwise the input length
        // stands.
        data.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
        converted.push_back(std::move(data));
    }
    // A stereo 16-bit frame has 4 bytes, so this is 221 * 4 = 884 bytes.
    const uint32_t bytes = kFramesPer10Ms * 4;
    std::vector<uint8_t> out(bytes);
    size_t offset = 0;
    for (auto _ : state) {
        // SDL_MixAudioFormat adds to what the output already holds, so each iteration must start
        // from silence.
        std::memset(out.data(), 0, bytes);
        for (const auto& source : converted) {
            // Keeps at + bytes within the source, which must be longer than one 884-byte block.
            // With 88,200 bytes the modulus is 87,316, so after 99 iterations offset 87,516 wraps
            // to 200.
            const size_t at = offset % (source.size() - bytes);
            SDL_MixAudioFormat(out.data(), source.data() + at, AUDIO_S16LSB, bytes, SDL_MIX_MAXVOLUME / 2);
        }
        offset += bytes;
        benchmark::DoNotOptimize(out.data());
    }
}

// Ten seconds of music written once per run to a file of its own, removed when the program ends.
struct BenchOggFile {
    // Stays empty when no temporary file could be created; the destructor then removes nothing.
    std::string path;

    BenchOggFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-bench-music-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        // mkstemp has created the file and put its real name into pattern. Only the name is needed
        // from here on, because the writer opens the file by path.
        close(fd);
        path = pattern;
        writeOggFile(path, synthMusicLoop(44100, 10));
    }
    ~BenchOggFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

std::string oggFile()
{
    // The first caller pays for synthesis and encoding, and later calls return the same path. The
    // destructor of this static removes the file at exit.
    static const BenchOggFile file;
    return file.path;
}

// Opening and closing the file are part of each iteration, together with decoding it to the end in
// pieces of at most 64 KiB.
void BM_OggVorbisfile(benchmark::State& state)
{
    std::vector<uint8_t> pcm(1 << 16);
    int64_t total = 0;
    for (auto _ : state) {
        OggFile ogg;
        SoundFormat format;
        int32_t size = 0;
        if (!ogg.open(oggFile().c_str(), &format, &size)) {
            state.SkipWithError("cannot open the Ogg file");
            return;
        }
        // A result of 0 ends the file. The total runs over all iterations, so it is reported
        // without multiplying by their number.
        while (const int32_t got = ogg.read(static_cast<int32_t>(pcm.size()), pcm.data()))
            total += got;
    }
    state.SetBytesProcessed(total);
}

#if ZQ_HAVE_STB_VORBIS
void BM_OggStbVorbis(benchmark::State& state)
{
    // The compressed file is read into memory before the loop, so the timed part opens a decoder
    // on memory and not on a path.
    std::ifstream in(oggFile(), std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> pcm(1 << 15);
    int64_t total = 0;
    for (auto _ : state) {
        int error = 0;
        stb_vorbis* v = stb_vorbis_open_memory(file.data(), static_cast<int>(file.size()), &error, nullptr);
        if (!v) {
            state.SkipWithError("stb_vorbis cannot open the Ogg file");
            return;
        }
        // The last argument counts shorts, not bytes, while the result counts frames: each is two
        // channels of two bytes, hence the factor 4.
        while (const int frames = stb_vorbis_get_samples_short_interleaved(v, 2, pcm.data(), int(pcm.size())))
            total += int64_t(frames) * 4;
        stb_vorbis_close(v);
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_OggStbVorbis)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_MixOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixSdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OggVorbisfile)->Unit(benchmark::kMillisecond);

}  // namespace
