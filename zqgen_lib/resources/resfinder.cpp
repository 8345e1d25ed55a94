// CResFinder: registering cached references and resetting them when resources are unloaded.

#include "zqgen_lib/resources/resfinder.h"

#include <algorithm>

#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

// Keeps lists of references that have cached a lookup, with one finder for each kind of resource.
// A reference's m_owner names the finder it is registered with, so add and remove change the list
// and that field together. The reset calls drop the cached pointers along with the registrations.
CResFinderGfxList g_resFinderGfx;
CResFinderMeshes g_resFinderMeshes;
CResFinderTileGroup g_resFinderTileGroup;

CResFinder::~CResFinder()
{
    // Without this, a reference destroyed later would call remove on a finder that is gone.
    for (CResString* reference : m_references)
        reference->m_owner = nullptr;
}

void CResFinder::add(CResString* reference)
{
    if (!reference)
        return;
    if (reference->m_owner && reference->m_owner != this)
        reference->m_owner->remove(reference);
    // The owner field stands in for a search of the list, so a reference already registered here
    // is not pushed twice.
    if (reference->m_owner != this)
        m_references.push_back(reference);
    reference->m_owner = this;
}

void CResFinder::remove(CResString* reference)
{
    if (!reference)
        return;
    if (reference->m_owner == this)
        reference->m_owner = nullptr;
    m_references.erase(std::remove(m_references.begin(), m_references.end(), reference), m_references.end());
}

void CResFinder::resetAll()
{
    std::vector<CResString*> references;
    references.swap(m_references);
    for (CResString* reference : references)
        reference->reset();
}

void CResFinder::resetByName(const char* name)
{
    // A null name matches nothing, so every reference is then kept.
    std::vector<CResString*> kept;
    for (CResString* reference : m_references) {
        if (resNameEquals(reference->getName(), name))
            reference->reset();
        else
            kept.push_back(reference);
    }
    m_references = std::move(kept);
}

}  // namespace zq
