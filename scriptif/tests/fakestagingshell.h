/*
 * Lets script functions run against IStagingShell without a real game view behind it. Each void
 * method appends one text to a shared list, so a test can check both the arguments and the order
 * of calls. The getters answer from public fields that the test fills in beforehand. Scripts
 * handed over are owned by the shell, and the thread query searches just those, so a thread is
 * found only after its script was adopted.
 */
#pragma once
// A staging shell for the script-function tests: records the camera and settings calls, answers a
// settable camera state, map name and start time, and keeps the scripts it is handed.

#include "commands/stagingshell.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptthread.h"

#include <memory>
#include <string>
#include <vector>

namespace zq::test {

class FakeStagingShell final : public IStagingShell {
public:
    std::vector<std::string> calls;
    bool cameraMoving = false;
    double mapStart = 0.0;
    std::string mapName;
    std::vector<std::unique_ptr<CScript>> runningScripts;
    float factor = 1.0f / 32.0f;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    std::vector<float> renderedScales;

    void lockCamera(int32_t opsId) override { calls.push_back("lock " + std::to_string(opsId)); }
    // The speed is cut to a whole number: 2.9 is recorded as "speed 2".
    void setCameraSpeed(float s) override { calls.push_back("speed " + std::to_string(int(s))); }
    void setCameraCentre(float x, float y) override
    {
        // std::to_string writes six decimals, so an expected text for 1.5 must read 1.500000.
        calls.push_back("centre at " + std::to_string(x) + "," + std::to_string(y));
    }
    void setCameraHighlight(int32_t opsId) override { calls.push_back("highlight " + std::to_string(opsId)); }
    bool isCameraMoving() const override { return cameraMoving; }
    void reapplyWindowMode() override { calls.push_back("window mode"); }
    void setMouseHandling(int32_t scheme) override { calls.push_back("mouse " + std::to_string(scheme)); }
    void setScrollSettings(int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        calls.push_back("scroll " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                        std::to_string(d));
    }
    void setMiniMapVisible(bool visible) override { calls.push_back(visible ? "minimap on" : "minimap off"); }
    float miniMapFactor() const override { return factor; }
    int32_t mapPixelWidth() const override { return mapWidth; }
    int32_t mapPixelHeight() const override { return mapHeight; }
    // Paints each pixel with its column and row (1-5-5-5, top bit set).
    bool renderMiniMap(CMemRectBuffer& image, float scale) override
    {
        // Only the width decides about failure, and a failed call leaves no entry in
        // renderedScales.
        if (mapWidth <= 0)
            return false;
        renderedScales.push_back(scale);
        // The scale does not affect the pixels. Column and row wrap at 32: column 33, row 2 gives
        // 0x8022.
        for (int32_t y = 0; y < image.getHeight(); ++y)
            for (int32_t x = 0; x < image.getWidth(); ++x)
                image.set(x, y, 0x8000u | uint32_t((x & 31) << 5) | uint32_t(y & 31));
        return true;
    }
    const char* currentMapName() const override { return mapName.c_str(); }
    double mapStartTimeMs() const override { return mapStart; }
    bool adoptRunningScript(std::unique_ptr<CScript>& s) override
    {
        // The caller's pointer is null after this move.
        runningScripts.push_back(std::move(s));
        return true;
    }
    bool isRunningScriptThread(int32_t threadId) const override
    {
        for (const std::unique_ptr<CScript>& s : runningScripts) {
            // Looks at the first thread of each script only; the count is tested first because a
            // script may have none.
            if (s->threads.count() > 0 && s->threads.at(0)->threadId == uint32_t(threadId) &&
                !(s->threads.at(0)->flags & CScriptThread::TF_ENDED))
                return true;
        }
        return false;
    }
};

}  // namespace zq::test
