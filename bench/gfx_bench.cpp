// A frame of 5,000 textured quads with state changes (texture, colour and blend mode), recorded
// into the render pipe and replayed, on the null device and on the OpenGL device under Mesa's
// software renderer. Counters: ns per recorded command and frames per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gfx/gfxengine.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace {

using namespace zq;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kQuads = 5000;

struct Bench {
  std::unique_ptr<CGfxEngine> engine;
  TextureRef textures[4];
};

Bench open(bool gl) {
  gapiSetReportSink([](const std::string&) {});
  Bench b;
  if (gl) {
    gapiUseHeadlessGL();
    b.engine = std::make_unique<CGfxEngine>();
  } else {
    auto device = std::make_unique<zqgapi_bm_null>();
    device->setRecording(false);
    b.engine = std::make_unique<CGfxEngine>(std::move(device));
  }
  if (b.engine->init(nullptr, false, kWidth, kHeight, 0, 0, false, 32, 1) != 0) return b;
  if (gl) gapiPinGLDriver();  // so that the leak check at exit can still name the driver's own allocations
  zqgapi& api = b.engine->api();
  for (int t = 0; t < 4; ++t) {
    api.texture_create(&b.textures[t], 0, 64, 64, GAPI_FMT_A1R5G5B5);
    void* pixels = nullptr;
    if (api.texture_open(&b.textures[t], &pixels) != 0) continue;
    auto* p = static_cast<uint16_t*>(pixels);
    for (int i = 0; i < 64 * 64; ++i) p[i] = static_cast<uint16_t>(0x8000 | (i * 37 + t * 0x1111));
    api.texture_close();
  }
  return b;
}

// Records one frame; gives the number of recorded commands.
size_t recordFrame(Bench& b) {
  CGfxEngine& e = *b.engine;
  e.beginPipe();
  e.sceneBegin();
  e.setViewport(0, 0, kWidth, kHeight, 0);
  for (int i = 0; i < kQuads; ++i) {
    if (i % 50 == 0) e.setBlendFx(static_cast<int16_t>((i / 50) % 2 ? 3 : 0));
    if (i % 10 == 0) e.setColor(0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
    e.drawRectTexture(&b.textures[(i / 25) % 4], (i * 37) % (kWidth - 32), (i * 53) % (kHeight - 32), 32, 32);
  }
  e.sceneEnd();
  e.sceneFlush();
  e.endPipe();
  return e.pipe().size();
}

void runFrames(benchmark::State& state, bool gl, bool replay) {
  Bench b = open(gl);
  if (!b.engine || !b.engine->api().hasDevice()) {
    state.SkipWithError("no device (OpenGL 3.3 through SDL's offscreen driver and Mesa)");
    return;
  }
  size_t commands = 0;
  for (auto _ : state) {
    commands = recordFrame(b);
    if (replay) b.engine->executePipe();
    b.engine->clearPipe();
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["ns_per_cmd"] = benchmark::Counter(static_cast<double>(commands) * state.iterations() * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RecordFrame(benchmark::State& state) { runFrames(state, false, false); }
void BM_RecordReplayFrame_Null(benchmark::State& state) { runFrames(state, false, true); }
void BM_RecordReplayFrame_GL(benchmark::State& state) { runFrames(state, true, true); }

BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordReplayFrame_Null)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordReplayFrame_GL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
