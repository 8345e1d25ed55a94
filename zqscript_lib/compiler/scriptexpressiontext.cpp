// The text of an expression while it compiles: its string literals and matching brackets.

#include "zqscript_lib/compiler/scriptexpressiontext.h"

#include <algorithm>

#include "zqscript_lib/compiler/scriptsource.h"


namespace zq {

namespace {

// Pairs an opening character with the closing one that brings the count back.
struct PairStack {
    std::vector<int32_t> open;
    void push(int32_t position) { open.push_back(position); }
    // The opening position the closing one at position answers, or -1.
    int32_t pop()
    {
        // A closing character with no opener yields -1, which answer() ignores, so unbalanced text
        // leaves no partner instead of failing.
        if (open.empty())
            return -1;
        const int32_t position = open.back();
        open.pop_back();
        return position;
    }
};

}  // namespace

CScriptExpressionText::CScriptExpressionText(std::string text, PairTest pairs)
    : shared(std::make_shared<const std::string>(std::move(text))), normalised(pairs != nullptr)
{
    // The parameter has been moved from by now, so the characters must be read through the shared
    // string.
    const std::string& chars = *shared;
    const int32_t n = size();
    // One extra cell stands past the last character, so the backward pass can read the cell after
    // any position and empty text still has one cell.
    cells.assign(static_cast<size_t>(n) + 1, Cell());
    PairStack parens;
    PairStack groups;
    PairStack brackets;
    bool open = false;
    int32_t unsettled = 0;
    for (int32_t i = 0; i < n; ++i) {
        Cell& cell = cells[static_cast<size_t>(i)];
        const char c = chars[static_cast<size_t>(i)];
        // As scriptStringMask reads it: a quote not after a backslash opens or closes a literal.
        const bool quote = c == '"' && (i == 0 || chars[static_cast<size_t>(i) - 1] != '\\');
        const bool openBefore = open;
        cell.masked = openBefore || quote;
        if (quote)
            open = !open;
        cell.openAfter = open;
        cell.unsettledBefore = unsettled;
        // Counts adjacent pairs by their first character: outside literals the pair test decides,
        // and at a quote only a closing one directly followed by another counts. Without a pair
        // test the count stays 0.
        if (normalised && i + 1 < n) {
            const char next = chars[static_cast<size_t>(i) + 1];
            if (quote ? openBefore && next == '"' : !openBefore && pairs(c, next))
                ++unsettled;
        }
        // Handled before the masked check, so brackets inside literals count here but not in
        // groups. In ["]"] the bracket partner of 0 is 2, while its group partner is 4.
        if (c == '[')
            brackets.push(i);
        else if (c == ']')
            answer(brackets.pop(), i, &Cell::bracket);
        if (cell.masked)
            continue;
        if (c == '(') {
            parens.push(i);
            groups.push(i);
        } else if (c == '[') {
            groups.push(i);
        } else if (c == ')') {
            // The paren stack sees only round brackets, while groups mixes both kinds without
            // comparing them: in (a] position 0 gets group partner 2 but no paren partner.
            answer(parens.pop(), i, &Cell::paren);
            answer(groups.pop(), i, &Cell::group);
        } else if (c == ']') {
            answer(groups.pop(), i, &Cell::group);
        }
    }
    cells[static_cast<size_t>(n)].unsettledBefore = unsettled;
    cells[static_cast<size_t>(n)].nextClear = n;
    cells[static_cast<size_t>(n)].nextString = n;
    // Runs backwards because each cell takes its answer from the one after it. For a"b"c,
    // nextString of 0 is 1 and nextClear of 1 is 4; a result of n means there is none.
    for (int32_t i = n; i-- > 0;) {
        Cell& cell = cells[static_cast<size_t>(i)];
        const Cell& after = cells[static_cast<size_t>(i) + 1];
        cell.nextClear = cell.masked ? after.nextClear : i;
        cell.nextString = cell.masked ? i : after.nextString;
    }
}

void CScriptExpressionText::answer(int32_t open, int32_t close, int32_t Cell::*partner)
{
    // Only the opening cell is written; the closing one keeps no link back.
    if (open >= 0)
        cells[static_cast<size_t>(open)].*partner = close;
}

bool CScriptExpressionText::startsClean(int32_t i) const
{
    if (i <= 0 || i >= size())
        return true;
    // Outside a literal before i, and no backslash that would hide a quote at i from the whole.
    const std::string& chars = *shared;
    // In a\"b the whole text takes the quote at 2 as plain, but a part starting there would have
    // no backslash before it and would open a literal.
    const bool quoteAfterBackslash = chars[static_cast<size_t>(i)] == '"' && chars[static_cast<size_t>(i) - 1] == '\\';
    return !quoteAfterBackslash && !cells[static_cast<size_t>(i) - 1].openAfter;
}

bool CScriptExpressionText::isSettled(int32_t begin, int32_t end) const
{
    // Without a pair test nothing was counted, so equal counts would prove nothing.
    if (!normalised || !startsClean(begin))
        return false;
    // Positions begin .. end - 2: the last character has no partner inside the part.
    return end - begin < 2 || cell(end - 1).unsettledBefore == cell(begin).unsettledBefore;
}

bool ScriptTextSpan::hasStringIn(int32_t from, int32_t to) const
{
    // Index 0 is then the added '0', which has no place in the source text.
    if (zero && from == 0)
        ++from;
    return from < to && source->stringFrom(at(from)) < at(to);
}

ScriptTextSpan ScriptTextSpan::sub(int32_t from, int32_t to) const
{
    ScriptTextSpan part = *this;
    part.zero = zero && from == 0 && to > 0;
    part.begin = zero && from == 0 ? begin : at(from);
    // The clamp keeps end from falling below begin, since str() casts their difference to an
    // unsigned length.
    part.end = std::max(part.begin, at(to));
    return part;
}

ScriptTextSpan ScriptTextSpan::trimmed(bool allBlanks) const
{
    const auto blank = [allBlanks](char c) { return allBlanks ? scriptIsBlank(c) : c == ' '; };
    int32_t from = 0;
    int32_t to = size();
    while (from < to && blank((*this)[from]))
        ++from;
    while (to > from && blank((*this)[to - 1]))
        --to;
    // If everything is blank, from has reached to and the result is an empty part.
    return sub(from, to);
}

CScriptParam::SharedSource ScriptTextSpan::shared(std::string (*form)(const std::string&)) const
{
    // Passes positions in the shared text, with the zero flag kept separately because that digit
    // is not in the text.
    return {source->sharedText(), static_cast<uint32_t>(begin), static_cast<uint32_t>(end), zero, form};
}

std::string ScriptTextSpan::str() const
{
    std::string text;
    text.reserve(static_cast<size_t>(size()));
    if (zero)
        text += '0';
    text.append(source->text(), static_cast<size_t>(begin), static_cast<size_t>(end - begin));
    return text;
}

}  // namespace zq
