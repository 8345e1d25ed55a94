#pragma once
// The developers' console tools for scripts and release folders: the scrambler that turns every
// "*.script" file below "scripts" and "levels" into its ".scry" form (optionally deleting the
// sources), the unscrambler for the way back, and the deletion steps of the clean-up and delta
// modes. They print their progress on standard output (the terminal of the tool modes). Paths are
// game paths relative to the working directory.

#include <cstdint>

namespace zq {

// Scrambles all scripts; with deleteSources asks first on the terminal and deletes each source
// once its scrambled form is written. False when a file could not be read or written (the walk
// goes on); an answer of no does nothing and is no failure.
bool ScriptCrypter(bool deleteSources);
// Restores all scrambled scripts; false when a file could not be read or written.
bool ScriptDecrypter();

// One file each; "%s  ... " then "failed.\n" or "ok ", " & deleted" and ".\n". False on "failed.".
bool scrambleScriptFile(const char* path, bool deleteSource);
bool unscrambleScriptFile(const char* path, bool deleteSource);

// "deleting %s ...\n", clears the read-only attribute and deletes the file.
void toolDeleteFile(const char* path);
// Deletes the file when it was last written before the start of the day named by date
// ("yyyy-mm-dd": year in characters 0-3, month in 5-6, day in 8-9, local time).
void toolDeleteFileIfOlder(const char* path, const char* date);
// "deleting dir %s ...\n", then deletes the folder with all its contents.
void toolDeleteDir(const char* path);

// The start of the day named by date as a Windows file time (local time); false when the text
// does not hold such a date.
bool parseDeltaDate(const char* date, uint64_t& fileTime);

}  // namespace zq
