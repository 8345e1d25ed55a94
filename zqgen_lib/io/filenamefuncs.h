#pragma once
// CFileNameFuncs: pieces of game paths ('\' as separator).

#include <cstddef>
#include <cstdint>

namespace zq {

class CFileNameFuncs {
public:
    virtual ~CFileNameFuncs();

    // The part after the last '\' (the whole path when there is none).
    static const char* getFileName(const char* path);
    // The last '.' of the name and what follows, or an empty text.
    static const char* getExtension(const char* name);
    // In place: everything up to and including the last '.', then "scry"; a name without '.' gets
    // "scry" appended. False (name unchanged) when the result does not fit bufferSize bytes.
    static bool setExtensionScry(char* name, int32_t bufferSize);
    template <size_t N>
    static bool setExtensionScry(char (&name)[N])
    {
        return setExtensionScry(name, int32_t(N));
    }
    // The file name without folder and extension; cut to fit bufferSize bytes (false when cut).
    static bool getBaseName(const char* path, char* buffer, int32_t bufferSize);
    template <size_t N>
    static bool getBaseName(const char* path, char (&buffer)[N])
    {
        return getBaseName(path, buffer, int32_t(N));
    }
    // The part before the last '\' (without it), empty when there is none; cut to fit.
    static bool getFolder(const char* path, char* buffer, int32_t bufferSize);
    template <size_t N>
    static bool getFolder(const char* path, char (&buffer)[N])
    {
        return getFolder(path, buffer, int32_t(N));
    }
};

}  // namespace zq
