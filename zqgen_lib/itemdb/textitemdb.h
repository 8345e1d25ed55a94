#pragma once
// Text databases: item databases filled from hand-edited text files. Items are numbered records,
// properties numbered fields, and every value is a text; a field may hold a list of texts, and a
// list entry may refer to a value of another field of the same item.
//
// File grammar (one statement per line; "//" starts a comment; blanks and tabs at both ends are
// ignored; ";" separates the tokens, which are not trimmed):
//
//   cols;<n>                 number of properties (once, before the first item)
//   item;<n>                 starts item n (a later item with the same number replaces it)
//   <p>;<value>              property p of the current item holds one text
//   <p>;<v1>;<v2>;…          property p holds a list of texts; a list entry "@a:b" is a reference
//                            to value b of property a of the same item
//
// "\n" (a backslash and the letter n) in a value becomes a line feed. Every error is raised as
// "<source>(<line>) <method>:\n<data file>(<data line>): <message>".
//
// Each item has its own column map, stored at the item's own number; the item's class index is
// its number. itemNames and propertyNames stay empty.

#include <cstdint>

#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {

class CTextItemDb : public CItemDb {
public:
    static constexpr int32_t kLineBufferSize = 16384;
    static constexpr int32_t kMaxReferenceLength = 255;

    CTextItemDb();
    ~CTextItemDb() override;

    // Reads a text database file into `db` (`name`, or db.fileName when null). Unless db.overwrite
    // is set the database is cleared first; in overwrite mode the file's items are added or
    // replace items of the same number whole. False when the file cannot be opened or a fatal
    // error ends the parse.
    static bool parseTextFile(const char* name, CTextItemDb& db);
    // Replaces the values of fields that already exist in `db` with those of the file; never
    // creates an item or a field. The game uses it on g_tdb.
    static bool parseTextFile_overwriteExisting(const char* name, CTextItemDb& db);
    // Parses the file into g_tdb in overwrite mode.
    static bool parseTextFileOverwriting(const char* name);

    // Makes the first item whose property 0, value 0 equals `name` (without regard to case) the
    // default item; a null name matches the first item without that text.
    bool selectDefaultItem(const char* name);
    // The item found by the same search; -1 when none.
    int16_t findItemByText(const char* name) const;

    int16_t defaultItem = 1;   // read when the current item has no text
    int16_t currentItem = 1;   // read first
    bool overwrite = false;
};

// The language texts, the miscellany texts and the feed texts.
extern CTextItemDb g_tdb;
extern CTextItemDb g_tdbMisc;
extern CTextItemDb g_tdbFeed;

// Feed text of (current item, property, n), else of the default item, else the empty text.
const char* textDbGetText(int16_t property, int16_t n);
// Makes the first feed item whose property 0 text equals `name` the current item.
bool textDbFindText(const char* name);

}  // namespace zq
