#pragma once
// The local time and date as texts. Each function keeps its text in a buffer of the calling
// thread that its next call overwrites.

namespace zq {

// "%02d:%02d:%02d": hours, minutes, seconds.
const char* getTimeText();

// "%02d:%02d:%02d:%04d": hours, minutes, seconds, milliseconds.
const char* getTimeTextMs();

// "%04d-%02d-%02d": year, month, day.
const char* getDateTextIso();

}  // namespace zq
