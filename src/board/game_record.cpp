/*
 * Storage for the game record and the ply counters its header declares.
 */
#include "board/game_record.h"

GameHistoryEntry GameHistory[GameHistorySize];
i32 GamePly;
i32 GameBasePly;
i32 SetUpGamePly;
