// Reading the working copy's source revisions from ".svn\entries".
#include "app/reports/svnrevision.h"

#include "platform/files/files.h"
#include "zqgen_lib/markup/xml.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <limits>

namespace zq {

namespace {

// "committed-rev" as readableMarkup renames it.
constexpr const char* kCommittedRevReadAs = "committed:rev";

// The markup reader takes names of letters, digits and ':' only and wants attributes separated by
// blanks. The file breaks its tags over lines and uses dashed names ("wc-entries",
// "committed-rev"): line breaks become blanks and a dash inside a name becomes ':'.
std::string readableMarkup(const std::string& text)
{
    // Works on a copy of the same length, since each change swaps one character for another. For
    // example, <wc-entries committed-rev="12"> becomes <wc:entries committed:rev="12">, which is
    // why the attribute is later looked up as kCommittedRevReadAs.
    std::string markup = text;
    bool inTag = false;
    bool quoted = false;
    for (size_t i = 0; i < markup.size(); ++i) {
        char& c = markup[i];
        // Line breaks and tabs are replaced everywhere, even inside quotes. A dash changes only
        // within a tag, outside quotes and after a letter or digit, so quoted values and the
        // dashes of "<!--" keep theirs.
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
        else if (c == '<' && !quoted)
            inTag = true;
        else if (c == '>' && !quoted)
            inTag = false;
        else if (c == '"' && inTag)
            quoted = !quoted;
        else if (c == '-' && inTag && !quoted && i > 0 && std::isalnum(static_cast<unsigned char>(markup[i - 1])))
            c = ':';
    }
    return markup;
}

// Comparing the sizes first rules out prefix matches and bounds the comparison, as a string_view
// needn't end in a zero.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The attribute's number; none when the attribute is absent or holds no number.
std::optional<int32_t> attributeNumber(const xmlTag& tag, const char* name)
{
    const _string value = tag.getAttribute(name);
    if (!value.hasText())
        return std::nullopt;
    return ParseRevisionNumber(value.text());
}

// The entry with a missing or empty name describes the folder itself; the one named like the
// executable gives the executable's revision. A revision whose attribute is missing or no number
// keeps its earlier value.
void readXmlLayout(xmlTag& root, std::string_view executableName, SvnRevisions& revisions)
{
    root.forEach([&](xmlTag& tag) {
        if (tag.closing || std::string_view(tag.name.text()) != "entry")
            return;
        const _string name = tag.getAttribute("name");
        if (!name.hasText() || !name.text()[0]) {
            if (const auto folder = attributeNumber(tag, "revision"))
                revisions.folder = *folder;
            return;
        }
        if (!equalsNoCase(name.text(), executableName))
            return;
        if (const auto executable = attributeNumber(tag, kCommittedRevReadAs))
            revisions.executable = *executable;
    });
}

// Goes by position: the first numeric line is the folder's revision, and the first numeric line
// after the executable's name is the executable's. With game.exe as the name, the lines dir, 120,
// game.exe, file, 118 give folder 120 and executable 118.
void readPlainLayout(const std::string& text, std::string_view executableName, SvnRevisions& revisions)
{
    bool folderFound = false;
    bool afterExecutable = false;
    size_t start = 0;
    while (start < text.size()) {
        // Form feeds end a line as well. A CR LF pair yields an empty line, which is skipped
        // below.
        size_t end = text.find_first_of("\f\n\r", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const std::optional<int32_t> number = ParseRevisionNumber(line);
        // Tested before the folder case, so a number after the executable's name counts for the
        // executable even if no folder revision was found.
        if (afterExecutable && number) {
            revisions.executable = *number;
            return;
        }
        if (!folderFound && number) {
            revisions.folder = *number;
            folderFound = true;
        }
        if (equalsNoCase(line, executableName))
            afterExecutable = true;
    }
}

}  // namespace

// Takes the first item of the command line and drops its folders: "C:\My Games\zq.exe" -x gives
// zq.exe. Quotes let the path contain blanks; if the closing one is missing, the rest of the line
// is the item. Null gives an empty name.
std::string ExecutableNameFromCommandLine(const char* commandLine)
{
    std::string_view rest = commandLine ? commandLine : "";
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    std::string_view item;
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        item = rest.substr(0, rest.find('"'));
    } else {
        item = rest.substr(0, rest.find_first_of(" \t"));
    }
    const size_t separator = item.find_last_of("/\\");
    if (separator != std::string_view::npos)
        item.remove_prefix(separator + 1);
    return std::string(item);
}

// Accepts an optional sign followed by digits only, so 12a, a lone sign and an empty text give
// none. Values out of range are clamped: 99999999999 becomes 2147483647.
std::optional<int32_t> ParseRevisionNumber(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The negative limit is one larger than the positive one and needs 64 bits, as 2147483648
    // doesn't fit int32_t.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Clamping after each digit keeps the next multiplication within 64 bits, however long the
        // text is.
        if (value > limit)
            value = limit;
    }
    return int32_t(negative ? -value : value);
}

void ParseSvnEntries(const std::string& text, std::string_view executableName, SvnRevisions& revisions)
{
    // Text without any '<' can't be markup and goes straight to the plain reader.
    if (text.find('<') == std::string::npos) {
        readPlainLayout(text, executableName, revisions);
        return;
    }
    const std::string markup = readableMarkup(text);
    xmlTag root;
    if (root.parseAll(markup.c_str(), false) && root.getChildCount() > 0) {
        readXmlLayout(root, executableName, revisions);
        return;
    }
    // Text that has a '<' but doesn't parse as markup, or has no child tags, is read as plain
    // lines from the unchanged text.
    readPlainLayout(text, executableName, revisions);
}

// False means only that the file couldn't be opened; true doesn't promise that a revision was
// found.
bool ReadSvnEntriesFile(std::string_view executableName, SvnRevisions& revisions)
{
    FILE* file = platform::openFile(kSvnEntriesPath, "rt");
    if (!file)
        return false;
    char line[kSvnLineBuffer];
    std::string text;
    bool firstLine = true;
    while (int64_t(text.size()) < kSvnEntriesMaxBytes && std::fgets(line, sizeof line, file)) {
        // The first line is kept from the parser: in the plain layout a number there would be
        // taken for the folder's revision.
        if (firstLine) {
            firstLine = false;
            continue;
        }
        text.append(line);
    }
    std::fclose(file);
    // The loop checks the size before each read, so the last piece can carry the text past the
    // limit; the excess is cut here.
    if (int64_t(text.size()) > kSvnEntriesMaxBytes)
        text.resize(size_t(kSvnEntriesMaxBytes));
    ParseSvnEntries(text, executableName, revisions);
    return true;
}

}  // namespace zq
