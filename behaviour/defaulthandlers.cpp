// The default Process and Draw handlers (empty until the class updates land).
#include "behaviour/defaulthandlers.h"

namespace zq {

void ProcessDefault(_OBJECT*) {}
void ProcessDefaultClass2(_OBJECT*) {}
void ProcessDefaultClass3(_OBJECT*) {}
void ProcessDefaultClass6(_OBJECT*) {}
void DrawDefault(_OBJECT*) {}
void DrawDefaultClass2(_OBJECT*) {}
void DrawDefaultClass3(_OBJECT*) {}
void DrawDefaultClass6(_OBJECT*) {}
void destroyYourself(_OBJECT*) {}

}  // namespace zq
