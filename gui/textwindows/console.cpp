// A line store whose view counts lines.
#include "gui/textwindows/console.h"

namespace zq {

// Fits the line store to a scrolling view measured in lines: capacity sets the content height, and
// while m_follow is set, added text scrolls the last line into view.
void CConsole::setMaxLines(int32_t n)
{
    CTextContainer::setMaxLines(n);
    setContentHeight(capacity());
}

void CConsole::clear()
{
    CTextContainer::clear();
    scrollTo(0, 0);
}

void CConsole::addText(const char* text)
{
    CTextContainer::addText(text);
    const int32_t lines = lastLine() + 1;
    if (m_follow && lines >= visibleHeight())
        scrollTo(visibleLeft(), lines - visibleHeight());
}

}  // namespace zq
