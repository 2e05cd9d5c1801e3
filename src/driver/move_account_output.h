// The engine's account of a move's time as UCI shows it in debug mode.
#pragma once

// The account as an "info string" line on standard output (not flushed).
void PrintMoveAccount();
