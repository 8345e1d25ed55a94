// The crash log file: its path fixed beforehand and the signal-safe append of an entry.
#include "platform/crash/crashlogfile.h"

#include "platform/crash/safetext.h"
#include "platform/files/userfolders.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace zq::platform {

namespace {

constexpr size_t kPathMax = 4096;
constexpr const char* kCrashLogName = "crash.txt";
// A fixed buffer, so that the signal handler reads the path without allocating. An empty string
// means that no path is set yet.
char g_path[kPathMax] = {};
long g_utcOffsetSeconds = 0;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01, so that a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, day of era 135080, year of era 369, day of year 306, month index 10, which
    // gives 1 January 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int64_t(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

bool writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0)
            return false;
        // write may take only part of the data, so the rest is offered again until nothing is
        // left.
        data += n;
        length -= size_t(n);
    }
    return true;
}

}  // namespace

void setCrashLogPath(const std::string& path)
{
    std::error_code error;
    std::string chosen = path;
    if (chosen.empty())
        chosen = writePath(kCrashLogName);
    if (chosen.empty())
        chosen = kCrashLogName;
    std::filesystem::path full(chosen);
    full = std::filesystem::absolute(full, error);
    const std::string text = error ? chosen : full.string();
    std::strncpy(g_path, text.c_str(), kPathMax - 1);
    // strncpy leaves no terminator when the path fills the buffer.
    g_path[kPathMax - 1] = '\0';

    const time_t now = time(nullptr);
    struct tm local{};
    // localtime_r is not async-signal-safe, so the offset is kept for the handler. A later change
    // to or from summer time shows only after the path is set again.
    if (localtime_r(&now, &local))
        g_utcOffsetSeconds = local.tm_gmtoff;
}

const char* crashLogPath()
{
    if (g_path[0] == '\0')
        setCrashLogPath("");
    return g_path;
}

bool appendCrashLogSafe(const char* text, size_t length)
{
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t local = int64_t(now.tv_sec) + g_utcOffsetSeconds;
    int64_t days = local / 86400;
    int64_t secondOfDay = local % 86400;
    // Division truncates toward zero: local second -1 gives day 0 and second -1, corrected here to
    // day -1 and second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);

    char headerBuffer[128];
    SafeText header(headerBuffer, sizeof headerBuffer);
    header.append("\n\n--- ").appendUDec(uint64_t(year), 4).appendChar('-').appendUDec(month, 2).appendChar('-');
    header.appendUDec(day, 2).appendChar(' ').appendUDec(uint64_t(secondOfDay / 3600), 2).appendChar(':');
    header.appendUDec(uint64_t(secondOfDay / 60 % 60), 2).appendChar(':').appendUDec(uint64_t(secondOfDay % 60), 2);
    header.append(" -------------------------------------------------------------------\n");

    // With no path set, crashLogPath would build one here and allocate, so the path must be fixed
    // before a handler gets this far.
    const int fd = ::open(crashLogPath(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, header.c_str(), header.size()) && writeAll(fd, text, length);
    ::close(fd);
    return ok;
}

}  // namespace zq::platform
