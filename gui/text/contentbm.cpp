// _content_bm: cutting rich text into measured pieces by its inline codes.

#include "gui/text/contentbm.h"

#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfx.h"
#include "gui/text/contenticonlookup.h"
#include "zqgen_lib/text/texthelpers.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Rich text is read once from left to right and cut into pieces that each have a single font,
// colour and underline state. The content's build gives its text and this global style to a
// builder, which keeps one piece open, closes it when a word, line or style ends, and measures it
// at that moment. Fonts, delta and default colour must therefore be in place before build; later
// changes do not reach finished pieces.
CContentStyle g_contentStyle;

const CFont* CContentStyle::fontForSize(int32_t size) const
{
    // The sum is made in 64 bits so that it cannot overflow. Size 7 with a delta of 3 gives 10 and
    // is clamped to 8. The entry returned may be null.
    const int64_t n = std::clamp<int64_t>(int64_t(size) + fontDelta, 0, kLargestCodeFont);
    return fonts[n];
}

// The icon number has to be set before this call, since it decides between text and icon. A null
// text counts as empty, and a null font gives a piece of size 0.
void _contentChunk_bm::set(const char* pieceText, const CFont* pieceFont, bool underlined, uint32_t argb, bool endsLine)
{
    color = argb;
    lineBreak = endsLine;
    if (!isIcon()) {
        hasText = true;
        text = pieceText ? pieceText : "";
        font = pieceFont;
        underline = underlined;
        width = font ? font->getTextWidth(int32_t(text.size()), text.c_str()) : 0;
        height = font ? font->getLineHeight() : 0;
        return;
    }
    hasText = false;
    text.clear();
    font = nullptr;
    underline = false;
    const PUREGFX* sprite = contentIconLookup(icon).sprite;
    // The growth counts on both sides: a sprite 16 wide grown by 2 measures 20. Without a sprite
    // the growth alone remains.
    width = (sprite ? sprite->sFullWidth : 0) + 2 * iconGrow;
    height = (sprite ? sprite->sHeight : 0) + 2 * iconGrow;
}

_content* _content_bm::create()
{
    return new _content_bm;
}

namespace {

// Also the largest int16_t, so the icon number fits its field after the cast.
constexpr int32_t kMaxCodeNumber = 32767;

// A signed decimal number at the start of s, saturating at ±32767; 0 without digits. The
// position after it goes to end.
int32_t codeNumber(std::string_view s, size_t& end)
{
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative)
        ++i;
    int32_t n = 0;
    // Limiting after each digit keeps n * 10 + 9 far below overflow, however many digits follow:
    // 99999 ends as 32767.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        n = std::min(kMaxCodeNumber, n * 10 + (s[i] - '0'));
    end = i;
    return negative ? -n : n;
}

// The state of one build: the style stacks, the piece in progress and the word's characters.
class RichTextBuilder {
public:
    RichTextBuilder(const CContentStyle& style, std::vector<std::unique_ptr<_contentChunk>>& out)
        : m_style(style), m_out(out)
    {
        // These bottom entries stay, because pop leaves the last one, so back() is valid
        // throughout.
        m_fonts.push_back(style.fontForSize(0));
        m_colors.push_back(style.defaultColor);
    }

    void run(const std::string& text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // The search runs across line feeds, so a bracket closed on a later line still forms
            // one code.
            const size_t close = c == '[' ? text.find(']', i + 1) : std::string::npos;
            if (c == '\n')
                lineFeed();
            else if (c == ' ')
                space();
            else if (close != std::string::npos) {
                code(std::string_view(text).substr(i + 1, close - i - 1));
                // The loop's increment then steps past the closing bracket.
                i = close;
            } else
                character(c);
        }
        if (m_piece)
            finish(false);
    }

private:
    void makePiece()
    {
        if (!m_piece)
            m_piece = std::make_unique<_contentChunk_bm>();
    }

    // Needs an open piece. The move leaves m_piece null, which is how the other methods know that
    // a new one has to be started.
    void finish(bool lineBreak)
    {
        m_piece->set(m_word.c_str(), m_fonts.back(), m_underline, m_colors.back(), lineBreak);
        m_out.push_back(std::move(m_piece));
        m_word.clear();
    }

    // A blank line still gets an empty piece, so it takes its height from the current font.
    void lineFeed()
    {
        makePiece();
        finish(true);
        m_breakPending = false;
    }

    // Spaces add to the gap of the open piece and not to its text or width; at the start of a line
    // they create an empty piece to carry the gap.
    void space()
    {
        makePiece();
        const CFont* font = m_fonts.back();
        if (font)
            m_piece->trailingGap += font->getCharWidth(' ');
    }

    void character(char c)
    {
        // A hyphen ends its piece as soon as another character follows: "well-known" becomes
        // "well-" and "known".
        if (m_breakPending) {
            if (m_piece)
                finish(false);
            m_breakPending = false;
        }
        if (m_piece && m_piece->trailingGap != 0)
            finish(false);
        makePiece();
        if (c == '-')
            m_breakPending = true;
        m_word += c;
    }

    void code(std::string_view raw)
    {
        // The open piece is closed before the style changes, because finish reads the current
        // font, colour and underline. Unknown codes split a word too.
        if (m_piece)
            finish(false);
        std::string lower(raw);
        for (char& ch : lower)
            ch = toLowerChar(ch);
        const std::string_view s(lower);
        size_t end = 0;
        if (s == "/u")
            m_underline = false;
        else if (s == "u")
            m_underline = true;
        else if (s == "/f")
            pop(m_fonts);
        else if (s == "/c")
            pop(m_colors);
        else if (s.starts_with("f:"))
            m_fonts.push_back(m_style.fontForSize(codeNumber(s.substr(2), end)));
        else if (s.starts_with("c:"))
            m_colors.push_back(rgbaToArgb(hexToInt(std::string(s.substr(2)).c_str())));
        else if (s.starts_with("i:"))
            icon(s.substr(2));
    }

    void icon(std::string_view s)
    {
        size_t end = 0;
        m_piece = std::make_unique<_contentChunk_bm>();
        // Negative numbers become 0, since -1 would mark the piece as text.
        m_piece->icon = int16_t(std::max(0, codeNumber(s, end)));
        if (end < s.size() && s[end] == ',')
            m_piece->iconGrow = int16_t(std::clamp(codeNumber(s.substr(end + 1), end), -1000, 1000));
        // The piece stays open to collect following spaces or a line feed, but the next character
        // must start a new one.
        m_breakPending = true;
    }

    // Moves alpha from the low byte to the top: FF800040 becomes 40FF8000.
    static uint32_t rgbaToArgb(uint32_t v) { return (v << 24) | (v >> 8); }

    template <class T>
    static void pop(std::vector<T>& stack)
    {
        // A closing code without an opening one changes nothing.
        if (stack.size() > 1)
            stack.pop_back();
    }

    const CContentStyle& m_style;
    std::vector<std::unique_ptr<_contentChunk>>& m_out;
    std::vector<const CFont*> m_fonts;
    std::vector<uint32_t> m_colors;
    bool m_underline = false;
    bool m_breakPending = false;
    std::unique_ptr<_contentChunk_bm> m_piece;
    std::string m_word;
};

}  // namespace

void _content_bm::build()
{
    std::vector<std::unique_ptr<_contentChunk>> pieces;
    RichTextBuilder(g_contentStyle, pieces).run(getText());
    for (std::unique_ptr<_contentChunk>& piece : pieces)
        appendChunk(std::move(piece));
}

}  // namespace zq
