// The crash log: dated entries appended to "crash.txt" below the write root.

#include "zqgen_lib/diagnostics/crashlog.h"

#include "platform/files/userfolders.h"
#include "platform/threads/clock.h"

#include <cstdio>
#include <string>

namespace zq {

namespace {

constexpr const char* kFileName = "crash.txt";

}  // namespace

bool _crashlog::append(const char* text)
{
    // Read once, so the date and the time belong to the same moment even around midnight.
    const platform::LocalTime now = platform::localTimeNow();
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", int(now.year), int(now.month), int(now.day));
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(now.hour), int(now.minute), int(now.second));

    char header[160];
    std::snprintf(header, sizeof header,
                  "\n\n--- %s %s -------------------------------------------------------------------\n", date,
                  time);
    std::string entry = header;
    // A null text still leaves an entry consisting of the header alone.
    if (text)
        entry += text;

    const std::string path = platform::writePath(kFileName);
    if (path.empty())
        return false;
    // Append mode creates the file when it does not exist and otherwise writes behind the earlier
    // entries.
    std::FILE* file = std::fopen(path.c_str(), "at");
    if (!file)
        return false;
    std::fwrite(entry.data(), 1, entry.size(), file);
    // Flushed and closed for every entry, so the text has left the process's buffers before the
    // caller goes on.
    std::fflush(file);
    std::fclose(file);
    return true;
}

}  // namespace zq
