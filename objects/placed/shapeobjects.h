#pragma once
// The shapes of shape objects (type 74): each shape object owns one 3D map shape, kept here by the
// object's reference. An entry whose object is gone counts no more and is dropped when met.

#include "gfx/gameengine/c3dshape.h"
#include "objects/records/object.h"

#include <memory>
#include <vector>

namespace zq {

class CShapeObjects {
public:
    CShapeObjects() = default;
    virtual ~CShapeObjects() = default;
    CShapeObjects(const CShapeObjects&) = delete;
    CShapeObjects& operator=(const CShapeObjects&) = delete;

    // The object takes the shape (replacing one it had).
    void attach(const _OBJECT& object, std::unique_ptr<C3DShapePatch> shape);
    // The object's shape; null when it has none.
    C3DShapePatch* find(const _OBJECT& object);
    // The shapes of the live shape objects, in the order they were attached.
    std::vector<const C3DShapePatch*> liveShapes();
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        _REFOBJ ref;
        std::unique_ptr<C3DShapePatch> shape;
    };
    void dropStale();

    std::vector<Entry> m_entries;
};

// The game's store.
CShapeObjects& shapeObjects();

}  // namespace zq
