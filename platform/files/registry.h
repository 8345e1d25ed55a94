#pragma once
// The stand-in for the few registry values the game keeps (the install path): a small text file
// in the user's config folder, read on every access. An absent file or value reads as missing,
// as an absent registry value does.
//
// File form, one key per section, keys and value names compared without case:
//   [software\daltrix\Brimel]
//   Path=/opt/brimel
// Lines that are empty or begin with '#' or ';' are ignored.

#include <mutex>
#include <string>
#include <string_view>

namespace zq::platform {

class RegistryStore {
public:
    explicit RegistryStore(std::string filePath);
    virtual ~RegistryStore() = default;

    const std::string& filePath() const { return m_filePath; }

    // The value of name under key; false when the file, the key or the value is absent.
    bool read(std::string_view key, std::string_view name, std::string& value) const;

    // Sets the value (replacing an existing one) and rewrites the file through a temporary file.
    // False when the file cannot be written or the key, name or value cannot be stored (line
    // breaks anywhere, ']' in the key, '=' in the name, an empty key or name, a name that begins
    // with '#', ';' or '[', whose line would read as a comment or a section).
    bool write(std::string_view key, std::string_view name, std::string_view value);

    // <user config home>/Brimel/registry.cfg; empty when there is no config home.
    static std::string defaultFilePath();

private:
    std::string m_filePath;
    mutable std::mutex m_mutex;
};

// The store the game uses: in the default place unless setRegistryFolder named another.
bool readRegistryValue(std::string_view key, std::string_view name, std::string& value);
bool writeRegistryValue(std::string_view key, std::string_view name, std::string_view value);

// Points the game's store at <folder>/registry.cfg; an empty folder restores the default place.
void setRegistryFolder(const std::string& folder);

}  // namespace zq::platform
