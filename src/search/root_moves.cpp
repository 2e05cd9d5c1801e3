#include "search/root_moves.h"

#include <algorithm>
#include <cstdio>

#include "board/attack_queries.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "book/book.h"
#include "search/history.h"
#include "search/move_picker.h"
#include "search/repetition.h"
#include "search/search_hooks.h"
#include "search/trans_table.h"

u64 RootNodes[MaxRootMoves];
i32 RootFlags[MaxRootMoves];
i32 RootDepth[MaxRootMoves];
i32 RootBestIndex = 0;
i32 RootMoveCount = 0;
i32 RootGamePly = 0;
bool RootListRestricted = false;
Move EasyMove = NoMove;
RootLineRecord RootLine;

void NoteRootScore(u32 bound, i32 depth) {
    RootLine.bound = bound;
    RootLine.depth = depth;
    if (bound != ExactBound) return;
    RootLine.exactScore = RootScore[0];
    RootLine.exactDepth = depth;
}

namespace {

// A game that ended counts as a draw for the book, once per game (a mate
// included: the book hears about decisive results from the game driver).
void LearnDrawFromBook() {
    if (UseBookLearning && BookFileHandle != nullptr && BookLearnedThisGame == 0)
        LearnBookFromGame(2);
}

// A result line for the console and xboard; UCI interfaces judge the game
// themselves.
void PrintResult(const char* result) {
    if (UciMode) return;
    std::printf("%s\n", result);
    std::fflush(stdout);
}

// Returns true when the draw was announced (outside UCI).
bool AnnounceDraw(const char* result) {
    LearnDrawFromBook();
    PrintResult(result);
    return UciMode == 0;
}

bool InSearchMoves(Move m) {
    const SearchMoveList& list = Limits.searchMoves;
    for (i32 i = 0; i < list.count && i < MaxRootMoves; i++)
        if (list.moves[i] == m) return true;
    return false;
}

// Keeps the legal moves of the generated list (and, when restricted, only
// those of the searchmoves list), compacted to the front in their order,
// each with its ordering score. Fills the parallel arrays and EasyMove;
// returns the number kept. A pass that keeps nothing leaves the list as
// generated.
i32 KeepLegalRootMoves(i32 generated, bool restricted) {
    const Side mover = board.SideToMove, opponent = ChangeSide(mover);
    i32 kept = 0, recaptures = 0;
    EasyMove = NoMove;
    for (i32 k = 0; k < generated && kept < MaxRootMoves; k++) {
        const MoveStackEntry entry = MoveStack[k];
        const Move m = entry.move;
        if (m == NoMove) continue;
        if (restricted && !InSearchMoves(m)) continue;
        MakeMove(m, 1);
        if (IsSquareAttacked(opponent, board.KingSquare[mover])) {
            UnmakeMove();
            continue;
        }
        // A recapture on the square where the opponent just captured, which
        // the exchange test did not refuse, is an easy move when it is the
        // only one.
        if (GamePly > 1) {
            const Move previous = GameHistory[GamePly - 2].Move;
            if (MoveCaptured(previous) != EMPTY && MoveTo(m) == MoveTo(previous) &&
                entry.score >= 1) {
                EasyMove = m;
                recaptures++;
            }
        }
        RootNodes[kept] = RootNodesStart - u64(kept);
        RootFlags[kept] = IsSquareAttacked(mover, board.KingSquare[opponent]);
        RootDepth[kept] = 0;
        UnmakeMove();
        if (kept > 0) RootScore[kept] = 0;
        MoveStack[kept] = entry;
        kept++;
    }
    if (recaptures != 1) EasyMove = NoMove;
    return kept;
}

// The table's move goes to the front with its check flag; the scores and
// node counts stay with their indices. False when the move is not in the
// list (not legal here, or not among the searchmoves).
bool PromoteTableMove(Move tableMove, i32 count) {
    for (i32 j = 0; j < count; j++) {
        if (MoveStack[j].move != tableMove) continue;
        const MoveStackEntry entry = MoveStack[j];
        const i32 flag = RootFlags[j];
        for (i32 i = j; i > 0; i--) {
            MoveStack[i] = MoveStack[i - 1];
            RootFlags[i] = RootFlags[i - 1];
        }
        MoveStack[0] = entry;
        RootFlags[0] = flag;
        return true;
    }
    return false;
}

}  // namespace

i32 PrepareRootMoves() {
    const Side side = board.SideToMove;

    // Games ended by rule are announced. The console and xboard take the
    // announcement as the end of the game: no search follows it. UCI
    // interfaces hear nothing and still get their search.
    bool announced = false;
    if (IsInsufficientMaterial())
        announced |= AnnounceDraw("1/2-1/2 {Draw by insufficient material}");
    if (IsRepetition()) announced |= AnnounceDraw("1/2-1/2 {Draw by repetition}");
    // A mate given after the fifty moves ran out stands: its line comes below.
    if (FiftyMoveRuleInGame() == FiftyMoveRule::Draw)
        announced |= AnnounceDraw("1/2-1/2 {Draw by the 50-moves rule}");

    MoveStackTop = 0;
    SearchPly = 0;

    // The score the root is expected to have: the last search's, from the
    // engine's side.
    const i32 expected = LastSearchSide != EngineSide ? -LastSearchScore : LastSearchScore;

    i32 alpha = -MateScore, beta = MateScore, usable = 0;
    Move tableMove = NoMove;
    ProbeHash(&alpha, &beta, &tableMove, &usable, 0);

    PlyStack[0].InCheck = IsSquareAttacked(ChangeSide(side), board.KingSquare[side]);
    for (i32 stage = StageNoneYet; stage != StageDone;) stage = PickNextMoveStage(stage);

    const i32 generated = MoveStackTop;
    const bool listed = Limits.searchMoves.count > 0;
    i32 count = KeepLegalRootMoves(generated, listed);
    RootListRestricted = listed && count > 0;
    // A searchmoves list without a single legal move restricts nothing.
    if (!RootListRestricted && listed) count = KeepLegalRootMoves(generated, false);
    MoveStackTop = count;
    RootMoveCount = count;

    // The table's score is that of the table's move: it stands for the root
    // only when that move leads the list. Another move that leads it (the
    // table's move being excluded by searchmoves) starts from the expected
    // score, so that a search stopped at once shows no mate for a move that
    // may not have one. A mate the last search found is no better: it came
    // with that search's own line, which need not lead this list, and is
    // expected as no more than a large score.
    const bool tableMoveLeads = tableMove != NoMove && PromoteTableMove(tableMove, count);
    if (tableMoveLeads)
        RootScore[0] = usable ? alpha : expected;
    else
        RootScore[0] = std::clamp(expected, -MateBound, MateBound);
    // Only the table's exact score is one the lines may show as found: the
    // one shown before the search, at depth 1.
    RootLine = RootLineRecord();
    if (tableMoveLeads && usable) NoteRootScore(ExactBound, 1);

    if (count == 0) {
        LearnDrawFromBook();
        if (UciMode) return 1;
        if (PlyStack[0].InCheck)
            PrintResult(side == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}");
        else
            PrintResult("1/2-1/2 {Stalemate}");
        return 1;
    }
    if (announced) return 1;
    if (tableMove == NoMove) return 0;

    // The table already knows a line here: show it before the search starts.
    IterationDepth = 0;
    SelDepth = 0;
    RootBestIndex = 0;
    if (!UciMode)
        ReportXboardThinking(1);
    else if (MultiPv < 2)
        ReportUciInfo(0, ExactBound, 1);
    else {
        // The table's line stands as one ply deep, as in a single-line search.
        RootDepth[0] = 1;
        ReportUciMultiPvInfo(0, ExactBound);
    }
    std::fflush(stdout);
    return 0;
}

void ListRootMoves() {
    const i32 savedTop = MoveStackTop;
    std::printf("-------------- Legal moves: ----------------\n\n");
    MoveStackTop = 0;
    // The position listed is the root of the line the table may show.
    RootGamePly = GamePly;
    PrepareRootMoves();
    for (i32 i = 0; i < MoveStackTop; i++)
        std::printf("%s (%d); ", MoveToTextWithPiece(MoveStack[i].move), MoveStack[i].score);
    std::printf("\n");
    MoveStackTop = savedTop;
    std::fflush(stdout);
}
