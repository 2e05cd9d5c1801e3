// Two console tools for tuning the evaluation from game files.
//
// pgneval replays every game of a fixed PGN file and appends, for each quiet
// position reached right after a capture, one CSV line of evaluation terms
// and the game's result. epdevl scores every position of an EPD file and
// keeps every tenth line as a sample.
#pragma once

#include "board/pgn.h"
#include "board/types.h"

// The fixed files of pgneval, as printed; opened relative to the working
// directory (work/source.pgn, work/my_eval.csv), names and folder matched
// without regard to case: a new my_eval.csv goes into the folder the
// source is read from.
constexpr const char* PgnSourcePath = "c:\\work\\source.pgn";
constexpr const char* PgnEvalCsvPath = "c:\\work\\my_eval.csv";
// The sample file of epdevl, made new in the working directory: never over
// a file of that name (an earlier sample, the EPD file read, a link).
constexpr const char* EpdSamplePath = "out.epd";

// The move token just read from the PGN file, at most 14 characters.
extern char PgnMoveText[PgnMoveTextSize];
// Result of the game being replayed: 1 white won, 2 black won, 3 draw,
// 0 unknown ("*" or no Result tag). Only decided games are exported.
extern i32 GameResultTag;
// The PlyCount tag of the game, 0 when it has none.
extern i32 PlyCountTag;
// Set when a move of the current game was ambiguous or not recognised; the
// rest of that game is read but neither evaluated nor played.
extern i32 PgnGameFailed;

// pgneval: replays every game of PgnSourcePath (lines ended as on any
// system). Prints "Error opening file ..." and returns when the PGN file or
// the CSV file cannot be opened (with the reason, unless the PGN file is
// missing), "Error reading file ... (UTF-16 text; save it as UTF-8)" for a
// game file in UTF-16, "No games in ..." for a file without a tag pair,
// and "Error writing file ... (<reason>)" when a line cannot be appended
// (a full disk), the file then cut back to its last whole line. It says
// what the book maker says of the games: a comment or variation left open
// ends at the next tag line, said with its game ("<file>: game 15: comment
// '{' not closed; ..."), and a word holding a NUL byte is a move not
// recognised. Always returns 1.
i32 ProcessPgnFile();

// Resolves the move in PgnMoveText against the legal moves of the current
// position, exports the position when it qualifies, and plays the move.
void EvaluatePgnGame();

// epdevl: prints the static score of every position of the named EPD file
// (lines of any length, ended as on any system, the last one with or
// without its end, a UTF-8 mark skipped) and copies every tenth line, as
// the file has it, to EpdSamplePath. A line that is no position is named:
// "Illegal position (line 7): <why>". A file in UTF-16 is said, "Error
// reading file ... (UTF-16 text; save it as UTF-8)", and nothing evaluated.
// Prints "Error opening file out.epd... (<why>)" and evaluates nothing when
// that file cannot be made new; a sample that cannot be written whole is
// removed, with "Error writing file out.epd... (<reason>; it is removed)".
void EvaluateEpdFile(const char* path);
