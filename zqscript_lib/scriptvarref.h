#pragma once
// Script variable references for other libraries (the header lives in values/).

#include "zqscript_lib/values/scriptvarref.h"
