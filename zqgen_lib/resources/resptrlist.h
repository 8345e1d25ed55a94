#pragma once
// Named resource lists: loaded sprite lists and mesh lists found by name. Each entry holds an
// owned copy of the name, the resource and a third word that is always 0. Names are compared
// without regard to ASCII case; add() keeps every name unique, and an index by the lower-case name
// keeps adding and finding constant in the size of the list (a level loads thousands).
//
// The lists own their resources: freeAll() and purge() delete them. The destructor frees the
// names only; the exit sequence runs freeAll() first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "zqgen_lib/resources/resource.h"

namespace zq {

// Whether two resource names are equal without regard to ASCII case; false when either is null.
bool resNameEquals(const char* a, const char* b);

struct _RESPTRENTRY {
    char* name = nullptr;
    CResource* resource = nullptr;
    int32_t reserved = 0;
};

class CResPtrList {
public:
    CResPtrList() = default;
    CResPtrList(const CResPtrList&) = delete;
    CResPtrList& operator=(const CResPtrList&) = delete;
    virtual ~CResPtrList();
    // Removes every entry and deletes its resource.
    virtual void freeAll() = 0;

    // Appends the name with the resource unless the name is present; false then, and nothing changes.
    bool add(const char* name, CResource* resource);
    // The first entry of the name; null when absent.
    _RESPTRENTRY* find(const char* name);
    CResource* findResource(const char* name);
    // Removes every entry of the name without deleting the resources; true when any was removed.
    bool remove(const char* name);
    size_t size() const { return m_entries.size(); }
    const _RESPTRENTRY& at(size_t index) const { return m_entries[index]; }

protected:
    // Deletes every entry's resource and name; with keepPermanent the permanent ones stay.
    void deleteEntries(bool keepPermanent);

    std::vector<_RESPTRENTRY> m_entries;

private:
    void rebuildIndex();

    std::unordered_map<std::string, size_t> m_index;  // lower-case name -> entry
};

// The graphics resource list: sprite lists (fonts, unit sprites, mesh textures, script graphics).
class CResPtrListGfx : public CResPtrList {
public:
    ~CResPtrListGfx() override = default;
    void freeAll() override;
    // Removes and deletes every entry whose resource is not permanent.
    void purge();
};

// The mesh resource list: mesh lists.
class CResPtrListMeshes : public CResPtrList {
public:
    ~CResPtrListMeshes() override = default;
    void freeAll() override;
    void purge();
};

extern CResPtrListGfx g_resGfx;
extern CResPtrListMeshes g_resMeshes;

}  // namespace zq
