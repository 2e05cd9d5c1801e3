#include "search/search.h"

#include <algorithm>

#include "board/attack_queries.h"
#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen_evasions.h"
#include "board/static_exchange.h"
#include "book/learning.h"
#include "eval/eval_info.h"
#include "eval/material_table.h"
#include "search/cutoff_probe.h"
#include "search/extensions.h"
#include "search/hash_tables.h"
#include "search/history.h"
#include "search/quiescence.h"
#include "search/repetition.h"
#include "search/search_limits.h"
#include "search/search_node.h"
#include "search/trans_table.h"
#include "tablebase/tablebase.h"
#include "tablebase/tablebase_settings.h"

namespace {

// The verification of a pass of the side that must escape a mate looks
// this much shallower than the pass was searched (at least one ply): deep
// enough to grow with every iteration, so that a zugzwang is found as soon
// as the search reaches it, and shallow enough to cost little.
constexpr i32 PassVerificationCut = 240;

// A learned mate's score: see the learning probe.
constexpr i32 LearnedMateScore = MateBound - PlyStackSize;

// Whether a tablebase probe is worth its cost at this node (the
// position is within the tables' reach and without castling rights).
bool WorthTablebaseProbe(i32 ply, i32 alpha, i32 beta, i32 depth) {
    if (ply < 2 || depth >= 240) return true;
    const Side side = board.SideToMove, other = ChangeSide(side);
    // An under-promotion just played is searched out rather than looked up.
    if (GamePly > 0) {
        const PieceType promotion = MovePromotion(GameHistory[GamePly - 1].Move);
        if (promotion != EMPTY && promotion != QUEEN) return false;
    }
    const i32 pawnCount = board.PieceCount[PAWN][WHITE] + board.PieceCount[PAWN][BLACK];
    if ((board.Material[WHITE] == 0 || board.Material[BLACK] == 0) && pawnCount < 2) return false;
    const bool sidePawns = board.PieceCount[PAWN][side] > 0;
    const bool otherPawns = board.PieceCount[PAWN][other] > 0;
    if (sidePawns && otherPawns) return true;
    const i32 ownUnits = board.NonPawnUnits[side], otherUnits = board.NonPawnUnits[other];
    if (!sidePawns && !otherPawns) {
        if (ownUnits == otherUnits && ownUnits < 11) return false;
        if (alpha >= 0 && ownUnits < otherUnits && ownUnits < 11) return false;
        if (beta <= 0 && otherUnits < ownUnits && otherUnits < 11) return false;
    }
    // A side without pawns and with little left, far behind, is lost anyway.
    for (Side x : {WHITE, BLACK}) {
        const i32 units = board.NonPawnUnits[x], enemyUnits = board.NonPawnUnits[ChangeSide(x)];
        if (board.PieceCount[PAWN][x] == 0 && units <= 5 && enemyUnits - units > 4) return false;
    }
    // A lone pawn against a lone bishop is a draw the search sees by itself.
    for (Side x : {WHITE, BLACK}) {
        const Side y = ChangeSide(x);
        if (board.Material[x] == 100 && board.Material[y] == 300 && board.Bitboards[BISHOP][y])
            return false;
    }
    return true;
}

// The null-move threat test, with the side that passed already flipped
// away: true when the side now to move could win more than the margin by
// a capture, so passing proves nothing.
bool NullMoveMeetsThreat(i32 margin) {
    const Side mover = board.SideToMove, passer = ChangeSide(mover);
    u64 targets = board.Bitboards[0][passer];
    if (margin > 100) targets &= ~board.Bitboards[PAWN][passer];
    u64 attackers = board.Bitboards[0][mover];
    while (attackers) {
        const Square from = PopLowest(attackers);
        const PieceType attacker = board.Squares[from];
        u64 hits = AttacksFromSquare(from, mover, attacker) & targets;
        while (hits) {
            const Square to = PopLowest(hits);
            const PieceType victim = board.Squares[to];
            // A king takes for free, but only what is not defended.
            const i32 attackerCost = attacker == KING ? 0 : PieceValue[attacker];
            if (PieceValue[victim] - attackerCost > margin) return true;
            if (PieceValue[victim] < PieceValue[attacker] && PieceValue[victim] > margin &&
                SeeNotLosing(to, from, attacker, victim, EMPTY) > 0)
                return true;
        }
    }
    return false;
}

}  // namespace

i32 SearchChild(i32 alpha, i32 beta, i32 depth, i32 nullAllowed, i32 nodeKind) {
    SearchPly += 1;
    const i32 v = depth < OnePly ? QuiescenceSearch(alpha, beta, 0, nodeKind)
                                 : Search(alpha, beta, depth, nullAllowed, nodeKind);
    SearchPly -= 1;
    return v;
}

i32 Search(i32 alpha, i32 beta, i32 depth, i32 nullAllowed, i32 nodeKind) {
    const i32 ply = SearchPly;
    const Side side = board.SideToMove, other = ChangeSide(side);
    const bool inCheck = PlyStack[ply].InCheck != 0;

    SearchNode node;
    node.moveStackBase = MoveStackTop;
    node.inCheck = inCheck;
    node.nodeKind = nodeKind;

    NodeCount += 1;
    PlyStack[ply].BestMove = NoMove;
    PlyStack[ply].Reply = NoMove;
    if (NodeEntryPoll()) return 0;

    if (NodeNearStackEnds()) return NodeStaticScore();

    // Mate-distance pruning: being mated here scores ply - MateScore, and
    // out of check not even that; nothing scores above a mate given at once.
    i32 low = inCheck ? ply - MateScore : ply - NotMatedScore;
    if (low <= -MateScore) {
        low = -MateScore;
    } else if (alpha < low) {
        if (beta <= low) return low;
        alpha = low;
    }
    if (alpha >= MateInOneScore - ply) return alpha;
    node.low = low;

    SelDepth = std::max(SelDepth, ply);

    // A mate given with the hundredth half-move stands: the fifty-move rule
    // below draws only a side that still has a move.
    const FiftyMoveRule fifty = FiftyMoveRuleInSearch();
    if (fifty == FiftyMoveRule::Mated) return ply - MateScore;

    // Draws by rule, and with few pieces the material shortcuts.
    node.endgameReduce = 0;
    if (board.NonPawnUnits[WHITE] > 10 || board.NonPawnUnits[BLACK] > 10) {
        if (IsDrawByRuleInSearch(fifty)) return DrawValue();
    } else {
        const MaterialEntry& material = MaterialEntryFor(board.MaterialIndex);
        const bool cannotWin[2] = {(material.flags[WHITE] & CannotWinFlag) != 0,
                                   (material.flags[BLACK] & CannotWinFlag) != 0};
        if (cannotWin[WHITE] && cannotWin[BLACK] &&
            board.Material[WHITE] + board.Material[BLACK] < 600)
            return DrawValue();
        // A bare king cannot win: its side need not look for more than a
        // draw, and its opponent need not fear less. A lone knight or
        // bishop is no such lost cause: the enemy king's own men can shut
        // it in (8/8/8/4N3/8/7p/8/5K1k w: Ng4, h2, Nf2 mate).
        if (alpha >= 0 && board.Material[side] == 0) return alpha;
        if (beta <= 0 && board.Material[other] == 0) return 0;
        if (IsDrawByRuleInSearch(fifty)) return DrawValue();

        const bool pawnsOn = (board.Bitboards[PAWN][WHITE] | board.Bitboards[PAWN][BLACK]) != 0;
        const i32 whiteUnits = board.NonPawnUnits[WHITE], blackUnits = board.NonPawnUnits[BLACK];
        if (cannotWin[WHITE] || cannotWin[BLACK])
            node.endgameReduce = 1;
        else if (!pawnsOn)
            node.endgameReduce = std::min(whiteUnits, blackUnits) < 9;
        else
            node.endgameReduce = std::abs(whiteUnits - blackUnits) > 6;
    }

    // The null move is searched three plies shallower with pieces, four with few.
    i32 nullDepth;
    if (board.NonPawnUnits[side] < 9) {
        nullDepth = depth - 240;
    } else {
        nullDepth = depth - 300;
        if (nullDepth < OnePly) nullDepth = depth - 240;
    }

    // The verification of a pass takes the table's move here but not its
    // score: that may be the cutoff of the pass it is to verify, stored by
    // an earlier iteration, and would only confirm itself.
    const bool verifyingPass = nullAllowed == VerifyingPass;
    if (verifyingPass) nullAllowed = 0;

    // The transposition table.
    node.hashMove = NoMove;
    node.mateThreat = 0;
    if (TransEntries != 0) {
        const TransEntry* entry = ProbeNodeEntry(ComputeSearchKey(), side);
        if (entry != nullptr) {
            node.hashMove = TransMove(*entry);
            node.mateThreat = i32(TransHasMateThreat(*entry));
            const u32 bound = TransBound(*entry);
            const i32 stored = ScoreFromTrans(entry->score, ply);
            // A known score below beta makes passing pointless.
            if (bound != LowerBound && stored < beta) nullAllowed = 0;
            if (!verifyingPass && entry->depth >= depth &&
                ((bound == LowerBound && stored >= beta) ||
                 (bound == UpperBound && stored <= alpha) || bound == ExactBound)) {
                PlyStack[ply].BestMove = node.hashMove;
                return stored;
            }
        }
    }

    // Endgame tablebases.
    if (EgtbMaxPieces != 0 && board.PieceTotal <= EgtbMaxPieces && board.CastlingFlags == 0 &&
        WorthTablebaseProbe(ply, alpha, beta, depth)) {
        i32 score = 0;
        if (ProbeTablebase(1 - side, &score)) {
            if (score == 0)
                score = DrawValue();
            else if (std::abs(score) > 32400)
                score = score < 1 ? score + ply : score + 1 - ply;
            StoreHash(TablebaseDepth, NoMove, score, ExactBound, 0, 0);
            TablebaseHits += 1;
            return score;
        }
    }

    // Positions learnt from earlier games.
    if (depth > LearnProbeMinDepth && UseLearningData && side == EngineSide &&
        GamePly < LearnProbeMaxGamePly && board.NonPawnUnits[WHITE] >= LearnProbeMinUnits &&
        board.NonPawnUnits[BLACK] >= LearnProbeMinUnits &&
        board.FiftyMoveCounter < LearnMaxFiftyMoveCounter) {
        const LearnKeys keys = LearnKeysOf(board.HashKey);
        i32 storedDepth = 0, storedScore = 0;
        u32 storedMove = 0, found = 0;
        FindLearnRecord(keys.key1, keys.key2, &storedDepth, &storedScore, &storedMove, &found);
        // A mate score counted its distance from another root: only its
        // sign is worth keeping, as a score far enough below the mate
        // threshold that no null window along the deepest line (one point
        // a ply) carries it across.
        if (found && depth <= storedDepth)
            return std::clamp(storedScore, -LearnedMateScore, LearnedMateScore);
    }

    // The static score.
    node.eval = NodeStaticScore();
    const i32 eval = node.eval;
    node.ownOptimism = eval_info.optimism[side];
    node.oppOptimism = eval_info.optimism[other];
    node.alertMaps[WHITE] = eval_info.alert_squares[WHITE];
    node.alertMaps[BLACK] = eval_info.alert_squares[BLACK];
    node.historyHalf = alpha <= eval + 100 ? 1 : 0;

    // The null move: a position so good that passing still holds beta. Not
    // for a side that must find a mate, nor for the side that must escape
    // one (beta at a mated score): the pass is the one move it does not
    // have, and in zugzwang each real move may lose to the mate. A mate
    // search, where every window is such a bound, lets that side pass too,
    // but the cutoff stands only when a search of its real moves, without
    // the pass, confirms it.
    const bool escapingMate = beta <= -MateBound;
    if ((!escapingMate || Limits.mateMoves > 0) && alpha < MateBound && board.NonPawnUnits[side] != 0 &&
        !(board.NonPawnUnits[side] < 6 && depth > 480) && nullAllowed && nodeKind != 0 &&
        !inCheck && alpha - eval < (depth < 120 ? 5 : 20) && eval >= beta) {
        board.SideToMove = other;
        // The passed position's bucket loads while the threat test runs.
        PrefetchNodeTables();
        const i32 margin = eval - beta;
        if (margin <= 1050 && NullMoveMeetsThreat(margin)) {
            board.SideToMove = side;
        } else {
            GameHistory[GamePly].Move = NoMove;
            GamePly += 1;
            PlyStack[ply].ExtFlags = 0;
            PlyStack[ply + 1].InCheck = 0;
            // Verified step by step: each shallower search that holds is
            // followed by one a ply deeper, up to the full null depth. No
            // second null move in a row.
            i32 v = 0;
            i32 d = nullDepth % OnePly;
            do {
                v = -SearchChild(-beta, 1 - beta, d, 0, -1);
                if (board.SearchAbort || v < beta) break;
                d += OnePly;
            } while (d <= nullDepth);
            GamePly -= 1;
            PlyStack[ply].Reply = PlyStack[ply + 1].BestMove;
            board.SideToMove = side;
            if (board.SearchAbort) return 0;
            bool cutoff = v >= beta;
            if (cutoff && escapingMate) {
                // The same node without the pass, a little shallower than
                // the pass was searched; its best move is the one to try
                // first here.
                const Move threat = PlyStack[ply].Reply;
                const i32 verified =
                    Search(alpha, beta, std::max(nullDepth - PassVerificationCut, OnePly),
                           VerifyingPass, nodeKind);
                if (board.SearchAbort) return 0;
                cutoff = verified >= beta;
                PlyStack[ply].Reply = threat;
                if (!cutoff) {
                    // Refuted: its best move leads the node's own search.
                    if (node.hashMove == NoMove) node.hashMove = PlyStack[ply].BestMove;
                    PlyStack[ply].BestMove = NoMove;
                }
            }
            // A verified pass keeps the move its verification found (none
            // without a verification).
            if (cutoff) {
                StoreHash(depth, PlyStack[ply].BestMove, beta, LowerBound, u32(node.mateThreat), 0);
                return beta;
            }
            // Passing gets the side mated at once: a threat to search out.
            if (v == ply - NotMatedScore) node.mateThreat = 1;
        }
    }

    node.fullExtensions = nodeKind == 0 || ply <= 2 * IterationDepth;

    // In check the evasions are all there is.
    node.singleReply = NoMove;
    if (inCheck) {
        GenerateEvasions();
        const i32 evasions = MoveStackTop - node.moveStackBase;
        if (evasions == 0) return ply - MateScore;
        if (evasions == 1) {
            // Taking a queen is no forced reply unless that queen was just
            // promoted by our own previous move.
            const Move only = MoveStack[node.moveStackBase].move;
            const bool takesQueen = MoveCaptured(only) == QUEEN;
            if (!takesQueen ||
                (GamePly > 1 && MovePromotion(GameHistory[GamePly - 2].Move) != EMPTY))
                node.singleReply = only;
        }
    }

    // A child that already proves the cutoff without a search.
    if (nodeKind != 0 && depth > 240 &&
        ProbeChildCutoffs(beta, eval, node.fullExtensions, node.mateThreat, depth,
                          &PlyStack[ply].BestMove, node.hashMove, node.singleReply,
                          node.historyHalf, 0, node.alertMaps, alpha - eval)) {
        MoveStackTop = node.moveStackBase;
        return ProbedBoundScore;
    }

    if (node.hashMove == NoMove) node.hashMove = node.singleReply;

    // A reduced move whose passing loses to a mate is searched a ply deeper.
    if (ply > 0 && (PlyStack[ply - 1].ExtFlags & ExtReduced) && node.mateThreat) depth += OnePly;

    // Internal iterative deepening: without a move to try first, a shallow
    // search of this same position finds one.
    if (depth >= 300 && node.hashMove == NoMove) {
        const auto searchAborted = [&]() {
            if (!board.SearchAbort) return false;
            MoveStackTop = node.moveStackBase;
            return true;
        };
        if (nodeKind == 0) {
            QuiescenceSearch(alpha - 50, beta + 50, 0, 0);
            if (searchAborted()) return 0;
            if (PlyStack[ply].BestMove == NoMove) {
                const i32 d = std::clamp(depth - 240, 60, 240);
                const i32 v = Search(alpha - 50, beta + 50, d, 0, 0);
                if (searchAborted()) return 0;
                if (v <= alpha - 50) {
                    Search(-MateScore, beta, d, 0, 0);
                    if (searchAborted()) return 0;
                }
            }
        } else if (eval + 50 > alpha) {
            QuiescenceSearch(alpha - 100, beta, 0, 0);
            if (searchAborted()) return 0;
            if (PlyStack[ply].BestMove == NoMove) {
                const i32 d = std::clamp(depth - 600, 60, 120);
                const i32 v = Search(alpha - 100, beta, d, 0, 0);
                if (searchAborted()) return 0;
                if (v <= alpha - 100) {
                    Search(-MateScore, beta, d, 0, 0);
                    if (searchAborted()) return 0;
                }
            }
        }
        node.hashMove = PlyStack[ply].BestMove;
        PlyStack[ply].BestMove = NoMove;
    }

    node.alpha = alpha;
    node.beta = beta;
    node.depth = depth;
    return SearchMoveLoop(node);
}
