// The object set of looped effects.
#include "sound/soundobjectset.h"

#include <algorithm>

namespace zq {

bool CSoundObjectSet::add(const SoundObjectRef& object)
{
    // The pool test must come first: std::bitset::test throws for an index outside the set, and a
    // negative number would turn into a huge one in the cast.
    if (!inPool(object.number) || m_members.test(static_cast<size_t>(object.number)))
        return false;
    m_members.set(static_cast<size_t>(object.number));
    m_entries.push_back(object);
    return true;
}

bool CSoundObjectSet::remove(const SoundObjectRef& object)
{
    if (!contains(object.number))
        return false;
    m_members.reset(static_cast<size_t>(object.number));
    std::erase_if(m_entries, [&](const SoundObjectRef& e) { return e.uniqueId == object.uniqueId; });
    return true;
}

// The bit is cleared before the erase, while the entry can still be read. Later entries move down
// by one, so a caller looping by index must not step past the one that takes its place.
void CSoundObjectSet::removeAt(size_t index)
{
    if (index >= m_entries.size())
        return;
    if (inPool(m_entries[index].number))
        m_members.reset(static_cast<size_t>(m_entries[index].number));
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CSoundObjectSet::contains(int16_t number) const
{
    return inPool(number) && m_members.test(static_cast<size_t>(number));
}

}  // namespace zq
