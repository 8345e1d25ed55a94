/*
 * Formats device errors and notices as single lines and passes them to one shared sink, or to the
 * message bus while no sink is set. The sink is looked up at each report, so installing another
 * affects later lines only.
 */
#include "zqgapi_lib/gapireport.h"

#include <cstdio>
#include <utility>

#include "zqgen_lib/messaging/messagebus.h"

namespace zq {

namespace {

GapiReportSink& reportSink() {
  static GapiReportSink sink;
  return sink;
}

void deliver(const std::string& line) {
  if (reportSink()) {
    reportSink()(line);
    return;
  }
  // The application writes the texts of channel 20 to its log.
  _message::getInstance().sendText(20, line.c_str());
}

}  // namespace

void gapiReportError(int32_t place, const char* step, int32_t result) {
  char line[512];
  // The cast prints negative codes as their bit pattern: -1 becomes 0xFFFFFFFF.
  std::snprintf(line, sizeof line, "[E] zqgapi(%d): %s res: 0x%08X\n", place, step ? step : "",
                static_cast<uint32_t>(result));
  deliver(line);
}

void gapiReportInfo(int32_t place, const char* text) {
  char line[512];
  std::snprintf(line, sizeof line, "(i) zqgapi(%d): %s\n", place, text ? text : "");
  deliver(line);
}

void gapiSetReportSink(GapiReportSink sink) { reportSink() = std::move(sink); }

}  // namespace zq
