#pragma once
// Reports of the graphics device interface. Every device failure becomes one line
// "[E] zqgapi(%d): %s res: 0x%08X\n" and every notice "(i) zqgapi(%d): %s\n"; both go to the log.

#include <cstdint>
#include <functional>
#include <string>

namespace zq {

// Reports a failing step with its result code; place numbers only identify the reporting place.
void gapiReportError(int32_t place, const char* step, int32_t result);

// Reports a notice (creation and destruction of devices and pools).
void gapiReportInfo(int32_t place, const char* text);

// Where report lines go. Unset, they are sent as texts on message-bus channel 20, which the
// application writes to its log; tests install their own sink.
using GapiReportSink = std::function<void(const std::string& line)>;
void gapiSetReportSink(GapiReportSink sink);

}  // namespace zq
