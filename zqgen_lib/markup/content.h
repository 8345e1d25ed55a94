#pragma once
// _content and _contentChunk: the text of a frame-layout content cell, cut into pieces (words,
// icons, line ends) that a word-wrap layout places. The pieces are measured by the dialect that
// builds them (the game's rich text); this base knows only their sizes, so it needs no fonts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class _content;
class _frame;

// One piece of content: a word with the spaces after it, an icon, or an empty line end.
class _contentChunk {
public:
    _contentChunk() = default;
    _contentChunk(const _contentChunk&) = delete;
    _contentChunk& operator=(const _contentChunk&) = delete;
    virtual ~_contentChunk() = default;

    bool hasLineBreak() const { return lineBreak; }
    // The piece's text; null for icons.
    const char* getText() const { return hasText ? text.c_str() : nullptr; }

    int32_t trailingGap = 0;  // pixels of the spaces after the piece
    int32_t width = 0;
    int32_t height = 0;
    bool lineBreak = false;  // a new line starts after this piece
    bool hasText = false;
    std::string text;
    _content* owner = nullptr;
};

// A piece's place inside its content, relative to the content's top-left corner.
struct ContentPosition {
    int32_t x = 0;
    int32_t y = 0;
};

class _content {
public:
    _content() = default;
    _content(const _content&) = delete;
    _content& operator=(const _content&) = delete;
    virtual ~_content();

    // Cuts the raw text into pieces; the dialect decides what its codes mean.
    virtual void build() = 0;

    // Clears the content and keeps a copy of the text (length -1: up to the terminating zero).
    void setText(const char* text, int32_t length = -1);
    // Drops the text and the pieces; width and height become -1.
    void clear();
    // Builds the pieces when there are none and places them, wrapping at wrapWidth (0: never);
    // only the horizontal part of the 1-to-9 alignment is used.
    void layout(int32_t wrapWidth, int16_t alignment);

    const std::string& getText() const { return m_text; }
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    int32_t chunkCount() const { return int32_t(m_chunks.size()); }
    const _contentChunk& chunk(int32_t index) const { return *m_chunks[size_t(index)]; }
    // Valid after layout, one per piece.
    const ContentPosition& position(int32_t index) const { return m_positions[size_t(index)]; }
    int32_t positionCount() const { return int32_t(m_positions.size()); }

    _frame* getOwner() const { return m_owner; }
    void setOwner(_frame* frame) { m_owner = frame; }

protected:
    // Takes a finished piece as the next one in text order.
    void appendChunk(std::unique_ptr<_contentChunk> chunk);

private:
    struct Line {
        int32_t width;
        int32_t first;
        int32_t last;
    };
    void endLine(std::vector<Line>& lines, int32_t x, int32_t first, int32_t last, int32_t lineHeight);
    void alignLines(const std::vector<Line>& lines, int16_t alignment);

    std::string m_text;
    _frame* m_owner = nullptr;
    std::vector<std::unique_ptr<_contentChunk>> m_chunks;
    std::vector<ContentPosition> m_positions;
    int32_t m_width = -1;
    int32_t m_height = -1;
};

// Makes a new, empty content object for every content cell of a frame layout; the application
// installs the game's rich text at start-up. Null until then (cells are then left empty).
using ContentFactory = _content* (*)();
void setContentFactory(ContentFactory factory);
ContentFactory getContentFactory();

}  // namespace zq
