/*
 * Stands in for drawing and for the machine state, so window code can run in a test with
 * predictable measurements. ScopedFakeWindowing hands both fakes to the window code as plain
 * pointers. A test then sets the environment's public fields, drives a window and compares the
 * strings collected in calls. Fills and texts also carry the style that was stored last, so the
 * order of setStyle and drawing shows up in the record.
 */
#pragma once
// A window presentation for the window tests: every character is 8 pixels wide (glyphs for the
// printable ASCII codes only), every line 10 high, and each call is recorded as a text.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gui/windows/windowenvironment.h"
#include "gui/windows/windowpresentation.h"

namespace zq::test {

class FakePresentation : public IWindowPresentation {
public:
    static constexpr int32_t kCharWidth = 8;
    static constexpr int32_t kLineHeight = 10;

    void fillRect(int32_t l, int32_t t, int32_t r, int32_t b) override
    {
        // Records edges, not a size: after setStyle(3), fillRect(0, 0, 8, 10) gives "fill 3
        // 0,0,8,10". Clip entries hold width and height instead.
        calls.push_back("fill " + std::to_string(style) + " " + std::to_string(l) + "," + std::to_string(t) + "," +
                        std::to_string(r) + "," + std::to_string(b));
    }
    void setStyle(int16_t s) override { style = s; }
    void setFont(const CFont*) override {}
    int32_t fontHeight(const CFont*) override { return kLineHeight; }
    int32_t textWidth(const CFont*, const char* text, int32_t length) override
    {
        // A negative or too large length measures the whole text: "abc" is 16 wide for length 2,
        // but 24 for -1 or 9.
        const auto n = static_cast<int32_t>(std::strlen(text));
        return kCharWidth * (length < 0 || length > n ? n : length);
    }
    // Codes 33 to 126; a space has no glyph, yet textWidth still counts 8 pixels for it.
    bool hasGlyph(const CFont*, uint8_t c) override { return c > ' ' && c < 127; }
    void drawText(const char* text, int32_t x, int32_t y) override
    {
        calls.push_back("text " + std::to_string(style) + " " + std::to_string(x) + "," + std::to_string(y) + " " + text);
    }
    void drawMarker(const CFont*, int32_t x, int32_t y) override
    {
        calls.push_back("marker " + std::to_string(x) + "," + std::to_string(y));
    }
    void setClip(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        // Open clips: back at 0 once each setClip had its resetClip.
        ++depth;
        calls.push_back("clip " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                        std::to_string(h));
    }
    void resetClip() override
    {
        --depth;
        calls.push_back("unclip");
    }

    // The recorded calls that start with the prefix.
    std::vector<std::string> matching(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // End the prefix with a space to pin a number: "fill 1" also matches style 10, "fill 1 "
        // does not.
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        return out;
    }

    // Stays -1 until the first setStyle, which exposes drawing done before a style was chosen.
    int16_t style = -1;
    int32_t depth = 0;
    std::vector<std::string> calls;
};

// Modifier keys, developer level and clock as a test sets them.
class FakeEnvironment : public IWindowEnvironment {
public:
    uint32_t modifierKeys() const override { return modifiers; }
    bool developerUnlocked() const override { return unlocked; }
    uint32_t timeMs() const override { return time; }
    int32_t screenWidth() const override { return width; }
    int32_t screenHeight() const override { return height; }
    int32_t localParty() const override { return party; }
    bool isDedicatedServer() const override { return dedicated; }

    uint32_t modifiers = 0;
    bool unlocked = false;
    uint32_t time = 0;
    int32_t width = 1024;
    int32_t height = 768;
    int32_t party = 1;
    bool dedicated = false;
};

// Installs a fake presentation and environment for the test's lifetime.
class ScopedFakeWindowing {
public:
    ScopedFakeWindowing()
    {
        SetWindowPresentation(&presentation);
        SetWindowEnvironment(&environment);
    }
    ~ScopedFakeWindowing()
    {
        // Runs before the members are destroyed, so the installed pointers never outlive the
        // fakes. It sets null rather than the previous values, so scopes must not be nested.
        SetWindowPresentation(nullptr);
        SetWindowEnvironment(nullptr);
    }
    ScopedFakeWindowing(const ScopedFakeWindowing&) = delete;
    ScopedFakeWindowing& operator=(const ScopedFakeWindowing&) = delete;

    FakePresentation presentation;
    FakeEnvironment environment;
};

}  // namespace zq::test
