#pragma once
// Script objects of registered classes for other libraries (the header lives in values/).

#include "zqscript_lib/values/scriptvarct.h"
