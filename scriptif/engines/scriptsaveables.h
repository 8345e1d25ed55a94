#pragma once
// CScriptSaveables: the registry of script variables of the class "saveable". Each registers under
// a qualified name built from the script functions running when it is made ("g/f/counter"), so the
// same variable of the same function always gets the same name; the save game keeps each name's
// value in its "[saveables]" chunk and a variable made after the load takes the stored value over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zq {

class _datastream;
class CScriptVar;
class CScriptVars;

class CScriptSaveables {
public:
    // Names are built in a buffer of this many characters (a longer name is cut).
    static constexpr size_t kNameBufferSize = 1024;

    struct Record {
        CScriptVar* variable = nullptr;  // none for a record restored from a save game and not yet claimed
        std::string name;
        int32_t value = 0;       // the stored value (restored from a save game)
        bool restored = false;  // came from a save game
    };
    // A record as the save game holds it.
    struct Saved {
        std::string name;
        int32_t value = 0;
    };

    CScriptSaveables() = default;
    CScriptSaveables(const CScriptSaveables&) = delete;
    CScriptSaveables& operator=(const CScriptSaveables&) = delete;
    virtual ~CScriptSaveables() = default;

    // Registers the variable under its qualified name on the running script thread.
    void registerVar(CScriptVar* variable, const char* varName);
    // Registers under a qualified name: a restored record of that name is claimed; a name that a
    // variable already holds logs the multiple-definition line and changes nothing.
    void registerAs(CScriptVar* variable, const std::string& qualifiedName);
    // Removes the variable's record; nothing when it has none.
    void unregisterVar(const CScriptVar* variable);
    void clear();

    int32_t find(const CScriptVar* variable) const;
    bool isRegistered(const CScriptVar* variable) const { return find(variable) >= 0; }
    bool isRegistered(const std::string& name) const { return byName.count(name) != 0; }
    // The fields of the variable's record; false and 0 when it has none.
    bool restoredFlag(const CScriptVar* variable) const;
    int32_t value(const CScriptVar* variable) const;
    bool restoredFlag(const std::string& name) const;
    const std::vector<Record>& records() const { return list; }

    // The saved form: i32 count, then per record i32 value (a registered variable's current value),
    // i32 name length with its zero, the name and the zero.
    void save(_datastream& stream) const;
    // Checks and parses the saved form; false (nothing taken) for a damaged one.
    static bool parse(const uint8_t* data, size_t size, std::vector<Saved>& out);
    // Clears the registry, then adds every saved record as restored, without variable.
    void restore(const std::vector<Saved>& saved);

private:
    void reindex();

    std::vector<Record> list;
    std::unordered_map<std::string, size_t> byName;
    std::unordered_map<const CScriptVar*, size_t> byVariable;
};

// The game's registry.
CScriptSaveables& scriptSaveables();

// The qualified name of a variable made on the stack: the names of the script functions on it,
// outermost first, each followed by "/", then the variable's name; cut to the name buffer.
std::string saveableQualifiedName(const CScriptVars* stack, const char* varName);

}  // namespace zq
