#pragma once
// The text of an expression while it compiles, with its string literals and matching brackets
// found once, and the parts of it that the nesting levels of the expression work on.
//
// A nested operand is compiled from a part of its parent's text instead of from a copy: every
// scan of a level jumps over the literals and the bracketed parts it does not look into, so an
// expression compiles in time that grows with its length, however deep it nests.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zqscript_lib/program/scriptparam.h"

namespace zq {

class CScriptExpressionText {
public:
    // Says whether the two characters form an operator that the rewriting replaces.
    using PairTest = bool (*)(char first, char second);

    // A text from outside (pairs null), or one that has been through the expression compiler's
    // rewriting (operators in their one-character forms, no blanks): a part of that compiles as
    // it stands unless the rewriting would still change it (see isSettled).
    CScriptExpressionText(std::string text, PairTest pairs);
    CScriptExpressionText(const CScriptExpressionText&) = delete;
    CScriptExpressionText& operator=(const CScriptExpressionText&) = delete;

    const std::string& text() const { return *shared; }
    const std::shared_ptr<const std::string>& sharedText() const { return shared; }
    int32_t size() const { return static_cast<int32_t>(shared->size()); }
    char operator[](int32_t i) const { return (*shared)[static_cast<size_t>(i)]; }

    // Inside a string literal (its quotes included), as scriptStringMask reads the whole text.
    bool inString(int32_t i) const { return cell(i).masked; }
    // The first position at or after i outside (inside) a string literal; size() when none.
    int32_t clearFrom(int32_t i) const { return cell(i).nextClear; }
    int32_t stringFrom(int32_t i) const { return cell(i).nextString; }
    // The partner of the opening character at i, or -1: ")" of "(" outside strings; ")" or "]" of
    // "(" or "[" outside strings, whichever closes it; "]" of "[" counting every bracket.
    int32_t closeParen(int32_t i) const { return cell(i).paren; }
    int32_t closeGroup(int32_t i) const { return cell(i).group; }
    int32_t closeBracket(int32_t i) const { return cell(i).bracket; }
    // True when a part that starts at i reads its string literals as the whole text does there.
    bool startsClean(int32_t i) const;
    // True for a rewritten text when the rewriting would leave its part [begin, end) as it is: it
    // starts clean, and no operator pair or pair of quotes that joins literals stands in it (a
    // blank between the characters of an operator kept them apart in the whole text).
    bool isSettled(int32_t begin, int32_t end) const;

private:
    // What is known of one position (and of the end, for the counts).
    struct Cell {
        int32_t nextClear = 0;
        int32_t nextString = 0;
        int32_t paren = -1;
        int32_t group = -1;
        int32_t bracket = -1;
        // The positions before this one where the rewriting would change a part that holds
        // the character after them too.
        int32_t unsettledBefore = 0;
        bool masked = false;
        bool openAfter = false;
    };
    const Cell& cell(int32_t i) const { return cells[static_cast<size_t>(i)]; }
    void answer(int32_t open, int32_t close, int32_t Cell::*partner);

    std::shared_ptr<const std::string> shared;
    bool normalised;
    std::vector<Cell> cells;
};

// A part [begin, end) of an expression text, optionally with a "0" before it (an expression that
// starts with "-" is read as "0-..."). Positions given to and answered by the methods count from
// the part's first character, the "0" included.
struct ScriptTextSpan {
    const CScriptExpressionText* source = nullptr;
    int32_t begin = 0;
    int32_t end = 0;
    bool zero = false;

    ScriptTextSpan() = default;
    explicit ScriptTextSpan(const CScriptExpressionText& text) : source(&text), end(text.size()) {}

    int32_t size() const { return end - begin + (zero ? 1 : 0); }
    bool empty() const { return size() == 0; }
    char operator[](int32_t k) const { return isZero(k) ? '0' : (*source)[at(k)]; }
    char front() const { return (*this)[0]; }
    char back() const { return (*this)[size() - 1]; }
    bool inString(int32_t k) const { return !isZero(k) && source->inString(at(k)); }
    // Past the string literal that holds k.
    int32_t skipString(int32_t k) const { return local(std::min(source->clearFrom(at(k)), end)); }
    // True when a character of [from, to) lies inside a string literal.
    bool hasStringIn(int32_t from, int32_t to) const;
    // The partner of the opening character at k inside this part, or -1.
    int32_t closeParen(int32_t k) const { return isZero(k) ? -1 : inside(source->closeParen(at(k))); }
    int32_t closeGroup(int32_t k) const { return isZero(k) ? -1 : inside(source->closeGroup(at(k))); }
    int32_t closeBracket(int32_t k) const { return isZero(k) ? -1 : inside(source->closeBracket(at(k))); }

    ScriptTextSpan sub(int32_t from, int32_t to) const;
    ScriptTextSpan sub(int32_t from) const { return sub(from, size()); }
    // Without the blanks (or also tabs and line ends) at both ends.
    ScriptTextSpan trimmed(bool allBlanks) const;
    bool isSettled() const { return source->isSettled(begin, end); }
    std::string str() const;
    // The part as the source text of an operand, made when it is asked for (form applied then).
    CScriptParam::SharedSource shared(std::string (*form)(const std::string&) = nullptr) const;

private:
    bool isZero(int32_t k) const { return zero && k == 0; }
    int32_t at(int32_t k) const { return begin + k - (zero ? 1 : 0); }
    int32_t local(int32_t position) const { return position - begin + (zero ? 1 : 0); }
    int32_t inside(int32_t position) const { return (position >= 0 && position < end) ? local(position) : -1; }
};

}  // namespace zq
