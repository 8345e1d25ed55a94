#pragma once
// Script threads for other libraries (the header lives in runtime/).

#include "zqscript_lib/runtime/scriptthread.h"
