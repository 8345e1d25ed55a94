// Reference vectors: each of an object's three vectors is a CObjectVector of the world's store,
// named by its handle in the record (offsets 1800 to 1808) and made on the first entry. Changes
// here send nothing; the peers keep their copies through the mirrored operations.
#include "behaviour/state/referencevectors.h"

#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

// hRefSets[0] names the holders and [1] the second set; the vectors follow.
constexpr int32_t kFirstVectorHandle = 2;

uint32_t* handleOf(_OBJECT* object, int32_t vector)
{
    if (!object || vector < 0 || vector >= kReferenceVectors)
        return nullptr;
    return &object->hRefSets[kFirstVectorHandle + vector];
}

CObjectVector* vectorOf(const _OBJECT* object, int32_t vector)
{
    uint32_t* handle = handleOf(const_cast<_OBJECT*>(object), vector);
    return handle ? objectWorld().refSets.peek(*handle) : nullptr;
}

CObjectVector* vectorForAdding(_OBJECT* object, int32_t vector)
{
    uint32_t* handle = handleOf(object, vector);
    if (!handle)
        return nullptr;
    CSlotStore<CObjectVector>& store = objectWorld().refSets;
    if (CObjectVector* held = store.peek(*handle))
        return held;
    *handle = store.add(std::make_unique<CObjectVector>());
    return store.peek(*handle);
}

}  // namespace

void clearReferenceVectors(_OBJECT* object)
{
    for (int32_t vector = 0; vector < kReferenceVectors; ++vector) {
        uint32_t* handle = handleOf(object, vector);
        if (!handle)
            return;
        if (objectWorld().refSets.peek(*handle))
            objectWorld().refSets.remove(*handle);
        *handle = 0;
    }
}

int32_t holderCount(const _OBJECT*)
{
    return 0;
}

void do_col_add(_OBJECT* container, int32_t vector, _OBJECT* object)
{
    if (!object)
        return;
    if (CObjectVector* held = vectorForAdding(container, vector))
        held->add(object);
}

void do_col_remove(_OBJECT* container, int32_t vector, const _OBJECT* object)
{
    if (CObjectVector* held = vectorOf(container, vector))
        held->remove(object);
}

void do_col_clear(_OBJECT* container, int32_t vector)
{
    if (CObjectVector* held = vectorOf(container, vector))
        held->clear();
}

void do_col_removeAt(_OBJECT* container, int32_t vector, int32_t position)
{
    if (CObjectVector* held = vectorOf(container, vector))
        held->removeAt(position);
}

void do_col_collapse(_OBJECT* container, int32_t vector)
{
    if (CObjectVector* held = vectorOf(container, vector))
        held->removeInvalid();
}

int32_t do_col_count(const _OBJECT* container, int32_t vector)
{
    const CObjectVector* held = vectorOf(container, vector);
    return held ? held->size() : 0;
}

_REFOBJ do_col_get(const _OBJECT* container, int32_t vector, int32_t position)
{
    const CObjectVector* held = vectorOf(container, vector);
    if (!held || position < 0 || position >= held->size())
        return _REFOBJ();
    return held->entries()[size_t(position)];
}

_OBJECT* do_col_first(const _OBJECT* container, int32_t vector)
{
    const CObjectVector* held = vectorOf(container, vector);
    if (!held)
        return nullptr;
    for (const _REFOBJ& ref : held->entries()) {
        if (_OBJECT* object = getRefObject(ref))
            return object;
    }
    return nullptr;
}

}  // namespace zq
