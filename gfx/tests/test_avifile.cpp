// The AVI reader and streamer: files of the writer read back (both codecs, sound), frames by time,
// the sound track refilled half by half, and the broken files it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/display/avifile.h"
#include "gfx/display/avistreamer.h"
#include "platform/tests/tempfolder.h"
#include "tools/aviwriter.h"

namespace zq {
namespace {

// Frames whose every pixel differs from its neighbours and from frame to frame.
std::vector<std::vector<uint8_t>> patternFrames(int32_t w, int32_t h, int32_t count)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t f = 0; f < count; ++f) {
        std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
        // Bytes wrap modulo 256. Each byte is 7 above the one before it and each frame starts 31
        // above the last, so frame 1 opens with 31, 38, 45 and a swapped channel, row or frame
        // shows up as a wrong value.
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i * 7 + size_t(f) * 31);
        frames.push_back(rgb);
    }
    return frames;
}

// The rate of 10 frames a second gives 100 ms a frame. The streamer tests count on this when they
// ask for frames by time, and the broken-file test counts on the three frames.
AviSource plainSource(int32_t w = 6, int32_t h = 4, int32_t count = 3)
{
    AviSource s;
    s.width = w;
    s.height = h;
    s.rate = 10;
    s.frames = patternFrames(w, h, count);
    return s;
}

PcmSamples ramp(uint16_t channels, size_t frames)
{
    return rampSamples(channels, 8000, frames, 5);
}

// The ARGB pixel the streamer should give for (x, y) of an RGB top-down frame.
uint32_t argbAt(const std::vector<uint8_t>& rgb, int32_t w, int32_t x, int32_t y)
{
    // Rows are packed without padding here, unlike the rows of a decoded bitmap, which are
    // file.stride() bytes apart.
    const uint8_t* p = rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
    // Red is the first byte of the source and lands in bits 16 to 23; alpha is always opaque.
    // Pixel (1, 0) of pattern frame 0 holds 21, 28, 35 and gives 0xFF151C23.
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Turns the source samples into the bytes the file should hold, worked out apart from the writer
// so that both writer and reader are checked against it.
std::vector<uint8_t> expectedSound(const AviSource& s)
{
    std::vector<uint8_t> out;
    for (int16_t v : s.pcm.samples) {
        // 8-bit PCM is unsigned with its middle at 128: a sample of -32768 becomes 0, 0 becomes
        // 128 and 32767 becomes 255. 16-bit PCM is signed and stored low byte first.
        if (s.soundBits == 8) {
            out.push_back(uint8_t((v >> 8) + 128));
        } else {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
    return out;
}

bool parse(const std::vector<uint8_t>& bytes, CAviFile& file, std::string& reason)
{
    return file.parse(bytes, reason);
}

TEST(AviFile, UncompressedFramesOfEveryLayoutAndPcmSoundRoundTrip)
{
    // Four combinations rather than all of them: each bit depth occurs with both row orders, and
    // with and without an index, while sound varies between mono and stereo, 8 and 16 bits.
    const struct {
        uint16_t bits;
        bool topDown;
        bool index;
        uint16_t channels;
        uint16_t soundBits;
    } cases[] = {{24, false, true, 2, 16}, {32, true, true, 1, 8}, {24, true, false, 1, 16}, {32, false, false, 2, 8}};
    for (const auto& c : cases) {
        // An odd width matters: at 24 bits a row of 5 pixels takes 15 bytes, which a DIB pads to
        // 16, so a reader that ignored the padding would shift every row after the first. At 32
        // bits the row is 20 bytes and needs none.
        AviSource s = plainSource(5, 3, 4);
        s.bitCount = c.bits;
        s.topDown = c.topDown;
        s.index = c.index;
        s.sound = true;
        s.pcm = ramp(c.channels, 3000);
        s.soundBits = c.soundBits;
        CAviFile file;
        std::string reason;
        ASSERT_TRUE(parse(buildAviFile(s), file, reason)) << reason;
        EXPECT_EQ(file.frameCount(), 4);
        EXPECT_EQ(file.msPerFrame(), 100);
        std::vector<uint8_t> bitmap;
        for (int32_t f = 0; f < 4; ++f) {
            ASSERT_TRUE(file.decodeFrame(f, bitmap));
            std::vector<uint32_t> argb(15);
            convertBitmapToArgb(bitmap.data(), 5, 3, file.stride(), argb.data());
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 5; ++x)
                    ASSERT_EQ(argb[size_t(y * 5 + x)], argbAt(s.frames[size_t(f)], 5, x, y))
                        << c.bits << " " << f << " " << x << "," << y;
        }
        const std::vector<uint8_t> sound = expectedSound(s);
        ASSERT_TRUE(file.hasSound());
        // Sound is counted in blocks, one sample for every channel, so the byte count is the block
        // count times blockAlign. For 16-bit stereo, 3000 blocks are 12000 bytes.
        ASSERT_EQ(file.soundSamples() * file.sound().blockAlign, int64_t(sound.size()));
        std::vector<uint8_t> read(sound.size());
        EXPECT_EQ(file.readSound(0, read.data(), file.soundSamples()), file.soundSamples());
        EXPECT_EQ(read, sound);
        // From the middle, across chunks.
        std::vector<uint8_t> part(size_t(500) * file.sound().blockAlign);
        // Start and length are in blocks too, while the comparison below needs a byte offset:
        // block 1900 of 16-bit stereo begins at byte 7600.
        EXPECT_EQ(file.readSound(1900, part.data(), 500), 500);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), sound.begin() + 1900 * file.sound().blockAlign));
    }
}

TEST(AviFile, MjpegFramesRoundTripWithAndWithoutHuffmanTables)
{
    // Motion JPEG files may leave out the Huffman tables and rely on the standard ones, so the
    // decoder has to supply them; both kinds must pass the same checks.
    for (bool omit : {false, true}) {
        AviSource s;
        s.width = 64;
        s.height = 48;
        s.rate = 25;
        s.frames = introFrames(64, 48, 3);
        s.mjpeg = true;
        s.jpegQuality = 95;
        s.omitHuffmanTables = omit;
        CAviFile file;
        std::string reason;
        ASSERT_TRUE(parse(buildAviFile(s), file, reason)) << reason;
        EXPECT_EQ(file.msPerFrame(), 40);
        std::vector<uint8_t> bitmap;
        for (int32_t f = 0; f < 3; ++f) {
            ASSERT_TRUE(file.decodeFrame(f, bitmap)) << omit;
            std::vector<uint32_t> argb(64 * 48);
            convertBitmapToArgb(bitmap.data(), 64, 48, file.stride(), argb.data());
            // Colour edges blur under chroma subsampling: the mean difference stays small.
            int64_t sum = 0;
            // Sums the differences of blue, green and red; alpha is left out because it is 255 on
            // both sides and would only lower the mean.
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x) {
                    const uint32_t a = argb[size_t(y * 64 + x)];
                    const uint32_t b = argbAt(s.frames[size_t(f)], 64, x, y);
                    for (int shift : {0, 8, 16})
                        sum += std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF));
                }
            // The mean is taken over 64 * 48 * 3 = 9216 channel values, so the sum may reach
            // 36864.
            EXPECT_LE(double(sum) / (64 * 48 * 3), 4.0) << "frame " << f;
        }
    }
    // A picture without tables decodes to the same pixels as with them.
    const auto frames = introFrames(32, 16, 1);
    const std::vector<uint8_t> jpeg = encodeJpeg(frames[0].data(), 32, 16, 80);
    std::vector<uint8_t> with;
    std::vector<uint8_t> without;
    // 96 is the stride of the output, 32 pixels of 3 bytes.
    ASSERT_TRUE(decodeJpegFrame(jpeg.data(), jpeg.size(), 32, 16, 96, with));
    const std::vector<uint8_t> stripped = stripHuffmanTables(jpeg);
    // Guards the comparison below: if nothing had been stripped, it would decode the same bytes
    // twice and prove nothing.
    ASSERT_LT(stripped.size(), jpeg.size());
    ASSERT_TRUE(decodeJpegFrame(stripped.data(), stripped.size(), 32, 16, 96, without));
    EXPECT_EQ(with, without);
    // The picture is 32 wide, so a request for 31 must fail rather than crop or write rows of
    // another length. The result vector is not looked at after this.
    EXPECT_FALSE(decodeJpegFrame(jpeg.data(), jpeg.size(), 31, 16, 96, with));
}

// Finds the first occurrence of a four-character code.
size_t findCode(const std::vector<uint8_t>& b, const char* code, size_t from = 0)
{
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (std::memcmp(b.data() + i, code, 4) == 0)
            return i;
    // The failure is recorded but the test runs on, so callers go on with offset 0 and may report
    // further failures that only follow from this one.
    ADD_FAILURE() << "no " << code;
    return 0;
}

// Overwrites four bytes in place, low byte first as RIFF stores numbers. The vector does not grow,
// so at + 4 must lie within it.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

TEST(AviFile, BrokenFilesAreRefusedWithTheirReason)
{
    AviSource s = plainSource();
    s.sound = true;
    s.pcm = ramp(1, 400);
    const std::vector<uint8_t> good = buildAviFile(s);
    // strh: 8 header bytes, then type, handler, flags, priority, language, initial frames, scale,
    // rate, start, length. strf of video: size, width, height, planes, bit count, compression.
    const size_t strh = findCode(good, "strh") + 8;
    // The video stream is written first, so the first strf is its format. The 8 skips the chunk's
    // code and size.
    const size_t strf = findCode(good, "strf") + 8;
    // The search starts inside the video format, past its code, and so finds the strf of the sound
    // stream.
    const size_t audioStrf = findCode(good, "strf", strf) + 8;
    // Each case damages one thing and names a fragment its reason must contain. Fields are reached
    // by offset: strh + 20 is the scale, + 24 the rate and + 32 the length; strf + 4 is the width
    // and + 14 the bit count. In idx1, + 16 and + 20 are the offset and size of the first entry,
    // after 8 header bytes, its code and its flags. The RIFF size leaves out its own 8 header
    // bytes, so storing the whole file size is already 8 too many.
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"not RIFF", [](auto& b) { b[0] = 'X'; }, "not a RIFF AVI file"},
        {"RIFF size beyond the file", [](auto& b) { put32(b, 4, uint32_t(b.size())); }, "RIFF size"},
        {"cut short", [](auto& b) { b.resize(b.size() - 40); }, "RIFF size"},
        {"hdrl larger than RIFF", [](auto& b) { put32(b, findCode(b, "LIST") + 4, 0x7FFFFFF0u); }, "larger than"},
        {"no video stream", [&](auto& b) { std::memcpy(b.data() + strh, "txts", 4); }, "no video stream"},
        {"0 frames", [&](auto& b) { put32(b, strh + 32, 0); }, "0 frames"},
        {"more frames than chunks", [&](auto& b) { put32(b, strh + 32, 9); }, "fewer frames"},
        {"rate 0", [&](auto& b) { put32(b, strh + 24, 0); }, "rate or scale"},
        {"scale 0", [&](auto& b) { put32(b, strh + 20, 0); }, "rate or scale"},
        {"under 1 ms a frame", [&](auto& b) { put32(b, strh + 24, 5000); }, "less than 1 ms"},
        {"width 0", [&](auto& b) { put32(b, strf + 4, 0); }, "outside 1 to 4096"},
        {"height 5000", [&](auto& b) { put32(b, strf + 8, 5000); }, "outside 1 to 4096"},
        {"height INT_MIN", [&](auto& b) { put32(b, strf + 8, 0x80000000u); }, "outside 1 to 4096"},
        {"16-bit frames", [&](auto& b) { put16(b, strf + 14, 16); }, "codec or bit count"},
        {"other codec", [&](auto& b) { std::memcpy(b.data() + strf + 16, "XVID", 4); }, "codec or bit count"},
        {"frame size", [&](auto& b) { put32(b, strf + 4, 7); }, "wrong size"},
        {"index offset", [](auto& b) { put32(b, findCode(b, "idx1") + 16, 3); }, "index entry"},
        {"index size", [](auto& b) { put32(b, findCode(b, "idx1") + 20, 1); }, "index entry"},
        {"index offset near 4 GiB", [](auto& b) { put32(b, findCode(b, "idx1") + 16, 0xFFFFFFFEu); }, "index entry"},
        {"non-PCM sound", [&](auto& b) { put16(b, audioStrf, 85); }, "PCM"},
        {"12-bit sound", [&](auto& b) { put16(b, audioStrf + 14, 12); }, "PCM"},
        {"OpenDML index", [&](auto& b) { std::memcpy(b.data() + strf - 8, "indx", 4); }, "OpenDML"},
        {"OpenDML list", [](auto& b) { std::memcpy(b.data() + findCode(b, "hdrl"), "odml", 4); }, "no video stream"},
        {"AVIX", [](auto& b) {
             // A second RIFF chunk whose 4 bytes of content are just its form type. The size of
             // the first RIFF stays true, so it is the extra chunk that gets the file refused.
             const std::vector<uint8_t> extra = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', 'X'};
             b.insert(b.end(), extra.begin(), extra.end());
         }, "OpenDML"},
    };
    for (const auto& c : cases) {
        // A fresh copy each time keeps the damage from adding up and the offsets found above
        // valid.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        CAviFile file;
        std::string reason;
        EXPECT_FALSE(file.parse(bytes, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
    CAviFile file;
    std::string reason;
    // The undamaged file must pass, or the refusals above could come from the source itself
    // instead of the damage.
    EXPECT_TRUE(file.parse(good, reason)) << reason;
}

TEST(AviFile, AFrameThatDoesNotDecodeGivesNothing)
{
    AviSource s = plainSource(16, 16, 2);
    s.mjpeg = true;
    std::vector<uint8_t> bytes = buildAviFile(s);
    // Damage the second picture's start of image.
    const size_t second = findCode(bytes, "00dc", findCode(bytes, "00dc") + 4) + 8;
    // A JPEG begins with the bytes FF D8; clearing the FF destroys the marker while every chunk
    // size stays right.
    bytes[second] = 0;
    CAviFile file;
    std::string reason;
    // Parsing still succeeds because the container is intact: a bad picture only shows when its
    // frame is decoded, and the frame before it stays usable.
    ASSERT_TRUE(file.parse(bytes, reason)) << reason;
    std::vector<uint8_t> bitmap;
    EXPECT_TRUE(file.decodeFrame(0, bitmap));
    EXPECT_FALSE(file.decodeFrame(1, bitmap));
}

// A sink that records what the streamer writes and lets the test move the play position.
class RecordingSink : public IAviSoundSink {
public:
    // The 0xEE fill stands apart from the zero bytes of 16-bit silence.
    explicit RecordingSink(uint32_t bytes) : data(bytes, 0xEE) {}
    bool playPosition(uint32_t& bytes) override
    {
        bytes = position;
        return true;
    }
    bool write(uint32_t offset, const uint8_t* from, uint32_t size) override
    {
        if (offset + size > data.size())
            return false;
        std::memcpy(data.data() + offset, from, size);
        // data is the looping buffer, where a later write replaces an earlier one; written keeps
        // every write in order, so the tests can compare the whole stream across refills.
        written.insert(written.end(), from, from + size);
        return true;
    }
    // The single = sets the flag and returns true in one step.
    bool playLooped() override { return playing = true; }

    std::vector<uint8_t> data;
    std::vector<uint8_t> written;
    uint32_t position = 0;
    bool playing = false;
};

// Borrowed, not owned: makeSink hands the sink itself to its caller, so this pointer may be used
// only while that owner keeps the sink alive.
RecordingSink* g_sink = nullptr;

std::unique_ptr<IAviSoundSink> makeSink(const AviSoundFormat&, uint32_t bytes)
{
    auto sink = std::make_unique<RecordingSink>(bytes);
    g_sink = sink.get();
    return sink;
}

class AviStreamerTest : public ::testing::Test {
protected:
    AviStreamerTest() : folder(true)
    {
        // The factory is a setting shared by the whole program. The destructor takes it back so
        // that later tests do not get a recording sink, and clearing g_sink drops the pointer left
        // by an earlier test.
        setAviSoundSinkFactory(makeSink);
        g_sink = nullptr;
    }
    ~AviStreamerTest() override { setAviSoundSinkFactory(nullptr); }

    // Writes the file into the working folder, a temporary one that stands for the game folder.
    std::string write(const AviSource& s, const char* name = "test.avi")
    {
        // A failed write does not stop the test here; the ASSERT on open in the caller does.
        EXPECT_TRUE(writeAviFile(name, s));
        return name;
    }

    platform::test::TempFolder folder;
};

TEST_F(AviStreamerTest, FramesByTimeAndNothingAfterTheLast)
{
    const AviSource s = plainSource(4, 2, 3);
    AVIStreamer streamer;
    ASSERT_TRUE(streamer.open(write(s).c_str(), false));
    EXPECT_FALSE(streamer.hasSound());
    EXPECT_FALSE(streamer.play());
    // At 100 ms a frame, 150 ms falls in frame 1, which lasts from 100 to 199.
    const uint32_t* frame = streamer.getFrame(150);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(streamer.lastFrameIndex(), 1);
    EXPECT_EQ(frame[0], argbAt(s.frames[1], 4, 0, 0));
    // Index 7 is 1 * 4 + 3, the last pixel of the 4 x 2 frame, so the rows come top first without
    // gaps.
    EXPECT_EQ(frame[7], argbAt(s.frames[1], 4, 3, 1));
    EXPECT_NE(streamer.getFrame(299), nullptr);
    // Three frames last 300 ms: 299 is still frame 2, while 300 would be frame 3, which does not
    // exist. The last frame is not held.
    EXPECT_EQ(streamer.getFrame(300), nullptr);
    EXPECT_EQ(streamer.getFrame(-1), nullptr);
    streamer.close();
    EXPECT_EQ(streamer.getFrame(0), nullptr);
    EXPECT_EQ(streamer.lastFrameIndex(), 0);
    EXPECT_FALSE(streamer.open("no such file.avi", false));
    // A path that climbs out of the working folder is refused like a missing file.
    EXPECT_FALSE(streamer.open("../outside.avi", false));
}

TEST_F(AviStreamerTest, TheSoundIsRefilledHalfByHalfInOrderAndEndsInSilence)
{
    AviSource s = plainSource(4, 2, 30);
    s.sound = true;
    s.pcm = ramp(1, 10000);  // 1.25 s at 8000 Hz
    const std::vector<uint8_t> sound = expectedSound(s);
    AVIStreamer streamer;
    ASSERT_TRUE(streamer.open(write(s).c_str(), false));
    ASSERT_TRUE(streamer.hasSound());
    // One second of 16-bit mono at 8000 Hz is 16000 bytes, so each half is 8000. play() fills the
    // first half, and feedSound() fills a half only while the play position is in the other one.
    EXPECT_EQ(streamer.bufferSize(), 16000u);
    ASSERT_TRUE(streamer.play());
    ASSERT_NE(g_sink, nullptr);
    EXPECT_TRUE(g_sink->playing);
    // Not yet: the first half is playing and the second is to be filled.
    g_sink->position = 9000;
    streamer.feedSound(false);
    g_sink->position = 100;
    streamer.feedSound(false);  // the second half
    streamer.feedSound(false);  // not yet: the first half is playing
    g_sink->position = 8000;
    streamer.feedSound(false);  // the first half again
    // Three halves of 8000 were written: one by play() and two by the four calls of feedSound().
    // The track has 20000 bytes, so the last half holds its final 4000 and then 4000 zeros.
    ASSERT_EQ(g_sink->written.size(), 24000u);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), g_sink->written.begin()));
    EXPECT_TRUE(std::all_of(g_sink->written.begin() + long(sound.size()), g_sink->written.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(AviStreamerTest, LoopingKeepsTheSoundPositionBelowItsLengthAndFillsShortTracks)
{
    AviSource s = plainSource(4, 2, 30);
    s.sound = true;
    s.pcm = ramp(1, 1500);  // shorter than a half (4000 samples)
    // 1500 samples are 3000 bytes, so filling a half of 8000 bytes passes the end of the track at
    // 3000 and again at 6000.
    const std::vector<uint8_t> sound = expectedSound(s);
    AVIStreamer streamer;
    ASSERT_TRUE(streamer.open(write(s).c_str(), true));
    ASSERT_TRUE(streamer.play());
    // The play position stays at 0, so the first call can fill the second half and the later ones
    // find the half that is next still playing. The sound position must hold in both situations.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_LT(streamer.soundPosition(), streamer.soundLength());
        streamer.feedSound(true);
    }
    // Strictly below: a position equal to the length would mean that reaching the end had not led
    // back to the start.
    EXPECT_LT(streamer.soundPosition(), streamer.soundLength());
    // The first half: the track three times over and the start of a fourth.
    for (size_t i = 0; i < 8000; ++i)
        ASSERT_EQ(g_sink->written[i], sound[i % sound.size()]) << i;
}

TEST_F(AviStreamerTest, AFirstFrameThatDoesNotDecodeMeansNoVideo)
{
    AviSource s = plainSource(16, 16, 2);
    s.mjpeg = true;
    std::vector<uint8_t> bytes = buildAviFile(s);
    // This is the first picture, where the decoding test above damages the second.
    bytes[findCode(bytes, "00dc") + 8] = 0;
    FILE* file = std::fopen("broken.avi", "wb");
    ASSERT_NE(file, nullptr);
    // Written by hand because the damaged bytes no longer correspond to an AviSource that
    // writeAviFile() could take.
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    AVIStreamer streamer;
    EXPECT_FALSE(streamer.open("broken.avi", false));
    // A refused open must leave the streamer closed, not half open with a file it cannot show.
    EXPECT_FALSE(streamer.isOpen());
}

}  // namespace
}  // namespace zq
