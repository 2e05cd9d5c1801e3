// The command loop: one vocabulary of console, xboard and UCI words in one
// table, read by every reader of lines: the command loop itself, the input
// read during a search and the lines of xboard's analysis. A line runs the
// command named by its first word, written out whole (in any case); a
// coordinate move is played.
#pragma once

#include <string>
#include <vector>

#include "board/types.h"
#include "driver/command_replies.h"
#include "driver/command_tokens.h"

// What a line does while a search of the engine's own runs (a search for
// its move, pondering, a UCI search).
enum class InSearch : u8 {
    Answer,  // its search action answers at once; the search goes on,
             // unless the action ends it (a clock during the engine's own
             // search), and then the lines after it wait
    End,     // its search action acts and ends the search (it may leave
             // flags for the game driver); the lines after it wait
    Hold,    // held, to run in the command loop once the search is over;
             // outside UCI the search ends first
    AfterMove,  // its command runs at once while the engine ponders; while
                // it thinks on its own move the line is held, the search
                // goes on, and it runs right after the move (before the
                // pondering that follows it, which it does not hold up)
};

// What a line does in xboard's analysis, during its search or between two.
enum class InAnalysis : u8 {
    Answer,  // its command runs at once and the analysis goes on
    Act,     // the search ends, the command runs on the position analysed,
             // and the analysis goes on with the position it leaves
    Leave,   // analysis ends; the line runs in the command loop
};

struct Command {
    const char* word;  // null: the line is a coordinate move
    // The help line naming it, on help page 1, 2 or 3; null when another
    // row's line names it ("q[uit]") or it is an xboard word that needs
    // nothing of the engine.
    const char* help;
    i32 helpPage;
    void (*action)(const char* line);  // when no search runs
    InSearch inSearch;
    void (*searchAction)(const char* line);  // Answer and End
    InAnalysis inAnalysis;
    // A word xboard sends that needs nothing of the engine (accepted,
    // random, hint, ...): outside xboard mode it is not understood.
    bool xboardOnly;
};

// The command a line runs, or null when it runs none.
const Command* FindCommand(const char* line);

// The reader of lines that arrive during a search (the search polls it
// through its hooks): every whole line waiting on standard input, without
// blocking, is handled as the table says of it (InSearch; InAnalysis in
// analysis); a line no command takes is answered at once. "q" or "quit"
// (the whole word) ends the program.
void PollInputDuringSearch();

// The waits that hold a finished search (pondering, a held UCI search):
// blocks until input comes, then handles it as PollInputDuringSearch does.
// At the end of input it returns at once, after ending the search as a
// "stop" would.
void WaitForInputDuringSearch();

// The tablebase lines of start-up and "egtbstat": how many men the tables
// found cover (or that none were found) and the RAM their indices take.
void PrintTablebasesFound();

// Executes InputLine in the command loop: the command's action, or the
// answer to a line no command takes.
void ExecuteCommand();

// The word of the command a line runs ("move" for a coordinate move); ""
// when it runs none. Runs nothing.
std::string CommandsRunBy(const char* line);

// Every command word a person may type, in the order of the table (the
// help names each).
std::vector<std::string> CommandWords();
