// The engine's state as a test that searches or plays moves in-process
// wants it before and after it runs.
#pragma once

// No standing control and no limits of a search, nothing pondering,
// silenced or aborted: a search started now runs to the depth it is given.
// The protocol and output settings (UciMode, PostFlag, MultiPv) are left as
// they are, for a test that sets them per case.
void ResetSearchRunState();

// The game driver's settings: console mode, no thinking output, one line,
// no pondering, the default resign rule, no score of an earlier search, and
// the search run state above.
void ResetGameDriverState();
