// The text of an expression while it compiles: its string literals and matching brackets.

#include "zqscript_lib/compiler/scriptexpressiontext.h"

#include <algorithm>

#include "zqscript_lib/compiler/scriptsource.h"

namespace zq {

namespace {

// Pairs every opening character with the closing one that brings the count back, one stack for
// all kinds: isOpen and isClose say which characters count at a position.
template <typename Open, typename Close>
std::vector<int32_t> matchPairs(const std::string& text, Open isOpen, Close isClose)
{
    std::vector<int32_t> partner(text.size(), -1);
    std::vector<int32_t> open;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isOpen(i)) {
            open.push_back(static_cast<int32_t>(i));
        } else if (isClose(i) && !open.empty()) {
            partner[static_cast<size_t>(open.back())] = static_cast<int32_t>(i);
            open.pop_back();
        }
    }
    return partner;
}

}  // namespace

CScriptExpressionText::CScriptExpressionText(std::string text, PairTest pairs)
    : shared(std::make_shared<const std::string>(std::move(text))), normalised(pairs != nullptr)
{
    const std::string& chars = *shared;
    const size_t n = chars.size();
    const std::vector<bool> mask = scriptStringMask(chars);
    nextClear.assign(n + 1, static_cast<int32_t>(n));
    nextString.assign(n + 1, static_cast<int32_t>(n));
    for (size_t i = n; i-- > 0;) {
        nextClear[i] = mask[i] ? nextClear[i + 1] : static_cast<int32_t>(i);
        nextString[i] = mask[i] ? static_cast<int32_t>(i) : nextString[i + 1];
    }
    // The string state after every character, as scriptStringMask toggles it.
    openAfter.assign(n, false);
    bool open = false;
    for (size_t i = 0; i < n; ++i) {
        if (chars[i] == '"' && (i == 0 || chars[i - 1] != '\\'))
            open = !open;
        openAfter[i] = open;
    }
    if (normalised) {
        unsettledBefore.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            const bool openBefore = i > 0 && openAfter[i - 1];
            const bool quote = chars[i] == '"' && (i == 0 || chars[i - 1] != '\\');
            bool unsettled = false;
            if (i + 1 < n && quote)
                unsettled = openBefore && chars[i + 1] == '"';
            else if (i + 1 < n)
                unsettled = !openBefore && pairs(chars[i], chars[i + 1]);
            unsettledBefore[i + 1] = unsettledBefore[i] + (unsettled ? 1 : 0);
        }
    }
    const auto is = [&](size_t i, char c) { return chars[i] == c && !mask[i]; };
    paren = matchPairs(chars, [&](size_t i) { return is(i, '('); }, [&](size_t i) { return is(i, ')'); });
    group = matchPairs(chars, [&](size_t i) { return is(i, '(') || is(i, '['); },
                       [&](size_t i) { return is(i, ')') || is(i, ']'); });
    bracket = matchPairs(chars, [&](size_t i) { return chars[i] == '['; }, [&](size_t i) { return chars[i] == ']'; });
}

bool CScriptExpressionText::startsClean(int32_t i) const
{
    if (i <= 0 || i >= size())
        return true;
    // Outside a literal before i, and no backslash that would hide a quote at i from the whole.
    const std::string& chars = *shared;
    const bool quoteAfterBackslash = chars[static_cast<size_t>(i)] == '"' && chars[static_cast<size_t>(i) - 1] == '\\';
    return !quoteAfterBackslash && !openAfter[static_cast<size_t>(i) - 1];
}

bool CScriptExpressionText::isSettled(int32_t begin, int32_t end) const
{
    if (!normalised || !startsClean(begin))
        return false;
    // Positions begin .. end - 2: the last character has no partner inside the part.
    return end - begin < 2 || unsettledBefore[static_cast<size_t>(end) - 1] == unsettledBefore[static_cast<size_t>(begin)];
}

bool ScriptTextSpan::hasStringIn(int32_t from, int32_t to) const
{
    if (zero && from == 0)
        ++from;
    return from < to && source->stringFrom(at(from)) < at(to);
}

ScriptTextSpan ScriptTextSpan::sub(int32_t from, int32_t to) const
{
    ScriptTextSpan part = *this;
    part.zero = zero && from == 0 && to > 0;
    part.begin = zero && from == 0 ? begin : at(from);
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
    return sub(from, to);
}

CScriptParam::SharedSource ScriptTextSpan::shared(std::string (*form)(const std::string&)) const
{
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
