// Resetting the game state around a new position.
#pragma once

#include "board/types.h"

// 1 after a position command whose FEN could not be set up: until a
// position is set, "go" answers at once without a move. Every set-up of a
// position clears it.
extern i32 PositionRefused;
// 1 after a position the interface sent during analysis (setboard, edit)
// was refused: the position before is not the one the interface shows, so
// analysis shows nothing, also when it is left and started again, until a
// position is set up. Outside analysis a refused position leaves the one
// before to play and analyse: pychess pauses an analysis with "exit" and
// the setboard of an empty board, and resumes it with "analyze" alone.
extern i32 AnalysisPositionRefused;
// 1 from "analyze" until the engine next thinks on a move of its own or a
// new game starts: positions come from an interface that follows a game
// for analysis, also between its "exit" and its next "analyze" (pychess
// leaves the analysis, sends "force" and the next position, then starts it
// again). A position refused then is no mistake of the user's.
extern i32 AnalysisSessionOpen;
// True when a refused position came from an interface following a game for
// analysis: it is named in a line the interfaces only log.
inline bool PositionForAnalysis() { return AnalysisSessionOpen != 0; }

// 1 once the engine has announced the end of the game with a result line
// (console and xboard): it sends no move, hint or thinking line and starts
// no ponder search until play is reopened ("new", a take-back, "edit", a
// new position, "go").
extern i32 GameOverAnnounced;

// Takes back up to `moves` moves of the game (never past the position it
// was set up from) and returns how many; a take-back reopens a finished
// game. Every take-back of the console, xboard and analysis runs here.
i32 TakeBackMoves(i32 moves);

// Forgets the killer moves of every ply.
void ClearKillers();
// An unfinished game the book has not yet learnt from, with the engine's
// own move last, teaches the book as a draw. The position is kept: the
// engine's move is taken back for the book's walk and played again.
void LearnUnfinishedGameAsDraw();
// A new position is set up: the refusal of an earlier one (and the wait of
// an analysis for it) and the end of the game before are forgotten.
void ReopenPlay();
// Forgets what the game before left behind: history scores, killers, the
// last search's score and the book-learning state of that game.
void ForgetGameBefore();
// The start position and a fresh game: no "st" or "sd" and the clocks back
// to none (ResetControlKeepingLevel: a "level" stays in force and times the
// new game), and the move-ordering memory and book-learning state of the
// game before gone.
void NewGame();
// Forgets everything learnt by searching (the "clean" command); the board
// is not touched.
void ResetGameTables();
