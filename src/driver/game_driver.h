// The game driver: what the engine does when it is its turn. It sets the
// search limits, runs the root search, reports the result, updates book
// learning, makes the move, prints it in the protocol in force and decides
// whether to resign. The same routine answers UCI "go", the xboard move and
// "go" commands and the console's self-play.
#pragma once

#include "board/types.h"
#include "driver/standing_control.h"

// Thinks about the position on the board and plays the move found; with
// pondering on, then guesses the opponent's reply ("Hint: ...") and searches
// on it until the opponent moves. A "go infinite" or "go ponder" holds its
// move until "stop" or "ponderhit" comes (outside UCI, any word that ends
// a search). A finished game is announced by the root move
// list and no move is made; a position with a side that has not exactly one
// king, or whose side not to move is in check, is refused with one line
// ("Illegal position"; in UCI "bestmove 0000"). The words of the "go" that
// asked for the move hold for its first search; every other search is
// timed by the standing control. runLinesAfterMove is the command loop's
// runner of the lines held during the search that run right after the
// move, before pondering ("ping"); none when null.
void ThinkAndMove(const GoWords& go = NoGoWords, void (*runLinesAfterMove)() = nullptr);

// Test hook: when set, called after each search of ThinkAndMove before its
// result is reported and played, so that a test can give the root score.
extern void (*RootScoreHook)();

// xboard's analysis: searches the position without limit, again and again.
// Lines, during a search or between two, run as the command table says
// (InAnalysis): moves, "new", "undo", "remove", "setboard", "edit" and the
// like change the position and the analysis goes on there (a move is never
// answered by one of the engine's). After a "setboard" or "edit" it
// refused, nothing is searched or shown until a position is set up again
// (AnalysisPositionRefused). "exit" (or the end of input) ends it, and so
// does any command analysis does not take, which then runs in the command
// loop. runLinesBetweenSearches is the command loop's reader of the
// lines after a search: false when analysis ends.
void AnalyzeLoop(bool (*runLinesBetweenSearches)());

// xboard's "." between analysis searches: the status of the search just
// made ("stat01: 0 0 0 0 0" when the position had none).
void PrintAnalysisStatus();

// Enters the engine's last search in the resign history, after its move
// was made: the root score (kept from the previous entry when the root had
// one legal move, which gets only a short search), the book flag and the
// key of the position after the move.
void PushScoreHistory();

// 1 when the last ResignTimes searches of this game, each two plies apart
// and matching the game record, all scored below -ResignValue.
i32 ShouldResign();
