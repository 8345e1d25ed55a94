// A frame of 5,000 textured quads with state changes (texture, colour and blend mode) and a frame
// of 2,000 glyphs of text in the pixel font, recorded into the render pipe and replayed, on the
// null device and on the OpenGL device under Mesa's software renderer. Counters: ns per recorded
// command, frames per second, draws asked of the device and draw calls it issued per frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "bench/glquadreference.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfxlist.h"
#include "tools/pixelfont.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace {

using namespace zq;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kQuads = 5000;
constexpr int kTextLines = 40;
constexpr int kLineGlyphs = 50;  // 2,000 glyphs a frame
constexpr int32_t kFontScale = 2;

// The glyphs come first: the engine goes first and unlinks them from its caches.
struct Bench {
  CPureGfxList glyphs;
  CFont font;
  std::string lines[kTextLines];
  std::unique_ptr<CGfxEngine> engine;
  TextureRef textures[4];
};

// The pixel font at the system font's scale, in the display format, and lines of letters and
// digits without spaces (a space draws nothing).
void openFont(Bench& b) {
  for (uint8_t code : pixelFontCodes()) {
    PureGfxPtr glyph = makePixelGlyph(code, kFontScale, false);
    if (!glyph) continue;
    pureGfx_compress(glyph.get());
    b.glyphs.setAt(code, glyph.release());
  }
  b.font.setGlyphs(&b.glyphs);
  b.engine->setFont(&b.font);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int l = 0; l < kTextLines; ++l)
    for (int i = 0; i < kLineGlyphs; ++i) b.lines[l] += letters[(l * 7 + i * 3) % letters.size()];
}

// The pixels of quad texture t: 64 x 64 A1R5G5B5, all opaque.
std::vector<uint16_t> texturePixels(int t) {
  std::vector<uint16_t> pixels(64 * 64);
  for (int i = 0; i < 64 * 64; ++i) pixels[size_t(i)] = static_cast<uint16_t>(0x8000 | (i * 37 + t * 0x1111));
  return pixels;
}

// The quads of the frame: a texture per 25, a colour per 10, the blend mode switching per 50.
const std::vector<bench::ReferenceQuad>& frameQuads() {
  static const std::vector<bench::ReferenceQuad> quads = [] {
    std::vector<bench::ReferenceQuad> q;
    for (int i = 0; i < kQuads; ++i) {
      const int c = i - i % 10;
      q.push_back({(i / 25) % 4, (i * 37) % (kWidth - 32), (i * 53) % (kHeight - 32), 32, 32,
                   0xFF000000u | static_cast<uint32_t>(c * 2654435761u >> 8), static_cast<int16_t>((i / 50) % 2 ? 3 : 0)});
    }
    return q;
  }();
  return quads;
}

std::unique_ptr<Bench> open(bool gl) {
  gapiSetReportSink([](const std::string&) {});
  auto bench = std::make_unique<Bench>();
  Bench& b = *bench;
  if (gl) {
    gapiUseHeadlessGL();
    b.engine = std::make_unique<CGfxEngine>();
  } else {
    auto device = std::make_unique<zqgapi_bm_null>();
    device->setRecording(false);
    b.engine = std::make_unique<CGfxEngine>(std::move(device));
  }
  if (b.engine->init(nullptr, false, kWidth, kHeight, 0, 0, false, 32, 1) != 0) return bench;
  if (gl) gapiPinGLDriver();  // so that the leak check at exit can still name the driver's own allocations
  zqgapi& api = b.engine->api();
  for (int t = 0; t < 4; ++t) {
    api.texture_create(&b.textures[t], 0, 64, 64, GAPI_FMT_A1R5G5B5);
    void* pixels = nullptr;
    if (api.texture_open(&b.textures[t], &pixels) != 0) continue;
    const std::vector<uint16_t> p = texturePixels(t);
    std::copy(p.begin(), p.end(), static_cast<uint16_t*>(pixels));
    api.texture_close();
  }
  b.engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
  openFont(b);
  return bench;
}

// Records one frame; gives the number of recorded commands.
size_t recordFrame(Bench& b) {
  CGfxEngine& e = *b.engine;
  e.beginPipe();
  e.sceneBegin();
  e.setViewport(0, 0, kWidth, kHeight, 0);
  const std::vector<bench::ReferenceQuad>& quads = frameQuads();
  for (size_t i = 0; i < quads.size(); ++i) {
    const bench::ReferenceQuad& q = quads[i];
    if (i % 50 == 0) e.setBlendFx(q.blend);
    if (i % 10 == 0) e.setColor(q.argb);
    e.drawRectTexture(&b.textures[q.texture], q.x, q.y, q.w, q.h);
  }
  e.sceneEnd();
  e.sceneFlush();
  e.endPipe();
  return e.pipe().size();
}

// Records a frame of text: forty lines of fifty glyphs, a colour per line.
size_t recordTextFrame(Bench& b) {
  CGfxEngine& e = *b.engine;
  e.beginPipe();
  e.sceneBegin();
  e.setViewport(0, 0, kWidth, kHeight, 0);
  const int32_t lineHeight = b.font.getLineHeight() - 2;  // lines overlap a little to fit the screen
  for (int l = 0; l < kTextLines; ++l) {
    e.setColor(0xFF000000u | static_cast<uint32_t>(l * 2654435761u >> 8));
    e.drawText(b.lines[l].c_str(), 4, l * lineHeight % (kHeight - lineHeight));
  }
  e.sceneEnd();
  e.sceneFlush();
  e.endPipe();
  e.gfxCachesUnlock();
  return e.pipe().size();
}

using RecordFrame = size_t (*)(Bench&);

void runFrames(benchmark::State& state, bool gl, bool replay, RecordFrame record = recordFrame) {
  std::unique_ptr<Bench> opened = open(gl);
  Bench& b = *opened;
  if (!b.engine || !b.engine->api().hasDevice()) {
    state.SkipWithError("no device (OpenGL 3.3 through SDL's offscreen driver and Mesa)");
    return;
  }
  // One frame first, untimed: the first frame makes the device's programs and the driver's shader
  // variants, a cost paid once and not per frame.
  record(b);
  if (replay) b.engine->executePipe();
  b.engine->clearPipe();
  const GapiStats& stats = b.engine->api().stats();
  const GapiStats before = stats;
  size_t commands = 0;
  for (auto _ : state) {
    commands = record(b);
    if (replay) b.engine->executePipe();
    b.engine->clearPipe();
  }
  const auto perFrame = [&](uint64_t now, uint64_t then) {
    return static_cast<double>(now - then) / static_cast<double>(state.iterations());
  };
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["draws"] = perFrame(stats.drawCalls, before.drawCalls);
  state.counters["draw_calls"] = perFrame(stats.deviceDraws, before.deviceDraws);
  state.counters["ns_per_cmd"] = benchmark::Counter(static_cast<double>(commands) * state.iterations() * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RecordFrame(benchmark::State& state) { runFrames(state, false, false); }
void BM_RecordReplayFrame_Null(benchmark::State& state) { runFrames(state, false, true); }
void BM_RecordReplayFrame_GL(benchmark::State& state) { runFrames(state, true, true); }
void BM_TextFrame_Null(benchmark::State& state) { runFrames(state, false, true, recordTextFrame); }
void BM_TextFrame_GL(benchmark::State& state) { runFrames(state, true, true, recordTextFrame); }

// The quad frame on the OpenGL device beside a plain OpenGL program drawing the same quads on the
// same context, frame for frame in turns, each finished before the clock stops; at least two
// seconds of frames, so that the ratio is not one frame's chance on a busy machine.
void BM_QuadFrameAgainstPlainGL(benchmark::State& state) {
  std::unique_ptr<Bench> opened = open(true);
  Bench& b = *opened;
  if (!b.engine || !b.engine->api().hasDevice()) {
    state.SkipWithError("no device (OpenGL 3.3 through SDL's offscreen driver and Mesa)");
    return;
  }
  bench::GlQuadReference reference;
  if (!reference.open(kWidth, kHeight, {texturePixels(0), texturePixels(1), texturePixels(2), texturePixels(3)})) {
    state.SkipWithError("the plain OpenGL program could not be made");
    return;
  }
  // A frame of each first, untimed (programs and shader variants are made on the first frame).
  recordFrame(b);
  b.engine->executePipe();
  b.engine->clearPipe();
  reference.drawFrame(frameQuads());
  glFinish();
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{};
  Clock::duration plain{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    recordFrame(b);
    b.engine->executePipe();
    b.engine->clearPipe();
    glFinish();
    const Clock::time_point middle = Clock::now();
    reference.drawFrame(frameQuads());
    glFinish();
    ours += middle - start;
    plain += Clock::now() - middle;
  }
  const auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
  };
  state.counters["ours_ms"] = ms(ours);
  state.counters["plain_gl_ms"] = ms(plain);
  state.counters["ratio"] = ms(plain) > 0 ? ms(ours) / ms(plain) : 0.0;
}

BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordReplayFrame_Null)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordReplayFrame_GL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextFrame_Null)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFrame_GL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuadFrameAgainstPlainGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
