// The text line store: appending, dropping the oldest lines, editing single lines.
#include "gui/text/textcontainer.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {

// Appends at most what keeps the line within the longest length.
void appendCut(std::string& line, const char* text, size_t length)
{
    // The min keeps the unsigned subtraction from wrapping if a line is ever over the limit. A
    // line of 16380 characters has room for 3 more.
    const size_t room = static_cast<size_t>(CTextContainer::kMaxLineLength) - std::min(line.size(), size_t(CTextContainer::kMaxLineLength));
    line.append(text, std::min(length, room));
}

}  // namespace

// One line exists from the start, so m_lastLine 0 is a valid index.
CTextContainer::CTextContainer() : m_lines(1) {}

void CTextContainer::removeFirstLines(int32_t n)
{
    n = std::min<int32_t>(n, m_capacity);
    if (n <= 0)
        return;
    n = std::min<int32_t>(n, static_cast<int32_t>(m_lines.size()));
    m_lines.erase(m_lines.begin(), m_lines.begin() + n);
    m_lines.resize(static_cast<size_t>(m_capacity));
    m_lastLine = static_cast<int16_t>(std::max(0, m_lastLine - n));
}

void CTextContainer::setMaxLines(int32_t n)
{
    // The upper bound is the largest value that the 16-bit m_capacity and m_lastLine can hold.
    n = std::clamp<int32_t>(n, 1, 0x7FFF);
    m_lines.resize(static_cast<size_t>(n));
    m_capacity = static_cast<int16_t>(n);
    m_lastLine = static_cast<int16_t>(std::min<int32_t>(m_lastLine, n - 1));
}

void CTextContainer::clear()
{
    for (std::string& line : m_lines) {
        line.clear();
        line.shrink_to_fit();
    }
    m_lastLine = 0;
}

void CTextContainer::addText(const char* text)
{
    if (!text || !*text)
        return;
    const int32_t breaks = static_cast<int32_t>(std::count(text, text + std::strlen(text), '\n'));
    if (m_lastLine + breaks >= m_capacity) {
        if (m_growable)
            setMaxLines(m_lastLine + breaks + 1);
        else
            removeFirstLines(std::min<int32_t>(m_lastLine - m_capacity + breaks + 1, m_capacity));
    }
    // When the text alone has more pieces than the store has lines, the leading ones are passed
    // over: 5 pieces into capacity 3 skip 2 and keep the last three.
    int32_t skip = m_growable ? 0 : std::max(0, breaks + 1 - m_capacity);
    bool first = true;
    for (const char* piece = text;;) {
        const char* end = std::strchr(piece, '\n');
        const size_t length = end ? static_cast<size_t>(end - piece) : std::strlen(piece);
        if (skip > 0) {
            --skip;
        } else {
            if (!first)
                ++m_lastLine;
            first = false;
            appendCut(m_lines[static_cast<size_t>(m_lastLine)], piece, length);
        }
        if (!end)
            break;
        piece = end + 1;
    }
}

const char* CTextContainer::lineText(int32_t index) const
{
    return isLine(index) ? m_lines[static_cast<size_t>(index)].c_str() : nullptr;
}

int32_t CTextContainer::lineLength(int32_t index) const
{
    return isLine(index) ? static_cast<int32_t>(m_lines[static_cast<size_t>(index)].size()) : 0;
}

void CTextContainer::insertText(int32_t index, int32_t position, const char* text)
{
    if ((index & 0x8000) || !isLine(index) || !text)
        return;
    std::string& line = m_lines[static_cast<size_t>(index)];
    const size_t at = static_cast<size_t>(std::clamp<int32_t>(position, 0, static_cast<int32_t>(line.size())));
    // The new line is built apart, since text may point into the line being edited. At the length
    // limit the old tail is what gets cut.
    std::string rebuilt = line.substr(0, at);
    appendCut(rebuilt, text, std::strlen(text));
    appendCut(rebuilt, line.c_str() + at, line.size() - at);
    line = std::move(rebuilt);
}

void CTextContainer::deleteChar(int32_t index, int32_t position)
{
    if (!isLine(index))
        return;
    std::string& line = m_lines[static_cast<size_t>(index)];
    if (position >= 0 && position < static_cast<int32_t>(line.size()))
        line.erase(static_cast<size_t>(position), 1);
}

void CTextContainer::removeLine(int32_t index)
{
    if (!isLine(index))
        return;
    m_lines.erase(m_lines.begin() + index);
    // Either branch keeps the number of lines equal to m_capacity, and at least one line remains.
    if (m_growable && m_capacity > 1)
        --m_capacity;
    else
        m_lines.emplace_back();
    m_lastLine = static_cast<int16_t>(std::max(0, m_lastLine - 1));
}

}  // namespace zq
