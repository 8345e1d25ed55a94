#pragma once
// The frame-layout content factory: makes the rich-text content objects of the frame layouts.

namespace zq {

class _content;
using ContentFactory = _content* (*)();

// Installed once at start-up; null until then.
void setContentFactory(ContentFactory factory);
ContentFactory getContentFactory();

// The game's rich-text content.
class _content_bm {
public:
    virtual ~_content_bm() = default;
    // Until the frame layouts exist there is no content to make: answers null.
    static _content* create();
};

}  // namespace zq
