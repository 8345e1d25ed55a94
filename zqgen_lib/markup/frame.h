#pragma once
// The frame-layout markup: a tree of nested boxes (horizontal and vertical splits, content cells,
// blank spacers) parsed from "sfh", "sfv", "cf" and "blank" tags, laid out to a width and then
// walked for drawing and hit tests. Frames draw nothing themselves.
//
// Sizes and positions are 32-bit: a log that keeps every row of a mission grows far past 32,767
// pixels. An operation that a frame kind does not support raises a zq::_exception and answers
// its failure value.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace zq {

class _content;
class _contentChunk;
class xmlTag;

// Alignment codes of the "align" attribute: vertical part top/middle/bottom for 1-3/4-6/7-9,
// horizontal part left/centre/right for 1,4,7 / 2,5,8 / 3,6,9.
constexpr int16_t kFrameAlignTopLeft = 1;
constexpr int16_t kFrameAlignBottomRight = 9;

class _frame {
public:
    _frame() = default;
    _frame(const _frame&) = delete;
    _frame& operator=(const _frame&) = delete;
    virtual ~_frame() = default;

    // The width for an offered width (-1: none offered): pixels, a negative weight, or -1 while
    // it cannot be known.
    virtual int32_t getWidth(int32_t offered) = 0;
    virtual int32_t getHeight(int32_t offered) = 0;
    // A one-line description (valid until the next call).
    virtual const char* dump() = 0;
    virtual void content_set(std::unique_ptr<_content> content);
    virtual _content* content_get() { return nullptr; }
    virtual void content_getExtensions(int32_t& width, int32_t& height, int32_t wrapWidth);
    virtual int16_t getSplitType() const { return 0; }
    virtual int32_t subframe_count() const { return 0; }
    virtual _frame* subframe_get(int32_t index);
    virtual void subframe_add(std::unique_ptr<_frame> frame);
    virtual bool hasVariableWidth() { return false; }
    virtual bool isBlank() const { return false; }

    // The width the frame occupies: its vertical-split parent's inner width, else its own.
    static int32_t getAvailableWidth(const _frame* frame);
    // The height the frame occupies: its horizontal-split parent's inner height, else its own.
    static int32_t getAvailableHeight(const _frame* frame);

    _frame* getParent() const { return m_parent; }
    void setParent(_frame* parent) { m_parent = parent; }
    // Null when absent.
    const char* getCustom() const { return m_custom.empty() ? nullptr : m_custom.c_str(); }
    const char* getTooltip() const { return m_tooltip.empty() ? nullptr : m_tooltip.c_str(); }
    void setCustom(const char* text) { m_custom = text ? text : ""; }
    void setTooltip(const char* text) { m_tooltip = text ? text : ""; }
    int16_t getType() const { return m_type; }
    void setType(int16_t type) { m_type = type; }
    int16_t getAlignment() const { return m_alignment; }
    // A code outside 1 to 9 counts as 1 (top left).
    void setAlignment(int16_t alignment);
    int32_t getSpacing() const { return m_spacing; }
    void setSpacing(int32_t spacing) { m_spacing = spacing; }

    // The cached sizes (-1: not computed); the layout sets them.
    int32_t cachedWidth() const { return m_width; }
    int32_t cachedHeight() const { return m_height; }
    void setCachedSize(int32_t width, int32_t height)
    {
        m_width = width;
        m_height = height;
    }

protected:
    // Raises "zqgen_lib\_frame(line) operation:\nreason".
    static void raiseUnsupported(int32_t line, const char* operation, const char* reason);

    _frame* m_parent = nullptr;
    std::string m_custom;
    std::string m_tooltip;
    int32_t m_width = -1;
    int32_t m_height = -1;
    int16_t m_type = 0;
    int16_t m_alignment = 1;
    int32_t m_spacing = 0;
    std::string m_dump;
};

class _frame_blankFrame : public _frame {
public:
    int32_t getWidth(int32_t offered) override;
    int32_t getHeight(int32_t offered) override;
    const char* dump() override;
    bool isBlank() const override { return true; }

    // > 0 fixed along the parent's split, < 0 a weight, 0 none.
    int32_t sSize = 0;
    int32_t fixedWidth = -1;
    int32_t fixedHeight = -1;

private:
    int32_t size(int32_t& cache, int32_t fixed, int16_t splitType, int32_t offered);
};

class _frame_contentFrame : public _frame {
public:
    ~_frame_contentFrame() override;
    int32_t getWidth(int32_t offered) override;
    int32_t getHeight(int32_t offered) override;
    const char* dump() override;
    void content_set(std::unique_ptr<_content> content) override;
    _content* content_get() override { return m_content.get(); }
    void content_getExtensions(int32_t& width, int32_t& height, int32_t wrapWidth) override;
    _frame* subframe_get(int32_t) override { return nullptr; }
    void subframe_add(std::unique_ptr<_frame> frame) override;
    bool hasVariableWidth() override { return m_width == -1 && sBreakAt < 0; }

    // > 0 a fixed wrap width, < 0 a weight, 0 the content's natural width.
    int32_t sBreakAt = 0;

private:
    std::unique_ptr<_content> m_content;
};

class _frame_splitFrame : public _frame {
public:
    static constexpr int16_t kHorizontal = 1;
    static constexpr int16_t kVertical = 2;

    explicit _frame_splitFrame(int16_t splitType) : m_splitType(splitType) {}
    ~_frame_splitFrame() override { deleteSubframes(); }

    int32_t getWidth(int32_t offered) override;
    int32_t getHeight(int32_t offered) override;
    const char* dump() override;
    void content_set(std::unique_ptr<_content> content) override;
    void content_getExtensions(int32_t& width, int32_t& height, int32_t wrapWidth) override;
    int16_t getSplitType() const override { return m_splitType; }
    int32_t subframe_count() const override { return int32_t(m_subframes.size()); }
    // Null for an index outside the subframes.
    _frame* subframe_get(int32_t index) override;
    void subframe_add(std::unique_ptr<_frame> frame) override;
    bool hasVariableWidth() override;

    // Lays the whole tree out for the offered width and height.
    void layout(int32_t width, int32_t height);
    void deleteSubframes() { m_subframes.clear(); }
    // Takes the first subframe off and deletes it.
    void deleteFirstSubframe();
    // The cached height only drops when rows are taken off the front.
    void lowerCachedHeight(int32_t by) { m_height -= by; }

    // > 0 a fixed width, < 0 a weight, 0 the width of the children.
    int32_t sWidth = 0;

private:
    int32_t measure(bool alongWidth, int32_t offered);

    int16_t m_splitType;
    std::deque<std::unique_ptr<_frame>> m_subframes;
};

// A vertical split whose subframes come from markup; the root that callers own.
class _frame_xmlSplitFrame : public _frame_splitFrame {
public:
    // Tags nested deeper than this make no further frames.
    static constexpr int32_t kMaxDepth = 64;

    _frame_xmlSplitFrame() : _frame_splitFrame(kVertical) {}

    // Appends one subframe to root for every top-level tag of the text that makes a frame.
    static void parseXml(const char* markup, _frame_splitFrame* root);
    // The frame a tag makes (null for a tag that makes none), its children converted in order.
    static std::unique_ptr<_frame> frameFromTag(const xmlTag& tag, int32_t depth);
};

// Walk callbacks: a frame or a laid-out piece with its position relative to the root.
using FrameVisitor = std::function<void(_frame* frame, int32_t x, int32_t y)>;
using ContentVisitor = std::function<void(const _contentChunk& piece, int32_t x, int32_t y)>;

// Every frame of the tree, before its subframes (postOrder false) or after them.
void frameWalk(const FrameVisitor& visit, _frame* root, bool postOrder);
// Every laid-out piece of every content frame.
void frameWalkContents(const ContentVisitor& visit, _frame* root);
// The innermost frame whose box holds the point; null when none.
_frame* frameFindAt(int32_t x, int32_t y, _frame* root);
// The tooltip of the innermost frame that holds the point and has one; null when none.
const char* frameGetTooltipAt(int32_t x, int32_t y, _frame* root);

}  // namespace zq
