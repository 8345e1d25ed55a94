#pragma once
// The script handle table for other libraries (the header lives in values/).

#include "zqscript_lib/values/scripthandles.h"
