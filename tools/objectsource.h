#pragma once
// The readable source of a level's placed objects and shapes, and the writer of its object-definition
// file "%s.OBD". The writer can also make old and damaged files for tests: shape versions 0 and 1,
// a wrong record count, a file cut after n bytes.
//
//   # comment                                  one per line; blank lines are ignored
//   level <path>                               the level's game path without extension
//   group <file number> <type name>            an entry of the group mapping (GROUP_...)
//   object <opsid> <type name> <party> <x> <y> [<key>=<value>...]
//                                              a placed object of a group listed before; party
//                                              0 neutral, 1 .. 8; keys: parent, dir (the initial
//                                              32-step direction, 8 = +x; navigation angle),
//                                              value, flags (default 2: create at level start),
//                                              code (two characters), name, param1, param2;
//                                              a value with blanks is quoted whole: "name=P1 Base"
//   shape <x> <y> [<key>=<value>...]           a 3D map shape at map pixels; keys: grid=<columns>,
//                                              <rows>,<width>,<height> (a patch of CVs), uv (texture
//                                              mode 0 .. 3), wave (0 .. 3), texture (sprite number
//                                              in "maps", 0 none), blend (0 .. 9)
//   cv <a> <b> <c> <d> <e>                     a control vertex of the last shape
//
// Every error names the file and the line.

#include "gfx/gameengine/c3dshape.h"
#include "map/level/objectdefinitions.h"
#include "objects/placed/opstable.h"
#include "tools/sourcetext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class CObjectDefinitionsWriter {
public:
    CObjectDefinitionsWriter() : m_table(std::make_unique<COpsTable>()) {}

    COpsTable& table() { return *m_table; }
    // Appends a record and answers it; null when the table is full.
    _OPSRECORD* addRecord();
    void addGroup(int16_t number, const std::string& name) { m_mapping.push_back({number, name}); }
    C3DShapePatch& addShape();
    ObdWriteOptions& options() { return m_options; }
    // The file is cut after n bytes (-1: whole).
    void setCutAt(int64_t bytes) { m_cutAt = bytes; }

    // Writes the file at a path (with its extension).
    bool write(const std::string& path) const;

private:
    std::unique_ptr<COpsTable> m_table;
    std::vector<ObdGroupName> m_mapping;
    std::vector<std::unique_ptr<C3DShapePatch>> m_shapes;
    ObdWriteOptions m_options;
    int64_t m_cutAt = -1;
};

class CObjectSource : public CSourceParser {
public:
    bool parse(const std::string& text, const std::string& fileName) override;
    // Writes "<folder>/<level path>.OBD".
    bool write(const std::string& folder) const;

    const std::string& levelPath() const { return m_levelPath; }
    CObjectDefinitionsWriter& writer() { return m_writer; }

private:
    bool parseLine(const std::vector<std::string>& words);
    bool parseObject(const std::vector<std::string>& words);
    bool parseObjectKey(const std::string& word, _OPSRECORD& record);
    bool parseShape(const std::vector<std::string>& words);
    bool parseShapeKey(const std::string& word, C3DShapePatch& shape);
    bool parseCv(const std::vector<std::string>& words);
    // The file number of a group listed before; -1 (with the error) when none.
    int32_t groupNumber(const std::string& name);

    CObjectDefinitionsWriter m_writer;
    std::vector<ObdGroupName> m_groups;
    C3DShapePatch* m_lastShape = nullptr;
    std::string m_levelPath;
};

}  // namespace zq
