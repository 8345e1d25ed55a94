#pragma once
// Block markers of the variable stack for other libraries (the header lives in values/).

#include "zqscript_lib/values/scriptvarblock.h"
