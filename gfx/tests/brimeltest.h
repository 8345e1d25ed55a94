#pragma once
// Helpers of the game engine's tests: a CGfxEngineBrimel of 640 x 480 over the null device, the
// replay of a recorded frame, and what the device was told while it ran.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/gameengine/gfxenginebrimel.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq::test {

// The colours set on the device, in order.
inline std::vector<std::string> deviceColours(const zqgapi_bm_null& device)
{
    std::vector<std::string> out;
    for (const std::string& call : device.calls())
        if (call.rfind("pipe_setColor(", 0) == 0)
            out.push_back(call.substr(14, call.size() - 15));
    return out;
}

// The number of vertex ranges the device drew.
inline int deviceRenders(const zqgapi_bm_null& device)
{
    int n = 0;
    for (const std::string& call : device.calls())
        n += call.rfind("pipe_renderVC(", 0) == 0;
    return n;
}

class BrimelNullTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gapiSetReportSink([](const std::string&) {});
        auto device = std::make_unique<zqgapi_bm_null>();
        null = device.get();
        engine = std::make_unique<CGfxEngineBrimel>(std::move(device));
        ASSERT_EQ(engine->init(nullptr, false, 640, 480, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
    }
    void TearDown() override
    {
        engine.reset();
        gapiSetReportSink(nullptr);
    }

    // Ends the recorded frame, uploads the caches and replays it with the device's calls cleared.
    void replay()
    {
        engine->endPipe();
        engine->gfxCachesUnlock();
        null->clearCalls();
        engine->executePipe();
        engine->clearPipe();
    }

    zqgapi_bm_null* null = nullptr;
    std::unique_ptr<CGfxEngineBrimel> engine;
};

}  // namespace zq::test
