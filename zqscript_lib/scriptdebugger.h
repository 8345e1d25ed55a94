#pragma once
// The script debugger interface for other libraries (the header lives in runtime/).

#include "zqscript_lib/runtime/scriptdebugger.h"
