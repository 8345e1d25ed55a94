// Object sets: membership bits plus references that survive their objects.
#include "objects/world/objectvector.h"

#include "objects/world/objectworld.h"

#include <algorithm>

namespace zq {

bool CObjectVector::add(const _OBJECT* object)
{
    // Membership goes by number alone, so the entry of a deleted member keeps a new object with
    // the same number out until that entry is removed.
    if (!object || !isObjectNumber(object->sObjNr) || m_bits.test(object->sObjNr))
        return false;
    m_bits.set(object->sObjNr);
    m_entries.push_back({object->sObjNr, 0, object->lUniqueId});
    return true;
}

bool CObjectVector::addStale(int16_t number)
{
    if (!isObjectNumber(number) || m_bits.test(number))
        return false;
    m_bits.set(number);
    // getRefObject refuses the unique id -1, so this entry never resolves and the next
    // removeInvalid drops it.
    m_entries.push_back({number, 0, -1});
    return true;
}

bool CObjectVector::remove(const _OBJECT* object)
{
    if (!object || !isObjectNumber(object->sObjNr) || !m_bits.test(object->sObjNr))
        return false;
    m_bits.clear(object->sObjNr);
    const auto same = std::find_if(m_entries.begin(), m_entries.end(),
                                   [object](const _REFOBJ& ref) { return ref.lUniqueId == object->lUniqueId; });
    // The search went by unique id only, and records outside the main pool share -1, so the number
    // has to agree as well before the entry is erased.
    if (same != m_entries.end() && same->sObjNr == object->sObjNr) {
        m_entries.erase(same);
        return true;
    }
    // The number is held with another unique id: that entry is stale.
    std::erase_if(m_entries, [object](const _REFOBJ& ref) { return ref.sObjNr == object->sObjNr; });
    return false;
}

bool CObjectVector::removeAt(int32_t index)
{
    if (index < 0 || index >= size())
        return false;
    const int16_t number = m_entries[size_t(index)].sObjNr;
    if (!isObjectNumber(number) || !m_bits.test(number))
        return false;
    m_bits.clear(number);
    m_entries.erase(m_entries.begin() + index);
    return true;
}

void CObjectVector::removeInvalid()
{
    // Going backwards keeps the indices still to come valid: erasing entry 3 of 5 moves entry 4 to
    // place 3, which has been dealt with already.
    for (int32_t i = size(); i-- > 0;) {
        if (!getRefObjectValid(m_entries[size_t(i)]))
            removeAt(i);
    }
}

void CObjectVector::clear()
{
    m_entries.clear();
    m_bits.clearAll();
}

bool CObjectVector::contains(const _OBJECT* object) const
{
    // True also when the number is held by a stale entry, because the unique id is not compared.
    return object && isObjectNumber(object->sObjNr) && m_bits.test(object->sObjNr);
}

void CObjectVector::addAll(const CObjectVector& other)
{
    for (const _REFOBJ& ref : other.m_entries) {
        if (_OBJECT* object = getRefObjectValid(ref))
            add(object);
    }
}

void CObjectVector::removeAll(const std::vector<_REFOBJ>& refs)
{
    for (const _REFOBJ& ref : refs) {
        if (_OBJECT* object = getRefObjectValid(ref))
            remove(object);
    }
}

void CObjectVector::resolveUids()
{
    for (_REFOBJ& ref : m_entries) {
        // Only the unique id 0 marks an entry as still to be filled; stale entries carry -1 and
        // stay unresolved.
        if (ref.sObjNr == -1 || ref.lUniqueId != 0)
            continue;
        if (_OBJECT* object = objectWorld().mainObject(ref.sObjNr))
            ref.lUniqueId = object->lUniqueId;
    }
}

}  // namespace zq
