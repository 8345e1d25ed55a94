// Reading and writing the level's object-definition file, and the script defines of its opsids.
#include "map/level/objectdefinitions.h"

#include "objects/placed/shapeobjects.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "platform/files/files.h"
#include "platform/msgbox/msgbox.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace zq {

namespace {

// Moves object records, their group names and the level's shapes between a chunk file and the
// program's tables, and writes a script of numeric defines for named records. Reading checks the
// whole file first, fills the record table, translates its group numbers by name and then turns
// each shape into a world object. The helpers share one cursor in the chunk file: one that steps
// down to read a record's or shape's sub-chunks must step back up, or the search for the next
// sibling goes wrong. Writing uses the same field order as reading, so the two must be changed
// together.
constexpr const char* kErrorCaption = "Oops...";
// Five fields of four bytes: x, y, colour, u and v.
constexpr int32_t kShapeCvBytes = 20;

// Set by any successful ReadObjectDefinitions, whatever its mode, and not reset in this file.
bool g_definitionsLoaded = false;

bool isChunk(const CChunkFile& file, const char* name)
{
    return strcasecmp(file.getHeader().name, name) == 0;
}

// From the current chunk to its first sub-chunk of that name; false (and back on the parent) when
// there is none.
bool gotoNamedSubChunk(CChunkFile& file, const char* name)
{
    if (!file.gotoSubChunk())
        return false;
    // The first sub-chunk is tested by itself, because findNextChunk looks only at those after the
    // current one.
    if (isChunk(file, name) || file.findNextChunk(name))
        return true;
    file.gotoParentChunk();
    return false;
}

// The file cannot serve: with a problem asked for, it takes the file and what is wrong (the caller
// tells the player); else the log line and the "Oops..." box.
int32_t failRead(const std::string& path, const std::string& why, std::string* problem)
{
    if (problem) {
        *problem = path + ": " + why;
        return -1;
    }
    dbgLog("[E] %s: the object definitions cannot be read: %s\n", path.c_str(), why.c_str());
    messageBox("Error reading to .OBD-file...", kErrorCaption, platform::kMbOk | platform::kMbIconError);
    return -1;
}

// ---- reading -------------------------------------------------------------------------------------------

void readRecordName(CChunkFile& file, const std::string& path, _OPSRECORD& record)
{
    // The record gets a name, possibly an empty one, whenever the chunk exists. A record without
    // the chunk stays nameless, and WriteMapDefines passes over it.
    char text[kObdMaxNameBytes] = {};
    file.seekChunkData(0);
    if (!file.readChunkString(0, text, sizeof text))
        dbgLog("[W] %s: the name of opsid %d is longer than %d bytes; cut to %d\n", path.c_str(), int(record.opsId),
               int(kObdMaxNameBytes), int(kObdMaxNameBytes - 1));
    record.name = text;
}

// The parameter object exists exactly when its chunk was found, which is what writeRecord later
// goes by when it decides whether to write one.
std::unique_ptr<CResString> readRecordParameter(CChunkFile& file)
{
    auto parameter = std::make_unique<CResString>();
    parameter->readChunk(file);
    return parameter;
}

// The "[name]", "[param1]" and "[param2]" sub-chunks of the current "[object]".
void readRecordTexts(CChunkFile& file, const std::string& path, _OPSRECORD& record)
{
    if (!file.gotoSubChunk())
        return;
    // The sub-chunks may come in any order and unknown ones are passed over; if a name occurs
    // twice, the later one replaces the earlier.
    do {
        if (isChunk(file, "[name]"))
            readRecordName(file, path, record);
        else if (isChunk(file, "[param1]"))
            record.param1 = readRecordParameter(file);
        else if (isChunk(file, "[param2]"))
            record.param2 = readRecordParameter(file);
    } while (file.gotoNextChunk());
    // Back on the "[object]" chunk, from where readObjects searches for the next one.
    file.gotoParentChunk();
}

// One "[object]" into the record; false when its data are too short for a record.
bool readRecord(CChunkFile& file, const std::string& path, _OPSRECORD& record)
{
    uint8_t raw[kOpsRecordSize];
    if (file.getChunkDataSize() < kOpsRecordSize || !file.seekChunkData(0) || !file.readChunkData(kOpsRecordSize, raw)) {
        dbgLog("[E] %s: an object record is shorter than %d bytes and is left out\n", path.c_str(), int(kOpsRecordSize));
        return false;
    }
    record = _OPSRECORD{};  // frees the name and parameters of what was there
    // The fixed part is decoded before the texts, because the warning about a long name prints the
    // record's opsid.
    decodeOpsRecord(raw, record);
    readRecordTexts(file, path, record);
    return true;
}

// "[Objects]" (the current chunk) into the table; the count becomes the records read.
void readObjects(CChunkFile& file, const std::string& path, COpsTable& table)
{
    uint16_t stated = 0;
    file.seekChunkData(0);
    file.readChunkUShort(stated);
    int32_t wanted = stated;
    if (wanted > kMaxOpsRecords) {
        dbgLog("[E] %s: %d object records stated, only the first %d are read\n", path.c_str(), int(stated),
               int(kMaxOpsRecords));
        wanted = kMaxOpsRecords;
    }
    // Counts good records only. A record that is too short leaves it unchanged, so the next one
    // goes into the same slot and the table has no gaps. With 10 stated and one of 10 damaged, 9
    // are read, the table's count becomes 9 and the box reports 1.
    int32_t read = 0;
    bool found = wanted > 0 && gotoNamedSubChunk(file, "[object]");
    while (found && read < wanted) {
        if (readRecord(file, path, table.at(read)))
            ++read;
        found = file.findNextChunk("[object]");
    }
    // Compared with the stated number, not the limited one, so records beyond kMaxOpsRecords are
    // reported as well.
    if (read < int32_t(stated)) {
        dbgLog("[W] %s: %d object records stated, %d read\n", path.c_str(), int(stated), int(read));
        infoBox("%d illegal records in .ops - structure found... repaired that for you.", int(stated) - int(read));
    }
    table.setCount(read);
}

// "[GroupMapping]" (the current chunk): every record's group becomes the program's type number.
void readGroupMapping(CChunkFile& file, const std::string& path, COpsTable& table)
{
    // One entry for each possible 16-bit group number; -1 stands for a group the file does not
    // list.
    std::vector<int16_t> map(65536, -1);
    const CIdString* names = objectTypeNames();
    bool found = gotoNamedSubChunk(file, "[Group]");
    while (found) {
        uint16_t number = 0;
        char name[kObdGroupNameBytes] = {};
        if (file.getChunkDataSize() < 2 + kObdGroupNameBytes || !file.seekChunkData(0) ||
            !file.readChunkUShort(number) || !file.readChunkData(kObdGroupNameBytes, name)) {
            dbgLog("[E] %s: a group mapping entry is too short and is left out\n", path.c_str());
        } else if (!std::memchr(name, 0, sizeof name)) {
            // The name is read as raw bytes of fixed width, so it must contain a terminating zero
            // before it may be looked up as a string.
            dbgLog("[E] %s: the group mapping name of group %d has no end and is left out\n", path.c_str(), int(number));
        } else {
            const int32_t type = names ? names->getId(name) : -1;
            // A name the program knows gives the program's own number: if the file calls group 12
            // by the name of type 15, records of group 12 become 15. A name it does not know keeps
            // the file's number.
            map[number] = type >= 0 ? int16_t(type) : int16_t(number);
        }
        found = file.findNextChunk("[Group]");
    }
    for (int32_t i = 0; i < table.count(); ++i) {
        _OPSRECORD& record = table.at(i);
        // The cast keeps the index in range for negative groups: -1 looks up entry 65535. A group
        // that is not listed comes out as -1, with a warning unless it was -1 already.
        const int16_t group = map[uint16_t(record.group)];
        if (group == -1 && record.group != -1)
            dbgLog("[W] %s: opsid %d: group %d is not in the group mapping; the object is left out\n", path.c_str(),
                   int(record.opsId), int(record.group));
        record.group = group;
    }
}

int32_t shapeBytes(int32_t version)
{
    // Gives 6 + 16 + 14 = 36 bytes for version 0, 60 for version 1 and 82 for version 2. It must
    // grow with any field added to readShapeFields, whose size check relies on it.
    int32_t bytes = 3 * 2 + 4 * 4 + 7 * 2;  // position, word 1, values 1 .. 4, words 2 .. 8
    if (version >= 1)
        bytes += 6 * 4;
    if (version >= 2)
        bytes += 2 + 5 * 4;
    return bytes;
}

// The fields of a "[Shape]" of the version, in the order they are stored.
bool readShapeFields(CChunkFile& file, int32_t version, C3DShapePatch& shape)
{
    // Only a lower limit: a chunk with more data than its version needs is accepted and the rest
    // is ignored.
    if (file.getChunkDataSize() < shapeBytes(version) || !file.seekChunkData(0))
        return false;
    const std::array<int16_t*, 9> words = obdShapeWords(shape);
    const std::array<float*, 15> values = obdShapeValues(shape);
    bool ok = file.readChunkShort(shape.sX) && file.readChunkShort(shape.sY) && file.readChunkShort(*words[0]);
    // Version 0 stores the first 4 values and version 1 the first 10. Version 2 adds the ninth
    // word and the last 5 values after the other words, so older fields keep their places. Fields
    // a version lacks stay as the new shape had them.
    const int32_t lastValue = version >= 1 ? 10 : 4;
    for (int32_t i = 0; i < lastValue; ++i)
        ok = ok && file.readChunkFloat(*values[size_t(i)]);
    for (int32_t i = 1; i < 8; ++i)
        ok = ok && file.readChunkShort(*words[size_t(i)]);
    if (version >= 2) {
        ok = ok && file.readChunkShort(*words[8]);
        for (int32_t i = 10; i < 15; ++i)
            ok = ok && file.readChunkFloat(*values[size_t(i)]);
    }
    return ok;
}

// "[CVs]" of the current "[Shape]" when present; false when its count is beyond the chunk.
bool readShapeCvs(CChunkFile& file, C3DShapePatch& shape)
{
    if (!gotoNamedSubChunk(file, "[CVs]"))
        return true;
    int32_t count = 0;
    const int32_t size = file.getChunkDataSize();
    // The count is checked against the chunk before anything is appended, in 64 bits so that a
    // huge count cannot overflow the product. A chunk of 44 bytes has room for (44 - 4) / 20 = 2
    // vertices, so a count of 3 is refused.
    bool ok = file.seekChunkData(0) && file.readChunkLong(count) && count >= 0 &&
              int64_t(count) * kShapeCvBytes <= int64_t(size) - 4;
    for (int32_t i = 0; ok && i < count; ++i) {
        C3DShapeCV cv;
        uint32_t colour = 0;
        ok = file.readChunkFloat(cv.fX) && file.readChunkFloat(cv.fY) && file.readChunkULong(colour) &&
             file.readChunkFloat(cv.fU) && file.readChunkFloat(cv.fV);
        cv.lColor = int32_t(colour);
        shape.vecCV.push_back(cv);
    }
    // Done on failure too, since readShapes goes on from the "[Shape]" chunk to the next one.
    file.gotoParentChunk();
    return ok;
}

// A shape object a save game brought back: at the shape's place and still without its shape.
_OBJECT* restoredShapeObject(const C3DShapePatch& shape)
{
    _OBJECT* found = nullptr;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* object) {
        // Objects that already have a shape are passed over, so two shapes at one place are given
        // to two restored objects instead of both to the first. The walk itself runs on after a
        // hit, but the first match is kept.
        if (found || object->sGroup != kGroupShape || shapeObjects().find(*object))
            return 0;
        if (int32_t(objectMapX(*object)) != shape.sX || int32_t(objectMapY(*object)) != shape.sY)
            return 0;
        found = object;
        return 0;
    });
    return found;
}

void createShapeObject(std::unique_ptr<C3DShapePatch> shape)
{
    // A restored object is used before a new one is made, or loading a save game would double
    // every shape. If no object can be created, the shape is freed with its pointer.
    _OBJECT* object = restoredShapeObject(*shape);
    if (!object)
        object = createMainObject(objectWorld(), 0, kGroupShape, shape->sX, shape->sY);
    if (object)
        shapeObjects().attach(*object, std::move(shape));
}

// "[Shapes]" (the current chunk): every shape becomes a shape object.
void readShapes(CChunkFile& file, const std::string& path)
{
    // A file without a "[version]" chunk is read as version 0, the shortest layout.
    uint16_t version = 0;
    if (gotoNamedSubChunk(file, "[version]")) {
        file.seekChunkData(0);
        file.readChunkUShort(version);
        file.gotoParentChunk();
    }
    if (version > kObdShapeVersion) {
        dbgLog("[E] %s: shape version %d is unknown; the shapes are left out\n", path.c_str(), int(version));
        return;
    }
    int32_t index = 0;
    // The index also counts shapes that are left out, so the number in a log line is the shape's
    // place in the file, starting at 0.
    for (bool found = gotoNamedSubChunk(file, "[Shape]"); found; found = file.findNextChunk("[Shape]"), ++index) {
        auto shape = std::make_unique<C3DShapePatch>();
        if (!readShapeFields(file, version, *shape)) {
            dbgLog("[E] %s: shape %d is too short for version %d and is left out\n", path.c_str(), int(index),
                   int(version));
            continue;
        }
        shape->lFlags |= C3DShape::kFlagFromLevel;
        if (!readShapeCvs(file, *shape)) {
            dbgLog("[E] %s: shape %d: the control-vertex count is beyond its chunk; the shape is left out\n",
                   path.c_str(), int(index));
            continue;
        }
        createShapeObject(std::move(shape));
    }
}

// ---- writing -------------------------------------------------------------------------------------------

bool writeRecord(CChunkFile& file, const _OPSRECORD& record)
{
    uint8_t raw[kOpsRecordSize];
    encodeOpsRecord(record, raw);
    // Adding a sub-chunk makes it the current one, so each is closed with gotoParentChunk. The
    // last such call returns to "[Objects]", ready for the next record.
    bool ok = file.addNamedSubChunk("[object]") && file.writeChunkData(raw, kOpsRecordSize);
    if (ok && record.name)
        ok = file.addNamedSubChunk("[name]") && file.writeChunkText(record.name->c_str(), 0) && file.gotoParentChunk();
    if (ok && record.param1)
        ok = file.addNamedSubChunk("[param1]") && record.param1->writeChunk(file) && file.gotoParentChunk();
    if (ok && record.param2)
        ok = file.addNamedSubChunk("[param2]") && record.param2->writeChunk(file) && file.gotoParentChunk();
    return ok && file.gotoParentChunk();
}

bool writeObjects(CChunkFile& file, const COpsTable& table, int32_t declaredCount)
{
    // A declared count of 0 or more replaces the real one. It matters on reading, because
    // readObjects takes no more records than the file states.
    const int32_t stated = declaredCount >= 0 ? declaredCount : table.count();
    bool ok = file.addNamedChunk("[Objects]") && file.writeChunkUShort(uint16_t(stated));
    for (int32_t i = 0; ok && i < table.count(); ++i)
        ok = writeRecord(file, table.at(i));
    return ok;
}

bool writeGroupMapping(CChunkFile& file, const std::vector<ObdGroupName>& mapping)
{
    bool ok = file.addNamedChunk("[GroupMapping]") && file.writeChunkUShort(uint16_t(mapping.size()));
    for (const ObdGroupName& entry : mapping) {
        ok = ok && file.addNamedSubChunk("[Group]") && file.writeChunkUShort(uint16_t(entry.number)) &&
             file.writeChunkText(entry.name.c_str(), kObdGroupNameBytes) && file.gotoParentChunk();
    }
    return ok;
}

bool writeShape(CChunkFile& file, const C3DShapePatch& constShape, int32_t version)
{
    C3DShapePatch& shape = const_cast<C3DShapePatch&>(constShape);  // the field lists are read only here
    const std::array<int16_t*, 9> words = obdShapeWords(shape);
    const std::array<float*, 15> values = obdShapeValues(shape);
    // Same order as in readShapeFields: position, first word, values, the other words, then the
    // version 2 fields.
    bool ok = file.addNamedSubChunk("[Shape]") && file.writeChunkShort(shape.sX) && file.writeChunkShort(shape.sY) &&
              file.writeChunkShort(*words[0]);
    const int32_t lastValue = version >= 1 ? 10 : 4;
    for (int32_t i = 0; i < lastValue; ++i)
        ok = ok && file.writeChunkFloat(*values[size_t(i)]);
    for (int32_t i = 1; i < 8; ++i)
        ok = ok && file.writeChunkShort(*words[size_t(i)]);
    if (version >= 2) {
        ok = ok && file.writeChunkShort(*words[8]);
        for (int32_t i = 10; i < 15; ++i)
            ok = ok && file.writeChunkFloat(*values[size_t(i)]);
    }
    // Written even for a shape without vertices, with a count of 0.
    ok = ok && file.addNamedSubChunk("[CVs]") && file.writeChunkLong(int32_t(shape.vecCV.size()));
    for (const C3DShapeCV& cv : shape.vecCV) {
        ok = ok && file.writeChunkFloat(cv.fX) && file.writeChunkFloat(cv.fY) && file.writeChunkULong(uint32_t(cv.lColor)) &&
             file.writeChunkFloat(cv.fU) && file.writeChunkFloat(cv.fV);
    }
    // Two steps up: from "[CVs]" to "[Shape]", then to "[Shapes]", where the next shape is added.
    return ok && file.gotoParentChunk() && file.gotoParentChunk();
}

bool writeShapes(CChunkFile& file, const std::vector<const C3DShapePatch*>& shapes, int32_t version)
{
    bool ok = file.addNamedChunk("[Shapes]") && file.addNamedSubChunk("[version]") &&
              file.writeChunkUShort(uint16_t(version)) && file.gotoParentChunk();
    for (const C3DShapePatch* shape : shapes)
        ok = ok && writeShape(file, *shape, version);
    return ok;
}

// The program's type names that begin with GROUP_, as the file's mapping.
std::vector<ObdGroupName> programGroupMapping()
{
    std::vector<ObdGroupName> mapping;
    const CIdString* names = objectTypeNames();
    // Without a name table the mapping stays empty. Type names without the prefix are not written,
    // so on reading, records of those types find no entry and get group -1.
    for (size_t i = 0; names && i < names->size(); ++i) {
        const _IDSTRING& entry = names->at(i);
        if (entry.name && std::strncmp(entry.name.get(), "GROUP_", 6) == 0)
            mapping.push_back({int16_t(entry.id), entry.name.get()});
    }
    return mapping;
}

bool isIntegerText(const std::string& text)
{
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Stops empty text and a lone sign: "-12" and "+5" are integers, "", "-" and "3a" are not.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::string identifierText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        // "Boss #2" becomes "Boss__2". The cast is needed because isalnum is undefined for
        // negative char values.
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    }
    return out;
}

}  // namespace

std::array<int16_t*, 9> obdShapeWords(C3DShapePatch& s)
{
    // The order is that of the file: index 0 follows the position, 1 to 7 follow the values and 8
    // exists from version 2 on. Reader and writer both index this list, so moving an entry changes
    // the format. The pointers are valid only as long as the shape.
    return {&s.sExtra, &s.sBlendMode, &s.sTexture, &s.sUVMode, &s.sPatchWidth, &s.sPatchHeight, &s.sCols, &s.sRows,
            &s.sWaveMode};
}

std::array<float*, 15> obdShapeValues(C3DShapePatch& s)
{
    // Indexes 0 to 3 are stored in every version, 4 to 9 from version 1 and 10 to 14 from version
    // 2, so new values belong at the end.
    return {&s.fTexWidth,  &s.fTexHeight,     &s.fScroll1U,     &s.fScroll1V, &s.fScroll1Period,
            &s.fScroll1Type, &s.fScroll2U,   &s.fScroll2V,     &s.fScroll2Period, &s.fScroll2Type,
            &s.fWaveX,     &s.fWaveY,         &s.fWaveT,        &s.fWaveAmpX, &s.fWaveAmpY};
}


bool writeObdFile(const char* path, const COpsTable& table, const std::vector<ObdGroupName>& mapping,
                  const std::vector<const C3DShapePatch*>& shapes, const ObdWriteOptions& options)
{
    CChunkFile file;
    if (!file.open(path, CChunkFile::kModeCreate))
        return false;
    bool ok = true;
    // Without the objects the file holds shapes only, and ReadObjectDefinitions refuses it in the
    // modes that read objects.
    if (options.objects)
        ok = writeObjects(file, table, options.declaredCount) && (!options.mapping || writeGroupMapping(file, mapping));
    ok = ok && writeShapes(file, shapes, options.shapeVersion);
    if (!ok) {
        // Closed before it is deleted, as Windows may refuse to delete an open file; no
        // half-written file is meant to stay behind.
        file.close();
        platform::deleteFile(path);
        return false;
    }
    return file.close();
}

int32_t ReadObjectDefinitions(const char* levelPath, int32_t mode, std::string* problem)
{
    const std::string path = std::string(levelPath ? levelPath : "") + ".OBD";
    const bool objects = mode == kObdReadAll || mode == kObdReadObjects;
    CChunkFile file;
    std::string why;
    // Chunks linked in a circle would keep the record walk going for ever: the whole layout is
    // checked before anything is read.
    if (!openWholeChunkFile(file, path.c_str(), "object definition file", why))
        return failRead(path, why, problem);
    // Object modes insist on "[Objects]", while a missing "[GroupMapping]" or "[Shapes]" is simply
    // passed over.
    if (objects && !file.findChunkPath("[Objects]"))
        return failRead(path, "not an object definition file: the chunk \"[Objects]\" is missing", problem);
    COpsTable& table = opsTable();
    // Emptied only after the file has passed its checks, so a file that is refused leaves the
    // table as it was.
    if (mode == kObdReadAll)
        table.clear();
    if (objects) {
        readObjects(file, path, table);
        // Comes after the records, because it rewrites the groups already in the table. Without
        // this chunk they keep the numbers from the file.
        if (file.findChunkPath("[GroupMapping]"))
            readGroupMapping(file, path, table);
    }
    if ((mode == kObdReadAll || mode == kObdReadShapes) && file.findChunkPath("[Shapes]"))
        readShapes(file, path);
    file.close();
    g_definitionsLoaded = true;
    return 0;
}

int32_t WriteObjectDefinitions(const char* levelPath, int32_t mode)
{
    const std::string path = std::string(levelPath ? levelPath : "") + ".OBD";
    ObdWriteOptions options;
    // Uses the reading constants: any mode but kObdReadAll writes the shapes alone.
    options.objects = mode == kObdReadAll;
    if (writeObdFile(path.c_str(), opsTable(), programGroupMapping(), shapeObjects().liveShapes(), options))
        return 0;
    dbgLog("[E] %s: the object definitions cannot be written\n", path.c_str());
    messageBox("Error writing to .OBD-file...", kErrorCaption, platform::kMbOk | platform::kMbIconError);
    return -1;
}

bool objectDefinitionsLoaded()
{
    return g_definitionsLoaded;
}

std::string mapDefineName(const std::string& name)
{
    std::string text = name.substr(0, name.find(','));
    // Line breaks go before the integer test, so "12\r\n" still counts as a number and gives no
    // define. "North Gate,closed" is cut at the comma and becomes "North_Gate".
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    if (isIntegerText(text))
        return {};
    return identifierText(text);
}

bool WriteMapDefines(const char* folder, const COpsTable& table)
{
    const std::string folderText = folder ? folder : "";
    // Turns the folder into one identifier for the guard: "maps\a1" gives "__maps_a1_defines__".
    const std::string guard = identifierText(folderText);
    std::string out = "#skipif __" + guard + "_defines__\n#define __" + guard + "_defines__\n\n";
    const char* dashes = "//------------------------------------------------------------------------\n";
    out += std::string(dashes) + "// ops-ids \n" + dashes;
    const CIdString* names = objectTypeNames();
    for (int32_t i = 0; i < table.count(); ++i) {
        const _OPSRECORD& record = table.at(i);
        if (!record.name)
            continue;
        const std::string define = mapDefineName(*record.name);
        if (define.empty())
            continue;
        // The comment part of the line needs a name for the group; "?" stands in when there is no
        // name table or it has no such type.
        const char* groupName = names ? names->getName(record.group) : nullptr;
        char line[2 * kObdMaxNameBytes];
        std::snprintf(line, sizeof line, "#vdefine OPSID_%s %d\t\t// %s:%s (%d/%d), value(time): %d\n",
                      define.c_str(), int(record.opsId), groupName ? groupName : "?", partyNameText(record.party),
                      int(record.x), int(record.y), int(record.value));
        out += line;
    }
    out += "\n";
    platform::ReplacingFile file;
    // Created only once the whole text is ready in memory; a short write discards it, and only
    // commit can report success.
    FILE* stream = file.create(folderText + "\\map_defines.script");
    if (!stream)
        return false;
    if (std::fwrite(out.data(), 1, out.size(), stream) != out.size()) {
        file.discard();
        return false;
    }
    return file.commit();
}

}  // namespace zq
