#pragma once
// xmlTag: the small reader and writer of XML-like markup (frame layouts, info-panel texts,
// revision data): a tree of tags with attributes and text, found by name or by a '/' path.
//
// Not a full XML parser: entities are never expanded, there are no namespaces beyond a ':' in
// names and no CDATA. Declarations ("<?xml … ?>"), document types ("<!DOCTYPE …>") and comments
// ("<!-- … -->") are kept as opaque special nodes whose text is never followed. A text to parse
// holds at most 8 MiB, tags nest at most 256 levels deep and one parse builds at most 131,072 tags;
// beyond any of these the parse fails with a log line. Attribute values keep every byte of the
// markup.

#include "zqgen_lib/text/string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

class _shId;

class xmlAttribute {
public:
    xmlAttribute() = default;
    xmlAttribute(const char* attributeName, const char* attributeValue)
        : name(attributeName), value(attributeValue)
    {
    }
    virtual ~xmlAttribute() = default;

    _string name;
    _string value;
};

class xmlTag {
public:
    static constexpr int32_t kMaxTextBytes = 8 << 20;
    static constexpr int32_t kMaxDepth = 256;
    // Most tags one parse builds (parseNextTag, or parseAll over all its top-level tags).
    static constexpr int32_t kMaxTags = 1 << 17;
    // Longest piece of markup quoted in a log line.
    static constexpr int32_t kMaxLoggedPiece = 200;

    xmlTag();
    virtual ~xmlTag();
    xmlTag(const xmlTag&) = delete;
    xmlTag& operator=(const xmlTag&) = delete;

    // Parses consecutive top-level tags into new children until a call consumes nothing or
    // fails; true unless the last call failed.
    bool parseAll(const char* text, bool tidyText);
    // Parses the next tag of text (with its content and nested tags) into this tag: the number of
    // characters consumed, 0 when nothing is left, -1 on a syntax error (logged).
    int32_t parseNextTag(const char* text, bool tidyText);
    // Parses one piece of markup '<…>' into this tag's name, attributes and flags.
    bool parseTag(const char* markup);
    // The next piece of text: a whole comment, a tag up to its '>', or the text up to the next '<';
    // an unfinished tag or comment gives an empty piece.
    static _string nextToken(const char* text);

    xmlTag* getChild(int32_t index);
    int32_t getChildCount() const { return int32_t(children.size()); }
    // Index of the first child of that name (case ignored); -1 when none.
    int32_t findChild(const char* childName) const;
    // The descendant reached by matching the path's components from its current one on, one
    // level at a time (case ignored); null when one is missing. The cursor is left where it was.
    xmlTag* findByPath(_shId& path);
    int32_t findAttribute(const char* attributeName) const;
    // A new text with the value; a text without buffer when absent.
    _string getAttribute(const char* attributeName) const;
    void setAttribute(const char* attributeName, const char* value);
    void addChild(std::unique_ptr<xmlTag> child);
    // Calls f on this tag and then, depth first, on every descendant.
    void forEach(const std::function<void(xmlTag&)>& f);

    // Compact text of the tree.
    _string toText() const;
    // Indented text of the tree (indent in blanks).
    _string write(int32_t indent) const;

    std::vector<std::unique_ptr<xmlAttribute>> attributes;
    std::vector<std::unique_ptr<xmlTag>> children;
    _string name;
    _string text;
    bool closing = false;
    bool selfClosing = false;
    bool special = false;

private:
    void clear();
    bool parseMarkup(std::string_view markup);
    int32_t parseFrom(std::string_view all, size_t start, bool tidyText, int32_t depth, int32_t& tags);
    void tidy();
    void appendCompact(std::string& out) const;
    void appendOpening(std::string& out) const;
    void appendIndented(std::string& out, int32_t indent) const;
};

}  // namespace zq
