#pragma once
// The RIFF wave reader: PCM data of a "WAVE" file, found by walking its chunks.

#include <cstdio>

#include "sound/soundfile.h"

namespace zq {

class CWaveFile : public SoundFile {
public:
    CWaveFile() = default;
    ~CWaveFile() override { close(); }
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Walks the chunks of the "RIFF" form "WAVE" (sizes checked against the file, odd sizes
    // padded to a word): the "fmt " chunk must hold PCM (tag 1) and the "data" chunk must lie
    // inside the file. Other chunks are skipped.
    bool open(const char* name, SoundFormat* format, int32_t* dataSize) override;
    int32_t read(int32_t count, void* destination) override;
    void rewind() override;
    void seek(int32_t offset) override;
    void close() override;

private:
    bool walkChunks(long fileSize, SoundFormat& format);
    bool readFormat(uint32_t size, SoundFormat& format);

    std::FILE* m_file = nullptr;
    long m_dataOffset = 0;
    int32_t m_dataSize = 0;
    int32_t m_position = 0;  // bytes of the data already delivered
};

}  // namespace zq
