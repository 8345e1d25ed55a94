// _shId: moving the cursor over the components of a '/' path.

#include "zqgen_lib/text/shid.h"

#include <cstring>

namespace zq {

// Walks a private copy of the path, in which at most one '/' at a time is replaced by a zero. Each
// move first puts that '/' back with restore(), then sets m_current and cuts again in
// cutCurrent(), so that current() ends with its component.
_shId::_shId(const char* id)
{
    const size_t len = id ? std::strlen(id) : 0;
    m_id = std::make_unique<char[]>(len + 1);
    if (len)
        std::memcpy(m_id.get(), id, len);
    m_id[len] = '\0';
    m_current = m_id.get();
    cutCurrent();
}

_shId::~_shId() = default;

void _shId::restore()
{
    if (m_cut) {
        *m_cut = '/';
        m_cut = nullptr;
    }
}

void _shId::cutCurrent()
{
    m_cut = std::strchr(m_current, '/');
    if (m_cut)
        *m_cut = '\0';
}

void _shId::first()
{
    restore();
    m_current = m_id.get();
    cutCurrent();
}

bool _shId::next()
{
    // Saved before restore() clears m_cut; null means that no '/' was cut. In "a/b" the cut at 1
    // gives the new start 2.
    char* end = m_cut;
    restore();
    const bool moved = end != nullptr;
    if (moved)
        m_current = end + 1;
    cutCurrent();
    return moved;
}

bool _shId::previous()
{
    restore();
    char* start = m_id.get();
    if (m_current == start) {
        cutCurrent();
        return false;
    }
    // m_current - 1 is the '/' before the current component; look for the one before that.
    char* p = m_current - 1;
    while (p > start && p[-1] != '/')
        --p;
    m_current = p;
    cutCurrent();
    return true;
}

void _shId::last()
{
    restore();
    char* slash = std::strrchr(m_current, '/');
    m_current = slash ? slash + 1 : m_id.get();
    cutCurrent();
}

}  // namespace zq
