/*
 * Fills the search's hook table with the driver's printers for xboard and UCI thinking lines and
 * its input readers, so the search can report and poll for commands.
 */
#include "driver/search_hooks_setup.h"

#include "driver/command_loop.h"
#include "driver/search_output.h"
#include "search/search_hooks.h"

void InstallSearchHooks() {
    InstalledSearchHooks.xboardThinking = PrintXboardThinking;
    InstalledSearchHooks.uciInfo = PrintUciInfo;
    InstalledSearchHooks.uciMultiPvInfo = PrintUciMultiPvInfo;
    InstalledSearchHooks.uciInfoNps = PrintUciInfoNps;
    InstalledSearchHooks.pollInput = PollInputDuringSearch;
    InstalledSearchHooks.waitForInput = WaitForInputDuringSearch;
}
