// Profile (ini) file reading and line-preserving writing.
#include "platform/files/ini.h"

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/textcase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace zq::platform {

namespace {

// Reads and edits ini files as lists of lines, going back to disk on each call. A read loads the
// lines, finds the first matching section as an index range, searches that range for the key and
// cuts the value out of the line found. A write takes the same steps, then changes, inserts or
// erases one line and joins the list into a new file. The lines carry no line ends, so the list
// also records which line end to put back and whether the last line had one.
struct IniLines {
    std::vector<std::string> lines;  // without line ends
    std::string eol = "\r\n";        // the file's own line end, kept by writes
    bool endsWithEol = true;
};

bool readLines(const std::string& path, IniLines& out)
{
    std::ifstream in(resolvePath(path), std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    // For an empty file this insertion sets the failbit of buffer, but str() still returns an
    // empty string, so the result is true with no lines.
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    const size_t firstLf = text.find('\n');
    // The first line feed settles the line end that writeLines puts after the lines; a file
    // without one keeps the "\r\n" default.
    if (firstLf != std::string::npos)
        out.eol = (firstLf > 0 && text[firstLf - 1] == '\r') ? "\r\n" : "\n";
    out.endsWithEol = text.empty() || text.back() == '\n';

    size_t start = 0;
    // A final line end adds no empty line: "a=1\r\n" gives one line, "a=1\r\n\r\n" gives two, the
    // second empty. endsWithEol keeps the difference between "a=1" and "a=1\r\n".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        out.lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return true;
}

std::string trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string> sectionOf(const std::string& line)
{
    const std::string t = trim(line);
    if (t.empty() || t[0] != '[')
        return std::nullopt;
    // Text after the first ']' is ignored, so " [ Video ] x" names the section "Video".
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return trim(t.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing.
std::optional<std::string> keyOf(const std::string& line)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    const std::string key = trim(line.substr(0, eq));
    // A key beginning with ';' marks a comment line, so "; speed=3" is not found as a key.
    if (key.empty() || key[0] == ';')
        return std::nullopt;
    return key;
}

// Expects a line that keyOf accepted, so there is an '=' to cut at. Blanks are trimmed before the
// quotes are removed, so blanks inside quotes survive: the line a = " x " gives " x " with both
// blanks. The size check keeps a lone quote character as the value.
std::string valueOf(const std::string& line)
{
    std::string value = trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

// Line ranges of the first section of that name: [header, end) where end is the next section's
// header or the end of the file; header is npos when the section is absent.
struct SectionRange {
    size_t header = std::string::npos;
    size_t end = 0;
};

SectionRange findSection(const IniLines& ini, const std::string& section)
{
    SectionRange range;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const auto name = sectionOf(ini.lines[i]);
        if (!name)
            continue;
        // Any header after the match ends the range, even one repeating the same name, so sections
        // of equal name are not merged.
        if (range.header != std::string::npos) {
            range.end = i;
            return range;
        }
        if (equalsNoCase(*name, section))
            range.header = i;
    }
    range.end = ini.lines.size();
    return range;
}

// range.header must be a real index: npos + 1 wraps to 0 and would search from the top of the
// file. Callers test for npos first.
size_t findKey(const IniLines& ini, const SectionRange& range, const std::string& key)
{
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const auto k = keyOf(ini.lines[i]);
        if (k && equalsNoCase(*k, key))
            return i;
    }
    return std::string::npos;
}

bool writeLines(const std::string& gamePath, const IniLines& ini)
{
    std::string text;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        text += ini.lines[i];
        if (i + 1 < ini.lines.size() || ini.endsWithEol)
            text += ini.eol;
    }
    return replaceFileContents(resolvePath(gamePath), text);
}

bool hasLineBreak(const char* s)
{
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

}  // namespace

std::optional<std::string> iniRead(const std::string& path, const std::string& section, const std::string& key)
{
    IniLines ini;
    if (!readLines(path, ini))
        return std::nullopt;
    const SectionRange range = findSection(ini, section);
    if (range.header == std::string::npos)
        return std::nullopt;
    const size_t line = findKey(ini, range, key);
    if (line == std::string::npos)
        return std::nullopt;
    return valueOf(ini.lines[line]);
}

size_t iniGetString(const std::string& path, const char* section, const char* key, const char* defaultValue,
                    char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    std::optional<std::string> value;
    if (section && key)
        value = iniRead(path, section, key);
    const std::string text = value ? *value : std::string(defaultValue ? defaultValue : "");
    // size is at least 1 here, so size - 1 cannot wrap. With size 4, "hello" is cut to "hel" and 3
    // is returned.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

int32_t iniGetInt(const std::string& path, const char* section, const char* key, int32_t defaultValue)
{
    if (!section || !key)
        return defaultValue;
    const auto value = iniRead(path, section, key);
    if (!value)
        return defaultValue;
    // strtoll stops at its own limits on overflow, and the checks below narrow the result to 32
    // bits: "3000000000" gives 2147483647. A key that is present with an empty value gives 0, not
    // the default.
    const long long n = std::strtoll(value->c_str(), nullptr, 10);
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return int32_t(n);
}

bool iniWriteString(const std::string& path, const char* section, const char* key, const char* value)
{
    // Refuses text that would not read back as written. A key "a=b" would be read as key "a", a
    // ']' would end the section name early, and a line break would split the entry into several
    // lines. A null value passes, since it asks for removal.
    if (!section || !key || !*key || std::strchr(key, '=') || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || std::strchr(section, ']'))
        return false;

    IniLines ini;
    readLines(path, ini);  // a missing file starts empty
    const SectionRange range = findSection(ini, section);
    const std::string entry = value ? std::string(key) + "=" + value : std::string();

    if (range.header == std::string::npos) {
        // Removing a key that is not there succeeds without rewriting the file.
        if (!value)
            return true;
        ini.lines.push_back(std::string("[") + section + "]");
        ini.lines.push_back(entry);
        ini.endsWithEol = true;
        return writeLines(path, ini);
    }

    const size_t line = findKey(ini, range, key);
    if (line != std::string::npos) {
        // The whole line is replaced, so the key takes the caller's letter case, and blanks or
        // quotes around the old value go.
        if (value)
            ini.lines[line] = entry;
        else
            ini.lines.erase(ini.lines.begin() + long(line));
        return writeLines(path, ini);
    }
    if (!value)
        return true;

    // After the section's last non-blank line.
    size_t insertAt = range.end;
    // Blank lines before the next header stay below the new entry. For the lines "[a]", "x=1", "",
    // "[b]" the range ends at 3 and insertAt drops to 2, right after "x=1". The header bounds the
    // loop, so an empty section gets the entry directly below it.
    while (insertAt > range.header + 1 && trim(ini.lines[insertAt - 1]).empty())
        --insertAt;
    ini.lines.insert(ini.lines.begin() + long(insertAt), entry);
    // The entry became the last line of the file, so it is given a line end even if the old last
    // line had none.
    if (insertAt == ini.lines.size() - 1)
        ini.endsWithEol = true;
    return writeLines(path, ini);
}

}  // namespace zq::platform
