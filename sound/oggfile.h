#pragma once
// The Ogg Vorbis reader: decodes a file through libvorbisfile into 16-bit signed little-endian PCM.

#include <cstdio>

#include <vorbis/vorbisfile.h>

#include "sound/soundfile.h"

namespace zq {

class OggFile : public SoundFile {
public:
    OggFile() = default;
    ~OggFile() override { close(); }
    OggFile(const OggFile&) = delete;
    OggFile& operator=(const OggFile&) = delete;

    // The format is 16-bit PCM with the stream's channels and rate (extra size 18); the data size
    // is the stream's frame count times the block alignment.
    bool open(const char* name, SoundFormat* format, int32_t* dataSize) override;
    int32_t read(int32_t count, void* destination) override;
    void rewind() override;
    void seek(int32_t offset) override;
    void close() override;

private:
    std::FILE* m_stream = nullptr;
    OggVorbis_File m_decoder{};
    vorbis_info* m_info = nullptr;
    bool m_decoderOpen = false;
    uint16_t m_blockAlign = 0;
};

}  // namespace zq
