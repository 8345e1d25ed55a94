// Fuzz target of the sound files: input [0: WAV, 1: Ogg Vorbis][file bytes]. A file that opens is
// read to its end in blocks, rewound and sought as the streams do.

#include "sound/oggfile.h"
#include "sound/wavefile.h"
#include "tools/fuzz/fuzzinput.h"

#include <memory>
#include <vector>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    const bool ogg = data[0] & 1;
    const std::string path = fuzz::inputFile(data + 1, size - 1, ogg ? ".ogg" : ".wav");
    if (path.empty())
        return 0;
    std::unique_ptr<SoundFile> file;
    if (ogg)
        file = std::make_unique<OggFile>();
    else
        file = std::make_unique<CWaveFile>();
    SoundFormat format{};
    int32_t dataSize = 0;
    if (!file->open(path.c_str(), &format, &dataSize))
        return 0;
    std::vector<uint8_t> block(4096);
    // At most 16 MB of decoded sound: a tiny file may announce hours.
    for (int32_t total = 0, got = 0; total < (16 << 20); total += got)
        if ((got = file->read(int32_t(block.size()), block.data())) <= 0)
            break;
    file->rewind();
    file->seek(dataSize / 2);
    file->read(int32_t(block.size()), block.data());
    file->close();
    return 0;
}
