// libFuzzer target for the AVI reader that takes the intro video (a file modders may replace): the
// RIFF walk, the stream formats, the index or movi walk, the first frames decoded (uncompressed
// or MJPEG through libjpeg) and the sound track read across its chunks. Seeds: small files of each
// codec and layout, with and without sound and index, from the AVI writer.

#include "gfx/display/avifile.h"
#include "gfx/display/avistreamer.h"
#include "tools/aviwriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAviFile file;
    std::string reason;
    if (!file.parse(std::vector<uint8_t>(data, data + size), reason))
        return 0;
    std::vector<uint8_t> bitmap;
    std::vector<uint32_t> argb;
    const int32_t frames = file.frameCount() < 3 ? file.frameCount() : 3;
    for (int32_t f = 0; f < frames; ++f) {
        if (!file.decodeFrame(f, bitmap))
            continue;
        argb.resize(size_t(file.video().width) * size_t(file.video().height));
        convertBitmapToArgb(bitmap.data(), file.video().width, file.video().height, file.stride(), argb.data());
    }
    if (file.hasSound()) {
        std::vector<uint8_t> sound(size_t(4096) * file.sound().blockAlign);
        file.readSound(0, sound.data(), 4096);
        file.readSound(file.soundSamples() / 2, sound.data(), 4096);
    }
    return 0;
}

extern "C" void ZqFuzzWriteSeeds(const char* out)
{
    const std::string folder = out;
    PcmSamples pcm;
    pcm.channels = 2;
    pcm.rate = 8000;
    for (int i = 0; i < 2000; ++i)
        pcm.samples.push_back(int16_t(i * 37));
    int n = 0;
    for (bool mjpeg : {false, true}) {
        for (bool sound : {false, true}) {
            AviSource s;
            s.width = 16;
            s.height = 8;
            s.rate = 10;
            s.frames = introFrames(16, 8, 2);
            s.mjpeg = mjpeg;
            s.omitHuffmanTables = mjpeg && sound;
            s.bitCount = sound ? 32 : 24;
            s.topDown = sound;
            s.index = !sound;
            s.sound = sound;
            s.pcm = pcm;
            s.soundBits = sound ? 8 : 16;
            writeAviFile(folder + "/seed" + std::to_string(n++) + ".avi", s);
        }
    }
}
