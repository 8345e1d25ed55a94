#pragma once
// Script parameters for other libraries (the header lives in program/).

#include "zqscript_lib/program/scriptparam.h"
