#pragma once
// Files of the game folder that the game also writes (the settings file, "user.keys"): writes go
// below the write root, and reads take the copy there when it exists, else the game folder's file.

#include <string>

namespace zq {

// The path to read the file from: the write root's copy when there is one, else the game path in
// the working folder.
std::string UserFileReadPath(const char* gamePath);

// The path to write the file to, below the write root (its folders are made); empty when none.
std::string UserFileWritePath(const char* gamePath);

// The write path, holding a copy of the game folder's file when the write root had none yet (a
// first write changes a copy, never the game folder's file). Empty when no copy could be made.
std::string UserFileCopyForWrite(const char* gamePath);

}  // namespace zq
