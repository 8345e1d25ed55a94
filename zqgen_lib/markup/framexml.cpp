// Parsing the frame-layout markup ("sfh", "sfv", "cf", "blank" tags) into frames.

#include "zqgen_lib/markup/aligntable.h"
#include "zqgen_lib/markup/content.h"
#include "zqgen_lib/markup/frame.h"
#include "zqgen_lib/markup/xml.h"
#include "zqgen_lib/text/texthelpers.h"

#include <algorithm>

namespace zq {

namespace {

// This is the largest int16_t, so the cast for setType in commonAttributes cannot change a parsed
// number.
constexpr int32_t kMaxNumber = 32767;

// The attribute's value; null when it is absent or empty.
const char* attribute(const xmlTag& tag, const char* name)
{
    // The result points into the tag's own attribute and is not a copy, so it must not be used
    // after the tag is gone or the value is replaced.
    const int32_t index = tag.findAttribute(name);
    if (index < 0)
        return nullptr;
    const char* value = tag.attributes[size_t(index)]->value.c_str();
    return value && *value ? value : nullptr;
}

// The leading decimal digits of a value, saturating at 32767; 0 without digits.
int32_t number(const char* value)
{
    int32_t n = 0;
    // Clamping after each digit keeps n * 10 within int32_t however long the value is. "40000"
    // reaches 4000 and then clamps to 32767, "12px" gives 12, and "-5" gives 0 because the sign is
    // no digit.
    for (const char* p = value; *p >= '0' && *p <= '9'; ++p)
        n = std::min(kMaxNumber, n * 10 + (*p - '0'));
    return n;
}

// Sets target from the first attribute present: fixedName as n, else variableName as -n.
void sizeAttribute(const xmlTag& tag, const char* fixedName, const char* variableName, int32_t& target)
{
    // The sign tells the two kinds apart: fixwidth="120" stores 120 and varwidth="50" stores -50.
    // With neither present the target keeps its value, so a caller's default must be set before
    // the call.
    if (const char* fixed = attribute(tag, fixedName))
        target = number(fixed);
    else if (const char* variable = attribute(tag, variableName))
        target = -number(variable);
}

// The "align" value's code in g_idsAlign; top left (1) for an unknown value.
int16_t alignmentCode(const char* name)
{
    const int32_t code = g_idsAlign.getId(name);
    return code > 0 ? int16_t(code) : int16_t(1);
}

void commonAttributes(const xmlTag& tag, _frame& frame)
{
    if (const char* type = attribute(tag, "type"))
        frame.setType(int16_t(number(type)));
    if (const char* spacing = attribute(tag, "spacing"))
        frame.setSpacing(number(spacing));
    if (const char* align = attribute(tag, "align"))
        frame.setAlignment(alignmentCode(align));
    // These two are set even when absent, with null then passed on; type, spacing and align leave
    // the frame's own defaults alone instead.
    frame.setCustom(attribute(tag, "custom"));
    frame.setTooltip(attribute(tag, "tooltip"));
}

std::unique_ptr<_frame> splitFromTag(const xmlTag& tag, int16_t splitType, int32_t depth)
{
    auto split = std::make_unique<_frame_splitFrame>(splitType);
    sizeAttribute(tag, "fixwidth", "varwidth", split->sWidth);
    // Nested tags go back through frameFromTag one level deeper, which is how its depth limit
    // bounds this recursion. A child that is not a layout tag comes back as null.
    for (const std::unique_ptr<xmlTag>& child : tag.children)
        split->subframe_add(_frame_xmlSplitFrame::frameFromTag(*child, depth + 1));
    return split;
}

std::unique_ptr<_frame> blankFromTag(const xmlTag& tag)
{
    auto blank = std::make_unique<_frame_blankFrame>();
    // A blank without a size attribute therefore behaves like one with varsize="1".
    blank->sSize = -1;
    sizeAttribute(tag, "fixsize", "varsize", blank->sSize);
    if (const char* width = attribute(tag, "fixwidth"))
        blank->fixedWidth = number(width);
    if (const char* height = attribute(tag, "fixheight"))
        blank->fixedHeight = number(height);
    return blank;
}

std::unique_ptr<_frame> contentFromTag(const xmlTag& tag)
{
    auto cell = std::make_unique<_frame_contentFrame>();
    sizeAttribute(tag, "fixwidth", "varwidth", cell->sBreakAt);
    // Without a registered factory, or when it returns null, the cell is still returned, only with
    // no content set. Otherwise the text is set before the cell takes ownership.
    if (ContentFactory factory = getContentFactory()) {
        std::unique_ptr<_content> content(factory());
        if (content) {
            content->setText(tag.text.text());
            cell->content_set(std::move(content));
        }
    }
    return cell;
}

}  // namespace

// Null means there is no frame for this tag: it is nested too deep, is a closing or special tag,
// or has an unknown name. Only split tags look at their children, so an unknown tag drops its
// whole subtree, including any known tags inside.
std::unique_ptr<_frame> _frame_xmlSplitFrame::frameFromTag(const xmlTag& tag, int32_t depth)
{
    if (depth > kMaxDepth || tag.closing || tag.special)
        return nullptr;
    const char* name = tag.name.text();
    std::unique_ptr<_frame> frame;
    if (equalsNoCase(name, "sfh"))
        frame = splitFromTag(tag, kHorizontal, depth);
    else if (equalsNoCase(name, "sfv"))
        frame = splitFromTag(tag, kVertical, depth);
    else if (equalsNoCase(name, "blank"))
        frame = blankFromTag(tag);
    else if (equalsNoCase(name, "cf"))
        frame = contentFromTag(tag);
    if (frame)
        commonAttributes(tag, *frame);
    return frame;
}

void _frame_xmlSplitFrame::parseXml(const char* markup, _frame_splitFrame* root)
{
    if (!markup || !root)
        return;
    const char* p = markup;
    for (;;) {
        // A fresh tag for each round keeps one top-level tag's data out of the next. The parser's
        // tag limit also starts anew with each parseNextTag call.
        xmlTag tag;
        const int32_t used = tag.parseNextTag(p, false);
        if (used == 0)
            return;
        // A faulty tag keeps what was read before the fault; nothing after it is read.
        root->subframe_add(frameFromTag(tag, 1));
        if (used < 0)
            return;
        p += used;
    }
}

}  // namespace zq
