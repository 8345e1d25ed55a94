#pragma once
// Argument checks for script functions registered by other libraries (the header lives in program/).

#include "zqscript_lib/program/scriptcommandargs.h"
