// The answers a command gets when it cannot be done, worded for whoever is
// on the other end: a person at the console reads the reason, an xboard
// interface the protocol's own lines, a UCI interface "info string" lines.
// What is refused is decided where the command is read; these word it, and
// the setting readers below (a number, a clock) decide and word it at once.
#pragma once

#include <string>

#include "board/types.h"
#include "driver/command_tokens.h"
#include "search/search_limits.h"

// The name the engine gives itself to interfaces ("id name", xboard's
// myname feature).
constexpr const char* EngineName = "Korvalent 1.50";

// 1 until "uci" or "xboard" arrives: a person types the commands, and a
// line the engine does not understand is answered with text; after
// "xboard" the protocol's error lines answer, after "uci" "info string"
// lines.
extern i32 ConsoleMode;

// A command line that cannot be done as given. The console gets text, a
// UCI interface "info string <text>", xboard the protocol's form
// "Error (<errorType>): <line>" (the line without the blanks around it).
void RefuseCommand(const char* errorType, const char* line, const std::string& text);

// A line no command takes. At the console: "Illegal move: <line>" for text
// that reads as a move in a notation the engine does not take (Nf3, exd5,
// O-O, e8=Q+), else "Unknown command: <line>"; over xboard "Error (unknown
// command): <line>"; a UCI interface gets nothing, as the protocol asks.
// Blank lines pass in silence.
void TellNotUnderstood(const char* line);

// A position the interface asked for (setboard, edit, position fen) that
// cannot be played; the position before stays. xboard is told
// "tellusererror Illegal position: <fen>" (forAnalysis, a position sent
// while the interface follows a game for analysis: "Illegal position:
// <fen>", which it logs without a dialog) and a UCI interface
// "info string Illegal position: <fen>", the refused position named
// (interfaces tell their own probing positions from a user's by it); the
// console gets "Illegal position: <problem>". The FEN is trimmed of
// trailing blanks; an empty one is left out.
void TellPositionRefused(const char* problem, const std::string& fen, bool forAnalysis);

// A console command that would leave no playable position (loadfen with a
// FEN it cannot set up, white or black that would put the side not to move
// in check); the position before stays. The console reads "Illegal
// position: <problem>", a UCI interface that in an "info string", xboard
// "Error (illegal position): <line>".
void RefuseIllegalPosition(const char* line, const char* problem);

// A line the engine says of itself that asks nothing of the interface: an
// "info string" line over UCI, a "#" comment over xboard (which GUIs
// ignore), the text alone at the console. Flushed.
void PrintComment(const std::string& text);

// xboard's "ping N": "pong N", N as given.
void AnswerPing(const char* line);

// Reads the number of a command line that sets something ("st 5", "time
// 3000"): the text after the command's word, read by ReadNumber. A refused
// one is answered (RefuseCommand: at the console `st: "abc" is not a
// number; kept 5`, over xboard `Error (not a number): st abc`; no "kept"
// when kept is null), the setting keeps its value, and the result is false.
bool ReadSettingNumber(const char* line, i64 min, i64 max, const char* kept, i64* value,
                       i32 decimals = 0);

// "time" and "otim" lines: the clock in centiseconds, any 32-bit number
// (below zero once a flag has fallen), read as ReadSettingNumber reads it;
// "kept none" while the clock holds the value none (NoClock for the
// engine's, 0 for the opponent's).
bool ReadClockSetting(const char* line, i32* clock, i32 none = NoClock);
