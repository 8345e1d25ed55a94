// Wave and Ogg Vorbis readers over files written by the sample-folder writers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/tests/tempfolder.h"
#include "sound/oggfile.h"
#include "sound/soundfile.h"
#include "sound/wavefile.h"
#include "tools/soundwriter.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {
namespace {

using platform::test::TempFolder;

// Counts the entries of /proc/self/fd, so it works on Linux only. The iterator itself holds a
// descriptor while it walks the folder, which adds the same one to each result, so only
// comparisons between two calls mean anything.
size_t openDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Reads from the current position in a single call. A short read fails the expectation but does
// not end the test: the buffer still comes back at full size, with zeros where nothing was
// written. The size must not be negative, because it is cast to size_t.
std::vector<uint8_t> readAll(SoundFile& file, int32_t size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    EXPECT_EQ(file.read(size, bytes.data()), size);
    return bytes;
}

class SoundFiles : public ::testing::Test {
protected:
    // Returns a temporary string, so path(...).c_str() is valid only until the end of the
    // statement that calls it. That is enough for a call to open().
    std::string path(const char* name) const { return folder.path() + "/" + name; }

    // GoogleTest builds a new fixture object for each test, so each test works with a TempFolder
    // of its own.
    TempFolder folder;
};

TEST_F(SoundFiles, MonoWaveSizeSeekAndShortReads)
{
    const PcmSamples ramp = rampSamples(1, 22050, 22050, 7);
    ASSERT_TRUE(writeWaveFile(path("ramp.wav"), ramp));
    CWaveFile wave;
    SoundFormat format;
    int32_t size = 0;
    ASSERT_TRUE(wave.open(path("ramp.wav").c_str(), &format, &size));
    // The size counts bytes of sample data without the headers: 22050 mono samples of 2 bytes make
    // 44100.
    EXPECT_EQ(size, 44100);
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, 22050u);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 16);

    // Seek positions are byte offsets into the sample data, so 1000 at 2 bytes a sample is sample
    // 500.
    wave.seek(1000);
    int16_t sample = 0;
    ASSERT_EQ(wave.read(2, &sample), 2);
    EXPECT_EQ(sample, ramp.samples[500]);

    // Asking past the end delivers the rest, then nothing; a rewind starts over.
    wave.seek(44000);
    // From 44000 only 44100 - 44000 = 100 bytes are left, so the first request for 400 is cut to
    // 100 and the second gets 0.
    std::vector<uint8_t> buffer(400);
    EXPECT_EQ(wave.read(400, buffer.data()), 100);
    EXPECT_EQ(wave.read(400, buffer.data()), 0);
    wave.rewind();
    ASSERT_EQ(wave.read(4, buffer.data()), 4);
    // Four bytes hold samples 0 and 1. Offset 2 is sample 1, and the cast brings back its sign
    // before the comparison.
    EXPECT_EQ(int16_t(getLE16(buffer.data() + 2)), ramp.samples[1]);

    // A closed reader must answer a read with 0 bytes, the same as at the end of the data.
    wave.close();
    EXPECT_EQ(wave.read(4, buffer.data()), 0);
}

TEST_F(SoundFiles, StereoOggSizeSeekAndShortReads)
{
    ASSERT_TRUE(writeOggFile(path("music.ogg"), synthMusicLoop(44100, 1)));
    OggFile ogg;
    SoundFormat format;
    int32_t size = 0;
    ASSERT_TRUE(ogg.open(path("music.ogg").c_str(), &format, &size));
    // The size is that of the decoded sound, not of the compressed file: 44100 stereo frames of 4
    // bytes make 176400. At 44100 Hz that is one second, which is why avgBytesPerSec has the same
    // value.
    EXPECT_EQ(size, 176400);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.blockAlign, 4);
    EXPECT_EQ(format.avgBytesPerSec, 176400u);
    EXPECT_EQ(format.extraSize, 18);

    // Vorbis is lossy, so the synthesized samples cannot be compared byte for byte. One full
    // decode serves as the reference for the seeks below, and it leaves the reader at the end,
    // where the next read gives 0.
    const std::vector<uint8_t> whole = readAll(ogg, size);
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(ogg.read(64, buffer.data()), 0);

    ogg.seek(4000);  // frame 1000
    ASSERT_EQ(ogg.read(64, buffer.data()), 64);
    EXPECT_EQ(0, std::memcmp(buffer.data(), whole.data() + 4000, 64));

    // Four frames of 4 bytes remain here, so a 64-byte request delivers 16 bytes and the next one
    // none.
    ogg.seek(size - 16);
    EXPECT_EQ(ogg.read(64, buffer.data()), 16);
    EXPECT_EQ(ogg.read(64, buffer.data()), 0);
    ogg.rewind();
    ASSERT_EQ(ogg.read(64, buffer.data()), 64);
    EXPECT_EQ(0, std::memcmp(buffer.data(), whole.data(), 64));
}

TEST_F(SoundFiles, SecondOpenClosesTheFirst)
{
    ASSERT_TRUE(writeOggFile(path("a.ogg"), synthTone(22050, 440, 200, 0.5f)));
    ASSERT_TRUE(writeWaveFile(path("a.wav"), synthTone(22050, 440, 200, 0.5f)));
    SoundFormat format;
    int32_t size = 0;
    for (const char* name : {"a.ogg", "a.wav"}) {
        std::unique_ptr<SoundFile> file = makeSoundFile(name);
        // Taken after the reader is built but before it opens anything, so the last check shows
        // that close() gives back what open() took.
        const size_t before = openDescriptors();
        ASSERT_TRUE(file->open(path(name).c_str(), &format, &size)) << name;
        // The count with one file open. If the second open() kept the first file's descriptor, the
        // count after it would be higher than this.
        const size_t once = openDescriptors();
        ASSERT_TRUE(file->open(path(name).c_str(), &format, &size)) << name;
        EXPECT_EQ(openDescriptors(), once) << name;
        file->close();
        EXPECT_EQ(openDescriptors(), before) << name;
    }
}

TEST_F(SoundFiles, ReaderChosenByName)
{
    // The choice rests on the name alone; none of these files exist. The extension is matched
    // without regard to case, and a name without one gets the wave reader. The temporary pointer
    // lives until the comparison is done, so get() is valid inside the macro.
    EXPECT_NE(dynamic_cast<OggFile*>(makeSoundFile("MUSIC\\Theme.OGG").get()), nullptr);
    EXPECT_NE(dynamic_cast<CWaveFile*>(makeSoundFile("sfx\\shot.wav").get()), nullptr);
    EXPECT_NE(dynamic_cast<CWaveFile*>(makeSoundFile("noextension").get()), nullptr);
}

// A minimal wave file built field by field, so that each case can break one thing.
struct WaveParts {
    // The defaults describe a valid file: PCM, mono, 22050 Hz, 16 bits, with 200 bytes of data,
    // which is 100 samples.
    std::string riff = "RIFF";
    int64_t riffSize = -1;  // -1: the right size
    std::string form = "WAVE";
    bool withFormat = true;
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    // A negative value derives the alignment from the other fields as channels * bits / 8, so 1 *
    // 16 / 8 = 2. Changing the channels or bits alone therefore keeps the alignment consistent.
    int32_t blockAlign = -1;
    bool withData = true;
    // The size the data chunk claims, while dataBytes is what is really stored. Setting only this
    // one makes the chunk promise more than the file holds; -1 writes the true size.
    int64_t dataSize = -1;
    size_t dataBytes = 200;
    bool junkFirst = false;
};

// Builds everything after the RIFF size field first, because that field needs the length of the
// rest. The defaults give 4 bytes of form, 24 of format chunk and 208 of data chunk: a RIFF size
// of 236 in a file of 244 bytes.
std::vector<uint8_t> buildWave(const WaveParts& p)
{
    std::vector<uint8_t> body;
    // RIFF numbers are little-endian, so the low byte goes first here and put32 writes the low
    // half first.
    auto put16 = [&](uint16_t v) { body.push_back(uint8_t(v)); body.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(uint16_t(v)); put16(uint16_t(v >> 16)); };
    auto tag = [&](const std::string& t) { body.insert(body.end(), t.begin(), t.end()); };
    tag(p.form);
    if (p.junkFirst) {
        tag("LIST");
        // The chunk claims 3 bytes but takes up 4, because RIFF chunks are padded to an even
        // length. A reader that skipped just 3 would look for the next chunk name one byte too
        // early.
        put32(3);
        body.insert(body.end(), {1, 2, 3, 0});  // odd size, padded
    }
    if (p.withFormat) {
        tag("fmt ");
        // The six fields that follow take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
        put32(16);
        put16(p.tag);
        put16(p.channels);
        put32(p.rate);
        const uint16_t align = p.blockAlign >= 0 ? uint16_t(p.blockAlign) : uint16_t(p.channels * p.bits / 8);
        put32(p.rate * align);
        put16(align);
        put16(p.bits);
    }
    if (p.withData) {
        tag("data");
        put32(p.dataSize >= 0 ? uint32_t(p.dataSize) : uint32_t(p.dataBytes));
        body.insert(body.end(), p.dataBytes, 0x11);
    }
    std::vector<uint8_t> file(p.riff.begin(), p.riff.end());
    // The RIFF size leaves out the 8 bytes of the tag and of the size field itself.
    const uint32_t size = p.riffSize >= 0 ? uint32_t(p.riffSize) : uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        file.push_back(uint8_t(size >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Each case changes one part of a valid file. Damaged structure or a format tag other than PCM
// must fail in open(), with the reason in failure(). A well-formed file with unsupported values
// must open and then be turned down by isPlayableFormat().
TEST_F(SoundFiles, BrokenWaveFilesFailWithTheirReason)
{
    struct Case {
        const char* name;
        WaveParts parts;
        bool opens;
        const char* reason;  // of the open, or of the format check when it opens
    };
    WaveParts good;
    WaveParts junk;
    junk.junkFirst = true;
    WaveParts riffPast;
    // Far beyond the 244 bytes of the file. In the next case the RIFF size stays right, so that
    // only the data chunk's claim of 5000 over 200 stored bytes can be the cause.
    riffPast.riffSize = 100000;
    WaveParts dataPast;
    dataPast.dataSize = 5000;
    WaveParts noFormat;
    noFormat.withFormat = false;
    WaveParts noData;
    noData.withData = false;
    WaveParts adpcm;
    adpcm.tag = 2;
    WaveParts notRiff;
    notRiff.riff = "RIFX";
    WaveParts notWave;
    notWave.form = "AVI ";
    WaveParts bits24;
    bits24.bits = 24;
    WaveParts channels6;
    channels6.channels = 6;
    WaveParts slow;
    // The two rates lie one below 1000 and one above 192000, just outside the accepted range.
    slow.rate = 999;
    WaveParts fast;
    fast.rate = 192001;
    WaveParts badAlign;
    // Mono at 16 bits needs 2, so 3 contradicts the other fields.
    badAlign.blockAlign = 3;
    const Case cases[] = {
        {"good", good, true, ""},
        {"padded chunk before fmt", junk, true, ""},
        {"riff past end", riffPast, false, "RIFF chunk size past the end of the file"},
        {"data past end", dataPast, false, "chunk size past the end of the file"},
        {"no fmt", noFormat, false, "no \"fmt \" chunk"},
        {"no data", noData, false, "no \"data\" chunk"},
        {"adpcm", adpcm, false, "not PCM"},
        {"RIFX", notRiff, false, "not a RIFF WAVE file"},
        {"AVI", notWave, false, "not a RIFF WAVE file"},
        {"24 bits", bits24, true, "not 8 or 16 bits per sample"},
        {"6 channels", channels6, true, "not 1 or 2 channels"},
        {"999 Hz", slow, true, "sample rate outside 1000 to 192000 Hz"},
        {"192001 Hz", fast, true, "sample rate outside 1000 to 192000 Hz"},
        {"block 3", badAlign, true, "wrong block alignment"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = buildWave(c.parts);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before open() reads it. The cases share one file name, so each write starts by
        // dropping the bytes of the case before.
        std::ofstream(path("case.wav"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A new reader for each case, so a failure text cannot carry over from an earlier one.
        CWaveFile wave;
        SoundFormat format;
        int32_t size = 0;
        ASSERT_EQ(wave.open(path("case.wav").c_str(), &format, &size), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(wave.failure(), c.reason) << c.name;
            continue;
        }
        std::string reason;
        // An empty reason marks the cases that must be playable; for those the string passed in
        // has to stay empty.
        EXPECT_EQ(isPlayableFormat(format, reason), *c.reason == 0) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        if (*c.reason == 0) {
            // Both playable cases store 200 data bytes. The LIST chunk in the second must not add
            // to the size.
            EXPECT_EQ(size, 200) << c.name;
        }
    }
}

TEST_F(SoundFiles, ChainedOggDeliversEveryStreamInOrder)
{
    // The links share rate and channel count but differ in sound and length, so a link that is
    // lost or out of place changes the bytes.
    const std::vector<PcmSamples> links = {synthTone(22050, 440, 300, 0.5f), synthNoise(22050, 200, 0.5f, 7),
                                           synthTone(22050, 660, 250, 0.5f)};
    std::vector<uint8_t> expected;
    OggFile ogg;
    SoundFormat format;
    int32_t size = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const std::string name = "link" + std::to_string(i) + ".ogg";
        ASSERT_TRUE(writeOggFile(path(name.c_str()), links[i], 0.4f, kOggSerial + static_cast<int>(i)));
        // The one reader is opened again in each round without a close() in between.
        ASSERT_TRUE(ogg.open(path(name.c_str()).c_str(), &format, &size));
        // Decoding each link alone gives the bytes that the chain must deliver. This relies on a
        // link decoding the same by itself as inside the chain.
        const std::vector<uint8_t> alone = readAll(ogg, size);
        expected.insert(expected.end(), alone.begin(), alone.end());
    }
    ASSERT_TRUE(writeChainedOggFile(path("chain.ogg"), links));
    ASSERT_TRUE(ogg.open(path("chain.ogg").c_str(), &format, &size));
    // Asserted, not just expected, because the later comparisons index into the expected bytes by
    // this size.
    ASSERT_EQ(size, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(readAll(ogg, size), expected);
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(ogg.read(64, buffer.data()), 0);

    // A seek lands in the stream that holds the frame; a rewind starts at the first again.
    const int32_t inSecond = static_cast<int32_t>(links[0].frames() + 100) * 2;
    // The offset is 100 frames past the end of the first link, at 2 bytes for a mono 16-bit frame.
    ogg.seek(inSecond);
    ASSERT_EQ(ogg.read(64, buffer.data()), 64);
    EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data() + inSecond, 64));
    ogg.rewind();
    ASSERT_EQ(ogg.read(64, buffer.data()), 64);
    EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data(), 64));

    // Streams that would play at another rate or channel count cannot be one sound.
    const std::vector<PcmSamples> mixed = {synthTone(22050, 440, 100, 0.5f), synthTone(44100, 440, 100, 0.5f)};
    // The writer puts 22050 Hz and 44100 Hz in one file without complaint; it is the reader that
    // refuses it, already in open().
    ASSERT_TRUE(writeChainedOggFile(path("mixed.ogg"), mixed));
    EXPECT_FALSE(ogg.open(path("mixed.ogg").c_str(), &format, &size));
    EXPECT_EQ(ogg.failure(), "chained streams differ in channels or rate");
}

TEST_F(SoundFiles, OggThatVorbisfileRefusesFails)
{
    // The text begins with OggS, the marker of an Ogg page, so a check of those four bytes alone
    // would let it pass.
    std::ofstream(path("bad.ogg"), std::ios::binary) << "OggS this is no vorbis stream at all";
    OggFile ogg;
    SoundFormat format;
    int32_t size = 0;
    EXPECT_FALSE(ogg.open(path("bad.ogg").c_str(), &format, &size));
    EXPECT_EQ(ogg.failure(), "not an Ogg Vorbis stream");
    // The same reader fails a second time, and its reason must be the new one, not the one left
    // from bad.ogg.
    EXPECT_FALSE(ogg.open(path("missing.ogg").c_str(), &format, &size));
    EXPECT_EQ(ogg.failure(), "cannot open the file");
    std::vector<uint8_t> buffer(16);
    // After failed opens a read must deliver nothing, as it does after close().
    EXPECT_EQ(ogg.read(16, buffer.data()), 0);
}

}  // namespace
}  // namespace zq
