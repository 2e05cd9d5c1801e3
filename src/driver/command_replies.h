// The answers a command gets when it cannot be done, worded for whoever is
// on the other end: a person at the console reads the reason, an xboard
// interface the protocol's own lines, a UCI interface "info string" lines.
#pragma once

#include <string>

#include "board/types.h"

// 1 until "uci" or "xboard" arrives: a person types the commands, and a
// line the engine does not understand is answered with "Illegal move" (text
// that reads as a move in another notation) or "Unknown command". After
// "xboard" such a line gets the protocol's "Error (unknown command): ...";
// a UCI interface gets no answer.
extern i32 ConsoleMode;

// A position the interface asked for (setboard, edit, position fen) that
// cannot be played; the position before stays. xboard is told
// "tellusererror Illegal position: <fen>" and a UCI interface "info string
// Illegal position: <fen>", the refused position named (interfaces tell
// their own probing positions from a user's by it); the console gets
// "Illegal position: <problem>". The FEN is trimmed of trailing blanks; an
// empty one is left out.
void TellPositionRefused(const char* problem, const std::string& fen);
