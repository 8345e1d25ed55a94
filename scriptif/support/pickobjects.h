#pragma once
// Map pick queries of editor and tool scripts: a position, a line, a rectangle, a range (centre and
// radius) or a placed object's opsid, picked with the mouse. The one list CPickObjects holds the
// active queries, hands them mouse moves and clicks (snapped to its grid) and draws them and the
// grid over the map.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class CGfxEngine;

// The screen as the queries draw on it: map points minus the view's scroll position.
struct PickView {
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The colour new queries take (pickobject::setColor changes it).
inline constexpr uint32_t kDefaultPickColor = 0xFF002000;
uint32_t& pickColor();

class CPickObject {
public:
    CPickObject();
    virtual ~CPickObject() = default;
    virtual void display(CGfxEngine& engine, const PickView& view) = 0;
    virtual void onClick(int32_t x, int32_t y) = 0;
    virtual void onMove(int32_t x, int32_t y) = 0;
    virtual bool isFinished() const = 0;
    // The query's description; empty but for opsid queries.
    virtual std::string getString() const { return {}; }

    int16_t x = 0;
    int16_t y = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
    int16_t radius = 0;
    uint32_t color = kDefaultPickColor;
    // How many points have been confirmed.
    int16_t state = 0;

protected:
    // Sets the query's colour and blending on the engine.
    void prepare(CGfxEngine& engine) const;
    // The first point on the screen.
    int32_t sx(const PickView& view) const { return x - view.scrollX; }
    int32_t sy(const PickView& view) const { return y - view.scrollY; }
};

class CPickObjectPos : public CPickObject {
public:
    void display(CGfxEngine& engine, const PickView& view) override;
    void onClick(int32_t x, int32_t y) override;
    void onMove(int32_t x, int32_t y) override;
    bool isFinished() const override { return state == 1; }
};

// Two points: the first click fixes (x, y), the second (x2, y2).
class CPickObjectLine : public CPickObject {
public:
    void display(CGfxEngine& engine, const PickView& view) override;
    void onClick(int32_t x, int32_t y) override;
    void onMove(int32_t x, int32_t y) override;
    bool isFinished() const override { return state == 2; }
};

class CPickObjectRect : public CPickObjectLine {
public:
    void display(CGfxEngine& engine, const PickView& view) override;
};

// A centre, then a radius that follows the mouse until the second click.
class CPickObjectRange : public CPickObjectLine {
public:
    void display(CGfxEngine& engine, const PickView& view) override;
    void onMove(int32_t x, int32_t y) override;
};

// The placed object under the click: its opsid, -1 for none.
class CPickObjectOpsId : public CPickObject {
public:
    void display(CGfxEngine& engine, const PickView& view) override;
    void onClick(int32_t x, int32_t y) override;
    void onMove(int32_t x, int32_t y) override;
    bool isFinished() const override { return state == 1; }
    // "/*name*/opsid", or the opsid alone when the placed object has no name; empty with none.
    std::string getString() const override;

    int32_t opsId = -1;
};

class CPickObjects {
public:
    void add(std::unique_ptr<CPickObject> query);
    // Deletes every query.
    void clear();
    int32_t count() const { return int32_t(m_queries.size()); }
    CPickObject* at(int32_t index) const;
    // Removes and deletes one query; false when it is not on the list.
    bool remove(const CPickObject* query);

    // The point snapped to the grid, handed to every query in list order.
    void onMove(int32_t x, int32_t y);
    void onClick(int32_t x, int32_t y);
    // The grid (when shown and its size is above 4), then every query.
    void display(CGfxEngine& engine, const PickView& view);

    // Points round to the nearest multiple of the grid size; a size below 1 leaves them unchanged.
    int16_t snap(int32_t value) const;

    int16_t gridSize = 1;
    uint8_t gridShown = 0;

private:
    std::vector<std::unique_ptr<CPickObject>> m_queries;
};

// The program's list of pick queries.
CPickObjects& pickObjects();

}  // namespace zq
