#pragma once
// CConsole: a text line store with a visible rectangle that counts lines instead of pixels; in
// follow mode the newest line stays the bottom visible one.

#include <cstdint>

#include "gui/text/textcontainer.h"
#include "gui/windows/window.h"

namespace zq {

class CConsole : public CTextContainer, public CViewRect {
public:
    ~CConsole() override = default;

    // Also makes the content as many lines high.
    void setMaxLines(int32_t n) override;
    // Also scrolls back to the top.
    void clear() override;
    void addText(const char* text);

    bool follows() const { return m_follow != 0; }
    void setFollow(bool follow) { m_follow = follow ? 1 : 0; }

private:
    uint8_t m_follow = 0;
};

}  // namespace zq
