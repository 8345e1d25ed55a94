#pragma once
// CGameLog: the running log of level-script messages over the map (fixed layout, below y 150)
// and, as a second instance, the persistent log that keeps every row for the menu's widget.

#include "gui/text/contentlog.h"

namespace zq {

class CGameLog : public CContentLog {
public:
    static constexpr uint32_t kRowLifeMs = 30000;
    static constexpr int32_t kScrollStepMs = 16;

    explicit CGameLog(bool fixedLayout);

    // With the fixed layout the log first takes its place for the screen size now.
    void addRow(const char* text) override;
    using CContentLog::draw;
    // The separator line, the backdrop (fixed layout only) and the rows in outlined text.
    virtual void draw();

    bool bFixedLayout;

private:
    void applyFixedLayout();
};

}  // namespace zq
