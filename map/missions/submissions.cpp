// Sub-missions: entries by number with bounded growth, and their parameters and results.
#include "map/missions/submissions.h"

namespace zq {

namespace {

// Keeps sub-missions in a list indexed by number and copies their integer lists in and out.
// Setters and getters pass a member pointer that picks parameters or results, and both go through
// getAt, so even reading creates the entry. An installed list takes the place of the program's
// own.
CSubMissions* g_installed = nullptr;

// For each value i: one element is appended and element i takes the value.
bool appendAll(const std::vector<int32_t>& values, std::vector<int32_t>& out)
{
    // Existing elements are overwritten from the front while the length grows: {7, 8} with the
    // value {1} becomes {1, 8, 0}.
    for (size_t i = 0; i < values.size(); ++i) {
        out.push_back(0);
        out[i] = values[i];
    }
    return !values.empty();
}

}  // namespace

CSubMission* CSubMissions::getAt(int32_t number)
{
    if (number < 0 || number > kMaxNumber)
        return nullptr;
    // Growing moves only the owning pointers, so sub-missions handed out earlier keep their
    // address until clear.
    if (size_t(number) >= m_entries.size())
        m_entries.resize(size_t(number) + 1);
    std::unique_ptr<CSubMission>& entry = m_entries[size_t(number)];
    if (!entry)
        entry = std::make_unique<CSubMission>();
    return entry.get();
}

void CSubMissions::clear()
{
    m_entries.clear();
}

bool CSubMissions::setValues(int32_t number, std::vector<int32_t> CSubMission::*field, const std::vector<int32_t>& values)
{
    CSubMission* subMission = getAt(number);
    if (subMission)
        subMission->*field = values;
    return subMission != nullptr;
}

bool CSubMissions::getValues(int32_t number, std::vector<int32_t> CSubMission::*field, std::vector<int32_t>& out)
{
    const CSubMission* subMission = getAt(number);
    return subMission && appendAll(subMission->*field, out);
}

CSubMissions& gameSubMissions()
{
    if (g_installed)
        return *g_installed;
    static CSubMissions subMissions;
    return subMissions;
}

void setGameSubMissions(CSubMissions* subMissions)
{
    // Only the pointer is kept; the list must outlive its installation.
    g_installed = subMissions;
}

}  // namespace zq
