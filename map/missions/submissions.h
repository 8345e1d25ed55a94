#pragma once
// Sub-missions: integer parameters into, and results out of, the missions of a campaign, kept by
// number for the whole program run (levels, restarts and loaded games leave them unchanged).

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

// Help texts of the script functions that set and get the results.
inline constexpr const char* kSubMissionSetResultsHelp = "(sSubMission, iArrResults)";
inline constexpr const char* kSubMissionGetResultsHelp = "(sSubMission, iArrResults&)";

class CSubMission {
public:
    CSubMission() = default;
    virtual ~CSubMission() = default;

    std::vector<int32_t> parameters;
    std::vector<int32_t> results;
};

class CSubMissions {
public:
    static constexpr int32_t kMaxNumber = 65535;  // the current number is 16 bits

    CSubMissions() = default;
    virtual ~CSubMissions() = default;
    CSubMissions(const CSubMissions&) = delete;
    CSubMissions& operator=(const CSubMissions&) = delete;

    // The sub-mission of the number, created (with empty entries before it) on first use; null
    // for a number outside 0..65535, which the caller reports.
    CSubMission* getAt(int32_t number);
    // Destroys every sub-mission and empties the list.
    void clear();

    uint16_t current() const { return m_current; }
    void setCurrent(int32_t number) { m_current = uint16_t(number); }
    // The entries, an empty slot as null.
    size_t size() const { return m_entries.size(); }
    const CSubMission* entry(size_t i) const { return i < m_entries.size() ? m_entries[i].get() : nullptr; }

    // What the script functions do: replace the parameters (results) of a sub-mission, or copy
    // them into an array, one element appended per value and element i set to value i (true
    // when there is at least one). False for a refused number.
    bool setParameters(int32_t number, const std::vector<int32_t>& values)
    {
        return setValues(number, &CSubMission::parameters, values);
    }
    bool getParameters(int32_t number, std::vector<int32_t>& out)
    {
        return getValues(number, &CSubMission::parameters, out);
    }
    bool setResults(int32_t number, const std::vector<int32_t>& values)
    {
        return setValues(number, &CSubMission::results, values);
    }
    bool getResults(int32_t number, std::vector<int32_t>& out) { return getValues(number, &CSubMission::results, out); }

private:
    bool setValues(int32_t number, std::vector<int32_t> CSubMission::*field, const std::vector<int32_t>& values);
    bool getValues(int32_t number, std::vector<int32_t> CSubMission::*field, std::vector<int32_t>& out);

    std::vector<std::unique_ptr<CSubMission>> m_entries;
    uint16_t m_current = 0;
};

// The program's sub-missions (created on first use unless a list is installed).
CSubMissions& gameSubMissions();
// Installs a list (null: back to the program's own).
void setGameSubMissions(CSubMissions* subMissions);

}  // namespace zq
