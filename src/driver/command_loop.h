// The command loop: one vocabulary of console, xboard and UCI words. A line
// runs the command named by its first word, written out whole (in any case);
// a coordinate move is played.
#pragma once

#include <string>
#include <vector>

#include "board/types.h"
#include "driver/command_replies.h"
#include "driver/command_tokens.h"

// The tablebase lines of start-up and "egtbstat": how many men the tables
// found cover (or that none were found) and the RAM their indices take.
void PrintTablebasesFound();

// Executes InputLine.
void ExecuteCommand();

// The word of the command a line runs ("move" for a coordinate move); ""
// when it runs none. Runs nothing.
std::string CommandsRunBy(const char* line);

// Every command word, in the order of the table (the help names each).
std::vector<std::string> CommandWords();
