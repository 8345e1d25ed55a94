#pragma once
// Variable operands for other libraries (the header lives in program/).

#include "zqscript_lib/program/scriptparamvar.h"
