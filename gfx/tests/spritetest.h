#pragma once
// Helpers of the sprite tests: sprites from pixel lists, their pixels and stream words back, and
// the texts of the error boxes shown.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/sprites/puregfx.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq::test {

// A 16-bit sprite (flags 0x0041 unless given) of width x height pixels, rows top first.
inline PureGfxPtr make16(int32_t width, int32_t height, const std::vector<uint16_t>& pixels,
                         uint16_t flags = PGA_FORMAT16BIT | PGA_FORMAT0555)
{
    PureGfxPtr sprite(pureGfx_new(2, width, height));
    sprite->usFlags = flags;
    for (size_t i = 0; i < pixels.size(); ++i)
        putLE16(sprite->pData + i * 2, pixels[i]);
    return sprite;
}

inline std::vector<uint16_t> pixels16(const PUREGFX* sprite)
{
    std::vector<uint16_t> out(static_cast<size_t>(sprite->lSize / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = getLE16(sprite->pData + i * 2);
    return out;
}

inline std::vector<uint32_t> words(const PUREGFX* sprite)
{
    std::vector<uint32_t> out(static_cast<size_t>(sprite->lSize / 4));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = getLE32(sprite->pData + i * 4);
    return out;
}

// Error boxes answered automatically; texts() gives each box's text without the question.
class BoxRecorder {
public:
    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        const std::string question = kErrorBoxQuestion;
        for (const platform::MessageBoxRequest& r : msgbox.box.shown()) {
            std::string text = r.text;
            if (text.size() >= question.size() && text.compare(text.size() - question.size(), question.size(), question) == 0)
                text.resize(text.size() - question.size());
            all.push_back(text);
        }
        return all;
    }
    platform::ScopedQueuedMessageBox msgbox;
};

// Collects what the severity log and the debug log write while it lives.
class LogCapture {
public:
    LogCapture()
    {
        text().clear();
        setSeverityLogHook(&hook);
        setLogOutputHook(&hook);
    }
    ~LogCapture()
    {
        setSeverityLogHook(nullptr);
        setLogOutputHook(nullptr);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::string& text()
    {
        static std::string s_text;
        return s_text;
    }
    // Lines that start with "[E] ".
    static int32_t errorLines()
    {
        int32_t n = 0;
        for (size_t at = text().find("[E] "); at != std::string::npos; at = text().find("[E] ", at + 1))
            ++n;
        return n;
    }

private:
    static void hook(const char* t) { text() += t; }
};

}  // namespace zq::test
