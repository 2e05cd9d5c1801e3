// The standing control and the limits of each search, through the real
// executable. Each row is a sequence of exchanges in one fresh engine: the
// lines of an exchange are sent once the line the exchange before waited
// for has come, and each exchange waits for its own line (a move, a
// bestmove, a thinking line of some depth). An exchange may answer with the
// engine's own hint: "{hint}" in its lines is the move of the last "Hint:"
// line. What the engine printed for an exchange (after the line the
// exchange before waited for, up to its own) must keep the exchange's
// bounds: the time of its search as the engine's own report gives it, the
// depth its reports reach, the plan, the move's time and the engine's own
// clock in its time account (debug mode); the whole conversation must name
// the row's lines in order and none of its forbidden ones. Time bounds are
// the engine's own figures, or clocks the test sends; the waits only bound
// a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "board/types.h"
#include "support/engine_lines.h"
#include "support/engine_pipe.h"

namespace {

constexpr int ReplyMs = 60000;

struct Exchange {
    std::string lines;    // sent at once
    const char* awaited;  // a line beginning with this ends the exchange
    // Bounds on the exchange's output (none where left at these values):
    i32 maxSearchCs = -1;      // its final report's search time, centiseconds
    i32 minDepth = 0;          // the deepest depth its reports show, at least
    i32 maxDepth = 0;          // and at most
    i32 minHardLimitMs = -1;   // the hard limit its time account gives at the start
    // The engine's own clock in its time account: +1 more left than after
    // the exchange before, -1 less.
    i32 ownClockAgainstBefore = 0;
    i32 maxHardLimitMs = -1;  // the hard limit its time account gives, at most
    i32 maxMoveMs = -1;       // the move's time in its time account, at most
};

struct Row {
    const char* name;
    std::vector<Exchange> exchanges;
    std::vector<const char*> named;      // whole lines (regular expressions), in this order
    std::vector<const char*> forbidden;  // no line may be one of these
    // The times of the row's moves in their time accounts add up to at most
    // this (milliseconds).
    i64 maxAccountedMs = -1;
};

// xboard's and the console's thinking line: depth, score, centiseconds,
// nodes, moves; UCI's information line with its depth and milliseconds.
const std::regex ThinkingLine(R"((\d+) -?\d+ (\d+) \d+( .*)?)");
const std::regex InfoLine(R"(info depth (\d+) .* time (\d+) .*)");
// The time account of debug mode, with the engine's own clock when the move
// was timed by it.
const std::regex AccountLine(
    R"((?:info string |# )?time (\d+) ms since (?:go|ponderhit), (?:hard limit left (\d+) ms|no time limit), .*?)"
    R"((?:, own clock left (-?\d+) ms)?)");

// What an exchange's output shows.
struct Shown {
    i32 searchCs = -1;  // of the last report
    i32 depth = 0;      // the deepest
    i64 accountMs = -1, hardLimitMs = -1, ownClockMs = -1;
};

Shown Read(const std::vector<std::string>& lines, int from, int to) {
    Shown shown;
    for (int i = from; i < to; i++) {
        std::smatch match;
        if (std::regex_match(lines[i], match, ThinkingLine)) {
            shown.depth = std::max(shown.depth, std::stoi(match[1].str()));
            shown.searchCs = std::stoi(match[2].str());
        } else if (std::regex_match(lines[i], match, InfoLine)) {
            shown.depth = std::max(shown.depth, std::stoi(match[1].str()));
            shown.searchCs = std::stoi(match[2].str()) / 10;
        } else if (std::regex_match(lines[i], match, AccountLine)) {
            shown.accountMs = std::stoll(match[1].str());
            if (match[2].matched) shown.hardLimitMs = std::stoll(match[2].str());
            if (match[3].matched) shown.ownClockMs = std::stoll(match[3].str());
        }
    }
    return shown;
}

// The lines with "{hint}" replaced by the move of the engine's last
// "Hint:" line.
std::string WithHint(std::string lines, const EnginePipe& engine) {
    const size_t at = lines.find("{hint}");
    if (at == std::string::npos) return lines;
    std::string hint;
    for (const std::string& line : engine.lines)
        if (line.rfind("Hint: ", 0) == 0) hint = line.substr(6);
    EXPECT_NE(hint, "") << "no hint to answer with\n" << engine.Transcript();
    return lines.replace(at, 6, hint);
}

void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    EnginePipe engine;
    int from = 0;
    i64 accountedMs = 0, ownClockBefore = -1;
    for (size_t k = 0; k < row.exchanges.size(); k++) {
        const Exchange& exchange = row.exchanges[k];
        SCOPED_TRACE("exchange " + std::to_string(k + 1) + ": " + exchange.lines);
        engine.Send(WithHint(exchange.lines, engine));
        ASSERT_TRUE(engine.WaitFor(exchange.awaited, ReplyMs))
            << "waiting for " << exchange.awaited << "\n" << engine.Transcript();
        const int to = engine.Find(exchange.awaited, from);
        ASSERT_GE(to, from);
        const Shown shown = Read(engine.lines, from, to);
        from = to + 1;
        if (exchange.maxSearchCs >= 0) {
            EXPECT_GE(shown.searchCs, 0) << "no report\n" << engine.Transcript();
            EXPECT_LE(shown.searchCs, exchange.maxSearchCs) << engine.Transcript();
        }
        if (exchange.minDepth > 0) {
            EXPECT_GE(shown.depth, exchange.minDepth) << engine.Transcript();
        }
        if (exchange.maxDepth > 0) {
            EXPECT_GT(shown.depth, 0) << "no report\n" << engine.Transcript();
            EXPECT_LE(shown.depth, exchange.maxDepth) << engine.Transcript();
        }
        if (exchange.minHardLimitMs >= 0) {
            EXPECT_GE(shown.hardLimitMs, exchange.minHardLimitMs) << engine.Transcript();
        }
        if (exchange.maxHardLimitMs >= 0) {
            EXPECT_GE(shown.hardLimitMs, 0) << "no hard limit\n" << engine.Transcript();
            EXPECT_LE(shown.hardLimitMs, exchange.maxHardLimitMs) << engine.Transcript();
        }
        if (exchange.maxMoveMs >= 0) {
            EXPECT_GE(shown.accountMs, 0) << "no time account\n" << engine.Transcript();
            EXPECT_LE(shown.accountMs, exchange.maxMoveMs) << engine.Transcript();
        }
        if (exchange.ownClockAgainstBefore != 0) {
            ASSERT_GE(shown.ownClockMs, 0) << "no own clock\n" << engine.Transcript();
            ASSERT_GE(ownClockBefore, 0) << "no own clock before\n" << engine.Transcript();
            if (exchange.ownClockAgainstBefore > 0)
                EXPECT_GT(shown.ownClockMs, ownClockBefore) << engine.Transcript();
            else
                EXPECT_LT(shown.ownClockMs, ownClockBefore) << engine.Transcript();
        }
        if (row.maxAccountedMs >= 0) {
            ASSERT_GE(shown.accountMs, 0) << "no time account\n" << engine.Transcript();
            accountedMs += shown.accountMs;
        }
        ownClockBefore = shown.ownClockMs;
    }
    if (row.maxAccountedMs >= 0) {
        EXPECT_LE(accountedMs, row.maxAccountedMs) << engine.Transcript();
    }

    ExpectLinesInOrder(engine, row.named, row.forbidden);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(ReplyMs), 0) << engine.Transcript();
}

// The start position at a given move number, White to move.
std::string StartAtMove(int moveNumber) {
    return "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 " + std::to_string(moveNumber);
}

// A search of "st 1" reports at most three times its second.
constexpr i32 WithinStOneCs = 300;

const char* const AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

// A go's words hold for its search alone, at the console, over xboard and
// over UCI: words that are no limits (infinite, ponder, searchmoves) never
// drop the st, sd or level in force, and limits of its own are forgotten
// with its search.
TEST(StandingControl, AGosWordsHoldForItsSearchAlone) {
    const Row rows[] = {
        {"console: after go infinite, st times the moves",
         {{"post\neasy\ngo infinite\nstop", "move "},
          {"st 1\ne7e5", "move ", WithinStOneCs}},
         {},
         {}},
        // Any other line typed meanwhile ends it too, with a move.
        {"console: a line typed during go infinite ends it with a move",
         {{"easy\ngo infinite\nmvd", "castling flags"}},
         {"move .*", "castling flags = .*"},
         {}},
        {"console: st stays through go infinite",
         {{"post\neasy\nst 1\ngo infinite\nstop", "move "},
          {"e7e5", "move ", WithinStOneCs}},
         {},
         {}},
        {"console: go searchmoves is timed by st, and st stays",
         {{"post\neasy\nst 1\ngo searchmoves e2e4", "move ", WithinStOneCs},
          {"e7e5", "move ", WithinStOneCs}},
         {"move e2e4"},
         {}},
        {"console: go ponder keeps st for the moves after it",
         {{"post\neasy\nst 1\ngo ponder\nponderhit", "move "},
          {"e7e5", "move ", WithinStOneCs}},
         {},
         {}},
        {"console: a go's depth holds for its search alone",
         {{"post\neasy\nst 1\ngo depth 2", "move ", -1, 0, 2},
          {"e7e5", "move ", WithinStOneCs, 3}},
         {},
         {}},
        // The bare go searches until "stop": "isready" is answered before
        // its bestmove.
        {"UCI: a bare go does not reuse the last go's depth",
         {{std::string("uci\nposition fen ") + AfterE4 + "\ngo depth 1", "bestmove", -1, 0, 1},
          {std::string("position fen ") + AfterE4 + "\ngo\nisready", "readyok"},
          {"stop", "bestmove"}},
         {"bestmove .*", "readyok", "bestmove .*"},
         {}},
        // A go left with no limit says so as its search starts, before the
        // search's first line (the search is then stopped at once).
        {"UCI: the words on a go left with no limit come first",
         {{"uci\nposition startpos\ngo mate 0\nstop", "bestmove"},
          {"position startpos\ngo mate -1\nstop", "bestmove"}},
         {R"(info string go: mate "0" is out of range 1 to 2147483647; ignored)",
          "info string no limit left: this move is played as under 40 moves in 5 minutes", "info depth .*",
          "bestmove .*",
          R"(info string go: mate "-1" is out of range 1 to 2147483647; ignored)",
          "info string no limit left: this move is played as under 40 moves in 5 minutes", "info depth .*",
          "bestmove .*"},
         {}},
    };
    for (const Row& row : rows) Check(row);
}

// An exchange bounded by the plan and the time of its move, as its time
// account gives them (-1: no bound).
Exchange Planned(const std::string& lines, const char* awaited, i32 minHardLimitMs, i32 maxHardLimitMs,
                 i32 maxMoveMs = -1) {
    Exchange exchange{lines, awaited};
    exchange.minHardLimitMs = minHardLimitMs;
    exchange.maxHardLimitMs = maxHardLimitMs;
    exchange.maxMoveMs = maxMoveMs;
    return exchange;
}

// st and a level are the two time controls: the one given last is in
// force, in either order, at the console and over xboard; sd holds beside
// either. A level gives a one-minute game a plan of seconds, "st 0.3" 300
// ms; the searches are ended at once ("?"): the plan is what counts.
TEST(StandingControl, TheLastOfStAndALevelIsInForceAndSdHoldsBesideEither) {
    const Row rows[] = {
        {"console: level then st",
         {{"post\neasy\nlevel 40 5 0\nst 1\ngo", "move ", WithinStOneCs}},
         {},
         {"no time given.*"}},
        {"console: st then level",
         {Planned("easy\ndebug on\nst 1\nlevel 40 5 0\ngo\n?", "move ", 2000, -1)},
         {"no time given: playing level 40 5 0 on the engine's own clock"},
         {}},
        {"xboard: st then level, as python-chess sends them",
         {Planned("xboard\nprotover 2\nnew\neasy\ndebug on\nst 0.3\nlevel 0 1 0\ntime 6000\notim 6000\ngo\n?", "move ",
                  1000, -1)},
         {},
         {}},
        {"xboard: level then st",
         {Planned("xboard\nprotover 2\nnew\neasy\ndebug on\nlevel 0 1 0\nst 0.3\ntime 6000\notim 6000\ngo\n?", "move ",
                  -1, 300)},
         {},
         {}},
        {"console: sd and st",
         {{"post\neasy\nst 1\nsd 3\ngo", "move ", WithinStOneCs, 0, 3}},
         {},
         {}},
        {"xboard: sd and a level without time",
         {{"xboard\nprotover 2\npost\neasy\nlevel 40 0:30 0\nsd 3\ngo", "move ", -1, 0, 3}},
         {"# no time given: playing level 40 0:30 0 on the engine's own clock", "move .*"},
         {}},
    };
    for (const Row& row : rows) Check(row);
}

// A "go infinite" at the console or over xboard that a word ending
// searches ends ("time", "hard", "easy", a typed move) answers with its
// move, as any other search such a word ends; the word is answered (the
// typed move is played after the engine's and thought on, then "?").
TEST(StandingControl, AnInfiniteSearchEndedByAWordAnswersWithAMove) {
    const char* const Console = "easy\npost\ngo infinite";
    const char* const Xboard = "xboard\nprotover 2\nnew\neasy\npost\ngo infinite";
    const Row rows[] = {
        {"console: time", {{Console, "12 "}, {"time 1000", "move "}}, {}, {}},
        {"console: hard", {{Console, "12 "}, {"hard", "move "}}, {}, {}},
        {"console: easy", {{Console, "12 "}, {"easy", "move "}}, {}, {}},
        {"console: a typed move", {{Console, "12 "}, {"e7e5", "move "}, {"?", "move "}}, {}, {"Illegal move.*"}},
        {"xboard: time", {{Xboard, "12 "}, {"time 1000", "move "}}, {}, {}},
        {"xboard: hard", {{Xboard, "12 "}, {"hard", "move "}}, {}, {}},
        {"xboard: easy", {{Xboard, "12 "}, {"easy", "move "}}, {}, {}},
        {"xboard: a typed move", {{Xboard, "12 "}, {"e7e5", "move "}, {"?", "move "}}, {}, {"Illegal move.*"}},
    };
    for (const Row& row : rows) Check(row);
}

// A ponder hit makes the search the real one with limits made then: over
// xboard from the clock the GUI sent just before the reply, its time
// counted from the hit as the GUI's clock counts it; over UCI from the
// clocks of the "go ponder". Every reply below is the engine's own hint.
TEST(StandingControl, APonderHitTimesTheMoveByTheClockSentWithIt) {
    const Row rows[] = {
        // One second left at the reply: the move's plan is at most half of
        // it, and the move comes within it (the ponder search began on a
        // clock of a minute).
        {"xboard: a clock of one second sent with the expected reply",
         {{"xboard\nprotover 2\nnew\nhard\ndebug on\nlevel 40 1 0\ntime 6000\notim 6000\ngo", "Hint: "},
          Planned("time 100\notim 6000\n{hint}", "move ", -1, 500, 1000)},
         {},
         {}},
        // The ponder search has run for a while (to depth 15) when the
        // reply comes: the move's plan of some 4.4 s for the 30 s sent
        // with it lies ahead of the hit.
        {"xboard: the move's time counts from the hit",
         {{"xboard\nprotover 2\nnew\nhard\npost\ndebug on\nlevel 40 1 0\ntime 6000\notim 6000\ngo", "Hint: "},
          {"", "15 "},
          Planned("time 3000\notim 6000\n{hint}", "move ", 4000, 15000)},
         {},
         {}},
        // The ponder search has run for a while when "ponderhit" comes:
        // the move's second still lies ahead.
        {"UCI: go ponder movetime, then ponderhit",
         {{"uci\ndebug on\nposition startpos\ngo ponder movetime 1000", "info depth 14 "},
          Planned("ponderhit", "bestmove", 500, 1000)},
         {},
         {}},
    };
    for (const Row& row : rows) Check(row);
}

// A pondering xboard game in which every reply is the engine's hint, sent
// after the GUI's "time" and "otim" as xboard and pychess send them, over
// the end of the period of "level 40 0:30 0": moves 38 to 40 on a clock
// running down, move 41 with the next period's time added. No move plans
// more than half the clock it was sent with, none takes more than that
// clock (the plan is the engine's bound; the move's time is the machine's
// too). The moves before the control plan with the moves left to it (some
// 2.8 s and 1.4 s of the 6 s and 3 s sent) and move 41 with the new
// period's time, counted from the position searched, not from where the
// ponder search stood in its tree when the reply came.
TEST(StandingControl, APonderingGameOverTheEndOfALevelsPeriod) {
    const std::string start = "xboard\nprotover 2\nnew\nhard\nnopost\ndebug on\nlevel 40 0:30 0\nforce\n";
    const Row row{"xboard: hint replies over the end of the period",
                  {Planned(start + StartAtMove(38) + "\ntime 1000\notim 6000\ngo", "Hint: ", -1, 5000, 10000),
                   Planned("time 600\notim 6000\n{hint}", "Hint: ", 2000, 3000, 6000),
                   Planned("time 300\notim 6000\n{hint}", "Hint: ", 1000, 1500, 3000),
                   Planned("time 3300\notim 6000\n{hint}", "Hint: ", 1000, 16500, 33000)},
                  {},
                  {}};
    Check(row);
}

// A level's periods count from the game's move number, also after a
// setboard; a GUI that sends no clock gets the whole game in 5 minutes.
// The searches are ended at once ("?"): what counts is the plan and the
// engine's own clock, as its time account (debug mode) gives them.
TEST(StandingControl, PeriodsCountFromTheGamesMoveNumber) {
    const Row rows[] = {
        // Move 40 is the last before the control: half the 10 s left may
        // go on it (counted from the setboard it would be move 1 of 40,
        // with a hard limit of 1.5 s).
        {"xboard: setboard at move 40, level 40 1 0 and time",
         {{"xboard\nprotover 2\neasy\ndebug on\nlevel 40 1 0\n" + StartAtMove(40) + "\ntime 1000\notim 1000\ngo\n?",
           "move ", -1, 0, 0, 3000}},
         {},
         {}},
        // The own clock gets the next period's time at move 41.
        {"xboard: setboard at moves 40 and 41, a level without time",
         {{"xboard\nprotover 2\neasy\ndebug on\nlevel 40 0:30 0\n" + StartAtMove(40) + "\ngo\n?", "move "},
          {StartAtMove(41) + "\ngo\n?", "move ", -1, 0, 0, -1, +1}},
         {"# no time given: playing level 40 0:30 0 on the engine's own clock"},
         {}},
        // gnome-chess with a level line for its clock: an hour for the game
        // plans minutes for a move, but gnome-chess gives up on an engine
        // after 30 s without a move. At the console the plan stands.
        {"xboard: a level without time, no move past gnome-chess's patience",
         {{"xboard\nprotover 2\neasy\ndebug on\nlevel 0 60 0\ngo\n?", "move ", -1, 0, 0, -1, 0, 25000}},
         {"# no time given: playing level 0 60 0 on the engine's own clock"},
         {}},
        {"console: a level without time keeps its plan",
         {{"easy\ndebug on\nlevel 0 60 0\ngo\n?", "move ", -1, 0, 0, 100000}},
         {"no time given: playing level 0 60 0 on the engine's own clock"},
         {}},
        // gnome-chess: no clock, no level; its clock is one budget for the
        // game, and so is the engine's own.
        {"gnome-chess: no new period at move 41",
         {{"xboard\nrandom\neasy\ndebug on\nforce\n" + StartAtMove(40) + "\ngo\n?", "move "},
          {"force\n" + StartAtMove(41) + "\ngo\n?", "move ", -1, 0, 0, -1, -1}},
         {"# no level, time, st or sd given: playing the whole game in 5 minutes"},
         {}},
    };
    for (const Row& row : rows) Check(row);
}

// The engine's own clock keeps the Move Overhead (100 ms) of every move for
// the GUI and the pipes: over the 40 moves of a period of level 40 0:20 0
// without "time", the engine's own times for its moves leave at least 40
// overheads of the 20 seconds. Each move is searched in a position set up
// at its move number, so that no game ends before the period does.
TEST(StandingControl, TheOwnClockLeavesTheMoveOverheadForTheGui) {
    constexpr i64 PeriodMs = 20000, OverheadMs = 100, Moves = 40;
    Row row{"xboard: 40 moves of level 40 0:20 0 without time", {}, {}, {}, PeriodMs - Moves * OverheadMs};
    for (int move = 1; move <= Moves; move++) {
        const std::string setUp = move == 1 ? "xboard\nprotover 2\neasy\ndebug on\nlevel 40 0:20 0\n" : "";
        row.exchanges.push_back({setUp + StartAtMove(move) + "\ngo", "move "});
    }
    row.named = {"# no time given: playing level 40 0:20 0 on the engine's own clock"};
    Check(row);
}

}  // namespace
