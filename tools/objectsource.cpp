// Parsing a level's placed-object source and writing its object-definition file.
#include "tools/objectsource.h"

#include "tools/sourcetext.h"
#include "tools/tilesetsource.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace zq {

// Turns a text source into a level's object-definition file in two stages. CObjectSource::parse
// cuts the text into words line by line, and parseLine hands each line to the method for its first
// word, which checks ranges and stores the result in the CObjectDefinitionsWriter. Once parsing
// has succeeded, write() derives the path from the level line and lets the writer put out table,
// group mapping and shapes. Line order matters: a group must precede the objects that name it, and
// a cv line belongs to the latest shape. The first bad line ends the parse.
_OPSRECORD* CObjectDefinitionsWriter::addRecord()
{
    const int32_t count = m_table->count();
    if (count >= kMaxOpsRecords)
        return nullptr;
    m_table->setCount(count + 1);
    _OPSRECORD& record = m_table->at(count);
    record = _OPSRECORD{};
    return &record;
}

C3DShapePatch& CObjectDefinitionsWriter::addShape()
{
    // Each shape has its own allocation, so the returned reference, which CObjectSource keeps in
    // m_lastShape, stays valid when the vector grows.
    m_shapes.push_back(std::make_unique<C3DShapePatch>());
    return *m_shapes.back();
}

bool CObjectDefinitionsWriter::write(const std::string& path) const
{
    std::vector<const C3DShapePatch*> shapes;
    for (const auto& shape : m_shapes)
        shapes.push_back(shape.get());
    if (!writeObdFile(path.c_str(), *m_table, m_mapping, shapes, m_options))
        return false;
    // The file is first written whole and then shortened, so the cut can fall at any byte, even
    // inside a record; 0 leaves an empty file.
    if (m_cutAt < 0)
        return true;
    std::error_code error;
    std::filesystem::resize_file(path, uint64_t(m_cutAt), error);
    return !error;
}

bool CObjectSource::parse(const std::string& text, const std::string& fileName)
{
    m_fileName = fileName;
    m_line = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        ++m_line;
        // Without a '#', find gives npos and substr keeps the whole line. The cut comes before the
        // split into words, so a '#' within quotes also starts a comment.
        const std::vector<std::string> words = splitSourceWords(line.substr(0, line.find('#')));
        if (!words.empty() && !parseLine(words))
            return false;
    }
    // Checked only after the last line, so the level line may stand anywhere in the source.
    if (m_levelPath.empty())
        return fail("the objects need their level's path");
    return true;
}

bool CObjectSource::parseLine(const std::vector<std::string>& words)
{
    const std::string& key = words[0];
    if (key == "level" && words.size() == 2) {
        m_levelPath = words[1];
        return true;
    }
    if (key == "group" && words.size() == 3) {
        int32_t number = 0;
        if (!parseSourceNumber(words[1], number) || number < 0 || number > 65535 || words[2].size() >= kObdGroupNameBytes)
            return fail("group takes a file number (0 .. 65535) and a type name");
        // Numbers above 32767 turn negative in the 16-bit field, for example 40000 becomes -25536;
        // groupNumber undoes this.
        m_groups.push_back({int16_t(number), words[2]});
        m_writer.addGroup(int16_t(number), words[2]);
        return true;
    }
    if (key == "object" && words.size() >= 6)
        return parseObject(words);
    if (key == "shape" && words.size() >= 3)
        return parseShape(words);
    if (key == "cv" && words.size() == 6)
        return parseCv(words);
    return fail("unknown or incomplete line '" + key + "'");
}

// Goes back through uint16_t so that a stored -25536 is answered as 40000 and a stored -1 as
// 65535. That leaves -1 free to mean "not found". If a name was listed twice, the first entry
// wins.
int32_t CObjectSource::groupNumber(const std::string& name)
{
    for (const ObdGroupName& group : m_groups) {
        if (group.name == name)
            return uint16_t(group.number);
    }
    fail("the type '" + name + "' has no group line before");
    return -1;
}

bool CObjectSource::parseObject(const std::vector<std::string>& words)
{
    int32_t opsId = 0, party = 0, x = 0, y = 0;
    // groupNumber has already reported the error, so a negative answer returns without a second
    // message.
    const int32_t group = groupNumber(words[2]);
    if (group < 0)
        return false;
    if (!parseSourceNumber(words[1], opsId) || opsId <= 0 || opsId > 32767 || !parseSourceNumber(words[3], party) ||
        party < 0 || party > 8 || !parseSourceNumber(words[4], x) || !parseSourceNumber(words[5], y) || x < 0 ||
        y < 0 || x > 32767 || y > 32767)
        return fail("object takes an opsid (1 .. 32767), a type, a party (0 .. 8) and a position");
    // Taken only after all fixed words are checked, so a bad position or party adds no record. A
    // bad key further down does leave its record in the table, but the parse then fails.
    _OPSRECORD* record = m_writer.addRecord();
    if (!record)
        return fail("more than 2048 objects");
    record->group = int16_t(group);
    record->party = int16_t(party);
    record->x = int16_t(x);
    record->y = int16_t(y);
    record->opsId = int16_t(opsId);
    // Set before the keys are read, so that a flags= key replaces this default instead of adding
    // to it.
    record->flags = kOpsCreateAtStart;
    for (size_t i = 6; i < words.size(); ++i) {
        if (!parseObjectKey(words[i], *record))
            return false;
    }
    return true;
}

bool CObjectSource::parseObjectKey(const std::string& word, _OPSRECORD& record)
{
    // Splits at the first '=', so a value may itself contain one: "name=a=b" gives the name "a=b".
    const size_t equals = word.find('=');
    if (equals == std::string::npos)
        return fail("object keys are written key=value");
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    int32_t number = 0;
    // Tried for every key but demanded only by the numeric ones, so "name=12" stays text. A number
    // out of range fails its branch's condition and ends in the same error as an unknown key.
    const bool isNumber = parseSourceNumber(value, number);
    // The size test for code bounds the unchecked copy to two characters. For dir,
    // kOpsHasDirection is or-ed in so that dir=0 can be told from an object without a direction.
    if (key == "name")
        record.name = value;
    else if (key == "param1")
        record.param1 = std::make_unique<CResString>(value.c_str());
    else if (key == "param2")
        record.param2 = std::make_unique<CResString>(value.c_str());
    else if (key == "code" && value.size() == 2)
        std::copy(value.begin(), value.end(), record.control.begin());
    else if (key == "parent" && isNumber && number >= 0 && number <= 32767)
        record.parentOpsId = int16_t(number);
    else if (key == "dir" && isNumber && number >= 0 && number <= 0x7FFF)
        record.direction = uint16_t(kOpsHasDirection | number);
    else if (key == "value" && isNumber && number >= -32768 && number <= 32767)
        record.value = int16_t(number);
    else if (key == "flags" && isNumber && number >= 0)
        record.flags = uint32_t(number);
    else
        return fail("unknown or bad object key '" + word + "'");
    return true;
}

bool CObjectSource::parseShape(const std::vector<std::string>& words)
{
    int32_t x = 0, y = 0;
    if (!parseSourceNumber(words[1], x) || !parseSourceNumber(words[2], y) || x < 0 || y < 0 || x > 32767 || y > 32767)
        return fail("shape takes a position in map pixels");
    // Set before the keys are read; the cv lines that follow add their vertices to this shape
    // until the next shape line.
    m_lastShape = &m_writer.addShape();
    m_lastShape->sX = int16_t(x);
    m_lastShape->sY = int16_t(y);
    for (size_t i = 3; i < words.size(); ++i) {
        if (!parseShapeKey(words[i], *m_lastShape))
            return false;
    }
    return true;
}

bool CObjectSource::parseShapeKey(const std::string& word, C3DShapePatch& shape)
{
    const size_t equals = word.find('=');
    // A word without '=' becomes the key as a whole; the loop below is then skipped, and the empty
    // number list matches no branch.
    const std::string key = word.substr(0, equals);
    std::vector<int32_t> numbers;
    std::string rest = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    // The "<=" lets an empty last field reach parseSourceNumber instead of being dropped unseen.
    // For "4,3,64,48" (9 characters) the commas are at 1, 3 and 6; the last field ends at 9, so at
    // becomes 10 and the loop stops.
    for (size_t at = 0; equals != std::string::npos && at <= rest.size();) {
        const size_t comma = std::min(rest.find(',', at), rest.size());
        int32_t number = 0;
        if (!parseSourceNumber(rest.substr(at, comma - at), number) || number < -32768 || number > 32767)
            return fail("shape keys take whole numbers: '" + word + "'");
        numbers.push_back(number);
        at = comma + 1;
    }
    // The index is unchecked, so every branch tests numbers.size() first. The cast loses nothing,
    // as the loop has limited each number to 16 bits.
    const auto n = [&numbers](size_t i) { return int16_t(numbers[i]); };
    if (key == "grid" && numbers.size() == 4 && numbers[0] > 0 && numbers[1] > 0)
        shape.buildGrid(n(0), n(1), n(2), n(3));
    else if (key == "uv" && numbers.size() == 1 && numbers[0] >= 0 && numbers[0] <= 3)
        shape.sUVMode = n(0);
    else if (key == "wave" && numbers.size() == 1 && numbers[0] >= 0 && numbers[0] <= 3)
        shape.sWaveMode = n(0);
    else if (key == "texture" && numbers.size() == 1 && numbers[0] >= 0)
        shape.sTexture = n(0);
    else if (key == "blend" && numbers.size() == 1 && numbers[0] >= 0 && numbers[0] <= 9)
        shape.sBlendMode = n(0);
    else
        return fail("unknown or bad shape key '" + word + "'");
    return true;
}

bool CObjectSource::parseCv(const std::vector<std::string>& words)
{
    if (!m_lastShape)
        return fail("cv needs a shape line before");
    C3DShapeCV cv;
    int32_t c = 0;
    // stof throws both for text without a number and for a value out of range; either becomes an
    // ordinary source error here.
    try {
        cv.fX = std::stof(words[1]);
        cv.fY = std::stof(words[2]);
        cv.fU = std::stof(words[4]);
        cv.fV = std::stof(words[5]);
    } catch (const std::exception&) {
        return fail("cv takes five numbers");
    }
    if (!parseSourceNumber(words[3], c) || c < 0)
        return fail("cv takes five numbers");
    cv.lColor = c;
    // Appended only once all five values are read, so a failing line leaves the shape as it was.
    m_lastShape->vecCV.push_back(cv);
    return true;
}

bool CObjectSource::write(const std::string& folder) const
{
    std::string relative = m_levelPath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // The extension is appended to the text, not swapped in, so a dot in the level's name
    // survives: "maps\a.b" gives "maps/a.b.OBD".
    const std::filesystem::path path = std::filesystem::path(folder) / (relative + ".OBD");
    std::error_code error;
    // The error is not looked at here; if the folder cannot be made, writing the file fails and
    // reports it.
    std::filesystem::create_directories(path.parent_path(), error);
    return m_writer.write(path.string());
}

}  // namespace zq
