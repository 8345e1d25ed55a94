// Writes seed files of the AVI reader's fuzz target into a folder: small files of each codec and
// layout, with and without sound and index.
//   gfx_fuzz_avi_seeds <folder>

#include "tools/aviwriter.h"

#include <cstdio>
#include <string>

using namespace zq;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gfx_fuzz_avi_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    PcmSamples pcm;
    pcm.channels = 2;
    pcm.rate = 8000;
    for (int i = 0; i < 2000; ++i)
        pcm.samples.push_back(int16_t(i * 37));
    bool ok = true;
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
            ok = writeAviFile(folder + "/seed" + std::to_string(n++) + ".avi", s) && ok;
        }
    }
    return ok ? 0 : 1;
}
