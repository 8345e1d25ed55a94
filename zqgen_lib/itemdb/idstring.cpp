// The id/name tables: building them and the look-ups in both directions.

#include "zqgen_lib/itemdb/idstring.h"

#include <cstring>

#include "zqgen_lib/text/texthelpers.h"

namespace zq {

namespace {

// Keeps tables of copied names and searches them from front to back. Building empties the table
// and copies the names, so the caller's strings need not outlive the call. A look-up finds the
// first matching entry and answers its other half; that text belongs to the table and lasts until
// the table is built again or destroyed. In the tables' name searches, null entries are passed
// over and a null search text finds nothing.
std::unique_ptr<char[]> copyName(const char* name)
{
    if (!name)
        return nullptr;
    const size_t size = std::strlen(name) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), name, size);
    return copy;
}

// Byte-string equality; ASCII letters fold when ignoreCase, every other byte compares as it is.
bool namesEqual(const char* a, const char* b, bool ignoreCase)
{
    // Two nulls are equal, a null and a text are not; strcmp must not be handed a null pointer.
    if (!a || !b)
        return a == b;
    return ignoreCase ? equalsNoCase(a, b) : std::strcmp(a, b) == 0;
}

}  // namespace

CIdString::~CIdString() = default;

void CIdString::build(CIdString& table, std::span<const Pair> pairs)
{
    table.m_entries.clear();
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The first pair is exempt from the end test: a list that starts with a null name yields
        // one nameless entry, and building goes on with the second pair.
        if (i > 0 && !pairs[i].name)
            break;
        table.m_entries.push_back({pairs[i].id, copyName(pairs[i].name)});
    }
}

void CIdString::build(CIdString& table, std::initializer_list<Pair> pairs)
{
    build(table, std::span<const Pair>(pairs.begin(), pairs.size()));
}

int32_t CIdString::getId(const char* name) const
{
    const int32_t index = findIndexByName(name, true);
    // An entry whose own id is -1 cannot be told from a miss here.
    return index < 0 ? -1 : m_entries[static_cast<size_t>(index)].id;
}

const char* CIdString::getName(int32_t id) const
{
    const int32_t index = findIndexById(id);
    return index < 0 ? nullptr : m_entries[static_cast<size_t>(index)].name.get();
}

int32_t CIdString::findIndexById(int32_t id) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CIdString::findIndexByName(const char* name, bool ignoreCase) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name && namesEqual(m_entries[i].name.get(), name, ignoreCase))
            return static_cast<int32_t>(i);
    }
    return -1;
}

CIdStringString::~CIdStringString() = default;

void CIdStringString::build(CIdStringString& table, std::span<const Pair> pairs)
{
    table.m_entries.clear();
    for (size_t i = 0; i < pairs.size(); ++i) {
        // From the second pair on, one null half ends the list and that pair is not stored. The
        // first pair may have a null half, so a look-up can match it and still answer null.
        if (i > 0 && (!pairs[i].first || !pairs[i].second))
            break;
        table.m_entries.push_back({copyName(pairs[i].first), copyName(pairs[i].second)});
    }
}

void CIdStringString::build(CIdStringString& table, std::initializer_list<Pair> pairs)
{
    build(table, std::span<const Pair>(pairs.begin(), pairs.size()));
}

const char* CIdStringString::getFirst(const char* second, bool ignoreCase) const
{
    if (!second)
        return nullptr;
    for (const auto& entry : m_entries) {
        if (entry.second && namesEqual(entry.second.get(), second, ignoreCase))
            return entry.first.get();
    }
    return nullptr;
}

const char* CIdStringString::getSecond(const char* first, bool ignoreCase) const
{
    if (!first)
        return nullptr;
    for (const auto& entry : m_entries) {
        if (entry.first && namesEqual(entry.first.get(), first, ignoreCase))
            return entry.second.get();
    }
    return nullptr;
}

int16_t findStringIndex(const std::vector<_string>& strings, const char* text)
{
    // The bound keeps the result within int16_t; elements after position 32767 are not searched.
    for (size_t i = 0; i < strings.size() && i <= INT16_MAX; ++i) {
        if (strings[i].equals(text, false))
            return static_cast<int16_t>(i);
    }
    return -1;
}

}  // namespace zq
