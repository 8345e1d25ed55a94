#pragma once
// The dedicated server's console text: one buffer of 5,000 bytes holding the server's output,
// the oldest lines dropped when it is full, and the first line the server's window shows so that
// it always follows the newest output.

#include <cstdint>
#include <string>

namespace zq {

class CConsoleBuffer {
public:
    static constexpr int16_t kCapacity = 5000;
    static constexpr int16_t kDefaultVisibleLines = 20;
    // The server's window shows its client height divided by this many pixels of lines.
    static constexpr int32_t kLineHeightPixels = 13;

    // Starts the text anew with the start-up banner.
    void init();
    // Leaves no text; init must run again before further use.
    void free();
    // Appends the text, first dropping the oldest lines while it would not fit; of a text as long
    // as the whole buffer only the last capacity - 1 bytes are kept.
    void append(const char* text);
    // The text from the first visible line on; empty when there is no text or fewer lines.
    std::string visibleText() const;
    void setVisibleLines(int16_t lines) { m_visibleLines = lines; }

    bool exists() const { return m_exists; }
    const std::string& text() const { return m_text; }
    int16_t firstLine() const { return m_firstLine; }
    int16_t visibleLines() const { return m_visibleLines; }

private:
    void dropOldestLine();

    std::string m_text;
    bool m_exists = false;
    int16_t m_capacity = kCapacity;
    int16_t m_firstLine = 0;
    int16_t m_visibleLines = kDefaultVisibleLines;
};

// The dedicated server's console buffer, used on the main thread.
void ConsoleBufferInit();
void ConsoleBufferFree();
void ConsoleBufferAppend(const char* text);
std::string ConsoleBufferGetText();
// The window's client height in pixels sets the visible line count.
void ConsoleBufferSetClientHeight(int32_t height);

}  // namespace zq
