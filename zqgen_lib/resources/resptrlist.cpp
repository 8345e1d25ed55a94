// The named resource lists: adding, finding, removing, freeing and purging entries.

#include "zqgen_lib/resources/resptrlist.h"

#include <algorithm>

#include "zqgen_lib/gamefuncs.h"
#include "zqgen_lib/text/texthelpers.h"

namespace zq {

// Stores named resources in a vector and finds them through a hash map from lower-case name to
// vector position. Adding extends both; removing or deleting shifts positions, so the map is then
// rebuilt from the vector. Both freeAll and purge go through deleteEntries and differ only in
// whether permanent resources stay.
CResPtrListGfx g_resGfx;
CResPtrListMeshes g_resMeshes;

namespace {

std::string indexKey(const char* name)
{
    // Folds case with the same toLowerChar as resNameEquals, so the index and remove agree on
    // which names are equal.
    std::string key(name);
    for (char& c : key)
        c = toLowerChar(c);
    return key;
}

}  // namespace

bool resNameEquals(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b) {
        if (toLowerChar(*a) != toLowerChar(*b))
            return false;
    }
    // The loop stops at the end of the shorter name, so only names of equal length pass: "Grass"
    // against "grassy" compares the zero byte with 'y' and fails.
    return *a == *b;
}

CResPtrList::~CResPtrList()
{
    for (_RESPTRENTRY& entry : m_entries)
        strFreeMem(entry.name);
}

bool CResPtrList::add(const char* name, CResource* resource)
{
    // The size before the push is the new entry's position: with two entries present, the third is
    // indexed as 2. The null test comes first because indexKey builds a std::string from the name.
    if (!name || !m_index.try_emplace(indexKey(name), m_entries.size()).second)
        return false;
    m_entries.push_back({strDupMem(name), resource, 0});
    return true;
}

_RESPTRENTRY* CResPtrList::find(const char* name)
{
    if (!name)
        return nullptr;
    const auto found = m_index.find(indexKey(name));
    // Points into the vector, so the pointer must not be kept across a call that adds or removes
    // entries.
    return found == m_index.end() ? nullptr : &m_entries[found->second];
}

void CResPtrList::rebuildIndex()
{
    m_index.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index.try_emplace(indexKey(m_entries[i].name), i);
}

CResource* CResPtrList::findResource(const char* name)
{
    _RESPTRENTRY* entry = find(name);
    return entry ? entry->resource : nullptr;
}

bool CResPtrList::remove(const char* name)
{
    const auto removed = std::remove_if(m_entries.begin(), m_entries.end(), [name](_RESPTRENTRY& entry) {
        if (!resNameEquals(entry.name, name))
            return false;
        // The entry has no destructor that frees the name, so it is freed here before erase drops
        // the entry.
        strFreeMem(entry.name);
        entry.name = nullptr;
        return true;
    });
    const bool any = removed != m_entries.end();
    m_entries.erase(removed, m_entries.end());
    if (any)
        rebuildIndex();
    return any;
}

void CResPtrList::deleteEntries(bool keepPermanent)
{
    std::vector<_RESPTRENTRY> kept;
    for (_RESPTRENTRY& entry : m_entries) {
        // An entry without a resource is never kept, even in a purge. Kept entries carry their
        // name pointer over, so the name is not freed for them.
        if (keepPermanent && entry.resource && entry.resource->isPermanent()) {
            kept.push_back(entry);
            continue;
        }
        delete entry.resource;
        strFreeMem(entry.name);
    }
    m_entries = std::move(kept);
    rebuildIndex();
}

void CResPtrListGfx::freeAll()
{
    deleteEntries(false);
}

void CResPtrListGfx::purge()
{
    deleteEntries(true);
}

void CResPtrListMeshes::freeAll()
{
    deleteEntries(false);
}

void CResPtrListMeshes::purge()
{
    deleteEntries(true);
}

}  // namespace zq
