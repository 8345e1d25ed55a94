#pragma once
// The headless screen of the drawing test routines: a graphics engine of its own (SDL's offscreen
// driver) that records each frame, replays it, keeps the back buffer and writes the last frame as
// "<routine>.jpg".

#include "tools/devtests/devtests.h"

#include "gfx/display/savejpeg.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "zqgapi_lib/glheadless.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zq::devtests {

inline constexpr int32_t kScreenWidth = 640;
inline constexpr int32_t kScreenHeight = 480;

// A headless engine that draws frames and keeps the last one.
class Screen {
public:
    explicit Screen(Context& context, const char* routine) : m_context(context), m_routine(routine)
    {
        gapiUseHeadlessGL();
        m_engine = std::make_unique<CGfxEngine>();
        if (m_engine->init(nullptr, false, kScreenWidth, kScreenHeight, 0, 0, false, 32, 1) != 0) {
            context.out << routine << ": no graphics device (OpenGL 3.3 through SDL's offscreen driver)\n";
            m_engine.reset();
            return;
        }
        gapiPinGLDriver();
        // Room for the glyphs and sprites a frame draws.
        m_engine->gfxCachesCreate(4, GFXCACHE_NORMAL, 512, 512);
    }

    bool ok() const { return m_engine != nullptr; }
    CGfxEngine& gfx() { return *m_engine; }
    int32_t frames() const { return m_frames; }

    // One frame: records what draw draws over a dark background, replays it, keeps the back
    // buffer and presents.
    void frame(const std::function<void(CGfxEngine&)>& draw)
    {
        CGfxEngine& e = *m_engine;
        e.resetBlendFx();
        e.beginPipe();
        e.sceneBegin();
        e.setViewport(0, 0, kScreenWidth, kScreenHeight, 0);
        e.setBlendFx(110);  // untextured shapes whatever texture is bound
        e.setColor(0xFF101820);
        e.drawRect(0, 0, kScreenWidth - 1, kScreenHeight - 1);
        draw(e);
        e.sceneEnd();
        e.endPipe();
        e.flushPipe();
        m_last.assign(size_t(e.api().screen_getMem()), 0);
        e.api().screen_capture(m_last.data());
        e.sceneFlush();
        ++m_frames;
    }

    // Writes the last frame as "<routine>.jpg" in the output folder; 0 when written.
    int32_t finish()
    {
        if (m_last.size() < size_t(kScreenWidth * kScreenHeight * 3)) {
            m_context.out << m_routine << ": no frame drawn\n";
            return 1;
        }
        std::error_code error;
        std::filesystem::create_directories(m_context.outFolder, error);
        const std::string path = (std::filesystem::path(m_context.outFolder) / (m_routine + ".jpg")).string();
        if (!saveJPEG(kScreenWidth, path.c_str(), 90, m_last.data(), kScreenHeight)) {
            m_context.out << m_routine << ": could not write " << path << "\n";
            return 1;
        }
        m_context.out << m_routine << ": " << m_frames << " frames, the last in " << path << "\n";
        return 0;
    }

private:
    Context& m_context;
    std::string m_routine;
    std::unique_ptr<CGfxEngine> m_engine;
    std::vector<uint8_t> m_last;
    int32_t m_frames = 0;
};

}  // namespace zq::devtests
