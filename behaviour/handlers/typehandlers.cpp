// The check of the handler cells of the object types.
#include "behaviour/handlers/typehandlers.h"

#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/text/texthelpers.h"

namespace zq {

namespace {

// Kept in lower case, since isHandlerText lowers the text's characters before it compares them.
constexpr const char* kHandlerPrefix = "fn:";
constexpr int32_t kHandlerLogLevel = 1;

const char* kindName(HandlerKind kind)
{
    switch (kind) {
    case HandlerKind::Event: return "event";
    case HandlerKind::Request: return "request";
    case HandlerKind::Process: return "processing";
    case HandlerKind::Draw: return "drawing";
    default: return "interface";
    }
}

// Whether the text names a registered handler of the kind.
bool namesHandlerOfKind(const char* text, HandlerKind kind, const CIdString& handlerNames)
{
    // An id of 0 or less is not looked up. The entry's kind must match too, so a registered
    // drawing handler is still refused in the event column.
    const int32_t handle = handlerNames.getId(text);
    const HandlerEntry* entry = handle > 0 ? handlerTable().find(handle) : nullptr;
    return entry && entry->kind == kind;
}

}  // namespace

bool isHandlerText(const char* text)
{
    if (!text)
        return false;
    // The first mismatch ends the loop, so a text shorter than the prefix stops at its terminating
    // zero and nothing behind it is read. "FN:x" passes, "f" does not.
    for (size_t i = 0; i < 3; ++i) {
        if (toLowerChar(text[i]) != kHandlerPrefix[i])
            return false;
    }
    return true;
}

int32_t CheckTypeHandlerCells(CItemDb& db, const CIdString& handlerNames)
{
    int32_t refused = 0;
    for (size_t row = 0; row < db.items.size(); ++row) {
        for (const TypeHandlerColumn& column : kTypeHandlerColumns) {
            // The slot is the place in the database that holds the cell pointer, which lets a
            // refused cell be exchanged below. Missing cells and cells that hold no text are
            // passed over.
            CIDbCell* const* slot = db.cellSlot(int16_t(row), column.column);
            const CIDbCell* cell = slot ? *slot : nullptr;
            if (!cell || cell->getType() != CIDbCell::kTypeString)
                continue;
            const char* text = cell->getString(0);
            // A text without the prefix is left as it stands; a cell is replaced when it has the
            // prefix but no handler of the column's kind answers to it.
            if (!isHandlerText(text) || namesHandlerOfKind(text, column.kind, handlerNames))
                continue;
            // The warning comes before the exchange because the text was obtained from the cell
            // that is deleted next.
            logWarning(kHandlerLogLevel, "item database row %d column %d: \"%s\" is no %s handler", int(row),
                       int(column.column), text, kindName(column.kind));
            // The slot owns its cell: the old one is deleted and the new one stored in the same
            // place, so the database does not keep a dangling pointer.
            CIDbCell*& owned = const_cast<CIDbCell*&>(*slot);
            delete owned;
            owned = new CIDbCellLong(0);
            ++refused;
        }
    }
    return refused;
}

}  // namespace zq
