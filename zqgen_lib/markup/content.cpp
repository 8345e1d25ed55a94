// _content: keeping a cell's text and the word-wrap layout of its measured pieces.

#include "zqgen_lib/markup/content.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {

ContentFactory g_contentFactory = nullptr;

}  // namespace

void setContentFactory(ContentFactory factory)
{
    g_contentFactory = factory;
}

ContentFactory getContentFactory()
{
    return g_contentFactory;
}

_content::~_content()
{
    clear();
}

// Resets first, so a null text leaves an empty content with both sizes at -1. A length of 0 or
// more is only an upper limit: strnlen stops at an earlier zero byte.
void _content::setText(const char* text, int32_t length)
{
    clear();
    if (!text)
        return;
    const size_t n = length < 0 ? std::strlen(text) : strnlen(text, size_t(length));
    m_text.assign(text, n);
}

// The owner frame is kept; dropping the pieces makes the next layout call build again.
void _content::clear()
{
    m_text.clear();
    m_chunks.clear();
    m_positions.clear();
    m_width = -1;
    m_height = -1;
}

void _content::appendChunk(std::unique_ptr<_contentChunk> chunk)
{
    chunk->owner = this;
    m_chunks.push_back(std::move(chunk));
}

// Records the line, widens the content to it and sits its pieces on the line's bottom.
void _content::endLine(std::vector<Line>& lines, int32_t x, int32_t first, int32_t last, int32_t lineHeight)
{
    lines.push_back({x, first, last});
    m_width = std::max(m_width, x);
    for (int32_t i = first; i <= last; ++i)
        m_positions[size_t(i)].y += lineHeight - m_chunks[size_t(i)]->height;
}

// Needs the final m_width, so it runs after the last line is recorded. Code 8 gives (8 - 1) % 3 =
// 1, the centre; a slack of 7 then shifts the line by 3.
void _content::alignLines(const std::vector<Line>& lines, int16_t alignment)
{
    const int32_t column = (alignment < 1 || alignment > 9) ? 0 : (alignment - 1) % 3;
    if (column == 0)
        return;
    for (const Line& line : lines) {
        const int32_t slack = m_width - line.width;
        const int32_t shift = column == 2 ? slack : slack / 2;
        for (int32_t i = line.first; i <= line.last; ++i)
            m_positions[size_t(i)].x += shift;
    }
}

void _content::layout(int32_t wrapWidth, int16_t alignment)
{
    m_width = -1;
    m_height = -1;
    // Existing pieces are reused, so another layout with a different wrap width only places them
    // anew.
    if (m_chunks.empty())
        build();
    m_positions.assign(m_chunks.size(), ContentPosition{});

    std::vector<Line> lines;
    const int32_t count = int32_t(m_chunks.size());
    int32_t x = 0;
    int32_t y = 0;
    int32_t lineHeight = 0;
    int32_t first = 0;
    m_width = 0;
    for (int32_t i = 0; i < count; ++i) {
        const _contentChunk& piece = *m_chunks[size_t(i)];
        // A piece that does not fit starts the next line, unless it is alone on its line.
        if (wrapWidth != 0 && i > first && x + piece.width > wrapWidth) {
            // The gap after a line's last piece does not count. At wrap width 100, words of 40 and
            // 50 with gaps of 5 bring x to 100; a third word of 10 wraps and the line is recorded
            // as 95 wide.
            x -= m_chunks[size_t(i - 1)]->trailingGap;
            endLine(lines, x, first, i - 1, lineHeight);
            y += lineHeight;
            x = 0;
            lineHeight = 0;
            first = i;
        }
        m_positions[size_t(i)] = {x, y};
        x += piece.width + piece.trailingGap;
        lineHeight = std::max(lineHeight, piece.height);
        if (piece.lineBreak) {
            x -= piece.trailingGap;
            endLine(lines, x, first, i, lineHeight);
            y += lineHeight;
            x = 0;
            lineHeight = 0;
            first = i + 1;
        }
    }
    if (first < count) {
        x -= m_chunks[size_t(count - 1)]->trailingGap;
        endLine(lines, x, first, count - 1, lineHeight);
    }
    // After a final line break lineHeight is 0, so no empty line is added; otherwise this adds the
    // last, still open line.
    m_height = y + lineHeight;
    alignLines(lines, alignment);
}

}  // namespace zq
