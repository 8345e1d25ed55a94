#pragma once
// File-system helpers of the core library. Paths are game paths: '\' as separator, any case,
// relative to the working directory (the game folder). They report failure only through their
// results (false, 0, empty texts).

#include "zqgen_lib/text/string.h"

#include <cstdint>

namespace zq {

// File attributes of the library (mapped from the Linux file: read-only is a missing write
// permission of the owner, hidden a leading '.' or a hidden mark, system a system mark).
constexpr uint32_t kFileAttrHidden = 1;
constexpr uint32_t kFileAttrSystem = 2;
constexpr uint32_t kFileAttrReadOnly = 4;
constexpr uint32_t kFileAttrDirectory = 8;  // reported only

// Flags of findFiles. Folders-only and files-only together count as neither.
constexpr int32_t kFindRecursive = 1;
constexpr int32_t kFindFoldersOnly = 2;
constexpr int32_t kFindFilesOnly = 4;

bool setCurrentDir(const char* path);
bool createDirectory(const char* path);

uint32_t getFileAttributes(const char* name);
// Adds the hidden, system and read-only flags given; never clears any.
bool setFileAttributes(const char* name, uint32_t flags);
bool clearReadOnly(const char* name);

int32_t getFileLength(const char* name);
bool fileExists(const char* name);
bool isWritable(const char* name);
bool copyFile(const char* from, const char* to);
bool moveFile(const char* from, const char* to);
bool deleteFile(const char* name);

// Folders and names in game form ('\' separators): the executable's folder (without a trailing
// backslash), the working directory, the full path of a name (up to 1,023 characters).
_string getModuleDir();
_string getCurrentDir();
_string getFullPath(const char* name);
// Creates a new empty file with a unique name in the system's temporary folder and gives its name
// (reserving the name, so no other process can take it); empty when none could be made.
_string getTempName();

// Last-write time as a Windows file time; 0 when the file cannot be read.
uint64_t getFileTime(const char* name);
bool fileTimeChanged(const char* name, uint64_t time);

// Called with "folder\name" for each entry found and the caller's value.
using FindFilesCallback = void (*)(const char* path, void* user);

// Walks folder for entries matching pattern (Windows wildcards; a folder part of the pattern
// moves onto the folder). Symbolic links are reported as files and never followed.
void findFiles(const char* folder, const char* pattern, FindFilesCallback callback, void* user, int32_t flags);

// Deletes a folder with its whole contents (read-only entries too); false when name is no folder
// or the folder could not be removed.
bool deleteDirectory(const char* folder);

}  // namespace zq
