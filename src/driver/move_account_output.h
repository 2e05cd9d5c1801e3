// The engine's account of a move's time as debug mode shows it.
#pragma once

#include "board/types.h"
#include "search/move_time_account.h"

// The account as a comment line ("info string" over UCI, "#" over xboard,
// the text alone at the console), with what is left on the engine's own
// clock once the move is charged to it (ownClockLeftMs; -1 when the move
// was not timed by it). Flushed.
void PrintMoveAccount(const MoveTimeAccount& account, i64 ownClockLeftMs);
