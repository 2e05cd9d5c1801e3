// The settings file "Korvalent.ini": key = value lines read once at start-up,
// after the built-in defaults and before anything they size or choose is
// set up. The file is never written.
#pragma once

#include "board/types.h"
#include "platform/input_reader.h"

constexpr const char* SettingsFileName = "Korvalent.ini";
// A line may be as long as a command line (a path list that "setoption"
// takes fits here too); a longer one is skipped whole, with a warning.
constexpr i32 SettingsLineChars = InputLineSize - 2;

// Every setting the file may change at the value it has without the file.
// Start-up sets them just before it reads the file.
void SetSettingsDefaults();

// Reads the settings file of the working directory, when there is one, and
// applies every key it knows. Lines end in LF, CR LF or CR alike; a UTF-8
// byte-order mark is skipped, a Ctrl-Z as the last byte ends the text, and
// a file in UTF-16 is said and not read. A key is known by the beginning
// of its line, without regard to case: the first key of the table that
// begins the line takes it ("Tropismus = 250" sets Tropism). A number or
// word value is one word, up to a blank or a quote, read whole: "1,024" is
// no number, and neither is "1 024" (a number followed by more digits). A
// name or path is the rest of the line, or the name between double quotes
// when quotes enclose it. A ';' after a blank starts a comment after any
// value. Bad values are reported as "Korvalent.ini(<line>) WARNING: ..."
// and replaced by a default or clamped; a line that begins with no key
// ("Key unknown"), a key without a value ("Value missing"), and a value
// that is no word the key takes or no 32-bit integer ("Token unknown"),
// are reported and change nothing; so is a line longer than
// SettingsLineChars, or holding a NUL or another control byte (a tab is a
// blank), skipped whole. Comments and blank lines are silent. A warning
// shows the file's text as text: any byte that is not (a control
// character, a byte of another encoding than UTF-8, a byte-order mark) as
// \xNN. The keys are one table in the source, a line each.
void ReadIniFile();

// Copies a tablebase path list into EgtbPath. Any list a command or a
// settings line holds fits; a longer one is cut to fit, with a line that
// says so, and false is returned.
bool SetTablebasePath(const char* text);
