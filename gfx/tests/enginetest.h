#pragma once
// Helpers of the engine tests: an engine over the null device, and the texts of error boxes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gfx/engine/gfxengine.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq::test {

class NullEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    gapiSetReportSink([](const std::string&) {});
    auto device = std::make_unique<zqgapi_bm_null>();
    null = device.get();
    engine = std::make_unique<CGfxEngine>(std::move(device));
    ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
    engine->setViewportFull();
    null->clearCalls();
  }
  void TearDown() override {
    engine.reset();
    gapiSetReportSink(nullptr);
  }

  // Every error box shown so far, one text per line.
  std::string boxes() const {
    std::string all;
    const std::string question = kErrorBoxQuestion;
    for (const platform::MessageBoxRequest& r : msgbox.box.shown()) {
      std::string text = r.text;
      if (text.size() >= question.size() && text.compare(text.size() - question.size(), question.size(), question) == 0)
        text.resize(text.size() - question.size());
      all += text + "\n";
    }
    return all;
  }

  platform::ScopedQueuedMessageBox msgbox;
  zqgapi_bm_null* null = nullptr;
  std::unique_ptr<CGfxEngine> engine;
};

}  // namespace zq::test
