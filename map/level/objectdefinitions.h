#pragma once
// The level's object-definition file "%s.OBD": the placed objects (into the placed-object table),
// the mapping of the file's type numbers to the program's, and the level's 3D map shapes (which
// become shape objects at once). A chunk file; every number little-endian. The file comes with a
// level and is untrusted: damaged parts are refused or repaired with the file's name in a log line.

#include "gfx/gameengine/c3dshape.h"
#include "objects/placed/opstable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

// Reading modes.
inline constexpr int32_t kObdReadAll = 0;     // clear the table, then objects, mapping and shapes
inline constexpr int32_t kObdReadShapes = 1;  // only the shapes
inline constexpr int32_t kObdReadObjects = 2; // only objects and mapping, over the table
inline constexpr int32_t kObdShapeVersion = 2;
inline constexpr int32_t kObdMaxNameBytes = 1024;  // with the terminating zero
inline constexpr int32_t kObdGroupNameBytes = 128;

// One entry of "[GroupMapping]".
struct ObdGroupName {
    int16_t number = 0;
    std::string name;
};

// What a file is written with. The tools' writer uses the options to make old and damaged files.
struct ObdWriteOptions {
    bool objects = true;          // "[Objects]"
    bool mapping = true;          // "[GroupMapping]" after the objects
    int32_t shapeVersion = kObdShapeVersion;  // 0, 1 or 2
    int32_t declaredCount = -1;   // the record count "[Objects]" states; -1: the table's count
};

// Writes an object-definition file at a game path (with its extension). False when it could not be
// written completely; the file is then removed.
bool writeObdFile(const char* path, const COpsTable& table, const std::vector<ObdGroupName>& mapping,
                  const std::vector<const C3DShapePatch*>& shapes, const ObdWriteOptions& options);

// Reads "<levelPath>.OBD" into the game's table in one of the modes above; 0, or -1 when the file
// is missing, is no chunk file, its layout is cut short or damaged, or it has no objects where they
// are asked for: then problem (when given) holds the file and what is wrong, e.g.
// "Levels\\a.OBD: truncated: the file ends at byte 80, ...", else the log says it and the
// "Oops..." box shows. Nothing is read from a file refused.
int32_t ReadObjectDefinitions(const char* levelPath, int32_t mode, std::string* problem = nullptr);
// Writes the game's table (mode 0: objects, mapping and shapes; other modes only the shapes) to
// "<levelPath>.OBD"; -1 with the "Oops..." box on failure.
int32_t WriteObjectDefinitions(const char* levelPath, int32_t mode);
// Whether object definitions were read since the program started.
bool objectDefinitionsLoaded();

// Writes "<folder>\map_defines.script": one script define per named record. False when the file
// cannot be written.
bool WriteMapDefines(const char* folder, const COpsTable& table);
// The define name of a record name: line breaks removed, blanks and tabs and every character
// other than letters, digits and '_' turned into '_', cut at the first comma; empty when the
// name is an integer (no define).
std::string mapDefineName(const std::string& name);

// A shape's fields as the file stores them, in the file's order: words 1 .. 9 and values 1 .. 15.
std::array<int16_t*, 9> obdShapeWords(C3DShapePatch& shape);
std::array<float*, 15> obdShapeValues(C3DShapePatch& shape);

}  // namespace zq
