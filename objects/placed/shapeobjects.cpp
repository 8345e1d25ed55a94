// The shapes of shape objects, kept by object reference.
#include "objects/placed/shapeobjects.h"

#include "objects/world/objectworld.h"

#include <algorithm>

namespace zq {

void CShapeObjects::attach(const _OBJECT& object, std::unique_ptr<C3DShapePatch> shape)
{
    // Clearing out dead entries first keeps the list from growing with objects that are gone.
    dropStale();
    _REFOBJ ref;
    setRefFromObject(ref, &object);
    for (Entry& entry : m_entries) {
        // Number and unique id must both match, so an object that reuses the number of an earlier
        // one does not inherit its shape.
        if (entry.ref.sObjNr == ref.sObjNr && entry.ref.lUniqueId == ref.lUniqueId) {
            entry.shape = std::move(shape);
            return;
        }
    }
    m_entries.push_back({ref, std::move(shape)});
}

C3DShapePatch* CShapeObjects::find(const _OBJECT& object)
{
    for (Entry& entry : m_entries) {
        // A dead entry is only hidden here; attach and liveShapes are what erase it.
        if (entry.ref.sObjNr == object.sObjNr && entry.ref.lUniqueId == object.lUniqueId)
            return getRefObjectLive(entry.ref) ? entry.shape.get() : nullptr;
    }
    return nullptr;
}

// The pointers are borrowed: they hold only until an entry is replaced, dropped or cleared.
std::vector<const C3DShapePatch*> CShapeObjects::liveShapes()
{
    dropStale();
    std::vector<const C3DShapePatch*> shapes;
    for (const Entry& entry : m_entries)
        shapes.push_back(entry.shape.get());
    return shapes;
}

void CShapeObjects::dropStale()
{
    // Entries with a null shape go as well, so liveShapes hands out no null pointers.
    std::erase_if(m_entries, [](const Entry& entry) { return !getRefObjectLive(entry.ref) || !entry.shape; });
}

CShapeObjects& shapeObjects()
{
    static CShapeObjects store;
    return store;
}

}  // namespace zq
