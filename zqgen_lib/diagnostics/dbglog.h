#pragma once
// The debug log: formatted texts passed to the log output hook (the application points it at its
// log writer). A prefix filter can let only lines that begin with given prefixes through; a line
// printed in pieces passes or drops as a whole, by the prefix of its first piece.

#include "zqgen_lib/diagnostics/loghook.h"

#include <cstdarg>

namespace zq {

// Formats the text (up to 65,535 characters) and passes it on, filtered when a filter is set.
void dbgLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dbgLogV(const char* format, va_list args);

// Sets the prefix filter: prefixes separated by ',' (empty pieces are dropped), compared
// case-sensitively over their own length. Null: no filtering. Ends any line in progress.
void dbgLogSetFilter(const char* filter);

// Installs the log output hook; null restores the default (standard output).
void setLogOutputHook(LogOutputHook hook);

}  // namespace zq
