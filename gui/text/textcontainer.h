#pragma once
// CTextContainer: a store of text lines with a fixed capacity (the oldest lines drop out) or one
// that grows. Text is appended to the last line; line breaks start new lines. A line holds at
// most kMaxLineLength characters: longer pieces are cut there.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CTextContainer {
public:
    static constexpr int32_t kMaxLineLength = 16383;

    // One empty line, capacity 1, not growable.
    CTextContainer();
    virtual ~CTextContainer() = default;

    // Drops the first n lines (at most all); the rest move up and the last line drops by n.
    virtual void removeFirstLines(int32_t n);
    // Grows with empty lines or drops lines from the end; the last line stays below n.
    virtual void setMaxLines(int32_t n);
    // Empties every line; the last line becomes 0.
    virtual void clear();

    // Appends text: the first piece continues the last line, each line break starts a new one.
    void addText(const char* text);
    void setGrowable() { m_growable = 1; }
    bool isGrowable() const { return m_growable != 0; }
    // The text of a line; null when out of range.
    const char* lineText(int32_t index) const;
    int32_t lineLength(int32_t index) const;
    // Inserts text at a character position of a line (clamped to the line); an index with bit 15
    // set is ignored, and the line is cut at the longest length.
    void insertText(int32_t index, int32_t position, const char* text);
    void deleteChar(int32_t index, int32_t position);
    // Removes a line; the lines after it move up. A growable store shrinks by one line.
    void removeLine(int32_t index);

    int32_t lastLine() const { return m_lastLine; }
    int32_t capacity() const { return m_capacity; }

protected:
    bool isLine(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(m_lines.size()); }

    std::vector<std::string> m_lines;
    int16_t m_lastLine = 0;
    int16_t m_capacity = 1;
    uint8_t m_growable = 0;
};

}  // namespace zq
