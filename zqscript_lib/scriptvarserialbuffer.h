#pragma once
// The script serial buffer type for other libraries (the header lives in values/).

#include "zqscript_lib/values/scriptvarserialbuffer.h"
