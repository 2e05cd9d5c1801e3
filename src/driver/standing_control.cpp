#include "driver/standing_control.h"

#include "board/modes.h"
#include "driver/command_replies.h"
#include "driver/command_tokens.h"

StandingControlRecord Control;
const GoWords NoGoWords{};

void ResetStandingControl() { Control = StandingControlRecord(); }

void ResetControlKeepingLevel() {
    const LevelRecord level = Control.level;
    Control = StandingControlRecord();
    Control.level = level;
}

std::string LevelText() {
    const LevelRecord& level = Control.level;
    if (level.moves == 0 && level.baseCs == 0 && level.incrementCs == 0) return "none";
    const i64 seconds = level.baseCs / 100;
    std::string base = std::to_string(seconds / 60);
    if (seconds % 60) base += (seconds % 60 < 10 ? ":0" : ":") + std::to_string(seconds % 60);
    return std::to_string(level.moves) + " " + base + " " + DecimalText(level.incrementCs, 2);
}

namespace {

// The standing control as the limits of one search: "st", "sd", the
// clocks received and the level's increment and moves per period.
SearchLimitsRecord StandingLimits() {
    SearchLimitsRecord limits;
    limits.depthLimit = Control.depthLimit;
    limits.moveTimeCs = Control.moveTimeCs;
    limits.clockCs = Control.engineTimeCs;
    limits.opponentClockCs = Control.opponentTimeCs;
    limits.incrementCs = Control.level.incrementCs;
    limits.movesToGo = Control.level.moves;
    limits.movesPerControl = true;
    limits.controlBaseCs = Control.level.baseCs;
    return limits;
}

}  // namespace

bool InXboardMode() { return !ConsoleMode && !UciMode; }

SearchTiming MakeSearchLimits(const GoWords& go) {
    Limits = go.namesLimits ? go.limits : StandingLimits();
    // A fixed time per move wins over any clock ("st" in either order
    // with "level" and "time"); a depth limit holds beside either.
    if (Limits.moveTimeCs != 0 || Limits.clockCs != NoClock) return SearchTiming::Clock;
    if (!go.namesLimits) {
        // A level and no clock: the engine runs the level's clock itself.
        if (LevelInForce()) return SearchTiming::OwnClock;
        // Over xboard with nothing in force (gnome-chess sends nothing):
        // the default control, on the engine's own clock.
        if (InXboardMode() && Limits.depthLimit >= NoDepthLimit) return SearchTiming::OwnClock;
    }
    // A go whose refusals, or clocks without the side to move's, left its
    // search with nothing to end it must still end.
    const bool unbounded = Limits.depthLimit >= NoDepthLimit && Limits.nodeLimit == 0 && Limits.mateMoves == 0 &&
                           !Limits.infinite && !go.ponder;
    if ((go.refused || go.clockWordTaken) && unbounded) return SearchTiming::DefaultControl;
    return SearchTiming::Untimed;
}
