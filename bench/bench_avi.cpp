// The intro video's cost per frame: one 1024 × 576 MJPEG frame of the sample intro decoded by the
// AVI reader, converted to ARGB and uploaded into the 1024 × 1024 video texture (headless OpenGL),
// against libjpeg-turbo decoding the same picture alone; 30 frames a second leave 33 ms. One
// iteration is one frame, so the times are milliseconds per frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "gfx/display/avifile.h"
#include "gfx/display/avistreamer.h"
#include "gfx/engine/gfxengine.h"
#include "tools/aviwriter.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgapi_lib/zqgapi_common.h"

namespace zq {
namespace {

// Times one generated picture two ways. The baseline hands a bare JPEG to libjpeg-turbo, while the
// full path takes frames from an in-memory AVI through decoding, ARGB conversion and a copy into
// an opened texture. Both build their input before the timed loop, so the gap between the two
// results is what the path costs beyond plain JPEG decoding.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 576;
constexpr int32_t kFrames = 4;

// The sample intro's pictures, as the generator writes them.
const CAviFile& introFile()
{
    // Built on the first call and kept for the process, so repeated runs of the benchmark share
    // one parsed file.
    static CAviFile file = [] {
        AviSource s;
        s.width = kWidth;
        s.height = kHeight;
        s.rate = 12;
        s.frames = introFrames(kWidth, kHeight, kFrames);
        s.mjpeg = true;
        s.jpegQuality = 60;
        s.omitHuffmanTables = true;
        CAviFile parsed;
        std::string reason;
        parsed.parse(buildAviFile(s), reason);
        return parsed;
    }();
    return file;
}

// Size and quality 60 must match introFile(), or the two benchmarks no longer decode comparable
// pictures.
std::vector<uint8_t> introJpeg()
{
    const auto frames = introFrames(kWidth, kHeight, 1);
    return encodeJpeg(frames[0].data(), kWidth, kHeight, 60);
}

void BM_LibjpegDecodeAlone(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = introJpeg();
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // Set before the create call, which may already report errors through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        // Reading the header picks a default output colour space, so the override belongs after it
        // and before decompression starts.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        // The library advances output_scanline with each row read; row 2, for example, lands at
        // byte 2 × 1024 × 3 = 6144.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + size_t(info.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_LibjpegDecodeAlone)->Unit(benchmark::kMillisecond);

void BM_IntroFrameDecodeConvertUpload(benchmark::State& state)
{
    gapiSetReportSink([](const std::string&) {});
    gapiUseHeadlessGL();
    auto engine = std::make_unique<CGfxEngine>();
    if (engine->init(nullptr, false, 1024, 768, 0, 0, false, 32, 1) != 0) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    gapiPinGLDriver();
    zqgapi& api = engine->api();
    TextureRef texture;
    api.texture_create(&texture, 1, 1024, 1024, GAPI_FMT_X8R8G8B8);
    // Fetched ahead of the loop, because the first call encodes and parses the whole file.
    const CAviFile& file = introFile();
    std::vector<uint8_t> bitmap;
    std::vector<uint32_t> argb(size_t(kWidth) * kHeight);
    int32_t frame = 0;
    for (auto _ : state) {
        file.decodeFrame(frame, bitmap);
        // Cycles through frames 0, 1, 2, 3 and back to 0.
        frame = (frame + 1) % kFrames;
        convertBitmapToArgb(bitmap.data(), kWidth, kHeight, file.stride(), argb.data());
        void* pixels = nullptr;
        if (api.texture_open(&texture, &pixels) == 0 && pixels) {
            // The picture fills texture rows 0 to 575; the rows below are not written.
            for (int32_t y = 0; y < kHeight; ++y)
                std::memcpy(static_cast<uint32_t*>(pixels) + size_t(y) * 1024, argb.data() + size_t(y) * kWidth,
                            size_t(kWidth) * 4);
            api.texture_close();
        }
    }
    // Released while the engine that owns the api reference still exists.
    api.texture_release(&texture);
}
BENCHMARK(BM_IntroFrameDecodeConvertUpload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq
