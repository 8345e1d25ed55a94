// xmlTag: parsing markup into a tree of tags, finding tags and attributes, writing trees back.

#include "zqgen_lib/markup/xml.h"

#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/text/shid.h"
#include "zqgen_lib/text/texthelpers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zq {

namespace {

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// The next piece of markup or text at the start of s (see xmlTag::nextToken).
std::string_view tokenAt(std::string_view s)
{
    if (s.empty())
        return {};
    // Comments are tested before plain tags because they may contain '>'. The search starts at 4
    // so that the opening dashes of "<!-->" are not taken for the end of the comment.
    if (startsWith(s, "<!--")) {
        const size_t end = s.find("-->", 4);
        return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 3);
    }
    if (s[0] == '<') {
        const size_t end = s.find('>');
        return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
    }
    return s.substr(0, s.find('<'));
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool isSpecialMarkup(std::string_view m)
{
    // The size check keeps the '?' before the final '>' apart from the prefix: the shortest match,
    // "<?xml?>", has it at index 5.
    const bool declaration = m.size() > 6 && startsWith(m, "<?xml") && m[m.size() - 2] == '?';
    return declaration || startsWith(m, "<!DOCTYPE") || startsWith(m, "<!--");
}

// The inside of a tag without line breaks and without blanks around '=', cut at blanks; quoted
// parts ("…") are kept whole, every byte as it stands.
std::vector<std::string> splitTagBody(std::string_view body)
{
    // Works in two passes: the first pulls each '=' tight against its neighbours, the second cuts
    // at blanks. The body a  b = "x = 1" becomes the pieces a and b="x = 1".
    std::string compact;
    bool quoted = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"')
            quoted = !quoted;
        if (quoted || c != '=') {
            compact += c;
            continue;
        }
        while (!compact.empty() && compact.back() == ' ')
            compact.pop_back();
        compact += '=';
        while (i + 1 < body.size() && body[i + 1] == ' ')
            ++i;
    }
    std::vector<std::string> pieces(1);
    quoted = false;
    for (const char c : compact) {
        if (c == '"')
            quoted = !quoted;
        if (c == ' ' && !quoted) {
            // A run of blanks opens only one new piece. Together with the removal of an empty last
            // piece below, this means no returned piece is empty, and a blank body gives an empty
            // list.
            if (!pieces.back().empty())
                pieces.emplace_back();
            continue;
        }
        pieces.back() += c;
    }
    if (pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

// A piece "name=value" split at its one unquoted '='; false for any other count.
bool splitAttribute(const std::string& piece, std::string& attributeName, std::string& value)
{
    // An '=' inside quotes does not count, so x="a=b" splits into x and a=b. A bare word or a=b=c
    // is refused, which makes the whole tag invalid in parseMarkup.
    size_t at = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '"')
            quoted = !quoted;
        if (piece[i] != '=' || quoted)
            continue;
        if (at != std::string::npos)
            return false;
        at = i;
    }
    if (at == std::string::npos)
        return false;
    attributeName = piece.substr(0, at);
    value = piece.substr(at + 1);
    // Quotes are optional, so a=5 is accepted too. The size check stops a lone quote from being
    // taken as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return true;
}

bool isNameText(const std::string& s)
{
    return _string(s.c_str()).isNameChars();
}

// A piece of markup as a log line quotes it.
std::string loggedPiece(std::string_view piece)
{
    return std::string(piece.substr(0, size_t(xmlTag::kMaxLoggedPiece)));
}

// The length of text, or -1 (logged) when it is longer than a parse may take.
int64_t checkedLength(const char* text)
{
    // Looking one byte past the limit tells a text of exactly the limit from a longer one without
    // scanning the rest. The limit also keeps the int32_t character counts in parseFrom from
    // overflowing.
    const size_t n = strnlen(text, size_t(xmlTag::kMaxTextBytes) + 1);
    if (n <= size_t(xmlTag::kMaxTextBytes))
        return int64_t(n);
    logError("[xml]: text longer than %d bytes not parsed.", xmlTag::kMaxTextBytes);
    return -1;
}

void appendBlanks(std::string& out, int32_t n)
{
    // A negative indent counts as none; without this check it would turn into a huge size_t.
    out.append(size_t(n > 0 ? n : 0), ' ');
}

}  // namespace

xmlTag::xmlTag() = default;

xmlTag::~xmlTag() = default;

void xmlTag::clear()
{
    attributes.clear();
    children.clear();
    name.clear();
    text.clear();
    closing = false;
    selfClosing = false;
    special = false;
}

// --- parsing ---

bool xmlTag::parseAll(const char* text, bool tidyText)
{
    if (!text)
        return true;
    const int64_t length = checkedLength(text);
    if (length < 0)
        return false;
    const std::string_view all(text, size_t(length));
    size_t pos = 0;
    // One counter serves all top-level tags, so the tag limit holds for the whole text and not for
    // each child.
    int32_t tags = 0;
    for (;;) {
        auto child = std::make_unique<xmlTag>();
        const int32_t used = child->parseFrom(all, pos, tidyText, 1, tags);
        // Zero also covers trailing text with no tag after it; the unused child is then simply
        // dropped.
        if (used == 0)
            return true;
        // The child is added before the failure check, so the tree keeps what was read up to the
        // fault.
        addChild(std::move(child));
        if (used < 0)
            return false;
        pos += size_t(used);
    }
}

int32_t xmlTag::parseNextTag(const char* text, bool tidyText)
{
    if (!text)
        return 0;
    const int64_t length = checkedLength(text);
    if (length < 0)
        return -1;
    int32_t tags = 0;
    return parseFrom(std::string_view(text, size_t(length)), 0, tidyText, 1, tags);
}

bool xmlTag::parseTag(const char* markup)
{
    return parseMarkup(markup ? std::string_view(markup) : std::string_view());
}

_string xmlTag::nextToken(const char* text)
{
    const std::string_view piece = tokenAt(text ? std::string_view(text) : std::string_view());
    _string out;
    out.assignN(int(piece.size()), piece.data());
    return out;
}

// Clears this tag first, then fills it step by step. On failure the parts already read stay: <a
// b="1" c> returns false but leaves the name a and the attribute b, which parseFrom relies on to
// keep a partial tag.
bool xmlTag::parseMarkup(std::string_view markup)
{
    clear();
    const std::string_view m = trimBlanks(markup);
    if (m.size() < 2 || m.front() != '<' || m.back() != '>')
        return false;
    // Special markup must be caught before the body is split, since its content need not follow
    // the attribute rules.
    if (isSpecialMarkup(m)) {
        special = true;
        text.assignN(int(m.size()), m.data());
        return true;
    }
    std::string_view body = m.substr(1, m.size() - 2);
    if (!body.empty() && body.back() == '/') {
        selfClosing = true;
        body.remove_suffix(1);
    }
    const std::vector<std::string> pieces = splitTagBody(body);
    if (pieces.empty())
        return false;
    // Indexing the first character is valid because splitTagBody returns no empty pieces.
    if (pieces[0][0] != '/') {
        name = pieces[0].c_str();
        for (size_t i = 1; i < pieces.size(); ++i) {
            std::string attributeName;
            std::string value;
            if (!splitAttribute(pieces[i], attributeName, value) || !isNameText(attributeName))
                return false;
            // A repeated attribute, compared without regard to case, overwrites the earlier value,
            // so the last one wins.
            setAttribute(attributeName.c_str(), value.c_str());
        }
        return true;
    }
    const std::string closingName = pieces[0].substr(1);
    // A closing tag may carry neither attributes nor a trailing '/'.
    if (selfClosing || pieces.size() != 1 || !isNameText(closingName))
        return false;
    closing = true;
    name = closingName.c_str();
    return true;
}

// Reads one tag with everything up to its closing tag, calling itself for nested tags. The result
// counts characters from start, so a caller adds it to its own position. The tags counter is
// shared by all levels of the recursion.
int32_t xmlTag::parseFrom(std::string_view all, size_t start, bool tidyText, int32_t depth, int32_t& tags)
{
    if (depth > kMaxDepth) {
        logError("[xml]: tags nested deeper than %d levels.", kMaxDepth);
        return -1;
    }
    size_t pos = start;
    std::string_view piece = tokenAt(all.substr(pos));
    // Text before the first tag is skipped and not stored, but its length still counts as
    // consumed.
    if (!piece.empty() && piece[0] != '<') {
        pos += piece.size();
        piece = tokenAt(all.substr(pos));
    }
    if (piece.empty())
        return 0;
    // Special and self-closing tags count towards the limit as well.
    if (++tags > kMaxTags) {
        logError("[xml]: more than %d tags not parsed.", kMaxTags);
        return -1;
    }
    // A malformed first piece keeps what was parsed before the fault.
    parseMarkup(piece);
    pos += piece.size();
    if (selfClosing || special)
        return int32_t(pos - start);

    int32_t result = 0;
    for (;;) {
        piece = tokenAt(all.substr(pos));
        // Running out of text ends the open tags without an error: "<a><b>x" gives 4 for the inner
        // tag and 7 for the outer one.
        if (piece.empty()) {
            result = int32_t(pos - start);
            break;
        }
        if (piece[0] != '<') {
            // Text after the first child is not collected, as the end of this method discards it
            // anyway.
            if (children.empty())
                text.append(std::string(piece).c_str());
            pos += piece.size();
            continue;
        }
        // This tag is only a probe to see whether the piece is valid and whether it closes the
        // current tag. The position stays put, so an opening piece is parsed again, this time into
        // the real child.
        xmlTag next;
        if (!next.parseMarkup(piece)) {
            logError("[xml]: tag '%s' not valid.", loggedPiece(piece).c_str());
            result = -1;
            break;
        }
        if (next.closing) {
            // A closing tag must match the innermost open one, ignoring case, so <a><b></a> fails
            // at </a>.
            if (!equalsNoCase(next.name.text(), name.text())) {
                logError("[xml]: %s found without opening tag.", loggedPiece(piece).c_str());
                result = -1;
                break;
            }
            pos += piece.size();
            if (tidyText)
                tidy();
            result = int32_t(pos - start);
            break;
        }
        auto child = std::make_unique<xmlTag>();
        // The pointer outlives the move because the vector owns the child by unique_ptr, and
        // growing it does not move the tag itself. Adding the child before parsing it keeps its
        // partial content in the tree if it fails.
        xmlTag* added = child.get();
        addChild(std::move(child));
        const int32_t used = added->parseFrom(all, pos, tidyText, depth + 1, tags);
        if (used < 0) {
            result = -1;
            break;
        }
        if (used == 0) {
            result = int32_t(pos - start);
            break;
        }
        pos += size_t(used);
    }
    // Mixed content keeps only the tags.
    if (!children.empty())
        text = "";
    return result;
}

void xmlTag::tidy()
{
    if (!text.hasText()) {
        text = "";
        return;
    }
    if (!text.hasContent()) {
        text.trim(" \t");
        return;
    }
    // Each line is trimmed, empty ones are dropped and the rest joined by a single "\n": the lines
    // "  a ", "" and " b" become "a\nb".
    std::vector<_string> lines;
    text.split("\r\n", lines, true);
    _string joined("");
    for (_string& line : lines) {
        line.trim(" \t");
        if (line.length() == 0)
            continue;
        if (joined.length() > 0)
            joined.append("\n");
        joined.append(line);
    }
    text = joined;
}

// --- look-ups ---

xmlTag* xmlTag::getChild(int32_t index)
{
    // The -1 that findChild returns for a missing name gives null here, which lets findByPath
    // chain the two calls.
    if (index < 0 || size_t(index) >= children.size())
        return nullptr;
    return children[size_t(index)].get();
}

int32_t xmlTag::findChild(const char* childName) const
{
    for (size_t i = 0; i < children.size(); ++i) {
        if (equalsNoCase(children[i]->name.text(), childName))
            return int32_t(i);
    }
    return -1;
}

xmlTag* xmlTag::findByPath(_shId& path)
{
    xmlTag* tag = this;
    int32_t steps = 0;
    for (;;) {
        tag = tag->getChild(tag->findChild(path.current()));
        // The tag is tested first, so a missing component does not move the cursor. Only
        // successful moves are counted, and exactly that many are undone below. For a path a/b/c
        // where b is missing, the cursor has moved once and goes back once.
        if (!tag || !path.next())
            break;
        ++steps;
    }
    for (; steps > 0; --steps)
        path.previous();
    return tag;
}

int32_t xmlTag::findAttribute(const char* attributeName) const
{
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (equalsNoCase(attributes[i]->name.text(), attributeName))
            return int32_t(i);
    }
    return -1;
}

_string xmlTag::getAttribute(const char* attributeName) const
{
    const int32_t i = findAttribute(attributeName);
    return i < 0 ? _string() : attributes[size_t(i)]->value;
}

void xmlTag::setAttribute(const char* attributeName, const char* value)
{
    const int32_t i = findAttribute(attributeName);
    if (i >= 0) {
        // Only the value changes; the attribute keeps its place and the spelling of its first
        // name.
        attributes[size_t(i)]->value = value;
        return;
    }
    attributes.push_back(std::make_unique<xmlAttribute>(attributeName, value));
}

void xmlTag::addChild(std::unique_ptr<xmlTag> child)
{
    if (child)
        children.push_back(std::move(child));
}

void xmlTag::forEach(const std::function<void(xmlTag&)>& f)
{
    // f runs before the loop starts, so children it adds to its own tag are visited as well. It
    // must not change the child list of a tag above it, because that list is being iterated at the
    // time.
    f(*this);
    for (const auto& child : children)
        child->forEach(f);
}

// --- writing ---

_string xmlTag::toText() const
{
    std::string out;
    appendCompact(out);
    return _string(out.c_str());
}

_string xmlTag::write(int32_t indent) const
{
    std::string out;
    appendIndented(out, indent);
    return _string(out.c_str());
}

void xmlTag::appendOpening(std::string& out) const
{
    // The final '>' is left to the caller, because the indented form may put a line break after
    // it. Values are written as they stand, matching a parser that expands no entities.
    out.append(closing ? "</" : "<");
    out += name.text();
    for (const auto& a : attributes) {
        out.append(" ");
        out += a->name.text();
        out.append("=\"");
        out += a->value.text();
        out.append("\"");
    }
    if (selfClosing)
        out.append("/");
}

void xmlTag::appendCompact(std::string& out) const
{
    if (special) {
        out += text.text();
        return;
    }
    // A tag without a name, such as a fresh one filled by parseAll, is a mere container: only its
    // children are written, with no markup of its own.
    if (name.length() == 0) {
        for (const auto& child : children)
            child->appendCompact(out);
        return;
    }
    appendOpening(out);
    out.append(">");
    out += text.text();
    for (const auto& child : children)
        child->appendCompact(out);
    // The opening part already ended in "/>", so no closing tag may follow.
    if (selfClosing)
        return;
    out.append("</");
    out += name.text();
    out.append(">");
}

void xmlTag::appendIndented(std::string& out, int32_t indent) const
{
    // Special nodes are written from the first column whatever the indent.
    if (special) {
        out += text.text();
        out.append("\n");
        return;
    }
    if (name.length() == 0) {
        // The container takes up a level although it writes nothing, so write(0) puts its children
        // at column 4 and write(-4) puts them at column 0.
        for (const auto& child : children)
            child->appendIndented(out, indent + 4);
        return;
    }
    const std::string_view content(text.text());
    // A tag with children or text of several lines spreads over lines of its own; one with a
    // single line of text stays together, as in <a>hi</a>.
    const bool block = !children.empty() || content.find('\n') != std::string_view::npos;
    appendBlanks(out, indent);
    appendOpening(out);
    if (!block) {
        out.append(">");
        out += text.text();
    } else {
        out.append(">\n");
        // Every line of the text on its own, empty lines kept.
        for (size_t from = 0; !content.empty() && from <= content.size();) {
            // Without a further line break find returns npos, and min turns that into the end of
            // the text. As from may equal the size, "a\n" gives the line "a" and then an empty
            // one.
            const size_t end = std::min(content.find('\n', from), content.size());
            appendBlanks(out, indent + 4);
            out += content.substr(from, end - from);
            out.append("\n");
            from = end + 1;
        }
    }
    for (const auto& child : children)
        child->appendIndented(out, indent + 4);
    if (!selfClosing) {
        // Only the block form puts the closing tag on a new line; otherwise blanks here would end
        // up inside the text.
        if (block)
            appendBlanks(out, indent);
        out.append("</");
        out += name.text();
        out.append(">");
    }
    out.append("\n");
}

}  // namespace zq
