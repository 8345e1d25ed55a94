#pragma once
// The readable source of an item database: a text table that the build turns into "bmdb.idb"
// through the item-database writer.
//
//   # comment                one per line; blank lines are ignored
//   column <n> <name>        names property n
//   type <name> [<row>]      starts the next row, or row <row> (rows skipped on the way stay empty)
//   <n> = <v1>; <v2>; ...    property n of the current row: one value, or a list of several
//
// A value is an integer (decimal, or hexadecimal with "0x"), a float (digits with a point), a
// nested list "[v1; v2; ...]", a parameter cell "param(id)" or "param(id, low, high)" (the
// parameter scaled by a factor drawn between low and high; "paramf" for a float parameter), a
// random choice "random(a, b, ...)" picked by the object's counter, or a text; a text in double
// quotes is kept as written. Rows with the same set of properties share a class. Every error
// names the file and the line.

#include <cstdint>
#include <string>

#include "zqgen_lib/itemdb/itemdbwriter.h"

namespace zq {

class CItemDbSource {
public:
    // Parses the table into writer; false with the message in error().
    bool parse(const std::string& text, const std::string& fileName, CItemDbWriter& writer);
    bool parseFile(const char* path, CItemDbWriter& writer);

    const std::string& error() const { return m_error; }

private:
    std::string m_error;
};

}  // namespace zq
