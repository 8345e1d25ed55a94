#pragma once
// Line execution and its results for other libraries (the header lives in runtime/).

#include "zqscript_lib/runtime/scriptexecute.h"
