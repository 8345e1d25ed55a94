#pragma once
// The fixture of the sound tests: a temporary game folder as the working directory, the
// virtual-clock output, a hand-stepped clock for effects, and helpers to write and render sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/tempfolder.h"
#include "sound/directsound.h"
#include "sound/soundbuffersfx.h"
#include "tools/soundwriter.h"

namespace zq::test {

inline double g_fakeClockMs = 0;

class SoundFixture : public ::testing::Test {
protected:
    SoundFixture() : folder(true)
    {
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Virtual);
        g_fakeClockMs = 1000;
        setSoundClock([] { return g_fakeClockMs; });
        std::filesystem::create_directories(folder.path() + "/sfx");
    }
    ~SoundFixture() override
    {
        setSoundClock(nullptr);
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Sdl);
    }

    std::string path(const std::string& name) const { return folder.path() + "/" + name; }
    CVirtualSoundOutput& output() { return *getDirectSound()->virtualOutput(); }
    // Renders `frames` frames and answers just them (interleaved left, right).
    std::vector<int16_t> render(int32_t frames)
    {
        output().clear();
        output().render(frames);
        return output().samples();
    }
    // A mono 16-bit ramp at 22,050 Hz written as a wave file.
    PcmSamples writeRamp(const std::string& name, size_t frames, int32_t step = 3)
    {
        PcmSamples ramp = rampSamples(1, 22050, frames, step);
        EXPECT_TRUE(writeWaveFile(path(name), ramp));
        return ramp;
    }
    static int32_t scaled(int32_t sample, int32_t hundredthsDb)
    {
        return static_cast<int32_t>(std::lround(sample * std::pow(10.0, hundredthsDb / 2000.0)));
    }

    platform::test::TempFolder folder;
};

}  // namespace zq::test
