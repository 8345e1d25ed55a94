#pragma once
// CMapProgress: the mission goals at the top-right corner. Its rows never age; the panel is as
// wide as its widest row and always touches the right screen edge.

#include "gui/text/contentlog.h"

namespace zq {

class CMapProgress : public CContentLog {
public:
    static constexpr int32_t kRowWidth = 150;

    CMapProgress();

    // Rows are laid out 150 pixels wide.
    void addRow(const char* text) override;
    void update(int32_t) override {}
    using CContentLog::draw;
    virtual void draw();
};

}  // namespace zq
