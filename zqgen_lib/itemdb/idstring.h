#pragma once
// Id/name tables: small read-mostly tables that translate between the numeric codes the game
// stores and the names that scripts, data files and log lines use.
//
// Entries keep the order in which they were added; ids and names need not be unique and every
// look-up answers the first match. Names are compared without regard to ASCII case.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "zqgen_lib/text/string.h"

namespace zq {

struct _IDSTRING {
    int32_t id = 0;
    std::unique_ptr<char[]> name;  // owned copy; null only when a table was built with a null name
};

class CIdString {
public:
    struct Pair {
        const char* name;
        int32_t id;
    };

    CIdString() = default;
    CIdString(const CIdString&) = delete;
    CIdString& operator=(const CIdString&) = delete;
    virtual ~CIdString();

    // Empties the table, appends the first pair whatever it holds, then appends further pairs
    // until a null name ends the list (or the list ends).
    static void build(CIdString& table, std::span<const Pair> pairs);
    static void build(CIdString& table, std::initializer_list<Pair> pairs);

    // Id of the first entry whose name equals `name` without regard to case; -1 when none.
    int32_t getId(const char* name) const;
    // Name of the first entry with that id; null when none.
    const char* getName(int32_t id) const;
    int32_t findIndexById(int32_t id) const;
    int32_t findIndexByName(const char* name, bool ignoreCase) const;

    size_t size() const { return m_entries.size(); }
    const _IDSTRING& at(size_t index) const { return m_entries[index]; }

private:
    std::vector<_IDSTRING> m_entries;
};

struct _IDSTRINGSTRING {
    std::unique_ptr<char[]> first;
    std::unique_ptr<char[]> second;
};

class CIdStringString {
public:
    struct Pair {
        const char* first;
        const char* second;
    };

    CIdStringString() = default;
    CIdStringString(const CIdStringString&) = delete;
    CIdStringString& operator=(const CIdStringString&) = delete;
    virtual ~CIdStringString();

    // Empties the table, appends the first pair, then further pairs until either name is null.
    static void build(CIdStringString& table, std::span<const Pair> pairs);
    static void build(CIdStringString& table, std::initializer_list<Pair> pairs);

    // `first` of the first entry whose `second` equals the text; null when none.
    const char* getFirst(const char* second, bool ignoreCase) const;
    // `second` of the first entry whose `first` equals the text; null when none.
    const char* getSecond(const char* first, bool ignoreCase) const;

    size_t size() const { return m_entries.size(); }

private:
    std::vector<_IDSTRINGSTRING> m_entries;
};

// Position of the first element equal to `text` without regard to case; -1 when none.
int16_t findStringIndex(const std::vector<_string>& strings, const char* text);

}  // namespace zq
