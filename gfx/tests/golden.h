#pragma once
// Engine tests on the OpenGL device under the software renderer, and their golden images: a
// capture compared exactly with the fingerprint kept in <folder>/<name>.txt (gfx/tests/golden by default). A differing capture is written as
// <build>/golden/<name>_actual.ppm to look at; ZQ_UPDATE_GOLDEN=1 takes the capture as the new
// golden (and writes the picture too, so that a changed golden can be looked at before commit).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxengine.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"

namespace zq::test {

// An engine of the given back-buffer size on a headless OpenGL device.
class GLEngineTest : public ::testing::Test {
protected:
  GLEngineTest(int32_t width, int32_t height) : m_width(width), m_height(height) {}

  void SetUp() override {
    gapiSetReportSink([](const std::string&) {});
    gapiUseHeadlessGL();
    engine = std::make_unique<CGfxEngine>();
    ASSERT_EQ(engine->init(nullptr, false, m_width, m_height, 0, 0, false, 32, 1), 0)
        << "no OpenGL 3.3 context (SDL offscreen driver, Mesa llvmpipe)";
    gapiPinGLDriver();
  }
  void TearDown() override {
    engine.reset();
    gapiSetReportSink(nullptr);
  }

  // The back buffer as RGB rows from the top.
  std::vector<uint8_t> capture() {
    std::vector<uint8_t> rgb(static_cast<size_t>(engine->api().screen_getMem()));
    EXPECT_EQ(engine->api().screen_capture(rgb.data()), m_width * m_height * 3);
    return rgb;
  }

  int32_t m_width;
  int32_t m_height;
  std::unique_ptr<CGfxEngine> engine;
};

inline uint64_t fingerprint(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Writes RGB rows as a binary PPM picture.
inline std::string writeActualPicture(const std::string& name, const std::vector<uint8_t>& rgb, int32_t width,
                                      int32_t height) {
  const std::string folder = std::string(ZQ_BINARY_DIR) + "/golden";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name + "_actual.ppm";
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return path;
}

// Compares a capture with the fingerprint in <folder>/<name>.txt (folder below the source root).
inline void expectGolden(const std::string& name, const std::vector<uint8_t>& rgb, int32_t width, int32_t height,
                         const std::string& folder = "gfx/tests/golden") {
  const std::string goldenPath = std::string(ZQ_SOURCE_DIR) + "/" + folder + "/" + name + ".txt";
  char actual[64];
  std::snprintf(actual, sizeof actual, "%dx%d %016llx", width, height,
                static_cast<unsigned long long>(fingerprint(rgb)));
  if (std::getenv("ZQ_UPDATE_GOLDEN")) {
    std::ofstream(goldenPath) << actual << "\n";
    writeActualPicture(name, rgb, width, height);
  }
  std::string golden;
  std::getline(std::ifstream(goldenPath), golden);
  if (golden == actual) return;
  const std::string seen = writeActualPicture(name, rgb, width, height);
  ADD_FAILURE() << name << " differs from its golden image (" << golden << " vs " << actual
                << "); what was drawn is in " << seen << "; ZQ_UPDATE_GOLDEN=1 takes it as the new golden";
}

}  // namespace zq::test
