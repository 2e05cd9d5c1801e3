// The settings file "Korvalent.ini": key = value lines read once at start-up,
// after the built-in defaults and before anything they size or choose is
// set up. The file is never written.
#pragma once

#include "board/types.h"

constexpr const char* SettingsFileName = "Korvalent.ini";
// One read takes at most this many characters; a longer line is read in
// pieces, and each piece counts as a line of its own.
constexpr i32 SettingsReadChars = 249;

// Every setting the file may change at the value it has without the file.
// Start-up sets them just before it reads the file.
void SetSettingsDefaults();

// Reads the settings file of the working directory, when there is one, and
// applies every key it knows. A key is known by the beginning of its line,
// without regard to case: the first key of the table that begins the line
// takes it ("Tropismus = 250" sets Tropism). Bad values are reported as
// "Korvalent.ini(<line>) WARNING: ..." and replaced by a default or
// clamped; a line that begins with no key ("Key unknown"), and a value that
// is no word the key takes or no 32-bit integer ("Token unknown"), are
// reported and change nothing; comments and blank lines are silent. A tab
// is a blank. The keys are one table in the source, a line each.
void ReadIniFile();

// Copies a tablebase path list into EgtbPath. Any list a command or a
// settings line holds fits; a longer one is cut to fit, with a line that
// says so, and false is returned.
bool SetTablebasePath(const char* text);
