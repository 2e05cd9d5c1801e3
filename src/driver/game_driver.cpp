#include "driver/game_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack_queries.h"
#include "board/board.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "book/book.h"
#include "book/learning.h"
#include "driver/default_time_control.h"
#include "driver/move_account_output.h"
#include "driver/new_game.h"
#include "driver/position_learning.h"
#include "driver/score_history.h"
#include "driver/search_input.h"
#include "driver/search_output.h"
#include "driver/search_timing.h"
#include "driver/standing_control.h"
#include "platform/input_reader.h"
#include "search/move_time_account.h"
#include "search/repetition.h"
#include "search/root_moves.h"
#include "search/root_search.h"
#include "search/search_hooks.h"
#include "search/search_limits.h"
#include "search/time_control.h"
#include "search/trans_table.h"

namespace {

// Analysis deepens to this depth limit, without a clock.
constexpr i32 AnalysisDepth = 100;

// Kings of a side on the board, counted square by square: the king
// bitboard holds one square only.
i32 KingCount(Side side) {
    i32 count = 0;
    for (Square sq = 0; sq < 64; sq++)
        if (board.Squares[sq] == KING && (board.Bitboards[0][side] & SquareBit(sq))) count++;
    return count;
}

// The search may only start from a position every routine can work on:
// one king each, and the side that just moved not left in check; and not
// from the one the interface last asked for when that was refused.
bool PositionCanBeSearched() {
    if (PositionRefused) return false;
    if (KingCount(WHITE) != 1 || KingCount(BLACK) != 1) return false;
    const Side mover = board.SideToMove;
    return IsSquareAttacked(mover, board.KingSquare[ChangeSide(mover)]) == 0;
}

// No move can be played: UCI interfaces wait for a "bestmove" line.
void AnswerWithoutMove(const char* consoleLine) {
    if (UciMode)
        std::printf("bestmove 0000\n");
    else if (consoleLine)
        std::printf("%s\n", consoleLine);
    std::fflush(stdout);
}

// Runs one search with the limits made from its words: timed when a clock
// or a fixed time per move is known or the engine's own clock applies,
// else to its depth limit. Returns SearchRoot's result.
i32 RunSearch(const GoWords& go) {
    board.SearchAbort = 0;
    PendingMove = NoMove;
    NewGameRequested = 0;
    SearchStartTime = ClockCs();
    // The engine's own time for its move runs from here, or from the ponder
    // hit that makes a ponder search the real one.
    if (!UciMode && !go.limits.ponder) StartMoveAccount(false);
    TimeSearch(go, SearchStartTime, GameMoveNumber());
    if (LastSearchTiming == SearchTiming::DefaultControl) SayLeftWithoutLimit();
    const i32 depthLimit = LastSearchTiming == SearchTiming::Untimed ? Limits.depthLimit : TimedSearchDepth;
    // Input that has already ended cannot stop a search that waits for it.
    StopSearchIfInputEnded(depthLimit);
    return SearchRoot(depthLimit, 1);
}

// The result of a search that waits for "stop" ("go infinite", a ponder
// search) stands until input ends it: "stop", a ponder hit (which makes
// the search the real one) or, outside UCI, any word that ends a search.
// Its own node or time limit does not.
bool ResultHeld() { return (Limits.ponder || Limits.infinite) && board.SearchAbort != StoppedByInput; }

// Holds the result of such a search, also when it ended by itself, until
// the input that ends it comes (or the input ends).
void HoldForStop() {
    if (ResultHeld()) MarkSearchEnd();
    // Without a reader of input nothing could end the wait.
    while (ResultHeld())
        if (!WaitForSearchInput()) break;
}

// No search can run: a "go" whose result waits for "stop" ("go infinite",
// "go ponder") still gets its answer only then.
void AnswerWithoutSearch(const GoWords& go, const char* consoleLine) {
    board.SearchAbort = 0;
    TimeSearch(go, ClockCs(), GameMoveNumber());
    HoldForStop();
    AnswerWithoutMove(consoleLine);
    Limits = SearchLimitsRecord();
}

// The last word on a search: its line with the principal variation (over
// xboard and at the console only with thinking output on: "nopost" asks
// for none), every line of a MultiPV search (not for a book move).
void ReportFinalLine() {
    if (BookMovePlayed) return;
    if (!UciMode)
        PrintFinalXboardThinking();
    else if (MultiPv > 1)
        PrintFinalUciMultiPvInfo();
    else
        PrintFinalUciInfo();
    std::fflush(stdout);
}

// A search held for "stop" or "ponderhit" that ended by itself (a mate
// found, its depth reached) shows its result at once: the wait may be long.
// Its time stops here.
void ReportHeldResult(i32 result) {
    if (result != 0 || !ResultHeld() || board.SearchAbort) return;
    MarkSearchEnd();
    ReportFinalLine();
}

// A clear result of the engine's own search teaches the book, once per game.
bool BookLearningDue() {
    return BookFileHandle != nullptr && UseBookLearning && !BookMovePlayed && !BookLearnedThisGame &&
           std::abs(RootScore[0]) > BookLearningBound;
}

// Work that follows the engine's move, once the interface has it: the book
// learns from a clear score (from the position the move was made in), and
// the position learning looks at the fall of the score. A ponder search
// that input ended without a ponder hit ("stop") was no search of the
// engine's own position: nothing is learnt from it.
void LearnAfterMove(Move best) {
    if (Limits.ponder) return;
    if (BookLearningDue()) {
        // The book credits the moves of the side to move in the position
        // searched: the engine's move is taken back meanwhile.
        UnmakeMove();
        LearnBookFromGame(RootScore[0] < 0 ? 0 : 1);
        MakeMove(best, 1);
    }
    if (UseLearning) MaybeLearnPosition();
}

// Plays the best move and prints it in the protocol in force (a ponder
// search gets here only once a ponder hit made it the real one, or when
// "stop" ended it: either way its move is owed). The move line is flushed
// before any file is written: the opponent's clock runs until the
// interface reads it. Outside UCI the engine may resign instead: that ends
// the game, the move is not sent and is taken back from the board (the
// interface's board never had it).
void PlayBestMove(const MoveTimeAccount& account) {
    const Move best = MoveStack[0].move;
    MakeMove(best, 1);
    PushScoreHistory();
    // Debug mode asks for more information: the account of the move's time.
    if (DebugMode && !BookMovePlayed) {
        const bool ownClock = LastSearchTiming == SearchTiming::OwnClock;
        PrintMoveAccount(account, ownClock ? Control.ownClock.leftCs * 10 : -1);
    }
    if (UciMode) {
        LastBestMove = best;
        std::printf("bestmove %s", MoveToText(best));
        if (PonderMove != NoMove && IsLegalMove(PonderMove)) std::printf(" ponder %s", MoveToText(PonderMove));
        std::printf("\n");
    }
    const bool resigned = !UciMode && ShouldResign();
    if (resigned)
        std::printf("resign\n");
    else if (!UciMode)
        std::printf("move %s\n", MoveToText(best));
    std::fflush(stdout);
    LearnAfterMove(best);
    if (resigned) {
        UnmakeMove();
        GameOverAnnounced = 1;
    }
}

// The position after the expected reply is a finished game: nothing to
// ponder on, and no result the opponent has not played may be announced.
bool GameEndsHere() {
    if (IsInsufficientMaterial() || IsRepetition()) return true;
    // Drawn or mated under the fifty-move rule, the game is over either way.
    if (FiftyMoveRuleInGame() != FiftyMoveRule::Open) return true;
    const i32 savedTop = MoveStackTop;
    GenerateLegalMoves(0);
    const bool noMove = MoveStackTop == 0;
    MoveStackTop = savedTop;
    return noMove;
}

// What pondering leads to: a ponder search on the expected reply, a search
// of the opponent's move that came during the silent search, or nothing.
enum class AfterMove { Leave, PonderSearch, Think };

// After the engine's move: the opponent's legal replies are stored for the
// input polling, the expected reply is taken from the table or, when the
// table has none, from a silent search of at most a second; then it is
// announced and made on the board.
AfterMove StartPondering() {
    GenerateLegalMoves(PonderReplyStart);
    PonderReplyEnd = MoveStackTop;
    MoveStackTop = 0;
    Move expected = GetHashMove();
    PonderingNow = 1;
    ExpectedReply = expected;
    PonderInterrupted = 0;
    // Nobody is left to play a reply.
    if (InputEnded()) return AfterMove::Leave;

    if (expected == NoMove) {
        const i32 savedPost = PostFlag;
        SilentSearch = 1;
        PostFlag = 0;
        DrawScore = 0;
        board.SearchAbort = 0;
        PendingMove = NoMove;
        NewGameRequested = 0;
        SearchStartTime = ClockCs();
        // Bounded by the standing control's depth, and by its second.
        MakeSearchLimits(PonderWords, SearchStartTime, GameMoveNumber());
        // The silent search is the opponent's: the game stays the engine's
        // own, so that "new" meanwhile judges it as it stood after the
        // engine's move (the engine not to move).
        const i32 engineSide = EngineSide;
        const i32 result = SearchRoot(TimedSearchDepth, 1);
        EngineSide = engineSide;
        PostFlag = savedPost;
        // The engine's own move ended the game: the root move list said so.
        if (result == 1) GameOverAnnounced = 1;
        if (result == 1 || NewGameRequested || HeldLineCount() > 0) return AfterMove::Leave;
        if (SilentSearch == 1) {
            // Input came, or the search ended before its second was up.
            SilentSearch = 0;
            if (!PonderInterrupted || PendingMove == NoMove || !GameHistoryHasRoom())
                return AfterMove::Leave;
            MakeMove(PendingMove, 1);
            if (ForceMode) return AfterMove::Leave;
            PonderingNow = 0;
            return AfterMove::Think;
        }
        expected = MoveStack[0].move;
        ExpectedReply = expected;
        if (expected == NoMove) return AfterMove::Leave;
    }

    // A table move may belong to another position with the same key.
    if (MoveStackTop > LegalTestListIndex || !IsLegalMove(expected) || !GameHistoryHasRoom())
        return AfterMove::Leave;
    MakeMove(expected, 1);
    if (GameEndsHere()) {
        UnmakeMove();
        return AfterMove::Leave;
    }
    // From and to square, and the piece of a promotion, as "move" lines
    // write it: a promotion is no move without its piece.
    std::printf("Hint: %s\n", MoveToText(expected));
    std::fflush(stdout);
    return AfterMove::PonderSearch;
}

// 1 when the analysis's last search ran (its status is worth reporting);
// 0 before the first or when the position had no search.
bool AnalysisSearched = false;

}  // namespace

void (*RootScoreHook)() = nullptr;

void ThinkAndMove(const GoWords& go, void (*runLinesAfterMove)()) {
    // The engine plays again: positions are no longer sent for analysis.
    AnalysisSessionOpen = 0;
    // After the announced end of the game only a command that reopens play
    // (which clears the flag) lets the engine move again.
    if (GameOverAnnounced && !UciMode) return;
    PonderMove = NoMove;
    SilentSearch = 0;
    MoveWithdrawn = 0;
    if (!PositionCanBeSearched()) {
        AnswerWithoutSearch(go, "Illegal position");
        return;
    }
    // The game record has no room for another move.
    if (!GameHistoryHasRoom()) {
        AnswerWithoutSearch(go, nullptr);
        return;
    }

    // The go's words hold for its first search; the searches after it, on
    // the reply expected while pondering or on the move played instead,
    // are the standing control's.
    bool first = true;
    for (;;) {
        const i32 result = RunSearch(first ? go : PonderingNow ? PonderWords : NoGoWords);
        first = false;
        ReportHeldResult(result);
        HoldForStop();
        if (result == 1) {
            // The game is over; the root move list has announced it (a UCI
            // interface still waits for its bestmove line).
            if (PonderingNow)
                UnmakeMove();
            else if (UciMode)
                AnswerWithoutMove(nullptr);
            else
                GameOverAnnounced = 1;
            break;
        }
        // "force" or "result" came: no move is wanted any more.
        if (MoveWithdrawn) {
            if (PonderingNow) UnmakeMove();
            break;
        }
        if (PonderingNow) {
            // A ponder search that input ended takes the expected reply back
            // and, when the opponent's actual move came, thinks about that;
            // one that ended by itself takes it back too and waits.
            PonderingNow = 0;
            UnmakeMove();
            if (!PonderInterrupted || PendingMove == NoMove || !GameHistoryHasRoom()) break;
            MakeMove(PendingMove, 1);
            if (ForceMode) break;
            continue;
        }

        if (RootScoreHook) RootScoreHook();
        LastSearchScore = RootScore[0];
        LastSearchSide = EngineSide;
        ReportFinalLine();
        if (NewGameRequested) {
            // The game is given up for a new one: no move is made. A UCI
            // "go" is still owed its bestmove line.
            if (UciMode) {
                std::printf("bestmove %s\n", MoveToText(MoveStack[0].move));
                std::fflush(stdout);
            }
            break;
        }
        const MoveTimeAccount account = CloseMoveAccount();
        if (LastSearchTiming == SearchTiming::OwnClock) MoveOnOwnClock(account.ownMs);
        PlayBestMove(account);
        if (runLinesAfterMove) runLinesAfterMove();

        // Lines held during the search run first: they are meant for the
        // position as it stands now. After a resignation there is nothing
        // to ponder on. A UCI interface asks for pondering with "go ponder"
        // ("hard" is xboard's word): a search of the engine's own would
        // hold back the interface's next "go" and never answer it.
        if (!PonderEnabled || UciMode || HeldLineCount() > 0 || GameOverAnnounced) break;
        const AfterMove next = StartPondering();
        if (next == AfterMove::Leave) break;
    }

    PonderingNow = 0;
    // No search runs: nothing of the last one's limits (its searchmoves
    // list, for one) outlives it.
    Limits = SearchLimitsRecord();
    if (NewGameRequested) NewGame();
}

void AnalyzeLoop(bool (*runLinesBetweenSearches)()) {
    PonderingNow = 0;
    InAnalyzeMode = 1;
    AnalysisSessionOpen = 1;
    AnalysisSearched = false;
    for (;;) {
        board.SearchAbort = 0;
        NewGameRequested = 0;
        PendingMove = NoMove;
        TimeBudgetCs = TimeUnlimitedCs;
        TimeHardLimitCs = TimeUnlimitedCs;
        TimeCheckInterval = CheckIntervalLong;
        DrawScore = 0;
        // Analysis has no limit.
        Limits = SearchLimitsRecord();
        // Nobody is left to send "exit".
        if (InputEnded() && HeldLineCount() == 0) break;
        // The interface's last position was refused: nothing is shown until
        // it sends one that can be played ("." reports no search).
        if (AnalysisPositionRefused) {
            AnalysisSearched = false;
            if (!runLinesBetweenSearches()) break;
            continue;
        }
        // The search cannot work on a position without one king each or
        // with the side that moved in check: refused as for a move.
        if (!PositionCanBeSearched()) {
            std::printf("Illegal position\n");
            std::fflush(stdout);
            break;
        }
        SearchStartTime = ClockCs();
        AnalysisRunning = 1;
        AnalysisSearched = SearchRoot(AnalysisDepth, 0) == 0;
        AnalysisRunning = 0;
        // The search's time stops here, for "." after it; one that ended by
        // itself (a mate found) shows its line now.
        MarkSearchEnd();
        if (AnalysisSearched && !board.SearchAbort) PrintFinalXboardThinking();
        if (!runLinesBetweenSearches()) break;
    }
    InAnalyzeMode = 0;
}

void PrintAnalysisStatus() {
    if (AnalysisSearched)
        PrintSearchStatus();
    else
        std::printf("stat01: 0 0 0 0 0\n");
    std::fflush(stdout);
}

void PushScoreHistory() {
    for (i32 i = 0; i < NewestScoreEntry; i++) {
        ScoreHistory[i] = ScoreHistory[i + 1];
        BookMoveHistory[i] = BookMoveHistory[i + 1];
        KeyHistory[i] = KeyHistory[i + 1];
    }
    // A lone legal move gets only a short search for its report: the
    // resign rule goes by full searches.
    const bool forced = !BookMovePlayed && RootMoveCount == 1;
    if (!forced) ScoreHistory[NewestScoreEntry] = RootScore[0];
    BookMoveHistory[NewestScoreEntry] = i32(BookMovePlayed);
    KeyHistory[NewestScoreEntry] = board.HashKey;
}

i32 ShouldResign() {
    i32 count = 0;
    for (i32 k = 0; k < ScoreHistorySize; k++) {
        // Entry k from the newest belongs to the position 2k plies back.
        const i32 ply = GamePly - 2 * k;
        if (ply < 0) break;
        const u64 key = k == 0 ? board.HashKey : GameHistory[ply].HashKey;
        const i32 entry = NewestScoreEntry - k;
        // In 64 bits: the setting may be any i32, -2147483648 included.
        if (KeyHistory[entry] != key || i64(ScoreHistory[entry]) >= -i64(ResignValue)) break;
        count++;
        if (count >= ResignTimes) return 1;
    }
    return count >= ResignTimes ? 1 : 0;
}
