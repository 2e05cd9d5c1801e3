// Test support: what an engine run through pipes printed, against the lines
// a test expects of it.
#pragma once

#include <vector>

#include "support/engine_pipe.h"

// What the engine printed after its start-up lines must hold the expected
// lines (each a whole line, as a regular expression) in that order, and no
// line may be one of the forbidden ones; each miss is a test failure that
// shows the conversation.
void ExpectLinesInOrder(const EnginePipe& engine, const std::vector<const char*>& expected,
                        const std::vector<const char*>& forbidden);
