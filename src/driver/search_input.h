// What input that arrives while the engine searches does to the search:
// the flags with which it steers the running search and tells the game
// driver what to do next, and the search actions of the command table. The
// engine has one thread: the search itself polls for input every so many
// nodes, and the command loop's reader (PollInputDuringSearch) reads the
// lines waiting and acts on them through these.
#pragma once

#include "board/types.h"
#include "search/quiescence.h"  // PonderReplyStart
#include "search/search_control.h"

// What the search itself reads (PonderingNow, SilentSearch, PendingMove,
// PonderInterrupted) lives with it in search/search_control.h; whether it
// is a ponder search or "go infinite", in its limits (Limits).
extern i32 NewGameRequested;  // set up a new game once the search has returned

// The reply the engine expects and has made on its board while it ponders.
extern Move ExpectedReply;
// While the engine ponders, the opponent's legal replies stand in
// MoveStack from PonderReplyStart up to PonderReplyEnd, so that a move
// typed during the search can be given its full move word.
extern i32 PonderReplyEnd;

// 1 while the analysis loop runs its searches: lines are then read as
// analysis takes them (InAnalysis), and the end of input ends analysis.
extern i32 AnalysisRunning;
// 1 from "analyze" to the end of analysis, between its searches too: a
// move is made without the engine answering it.
extern i32 InAnalyzeMode;
// 1 when "force" or "result" came during the engine's search outside UCI:
// the interface no longer wants a move (in force mode it would be illegal
// for it), so the search ends without one.
extern i32 MoveWithdrawn;

// The stored reply with the from square, to square and promotion of
// PendingMove (its full move word), or 0 when there is none or no replies
// are stored.
Move FindPonderReply();

// True when nothing but input can end a search run to depthLimit with the
// limits now set: a ponder search, "go infinite" (its result waits for
// "stop"), analysis, or an untimed search with no node limit and a depth
// limit of 99 or more.
bool SearchEndsOnlyByInput(i32 depthLimit);

// At the end of standard input, a search that only input could end is ended
// as "stop" would end it ("exit" in analysis); a search with a limit of its
// own is left to finish. Safe to call before a search starts.
void StopSearchIfInputEnded(i32 depthLimit);

// Holds a line read during a search for the command loop; when the held
// lines are full it is shown in part and dropped. False when dropped.
bool HoldSearchLine(const char* line);

// The search actions of the command table (InSearch Answer and End), each
// given the line read.
void StopSearchNow(const char* line);          // "?" and "stop": move now
void ReportSearchStatus(const char* line);     // ".": stat01, and the search goes on
void PonderHitDuringSearch(const char* line);  // the "go ponder" search becomes the real one
void NewGameDuringSearch(const char* line);    // a new game once the search has returned
void ResultDuringSearch(const char* line);     // the game is over: no move is wanted
void ForceDuringSearch(const char* line);      // force mode: no move is wanted
void HardDuringSearch(const char* line);       // pondering on
void EasyDuringSearch(const char* line);       // pondering off
void TimeDuringSearch(const char* line);       // the clock; a search for the engine's move ends
void MoveDuringSearch(const char* line);       // the opponent's move, or a ponder hit

// xboard's progress report "stat01: time nodes depth movesleft moves move":
// the search's time and nodes, the depth being searched, the root moves
// left and in all, and the root move being searched (the best move once the
// search is over).
void PrintSearchStatus();
