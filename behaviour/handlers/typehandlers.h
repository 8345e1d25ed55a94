#pragma once
// The native handlers of an object type: the four item-database columns that name them (event
// handler 326, request handler 362, processing 111, drawing 112), the kind each column must name,
// and the check of those cells while the database is prepared.

#include "zqgen_lib/itemdb/handlertable.h"

#include <cstdint>

namespace zq {

class CIdString;
class CItemDb;

struct TypeHandlerColumn {
    int16_t column;
    HandlerKind kind;
};

inline constexpr TypeHandlerColumn kTypeHandlerColumns[] = {
    {326, HandlerKind::Event},
    {362, HandlerKind::Request},
    {111, HandlerKind::Process},
    {112, HandlerKind::Draw},
};

// Whether an item-database text names a native handler: it begins with "fn:" (without case).
bool isHandlerText(const char* text);

// Before the "fn:" cells are bound: a text of one of the four columns that names no handler, or a
// handler of another kind than the column's, becomes the integer 0 (no handler, so the type falls
// back to the defaults of its class) and is logged with its row and column. Answers how many.
int32_t CheckTypeHandlerCells(CItemDb& db, const CIdString& handlerNames);

}  // namespace zq
