// The frame kinds of the frame-layout markup: their sizes, their subframes and the layout pass.

#include "zqgen_lib/markup/frame.h"

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/markup/content.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zq {

namespace {

// Sums of many children are clamped so that no text can overflow a size.
constexpr int64_t kMaxExtent = int64_t(1) << 30;

int32_t clampExtent(int64_t v)
{
    return int32_t(std::clamp(v, -kMaxExtent, kMaxExtent));
}

// The share of the rest R that a weight w of the total S takes, truncated.
int32_t share(int64_t rest, double total, int32_t weight)
{
    if (weight <= 0 || total <= 0)
        return 0;
    // A rest of 300 with a total of 3 gives 100 to weight 1 and 200 to weight 2.
    return clampExtent(int64_t(double(rest) / (total / double(weight))));
}

}  // namespace

void _frame::raiseUnsupported(int32_t line, const char* operation, const char* reason)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s(%d) %s:\n%s", "zqgen_lib\\_frame", line, operation, reason);
    _exception::raise(text);
}

void _frame::setAlignment(int16_t alignment)
{
    m_alignment = (alignment < kFrameAlignTopLeft || alignment > kFrameAlignBottomRight) ? kFrameAlignTopLeft : alignment;
}

// The parameter owns the content passed in, so a refused content is destroyed when the call ends.
void _frame::content_set(std::unique_ptr<_content>)
{
    raiseUnsupported(__LINE__, "_frame::content_set", "no subframes in here...");
}

void _frame::content_getExtensions(int32_t& width, int32_t& height, int32_t)
{
    width = 0;
    height = 0;
}

_frame* _frame::subframe_get(int32_t)
{
    raiseUnsupported(__LINE__, "_frame::subframe_get", "no subframes in here...");
    return nullptr;
}

void _frame::subframe_add(std::unique_ptr<_frame>)
{
    raiseUnsupported(__LINE__, "_frame::subframe_add", "can't add subframes...");
}

// Reads the parent's cached width, so the parent must have its final size first. Across a vertical
// split a child fills the inner width: a parent 200 wide with spacing 5 gives 190.
int32_t _frame::getAvailableWidth(const _frame* frame)
{
    const _frame* parent = frame->m_parent;
    if (!parent || parent->getSplitType() == _frame_splitFrame::kHorizontal)
        return frame->m_width;
    if (parent->getSplitType() == _frame_splitFrame::kVertical)
        return parent->m_width - 2 * parent->m_spacing;
    return 0;
}

int32_t _frame::getAvailableHeight(const _frame* frame)
{
    const _frame* parent = frame->m_parent;
    if (!parent || parent->getSplitType() == _frame_splitFrame::kVertical)
        return frame->m_height;
    if (parent->getSplitType() == _frame_splitFrame::kHorizontal)
        return parent->m_height - 2 * parent->m_spacing;
    return 0;
}

// ---- blank frames

int32_t _frame_blankFrame::size(int32_t& cache, int32_t fixed, int16_t splitType, int32_t offered)
{
    // cache is the frame's own m_width or m_height, so a size once found holds until the layout
    // resets it to -1.
    if (cache != -1)
        return cache;
    if (fixed != -1)
        return cache = fixed;
    // sSize counts only along the parent's split; across it, or without a parent, the spacer takes
    // what is offered. An offer of -1 leaves the size uncomputed.
    if (!m_parent || m_parent->getSplitType() != splitType)
        return cache = offered;
    if (sSize > 0)
        return cache = sSize;
    if (sSize == 0)
        return -1;
    if (offered != -1)
        return cache = offered;
    // Without an offer the negative weight goes back uncached, so that the split can ask again
    // with a share.
    return sSize;
}

int32_t _frame_blankFrame::getWidth(int32_t offered)
{
    return size(m_width, fixedWidth, _frame_splitFrame::kHorizontal, offered);
}

int32_t _frame_blankFrame::getHeight(int32_t offered)
{
    return size(m_height, fixedHeight, _frame_splitFrame::kVertical, offered);
}

const char* _frame_blankFrame::dump()
{
    char text[96];
    std::snprintf(text, sizeof text, "blank (w%d,h%d) sSize=%d ", m_width, m_height, sSize);
    m_dump = text;
    return m_dump.c_str();
}

// ---- content frames

_frame_contentFrame::~_frame_contentFrame() = default;

// Frees the content held before. The cached sizes stay as they are, so the new content shows in
// them only after the next layout.
void _frame_contentFrame::content_set(std::unique_ptr<_content> content)
{
    m_content = std::move(content);
    if (m_content)
        m_content->setOwner(this);
}

// Places the pieces again on each call, so their positions belong to the wrap width asked for
// last.
void _frame_contentFrame::content_getExtensions(int32_t& width, int32_t& height, int32_t wrapWidth)
{
    if (!m_content) {
        width = 0;
        height = 0;
        return;
    }
    m_content->layout(wrapWidth, m_alignment);
    width = m_content->getWidth();
    height = m_content->getHeight();
}

void _frame_contentFrame::subframe_add(std::unique_ptr<_frame>)
{
    raiseUnsupported(__LINE__, "_frame_contentFrame::subframe_add", "not allowed");
}

int32_t _frame_contentFrame::getWidth(int32_t offered)
{
    if (m_width != -1)
        return m_width;
    const int32_t s2 = 2 * m_spacing;
    int32_t cw = 0;
    int32_t ch = 0;
    // A weighted cell fills its offer and grows only for content that cannot wrap. Offered 100
    // with spacing 5 it wraps at 90: text 60 wide gives 100, a single word of 120 gives 130. The
    // lower limit of 1 matters because a wrap width of 0 means no wrapping.
    if (offered != -1 && sBreakAt < 0) {
        content_getExtensions(cw, ch, std::max(offered - s2, 1));
        return m_width = cw < offered - s2 ? offered : cw + s2;
    }
    if (offered != -1 || sBreakAt == 0) {
        content_getExtensions(cw, ch, sBreakAt == 0 ? 0 : std::max(sBreakAt - s2, 1));
        return m_width = cw + s2;
    }
    // Nothing is offered yet, so the weight is returned and not cached.
    if (sBreakAt < 0)
        return sBreakAt;
    // A fixed cell keeps its full width even when the text is narrower: sBreakAt 100 with spacing
    // 5 wraps at 90 and still answers 100.
    content_getExtensions(cw, ch, std::max(sBreakAt - s2, 1));
    return m_width = std::max(sBreakAt, cw);
}

int32_t _frame_contentFrame::getHeight(int32_t offered)
{
    if (m_height != -1)
        return m_height;
    const int32_t s2 = 2 * m_spacing;
    int32_t cw = 0;
    int32_t ch = 0;
    // The height depends on where the text wraps. Without a computed width, only a cell with no
    // weight can be measured, at its own sBreakAt.
    if (m_width == -1) {
        if (sBreakAt < 0)
            return sBreakAt;
        content_getExtensions(cw, ch, sBreakAt);
        return m_height = ch + s2;
    }
    content_getExtensions(cw, ch, std::max(m_width - s2, 1));
    if (ch != 0)
        return m_height = ch + s2;
    // A cell with no content height has no height of its own: it answers -1 until the split offers
    // one, then takes that whole.
    if (offered == -1)
        return -1;
    return m_height = offered;
}

const char* _frame_contentFrame::dump()
{
    char text[96];
    std::snprintf(text, sizeof text, "cf (w%d,h%d) sBreakAt=%d", m_width, m_height, sBreakAt);
    m_dump = text;
    return m_dump.c_str();
}

// ---- split frames

void _frame_splitFrame::content_set(std::unique_ptr<_content>)
{
    raiseUnsupported(__LINE__, "_frame_splitFrame::content_set", "not allowed");
}

void _frame_splitFrame::content_getExtensions(int32_t& width, int32_t& height, int32_t)
{
    width = 0;
    height = 0;
    raiseUnsupported(__LINE__, "_frame_splitFrame::content_getExtensions", "not allowed");
}

_frame* _frame_splitFrame::subframe_get(int32_t index)
{
    if (index < 0 || index >= subframe_count())
        return nullptr;
    return m_subframes[size_t(index)].get();
}

void _frame_splitFrame::subframe_add(std::unique_ptr<_frame> frame)
{
    if (!frame)
        return;
    // The back pointer must be set before the move empties frame. It is a plain pointer, valid
    // because the split owns the child.
    frame->setParent(this);
    m_subframes.push_back(std::move(frame));
}

// Leaves the cached sizes and the remaining frames alone; adjusting the height is a separate step,
// lowerCachedHeight.
void _frame_splitFrame::deleteFirstSubframe()
{
    if (!m_subframes.empty())
        m_subframes.pop_front();
}

// Searches down through nested splits and ignores this split's own sWidth. Blank frames answer
// false even when weighted, which is why measure needs its second round.
bool _frame_splitFrame::hasVariableWidth()
{
    for (const std::unique_ptr<_frame>& child : m_subframes)
        if (child->hasVariableWidth())
            return true;
    return false;
}

int32_t _frame_splitFrame::getWidth(int32_t offered)
{
    if (m_width != -1)
        return m_width;
    if (offered == -1 && sWidth < 0)
        return sWidth;
    // A fixed sWidth acts as an offer and therefore as a minimum: measure still returns more when
    // the children need it.
    if (offered == -1 && sWidth > 0)
        offered = sWidth;
    return measure(true, offered);
}

int32_t _frame_splitFrame::getHeight(int32_t offered)
{
    if (m_height != -1)
        return m_height;
    return measure(false, offered);
}

// One size of the split (the width or the height): fixed children first, then the variable ones
// share what is left along the split, or take the whole across it.
int32_t _frame_splitFrame::measure(bool alongWidth, int32_t offered)
{
    auto ask = [alongWidth](_frame* f, int32_t offer) { return alongWidth ? f->getWidth(offer) : f->getHeight(offer); };
    // True along the split, where child sizes add up; false across it, where the largest child
    // counts.
    const bool sums = (m_splitType == kHorizontal) == alongWidth;
    const int64_t a = offered;

    std::vector<int32_t> answers(m_subframes.size());
    int64_t fixed = 0;
    double weights = 0;
    int32_t variable = 0;
    for (size_t i = 0; i < m_subframes.size(); ++i) {
        // Asking with -1 makes fixed children compute and cache their size, while the others
        // answer with a weight or with -1 for unknown. An answer below 1 counts as variable, and
        // its negated value is added to the weights.
        const int32_t answer = ask(m_subframes[i].get(), -1);
        answers[i] = answer;
        if (answer < 1) {
            ++variable;
            weights -= answer;
        } else {
            fixed = sums ? fixed + answer : std::max<int64_t>(fixed, answer);
        }
    }

    if (variable > 0) {
        // The width of variable children cannot be known without an offer, so nothing is cached
        // and the parent has to ask again. Heights go on, with a rest of 0.
        if (alongWidth && offered == -1)
            return -1;
        int64_t rest = std::max<int64_t>(0, a - fixed);
        for (size_t i = 0; i < m_subframes.size(); ++i) {
            _frame* child = m_subframes[i].get();
            // Blank frames are left for the second round, as are cells whose width is already
            // known when heights are measured.
            if (answers[i] >= 1 || !child->hasVariableWidth())
                continue;
            if (!sums) {
                ask(child, clampExtent(std::max(fixed, a)));
                --variable;
                continue;
            }
            const int32_t weight = -answers[i];
            // Weight, rest and total shrink after each child, so later children absorb rounding
            // and overlong words. A rest of 100 over three weights of 1 gives 33, 33 and 34; if
            // the first child needs 50, the others get 25 each.
            const int32_t got = std::max(0, ask(child, share(rest, weights, weight)));
            weights -= weight;
            fixed += got;
            rest = std::max<int64_t>(0, rest - got);
            --variable;
        }
    }

    if (variable > 0) {
        // Children whose answer stays negative (blank frames among them) share the rest.
        std::vector<int32_t> remaining(m_subframes.size(), 0);
        double total = 0;
        for (size_t i = 0; i < m_subframes.size(); ++i) {
            // Children sized in the first round now answer from their cache, so only those still
            // negative enter the new total.
            const int32_t answer = ask(m_subframes[i].get(), -1);
            if (answer < 0) {
                remaining[i] = -answer;
                total -= answer;
            }
        }
        const int64_t rest = std::max<int64_t>(0, a - fixed);
        for (size_t i = 0; i < m_subframes.size(); ++i) {
            if (remaining[i] == 0)
                continue;
            // Across the split with no height offered, the child gets the largest fixed height: an
            // empty cell beside a text cell 30 high becomes 30 high too.
            const int32_t offer = sums ? share(rest, total, remaining[i]) : clampExtent(offered == -1 ? fixed : a);
            ask(m_subframes[i].get(), offer);
        }
    }

    int64_t extent = 0;
    for (const std::unique_ptr<_frame>& child : m_subframes) {
        // By now this mostly reads cached sizes; a child that is still negative counts as 0.
        const int64_t size = std::max(0, ask(child.get(), -1));
        extent = sums ? extent + size : std::max(extent, size);
    }
    extent += 2 * int64_t(m_spacing);
    // Only the width is raised to the offer; the height stays what the children and the spacing
    // need.
    if (alongWidth)
        extent = std::max(extent, a);
    const int32_t result = clampExtent(extent);
    (alongWidth ? m_width : m_height) = result;
    return result;
}

const char* _frame_splitFrame::dump()
{
    char text[128];
    std::snprintf(text, sizeof text, "%s (w%d,h%d) subframes=%d sWidth=%d", m_splitType == kHorizontal ? "sfh" : "sfv",
                  m_width, m_height, subframe_count(), sWidth);
    m_dump = text;
    return m_dump.c_str();
}

void _frame_splitFrame::layout(int32_t width, int32_t height)
{
    // Old sizes must go first, because getWidth and getHeight return a cached size without looking
    // at the offer.
    frameWalk([](_frame* f, int32_t, int32_t) { f->setCachedSize(-1, -1); }, this, false);
    // The width comes before the height because content cells wrap their text to the cached width
    // to find their height.
    getWidth(width);
    getHeight(height);
    // Stretches each frame across its parent's split. Parents are visited before their subframes,
    // so a child reads the parent's final size; in the opposite order it would read one that may
    // still change.
    frameWalk([](_frame* f, int32_t, int32_t) { f->setCachedSize(getAvailableWidth(f), getAvailableHeight(f)); }, this,
              false);
}

}  // namespace zq
