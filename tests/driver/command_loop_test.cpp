#include "driver/command_loop.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "board/board.h"
#include "board/game_record.h"
#include "board/init_tables.h"
#include "board/modes.h"
#include "platform/input_reader.h"
#include "driver/standing_control.h"
#include "search/search_limits.h"
#include "support/driver_state.h"

namespace {

// The settings the console words below change, at known values.
void ResetSettings() {
    ResetStandingControl();
    TuneC1 = 1, TuneC2 = 0, TuneC3 = 0;
    TuneM1 = 81, TuneM2 = 323, TuneM3 = 484;
    PostFlag = 0;
    ForceMode = 0;
}

void Execute(const char* line) {
    std::strncpy(InputLine, line, InputLineSize - 1);
    ExecuteCommand();
}

struct Settings {
    i32 depth, moveTime, engineTime, opponentTime, levelTime, movesToGo, increment;
    i32 c1, c2, c3, m1, m2, m3;
    i32 post, force;
};

Settings Current() {
    return {Control.depthLimit, Control.moveTimeCs, Control.engineTimeCs, Control.opponentTimeCs,
            Control.level.baseCs, Control.level.moves, Control.level.incrementCs, TuneC1, TuneC2, TuneC3,
            TuneM1, TuneM2, TuneM3, PostFlag, ForceMode};
}

bool operator==(const Settings& a, const Settings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CommandLoop, SettingWordsReadTheirNumbersWithoutOverflow) {
    // The word test reads the case-fold table.
    InitEngineTables();
    ResetSettings();
    const Settings start = Current();
    struct Case {
        const char* line;
        void (*expect)(Settings&);
    };
    const Case cases[] = {
        {"sd 7", [](Settings& s) { s.depth = 7; }},
        {"SD 7", [](Settings& s) { s.depth = 7; }},
        // No number, or one out of range, keeps the setting (and says so).
        {"sd ", [](Settings&) {}},
        {"sd x", [](Settings&) {}},
        {"sd", [](Settings&) {}},
        {"sd 0", [](Settings&) {}},
        {"st 5", [](Settings& s) { s.moveTime = 500; }},
        // Decimal seconds, as python-chess sends them; digits past the
        // hundredths are dropped.
        {"st 1.0", [](Settings& s) { s.moveTime = 100; }},
        {"st 0.255", [](Settings& s) { s.moveTime = 25; }},
        {"st 0.001", [](Settings&) {}},
        {"st 1.", [](Settings&) {}},
        // "stop" is a word of its own, with nothing to stop here.
        {"stop", [](Settings&) {}},
        {"stop 5", [](Settings&) {}},
        {"st 21474836", [](Settings& s) { s.moveTime = 2147483600; }},
        {"st 21474837", [](Settings&) {}},
        {"st 99999999999999999999", [](Settings&) {}},
        {"st -30000000", [](Settings&) {}},
        {"st 12abc", [](Settings&) {}},
        {"time 30000", [](Settings& s) { s.engineTime = 30000; }},
        {"time -250", [](Settings& s) { s.engineTime = -250; }},
        {"time 4294967296", [](Settings&) {}},
        {"otim 12345", [](Settings& s) { s.opponentTime = 12345; }},
        {"level 40 5 0", [](Settings& s) { s.movesToGo = 40, s.levelTime = 30000, s.increment = 0; }},
        {"level 40 5 0 ", [](Settings& s) { s.movesToGo = 40, s.levelTime = 30000; }},
        {"level 0 2:30 5", [](Settings& s) { s.movesToGo = 0, s.levelTime = 15000, s.increment = 500; }},
        {"level 0 1 12", [](Settings& s) { s.levelTime = 6000, s.increment = 1200; }},
        // xboard writes a fractional increment in seconds (-inc 0.2).
        {"level 0 0:20 0.2", [](Settings& s) { s.movesToGo = 0, s.levelTime = 2000, s.increment = 20; }},
        {"level 0 1 1.257", [](Settings& s) { s.levelTime = 6000, s.increment = 125; }},
        {"level 1 357913 0", [](Settings& s) { s.movesToGo = 1, s.levelTime = 2147478000; }},
        // All three parts are needed, each a number in its range.
        {"level 30", [](Settings&) {}},
        {"level 30 3", [](Settings&) {}},
        {"level 1 99999999999 0", [](Settings&) {}},
        {"level 1 357913:59 0", [](Settings&) {}},
        {"level -1 5 0", [](Settings&) {}},
        {"level 40 5 -1", [](Settings&) {}},
        {"level 40 5 0.", [](Settings&) {}},
        {"level 40 5 .5", [](Settings&) {}},
        {"level 40 5 0.2x", [](Settings&) {}},
        {"level 40 5 0.-2", [](Settings&) {}},
        // A control with no time in it cannot be played.
        {"level 40 0 0", [](Settings&) {}},
        {"level 0 0:00 0.001", [](Settings&) {}},
        {"level 0 0 0.01", [](Settings& s) { s.increment = 1; }},
        {"c1 5", [](Settings& s) { s.c1 = 5; }},
        {"c2 6", [](Settings& s) { s.c2 = 6; }},
        {"c3 7", [](Settings& s) { s.c3 = 7; }},
        {"m1 100", [](Settings& s) { s.m1 = 100; }},
        {"m2 200", [](Settings& s) { s.m2 = 200; }},
        {"m3 300", [](Settings& s) { s.m3 = 300; }},
        {"post", [](Settings& s) { s.post = 1; }},
        {"nopost", [](Settings&) {}},
        {"force", [](Settings& s) { s.force = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ResetSettings();
        Execute(c.line);
        Settings expected = start;
        c.expect(expected);
        const Settings now = Current();
        EXPECT_TRUE(now == expected);
        EXPECT_EQ(now.depth, expected.depth);
        EXPECT_EQ(now.moveTime, expected.moveTime);
        EXPECT_EQ(now.engineTime, expected.engineTime);
        EXPECT_EQ(now.levelTime, expected.levelTime);
        EXPECT_EQ(now.movesToGo, expected.movesToGo);
        EXPECT_EQ(now.increment, expected.increment);
    }
    ResetSettings();
}

// "new" ends the limits and the clocks of the game before and stops the
// engine's own clock, but keeps the time control: xboard may send "level"
// before "new", and a level lost there would play the game without its
// increment (ProtocolLines.ALevelWithoutAClockTimesTheMoves plays the move
// after it). "xboard" forgets the control too. (A node or mate limit is no
// part of it: it comes with a "go" and holds for that search alone.)
TEST(CommandLoop, NewKeepsTheLevelAndEndsEveryOtherLimit) {
    InitEngineTables();
    ResetSettings();
    const Settings start = Current();
    for (const char* line : {"st 5", "level 40 5 2", "time 12000", "otim 11000", "sd 7"}) Execute(line);
    Control.ownClock.running = true;
    Control.ownClock.leftCs = 1234;
    Execute("new");
    Settings expected = start;
    expected.levelTime = 30000, expected.movesToGo = 40, expected.increment = 200;
    const Settings now = Current();
    EXPECT_TRUE(now == expected);
    EXPECT_EQ(now.depth, NoDepthLimit);
    EXPECT_EQ(now.moveTime, 0);
    EXPECT_EQ(now.levelTime, 30000);
    EXPECT_EQ(now.movesToGo, 40);
    EXPECT_EQ(now.increment, 200);
    EXPECT_EQ(now.engineTime, NoClock);
    EXPECT_EQ(now.opponentTime, 0);
    EXPECT_FALSE(Control.ownClock.running);
    EXPECT_EQ(Control.ownClock.leftCs, 0);

    // "st" (which a level sent after it replaces) ends with the game too.
    Execute("st 5");
    EXPECT_EQ(Current().moveTime, 500);
    Execute("new");
    EXPECT_EQ(Current().moveTime, 0);

    Execute("xboard");
    EXPECT_TRUE(Current() == start);
    ResetGameDriverState();
    ResetSettings();
}

// A new side to move starts the game record anew but not the game: its
// move number, by which a level counts its periods, goes on.
TEST(CommandLoop, NewSideToMoveKeepsTheGamesMoveNumber) {
    InitEngineTables();
    Execute("loadfen 4k3/8/8/8/8/8/8/4K3 w - - 0 30");
    EXPECT_EQ(GameMoveNumber(), 30);
    Execute("black");
    EXPECT_EQ(board.SideToMove, BLACK);
    EXPECT_EQ(GamePly, 0);
    EXPECT_EQ(GameMoveNumber(), 30);
    Execute("new");
    EXPECT_EQ(GameMoveNumber(), 1);
}

}  // namespace
