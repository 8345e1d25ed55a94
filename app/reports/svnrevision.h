#pragma once
// The source revisions of the working copy: read from ".svn\entries" in either of its layouts
// (XML entries or plain lines) for the error reports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

inline constexpr const char* kSvnEntriesPath = ".svn\\entries";
// The file is read through a line buffer of this size; at most kSvnEntriesMaxBytes are read.
inline constexpr int32_t kSvnLineBuffer = 4096;
inline constexpr int64_t kSvnEntriesMaxBytes = 1 << 20;

struct SvnRevisions {
    int32_t executable = 0;
    int32_t folder = 0;
};

// The executable's file name: the command line's first item (quotes removed; a quoted item may
// hold blanks), the part after its last '/' or '\'.
std::string ExecutableNameFromCommandLine(const char* commandLine);

// An integer line: an optional sign and digits only, saturating at the 32-bit limits; any other
// text is no number.
std::optional<int32_t> ParseRevisionNumber(std::string_view text);

// Reads the revisions out of the entries text (its first line already skipped). Only the numbers
// found change revisions.
void ParseSvnEntries(const std::string& text, std::string_view executableName, SvnRevisions& revisions);

// Reads kSvnEntriesPath of the working folder into revisions; false (revisions untouched) when it
// cannot be opened.
bool ReadSvnEntriesFile(std::string_view executableName, SvnRevisions& revisions);

}  // namespace zq
