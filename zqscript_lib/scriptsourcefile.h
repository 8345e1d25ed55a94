#pragma once
// Script source files for other libraries (the header lives in compiler/).

#include "zqscript_lib/compiler/scriptsourcefile.h"
