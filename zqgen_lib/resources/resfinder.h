#pragma once
// Registries of the references that cached a resolution, so that every cached resolution of a
// kind of resource can be forgotten when such resources are unloaded.

#include <cstddef>
#include <vector>

namespace zq {

class CResString;

class CResFinder {
public:
    CResFinder() = default;
    CResFinder(const CResFinder&) = delete;
    CResFinder& operator=(const CResFinder&) = delete;
    // Unhooks the references still registered (they outlive the finder).
    virtual ~CResFinder();

    // Registers the reference and makes this finder its owner.
    void add(CResString* reference);
    // Clears the reference's owner and removes it.
    void remove(CResString* reference);
    // Resets every registered reference and empties the registry.
    void resetAll();
    // Resets and removes every registered reference of the name (without case).
    void resetByName(const char* name);

    size_t size() const { return m_references.size(); }

private:
    std::vector<CResString*> m_references;
};

class CResFinderGfxList : public CResFinder {};
class CResFinderMeshes : public CResFinder {};
class CResFinderTileGroup : public CResFinder {};

extern CResFinderGfxList g_resFinderGfx;
extern CResFinderMeshes g_resFinderMeshes;
extern CResFinderTileGroup g_resFinderTileGroup;

}  // namespace zq
