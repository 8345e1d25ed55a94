// Sprite figures: decoding a 1024 x 1024 24-bit run-length TGA (ours, and stb_image's when its
// headers are installed), run-length compression of 500 mixed sprites, and a frame that caches
// and uploads 500 sprites (null device and OpenGL under Mesa's software renderer). Counters:
// bytes per second of decoded or source pixels, and milliseconds per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/tgachunk.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/io/littleendian.h"

#ifdef ZQ_HAVE_STB_IMAGE
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb_image.h>
#endif

namespace {

using namespace zq;

constexpr int32_t kImageSize = 1024;
constexpr int32_t kSprites = 500;

// A 24-bit picture with runs of varied length: bands, a gradient and speckles.
const std::vector<uint8_t>& testImage()
{
    // Only the encoded bytes are kept, and the raw picture is freed when the lambda returns. Every
    // decode benchmark therefore reads the same image, and its making is not timed.
    static const std::vector<uint8_t> image = [] {
        PureGfxPtr picture(pureGfx_new(3, kImageSize, kImageSize));
        uint32_t seed = 12345;
        for (int32_t y = 0; y < kImageSize; ++y) {
            for (int32_t x = 0; x < kImageSize; ++x) {
                // A fixed seed and wrapping unsigned arithmetic give the same picture on every
                // run.
                seed = seed * 214013 + 2531011;
                uint8_t* p = picture->pData + (y * kImageSize + x) * 3;
                // About one pixel in seven gets a noisy first byte, which breaks the runs.
                // Elsewhere that byte is constant over 12 pixels and still fits at the right edge:
                // 1023 / 12 * 3 = 255.
                const bool speckle = (seed >> 16) % 7 == 0;
                p[0] = static_cast<uint8_t>(speckle ? seed >> 8 : (x / 12) * 3);
                p[1] = static_cast<uint8_t>(y / 4);
                p[2] = static_cast<uint8_t>((x / 32 + y / 32) % 2 ? 200 : 40);
            }
        }
        std::vector<uint8_t> tga;
        pureGfx_encodeTGA(picture.get(), tga);
        return tga;
    }();
    return image;
}

// The argument is the option mask given to the decoder. The decoder object is reused, but each
// iteration makes and frees its own sprite, so that allocation is part of the time.
void BM_TgaDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& image = testImage();
    const uint32_t options = static_cast<uint32_t>(state.range(0));
    CTGAUtility tga;
    for (auto _ : state) {
        PureGfxPtr sprite(pureGfx_alloc());
        if (!tga.decode(sprite.get(), image.data(), image.size(), options)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(sprite->pData);
    }
    // Counts the 24-bit source pixels, 3,145,728 bytes an image, even when the options ask for
    // 16-bit output, so that the rates of all cases can be compared.
    state.SetBytesProcessed(state.iterations() * kImageSize * kImageSize * 3);
    state.counters["rle_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_TgaDecode)->Arg(0)->Arg(TGA_24TO16 | TGA_24TRUNCATE)->Arg(TGA_24TO16)->Unit(benchmark::kMillisecond);

#ifdef ZQ_HAVE_STB_IMAGE
void BM_TgaDecodeStbImage(benchmark::State& state)
{
    const std::vector<uint8_t>& image = testImage();
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        // The final 3 asks for three channels whatever the file holds. The pixels belong to the
        // caller and are freed inside the timed loop.
        unsigned char* pixels = stbi_load_from_memory(image.data(), static_cast<int>(image.size()), &w, &h, &channels, 3);
        if (!pixels) {
            state.SkipWithError("stb_image failed");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(state.iterations() * kImageSize * kImageSize * 3);
}
BENCHMARK(BM_TgaDecodeStbImage)->Unit(benchmark::kMillisecond);
#endif

// 500 uncompressed 16-bit sprites of 8 to 71 pixels a side, shapes with transparent corners.
std::vector<PureGfxPtr> mixedSprites()
{
    std::vector<PureGfxPtr> sprites;
    uint32_t seed = 99;
    for (int32_t i = 0; i < kSprites; ++i) {
        seed = seed * 214013 + 2531011;
        // Width and height come from separate bits of the seed, and the remainder 0 to 63 plus 8
        // gives the range 8 to 71.
        const int32_t w = 8 + static_cast<int32_t>((seed >> 16) % 64), h = 8 + static_cast<int32_t>((seed >> 8) % 64);
        PureGfxPtr sprite(pureGfx_new(2, w, h));
        sprite->usFlags = PGA_FORMAT16BIT | PGA_FORMAT1555;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // Doubled coordinates measure from the centre without fractions. In an 8 x 8
                // sprite, pixel (0, 0) gives 64 + 64 = 128, not below 64, and is transparent;
                // pixel (4, 4) gives 0 and is drawn.
                const int32_t dx = 2 * x - w, dy = 2 * y - h;
                const bool inside = dx * dx + dy * dy < w * h;
                // Bit 15 is the alpha bit of the 1555 format, so drawn pixels are opaque and 0 is
                // transparent. The sum can exceed 16 bits, but the cast drops only higher bits and
                // leaves bit 15 set.
                putLE16(sprite->pData + (y * w + x) * 2, inside ? static_cast<uint16_t>(0x8000 | (x * 33 + y * 1025 + i)) : 0);
            }
        }
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

// Size of the uncompressed 16-bit pixels, the basis for the compression rate whatever the
// compressed size turns out to be.
int64_t pixelBytes(const std::vector<PureGfxPtr>& sprites)
{
    int64_t bytes = 0;
    for (const PureGfxPtr& s : sprites)
        bytes += s->sWidth * s->sHeight * 2;
    return bytes;
}

void BM_RleCompress500(benchmark::State& state)
{
    const std::vector<PureGfxPtr> sprites = mixedSprites();
    for (auto _ : state) {
        for (const PureGfxPtr& s : sprites) {
            // Compression changes the sprite in place, so each pass needs a fresh uncompressed
            // copy. The measured time therefore includes 500 copies and their release.
            PureGfxPtr copy(pureGfx_copy(s.get(), nullptr, false));
            pureGfx_compress(copy.get());
            benchmark::DoNotOptimize(copy->pData);
        }
    }
    state.SetBytesProcessed(state.iterations() * pixelBytes(sprites));
}
BENCHMARK(BM_RleCompress500)->Unit(benchmark::kMillisecond);

// Each frame clears the caches, places all 500 compressed sprites and uploads every cache: the
// worst case of a frame that needs every sprite anew.
void runUpload(benchmark::State& state, bool gl)
{
    // Drops every report while the benchmark runs, so that none mixes with its output.
    gapiSetReportSink([](const std::string&) {});
    std::unique_ptr<CGfxEngine> engine;
    if (gl) {
        gapiUseHeadlessGL();
        engine = std::make_unique<CGfxEngine>();
    } else {
        auto device = std::make_unique<zqgapi_bm_null>();
        // Recording is switched off to keep its cost out of the measured frames.
        device->setRecording(false);
        engine = std::make_unique<CGfxEngine>(std::move(device));
    }
    // A zero result from init alone is not enough: the device is checked as well, and without one
    // the case is skipped with an error.
    if (engine->init(nullptr, false, 640, 480, 0, 0, false, 32, 1) != 0 || !engine->api().hasDevice()) {
        state.SkipWithError("no device (OpenGL 3.3 through SDL's offscreen driver and Mesa)");
        return;
    }
    if (gl)
        gapiPinGLDriver();
    engine->gfxCachesCreate(8, GFXCACHE_NORMAL, 512, 512);
    std::vector<PureGfxPtr> sprites = mixedSprites();
    // Compressed once before timing, so the frames measure placing and uploading only.
    for (PureGfxPtr& s : sprites)
        pureGfx_compress(s.get());
    int64_t cached = 0;
    for (auto _ : state) {
        // Without the clear, later frames would meet sprites already placed by the first one. The
        // unlock after the loop over the sprites ends the frame's writing to the caches.
        engine->gfxCachesClear();
        // Counts the sprites that got a place, as cachePureGfx returns null otherwise.
        for (PureGfxPtr& s : sprites)
            cached += engine->cachePureGfx(s.get()) != nullptr;
        engine->gfxCachesUnlock();
    }
    int64_t bytes = 0;
    for (const PureGfxPtr& s : sprites)
        bytes += s->sWidth * s->sHeight * 2;
    state.SetBytesProcessed(state.iterations() * bytes);
    // The average per frame equals 500 when every sprite found room; a lower figure means that the
    // byte rate, which counts all sprites, includes some that were not cached.
    state.counters["cached_per_frame"] = static_cast<double>(cached) / static_cast<double>(state.iterations());
    // The order matters: the sprites go while the engine still exists, and the engine goes before
    // the sink is reset, so that reports from its shutdown are dropped too.
    sprites.clear();
    engine.reset();
    gapiSetReportSink(nullptr);
}

// Both cases run the same frames, so the difference between their times comes from the device
// behind the engine.
void BM_CacheUpload500Null(benchmark::State& state) { runUpload(state, false); }
void BM_CacheUpload500GL(benchmark::State& state) { runUpload(state, true); }
BENCHMARK(BM_CacheUpload500Null)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheUpload500GL)->Unit(benchmark::kMillisecond);

}  // namespace
