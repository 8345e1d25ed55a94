// Fuzz target of the item databases: input [0: binary item file, 1: text database][file bytes].
// A database that loads is looked up as the game does, cell by cell.

#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/textitemdb.h"

using namespace zq;

namespace {

void lookUp(CItemDb& db)
{
    for (int16_t item = 0; item < 64; ++item)
        for (int16_t property = 0; property < 16; ++property)
            if (CIDbCell* cell = db.getCell(item, property))
                (void)cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    if (data[0] == 0) {
        CItemDb db;
        ItemDbReadError error;
        if (db.readBytes(data + 1, size - 1, &error))
            lookUp(db);
    } else {
        const std::string path = fuzz::inputFile(data + 1, size - 1, ".txt");
        CTextItemDb db;
        if (!path.empty() && CTextItemDb::parseTextFile(path.c_str(), db)) {
            lookUp(db);
            db.findItemByText("x");
        }
    }
    return 0;
}
