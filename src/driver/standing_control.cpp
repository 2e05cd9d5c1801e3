/*
 * Keeps the single standing control record that "level", "st", "sd", "time" and "otim" fill, the
 * two fixed go-word sets, and the resets and level text the command code reads.
 */
#include "driver/standing_control.h"

#include "board/modes.h"
#include "driver/command_replies.h"
#include "driver/command_tokens.h"

StandingControlRecord Control;
const GoWords NoGoWords{};
const GoWords PonderWords = [] {
    GoWords words;
    words.limits.ponder = true;
    return words;
}();

void ResetStandingControl() { Control = StandingControlRecord(); }

void ResetControlKeepingLevel() {
    // The level is copied out first because assigning a fresh record clears it along with
    // everything else.
    const LevelRecord level = Control.level;
    Control = StandingControlRecord();
    Control.level = level;
}

std::string LevelText() {
    const LevelRecord& level = Control.level;
    if (level.moves == 0 && level.baseCs == 0 && level.incrementCs == 0) return "none";
    // Example: baseCs 15000 gives 150 seconds, shown as "2:30"; 18000 gives "3" with no seconds
    // part; 6500 gives "1:05".
    const i64 seconds = level.baseCs / 100;
    std::string base = std::to_string(seconds / 60);
    if (seconds % 60) base += (seconds % 60 < 10 ? ":0" : ":") + std::to_string(seconds % 60);
    return std::to_string(level.moves) + " " + base + " " + DecimalText(level.incrementCs, 2);
}

bool InXboardMode() { return !ConsoleMode && !UciMode; }
