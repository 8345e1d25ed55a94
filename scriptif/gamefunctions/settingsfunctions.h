#pragma once
// The settings, language and lobby-chat script functions: keys of the settings file's section
// "General", the language codes, and the chat client of the master server.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a settings, language or chat function by its script name; null for other names.
ScriptCommandCallback SettingsFunction(const char* name);

}  // namespace zq
