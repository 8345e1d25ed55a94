#pragma once
// The script text type for other libraries (the header lives in values/).

#include "zqscript_lib/values/scriptvarstring.h"
