// CResString: resolving and caching named resources, and the reference's chunk form.

#include "zqgen_lib/resources/resstring.h"

#include <cstring>

#include "zqgen_lib/gamefuncs.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {

namespace {

// Turns a name into a resource pointer once and then answers from the cache. The three getters
// share one pointer and one failure flag, and hand their lookup result to resolve, which records
// it and may register the reference with a finder. As the cache does not record the kind, a
// reference should serve one kind until reset. Tile groups are looked up through a function that
// setTileGroupFinder must supply beforehand.
CResString::TileGroupFinder g_tileGroupFinder = nullptr;

constexpr const char* kChunkName = "[resString]";

bool isResStringChunk(const CChunkFile& file)
{
    return resNameEquals(file.getHeader().name, kChunkName);
}

}  // namespace

CResString::CResString(const char* name)
    : m_name(strDupMem(name))
{
}

CResString::~CResString()
{
    // Leaves the finder's list first, as the finder would otherwise hold a pointer to a destroyed
    // reference.
    if (m_owner)
        m_owner->remove(this);
    strFreeMem(m_name);
}

CResString* CResString::create(const char* name)
{
    return new CResString(name);
}

void CResString::setName(const char* name)
{
    strFreeMem(m_name);
    m_name = strDupMem(name);
}

// Keeps the name, so the next getter call searches again. It only clears the owner field; resetAll
// and resetByName take the reference off the finder's list themselves.
void CResString::reset()
{
    m_resolved = nullptr;
    m_flags = 0;
    m_owner = nullptr;
    m_tableIndex = -1;
    m_secondIndex = -1;
}

void* CResString::resolve(void* found, CResFinder& finder, bool registerRef)
{
    if (!found) {
        // A failed lookup is not registered, so a finder's resetAll does not clear this flag;
        // reset must be called on the reference itself.
        m_flags |= kLookupFailed;
        return nullptr;
    }
    m_resolved = found;
    if (registerRef)
        finder.add(this);
    return found;
}

CResource* CResString::getGfx(bool registerRef)
{
    // A cached answer returns here, so registerRef counts only in the call that resolves the name.
    if (m_resolved || (m_flags & kLookupFailed))
        return static_cast<CResource*>(m_resolved);
    return static_cast<CResource*>(resolve(m_name ? g_resGfx.findResource(m_name) : nullptr, g_resFinderGfx, registerRef));
}

CResource* CResString::getMesh(bool registerRef)
{
    if (m_resolved || (m_flags & kLookupFailed))
        return static_cast<CResource*>(m_resolved);
    return static_cast<CResource*>(
        resolve(m_name ? g_resMeshes.findResource(m_name) : nullptr, g_resFinderMeshes, registerRef));
}

CTileGroup* CResString::getTileGroup(bool registerRef)
{
    if (m_resolved || (m_flags & kLookupFailed))
        return static_cast<CTileGroup*>(m_resolved);
    int16_t tableIndex = -1;
    // With no finder function set, this counts as a failed lookup and is remembered like one. The
    // table index is taken over only on success and otherwise stays as it was.
    CTileGroup* group = m_name && g_tileGroupFinder ? g_tileGroupFinder(m_name, &tableIndex) : nullptr;
    if (group)
        m_tableIndex = tableIndex;
    return static_cast<CTileGroup*>(resolve(group, g_resFinderTileGroup, registerRef));
}

bool CResString::writeChunk(CChunkFile& file) const
{
    if (!m_name)
        return true;
    // Counts the zero byte too: "abc" gives 4 bytes.
    const auto size = static_cast<int32_t>(std::strlen(m_name) + 1);
    if (!file.addNamedSubChunk(kChunkName))
        return false;
    const bool written = file.writeChunkData(m_name, size);
    // The return to the parent comes first in the condition so that it also happens after a failed
    // write.
    return file.gotoParentChunk() && written;
}

bool CResString::readChunk(CChunkFile& file)
{
    if (!file.gotoSubChunk())
        return false;
    // The first sub-chunk may already be the wanted one, so it is tested before searching on. Each
    // path out of here returns to the parent chunk, leaving the caller's position in the file as
    // it was.
    if (!isResStringChunk(file) && !file.findNextChunk(kChunkName)) {
        file.gotoParentChunk();
        return false;
    }
    char name[kMaxChunkNameLength + 1] = {};
    file.seekChunkData(0);
    file.readChunkString(0, name, sizeof name);
    file.gotoParentChunk();
    // Changes the name only; a reference resolved earlier keeps its old result until reset.
    setName(name);
    return true;
}

void CResString::setTileGroupFinder(TileGroupFinder finder)
{
    g_tileGroupFinder = finder;
}

}  // namespace zq
