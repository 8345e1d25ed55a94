#pragma once
// Script lines and their parameters for other libraries (the header lives in program/).

#include "zqscript_lib/program/scriptline.h"
