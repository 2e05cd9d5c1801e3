// What every node of both searches does first: the mate-distance bounds
// of its score and the poll of the node limit, the clock and the input.
#pragma once

#include "board/types.h"

// Bound on every score at ply p: nothing beats a mate given at once.
constexpr i32 MateInOneScore = MateScore - 1;
// Lowest score of a quiet (not checked) node at ply p: p - NotMatedScore.
constexpr i32 NotMatedScore = MateScore - 2;

// True when a score of a node at ply p is a mate no line can have: the side
// to move there mates with a move of its own, an odd number of plies from
// p, and is mated an even number from p (a mate in d plies from the root
// scores MateScore - d). A bound can hold such a value, an exact score not.
constexpr bool IsImpossibleMate(i32 score, i32 ply) {
    if (score > MateBound) return ((MateScore - score - ply) & 1) == 0;
    if (score < -MateBound) return ((MateScore + score - ply) & 1) != 0;
    return false;
}

// The poll at the entry of every node of both searches, after the node is
// counted: a node limit reached ends the search, and every
// TimeCheckInterval nodes (when TimeCheckCountdown falls below zero) the
// input, the silent search's second and, in a timed search, the clock are
// looked at. The limits and the clock end no search before its first
// iteration is done (FirstIterationDone); input ends it at any node.
// Returns true when the search must stop: board.SearchAbort is then set,
// and the node returns at once.
bool NodeEntryPoll();
