#pragma once
// The enhancer's form mark: a squad led by an enhancer carries its commander's form in flag bits 17
// to 19 of its extension record. The command groups call it for every object that joins a group.

#include "objects/records/object.h"

namespace zq {

// When the object's squad commander (the member whose type has column 102) is an enhancer: flag
// bits 17 to 19 of the object's extension record cleared, then bit 18 for form 1, bit 19 for
// form 2, bit 17 for form 3. Nothing for another commander or none.
void do_obj_applyFormMark(_OBJECT* object);

}  // namespace zq
