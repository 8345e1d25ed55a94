// Graphics lists: reading the sections of "DynGFX.ini", loading graphics packs into the
// animation tables, and releasing a list.
#include "gfx/packs/gfxlist.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/sprites/tgautility.h"
#include "platform/files/files.h"
#include "platform/files/ini.h"
#include "platform/files/path.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/itemdb/idstring.h"

namespace zq {

namespace {

// Turns sections of the graphics-list ini into entries grouped by pack, and expands an entry into
// its frame numbers. LoadGFXList lets walkSection step through the numbered Load keys; parseEntry
// builds an entry from the Load fields and the Data key of the same number, and packNode finds the
// pack it is filed under. Entries gather in the caller's list, so several sections can be read
// into one. The pack loader later runs forEachGfxEntryFrame over them, and UnloadGFXList drops the
// packs together with the list's memory block.
constexpr const char* kGfxListFile = "DynGFX.ini";
constexpr int32_t kLastKey = 254;
constexpr int32_t kKeyBlock = 20;

struct NamedValue {
    const char* name;
    int32_t value;
};

// Base frame numbers to which a line adds its offset: ANIM_EXPL+16 gives 1280 + 16 = 1296. NO_ANIM
// with a small offset stays negative and so outside the tables, which suits entry types that use
// only their second number.
constexpr NamedValue kAnimBases[] = {
    {"NO_ANIM", -255},          {"ANIM_BGOBJECTS", 0},       {"ANIM_TEXTURES", 512},     {"ANIM_MOUSE", 768},
    {"ANIM_MAP", 1024},         {"ANIM_EXPL", 1280},         {"ANIM_LASER", 1536},       {"ANIM_AIRFORCE", 1792},
    {"ANIM_SHIELD", 2048},      {"ANIM_DEBRIS", 2560},       {"ANIM_STATICDEFENSE", 3328}, {"ANIM_BUILDINGS", 3840},
    {"ANIM_STATICDEFENSE2", 5120}, {"ANIM_BUILDINGS2", 5888}, {"ANIM_ATTACKINFO", 6400}, {"ANIM_UIS", 6656},
    {"ANIM_MENU", 6912},        {"ANIM_PARTICLEANIMATIONS", 7168}, {"ANIM_BOTS", 9216}, {"ANIM_SHOTS", 12800},
    {"ANIM_SHOTS2", 13056},     {"ANIM_SHOTS3", 13312},      {"ANIM_SHOTS4", 13568},     {"ANIM_SHOTS5", 13824},
    {"ANIM_TANK", 15360},       {"ANIM_TANKS", 15360},       {"ANIM_TANK2", 15616},      {"ANIM_TANK3", 15872},
    {"ANIM_TANK4", 16128},      {"ANIM_CHARS", 17920},       {"ANIM_MIDCHARS", 18176},   {"ANIM_BIGCHARS", 18432},
    {"ANIM_PARTYDELTA", 23040},
};

constexpr NamedValue kEntryTypes[] = {
    {"NO_SHADOW", GFXENTRY_NO_SHADOW},
    {"FLYINGSHADOW", GFXENTRY_FLYINGSHADOW},
    {"GROUNDSHADOW", GFXENTRY_GROUNDSHADOW},
    {"RENDERSHADOW4", GFXENTRY_RENDERSHADOW4},
    {"ALPHA4", GFXENTRY_ALPHA4},
    {"DELTA2", GFXENTRY_DELTA2},
    {"EXACTDELTA2_CONT", GFXENTRY_EXACTDELTA2_CONT},
    {"UNCOMPRESSED", GFXENTRY_UNCOMPRESSED},
    {"ADDSUB_OPTIMIZED", GFXENTRY_ADDSUB_OPTIMIZED},
    {"CONVERT2_FOWSHAPE", GFXENTRY_CONVERT2_FOWSHAPE},
    {"LOAD_ON_3DCARD", GFXENTRY_LOAD_ON_3DCARD},
    {"LOAD_ON_3DCARD_NOBORDER", GFXENTRY_LOAD_ON_3DCARD_NOBORDER},
    {"LOAD_ON_3DCARD_SINGLE", GFXENTRY_LOAD_ON_3DCARD_SINGLE},
};

constexpr NamedValue kModProcs[] = {
    {"MODPROC_HALFTONE", 12},      {"MODPROC_FILTERLOWVALUECOLORS", 18}, {"MODPROC_ALIENCOLOR", 20},
    {"MODPROC_ALIENCOLOR2", 21},   {"MODPROC_ALIENCOLOR3", 22},          {"MODPROC_ALIENCOLOR4", 23},
    {"MODPROC_INCLIGHTFILTERLOW", 24},
};

// The match is exact and case-sensitive. The result -1 for an unknown name is not a value of any
// of the three tables.
template <size_t N>
int32_t lookUp(const NamedValue (&table)[N], const char* name)
{
    for (const NamedValue& entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return entry.value;
    return -1;
}

// Runs of separators give no empty pieces, so columns may be padded with several blanks or tabs
// without shifting the field numbers.
std::vector<std::string> split(const std::string& text, const char* separators)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of(separators, at);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > at)
            out.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return out;
}

// Parsing stops at the first character that is not part of a number, and text without a number
// gives 0, so a missing field reads as 0.
int16_t number16(const std::string& text)
{
    return static_cast<int16_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Looks at the first character only; enough to tell a number from a name in the optional fields.
bool isNumber(const std::string& text)
{
    return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
}

// Only the text is upper-cased for the comparison, so the suffix must be passed in upper case.
bool endsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// A missing key and an empty one look the same to the caller: both give empty text.
std::string keyValue(const char* section, const char* key, int32_t n)
{
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", key, n);
    return platform::iniRead(kGfxListFile, section, name).value_or("");
}

// Walks the lines of a section: blocks of 20 keys, each block starting with a file of the given
// extension; calls line(number, fields of the Load key).
template <typename Line>
void walkSection(const char* section, const char* extension, Line line)
{
    bool blockStart = true;
    for (int32_t n = 1; n <= kLastKey;) {
        // The plus sign is a separator too, so "ANIM_EXPL+16" arrives as two fields, the pair that
        // framePair reads.
        const std::vector<std::string> fields = split(keyValue(section, "Load", n), " ,\t+");
        const bool skipBlock = fields.empty() || (blockStart && !endsWithNoCase(fields[0], extension));
        if (skipBlock) {
            // Goes to the next multiple of 20: from key 1 or 7 to 20, from 20 or 25 to 40. The
            // first block thus has 19 keys, and a gap in the numbering hides the rest of its
            // block.
            n = n / kKeyBlock * kKeyBlock + kKeyBlock;
            blockStart = true;
            continue;
        }
        // The extension is tested only on the first key after a jump or at the start; the lines
        // that follow without a gap are taken whatever their file is called.
        blockStart = false;
        line(n, fields);
        ++n;
    }
}

// A base name and an offset from fields[at], at + 1; advances at.
int16_t framePair(const std::vector<std::string>& fields, size_t& at)
{
    // With half a pair or none left, at moves to the end, so the fields read after it come out
    // empty and keep their fallback values.
    if (at + 1 >= fields.size()) {
        at = fields.size();
        return 0;
    }
    const int32_t base = gfxAnimBase(fields[at].c_str());
    const int32_t offset = number16(fields[at + 1]);
    at += 2;
    return static_cast<int16_t>(base + offset);
}

void readSteps(const std::string& data, GfxListEntry& entry)
{
    const std::vector<std::string> pieces = split(data, ",:");
    // Pieces are taken in threes: "FILENR:2,3" means that after every 2nd frame the step is 3. An
    // incomplete group at the end is dropped, and rules that are not given keep the entry's
    // defaults.
    for (size_t i = 0; i + 2 < pieces.size(); i += 3) {
        const int16_t a = number16(pieces[i + 1]), b = number16(pieces[i + 2]);
        if (pieces[i] == "FILENR") {
            entry.sFileEvery = a;
            entry.sFileStep = b;
        } else if (pieces[i] == "ANIMNR") {
            entry.sAnimEvery = a;
            entry.sAnimStep = b;
        } else if (pieces[i] == "DELTAANIMNR") {
            entry.sDeltaEvery = a;
            entry.sDeltaStep = b;
        }
    }
}

GfxListEntry parseEntry(const std::vector<std::string>& fields, const std::string& data)
{
    GfxListEntry entry;
    // Reading past the last field gives empty text, so short lines need no length checks below.
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    entry.pszName = field(1);
    upperAscii(entry.pszName);
    entry.sFirst = number16(field(2));
    entry.sLast = number16(field(3));
    // Fields 0 to 3 are pack, base name, first and last frame. From here on the position varies,
    // because the type decides how many fields follow.
    size_t at = 4;
    entry.sTarget = framePair(fields, at);
    // A missing or misspelt type becomes GFXENTRY_UNKNOWN; it takes no extra fields, and the pack
    // loader treats it like a plain frame.
    entry.sType = static_cast<int16_t>(gfxEntryType(field(at++).c_str()));
    switch (entry.sType) {
    case GFXENTRY_FLYINGSHADOW:
    case GFXENTRY_GROUNDSHADOW:
        entry.lHasShadow = 1;
        entry.lFlying = entry.sType == GFXENTRY_FLYINGSHADOW;
        entry.sParam1 = number16(field(at++));
        entry.sParam2 = number16(field(at++));
        break;
    case GFXENTRY_RENDERSHADOW4:
    case GFXENTRY_EXACTDELTA2_CONT:
        entry.sSecond = framePair(fields, at);
        break;
    case GFXENTRY_ALPHA4:
    case GFXENTRY_DELTA2:
        entry.sSecond = framePair(fields, at);
        entry.sSecondParam = entry.sType == GFXENTRY_ALPHA4 ? 100 : 3;
        // The number is optional. Testing it first keeps a processing name in this place from
        // being consumed as a 0; without a number the value stays 100 for ALPHA4 and 3 for DELTA2.
        if (isNumber(field(at)))
            entry.sSecondParam = number16(field(at++));
        break;
    default: break;
    }
    const std::string proc = field(at);
    // A field beginning with "//" starts a trailing remark, not a processing name.
    if (!proc.empty() && proc.rfind("//", 0) != 0) {
        entry.lModProc = gfxModProc(proc.c_str());
        entry.lModValue = static_cast<int32_t>(std::strtol(field(at + 1).c_str(), nullptr, 10));
    }
    readSteps(data, entry);
    return entry;
}

// Names are compared exactly, so the caller passes them in upper case. The nodes are held by
// pointer, so a returned reference stays valid when the vector grows.
GfxPackNode& packNode(CGfxList& list, const std::string& name)
{
    for (const auto& node : list.packs)
        if (node->name == name)
            return *node;
    list.packs.push_back(std::make_unique<GfxPackNode>());
    list.packs.back()->name = name;
    return *list.packs.back();
}

}  // namespace

// Type, second number, shadow and processing values are not compared: two lines that differ only
// in these count as the same, and LoadGFXList keeps the first.
bool GfxListEntry::sameFrames(const GfxListEntry& o) const
{
    return pszName == o.pszName && sFirst == o.sFirst && sLast == o.sLast && sTarget == o.sTarget &&
           sAnimStep == o.sAnimStep && sAnimEvery == o.sAnimEvery && sFileStep == o.sFileStep &&
           sFileEvery == o.sFileEvery && sDeltaStep == o.sDeltaStep && sDeltaEvery == o.sDeltaEvery;
}

void AnimTables::freeAll()
{
    for (PUREGFX** table : {sprites, shadows, alphas})
        for (int32_t i = 0; i < kAnimTableSize; ++i)
            pureGfx_free(table[i]);
}

GfxPackSettings GfxPackSettings::fromProgram()
{
    GfxPackSettings settings;
    // With no folder name set, the default folder of the settings stays.
    if (g_gfxFolderName[0])
        settings.folder = g_gfxFolderName;
    settings.shadowScale = CGfxEngineBrimel::shadowMinification;
    settings.displayFormat = g_pixelLayout16.selector;
    return settings;
}

void forEachGfxEntryFrame(const GfxListEntry& entry, const std::function<void(int32_t, int32_t, int32_t)>& visit)
{
    // Held in 32 bits so that stepping past a last frame of 32767 still ends the loop.
    int32_t target = entry.sTarget, second = entry.sSecond;
    int32_t count = 0;
    for (int32_t file = entry.sFirst; file <= entry.sLast;) {
        visit(file, target, second);
        ++count;
        // The count already includes the frame just visited, so the special step follows every
        // sAnimEvery-th frame and 1 follows the others. Target 100 with every 2, step 5 gives 100,
        // 101, 106, 107. An interval of 0 or less means steps of 1.
        const int32_t tableStep = entry.sAnimEvery > 0 && count % entry.sAnimEvery == 0 ? entry.sAnimStep : 1;
        target += tableStep;
        second += tableStep;
        // The same rule for the pack's frames: first 1, every 2, step 3 visits 1, 2, 5, 6.
        const int32_t fileStep = entry.sFileEvery > 0 && count % entry.sFileEvery == 0 ? entry.sFileStep : 1;
        // A step that does not move forward would never end the loop.
        file += fileStep > 0 ? fileStep : 1;
    }
}

int32_t gfxAnimBase(const char* name)
{
    return lookUp(kAnimBases, name);
}

int16_t gfxEntryType(const char* name)
{
    return static_cast<int16_t>(lookUp(kEntryTypes, name));
}

int32_t gfxModProc(const char* name)
{
    return lookUp(kModProcs, name);
}

void LoadGFXList(CGfxList& list, const char* section)
{
    walkSection(section, ".MTU", [&](int32_t n, const std::vector<std::string>& fields) {
        std::string pack = fields[0];
        // Done before packNode so that spellings differing only in case share one node.
        upperAscii(pack);
        GfxListEntry entry = parseEntry(fields, keyValue(section, "Data", n));
        GfxPackNode& node = packNode(list, pack);
        // The return leaves only this callback; the walk goes on with the next key.
        for (const GfxListEntry& known : node.entries)
            if (known.sameFrames(entry))
                return;
        node.entries.push_back(std::move(entry));
    });
}

void Load3DBList(const char* section)
{
    walkSection(section, ".3DB", [](int32_t, const std::vector<std::string>&) {});
}

void LoadGFXListById(const CIdString& typeNames, int32_t number, CGfxList& list)
{
    // A number without a name leaves the list untouched.
    if (const char* section = typeNames.getName(number))
        LoadGFXList(list, section);
}

void Load3DBListById(const CIdString& typeNames, int32_t number)
{
    if (const char* section = typeNames.getName(number))
        Load3DBList(section);
}

void UnloadGFXList(CGfxList& list)
{
    if (!list.pMemBlock) {
        dbgLog("[W] UnloadGFXList : no memblock to free...\n");
        return;
    }
    dbgLog("UnloadGFXList frees : %d\n", list.lMemBlockSize);
    dbgLog("... Accumulated size: %d\n", 0);
    // The block must come from the malloc family. Clearing the pointer makes a second call end at
    // the test above instead of freeing twice.
    std::free(list.pMemBlock);
    list.pMemBlock = nullptr;
    list.lMemBlockSize = 0;
    list.packs.clear();
}

}  // namespace zq
