// The dedicated server's console text.
#include "hud/consolebuffer.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {

// Keeps the console output in one bounded string together with the number of the first line to
// show. append drops whole lines from the front until the new text fits, then moves the first line
// so the newest ones are visible, and visibleText cuts the string there. The free functions pass
// everything to one global buffer, which ignores appended text until ConsoleBufferInit has run.
constexpr const char* kBanner = "Brimel dedicated server console\n";

CConsoleBuffer g_consoleBuffer;

// Line breaks after the first character, plus one.
int32_t countLines(const std::string& text)
{
    if (text.empty())
        return 1;
    // A break in the first position is not counted, which matches the search in visibleText, as
    // that also starts at the second character. "a\nb\n" counts as 3 lines.
    return static_cast<int32_t>(std::count(text.begin() + 1, text.end(), '\n')) + 1;
}

}  // namespace

void CConsoleBuffer::init()
{
    m_capacity = kCapacity;
    m_text = kBanner;
    m_text.reserve(static_cast<size_t>(m_capacity));
    m_firstLine = 0;
    m_exists = true;
}

void CConsoleBuffer::free()
{
    m_text.clear();
    m_text.shrink_to_fit();
    m_exists = false;
}

void CConsoleBuffer::dropOldestLine()
{
    const size_t end = m_text.find('\n');
    if (end == std::string::npos) {
        m_text.clear();
        m_firstLine = 0;
        return;
    }
    m_text.erase(0, end + 1);
    // All lines move up by one, so the index follows to stay on the same line.
    m_firstLine = static_cast<int16_t>(std::max(0, m_firstLine - 1));
}

void CConsoleBuffer::append(const char* text)
{
    if (!m_exists || !text)
        return;
    size_t length = std::strlen(text);
    const auto room = static_cast<size_t>(m_capacity - 1);
    if (length > room) {
        // Keeps the end of the text: of 6000 bytes the first 1001 are skipped.
        text += length - room;
        length = room;
    }
    // This ends because length is at most 4999, which fits once the buffer is empty.
    while (m_text.size() + length >= static_cast<size_t>(m_capacity))
        dropOldestLine();
    m_text.append(text, length);
    const int32_t lines = countLines(m_text);
    if (lines > m_visibleLines)
        m_firstLine = static_cast<int16_t>(lines - m_visibleLines);
}

std::string CConsoleBuffer::visibleText() const
{
    if (!m_exists)
        return "";
    if (m_firstLine <= 0)
        return m_text;
    size_t found = 0;
    for (int32_t i = 0; i < m_firstLine; ++i) {
        found = m_text.find('\n', found + 1);
        if (found == std::string::npos)
            return "";
    }
    return m_text.substr(found + 1);
}

void ConsoleBufferInit()
{
    g_consoleBuffer.init();
}

void ConsoleBufferFree()
{
    g_consoleBuffer.free();
}

void ConsoleBufferAppend(const char* text)
{
    g_consoleBuffer.append(text);
}

std::string ConsoleBufferGetText()
{
    return g_consoleBuffer.visibleText();
}

void ConsoleBufferSetClientHeight(int32_t height)
{
    // A height of 260 gives 20 lines. The first line is not recomputed here, so the view shifts
    // only with the next append.
    g_consoleBuffer.setVisibleLines(static_cast<int16_t>(std::clamp(height / CConsoleBuffer::kLineHeightPixels, 0, 0x7FFF)));
}

}  // namespace zq
