#include "driver/game_file_tools.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/pgn.h"
#include "book/book.h"
#include "driver/command_replies.h"
#include "driver/exit.h"
#include "driver/new_game.h"
#include "eval/eval_cache.h"
#include "eval/eval_info.h"
#include "eval/evaluate.h"
#include "eval/material_table.h"
#include "platform/input_reader.h"
#include "platform/platform.h"
#include "platform/text_lines.h"
#include "search/search_limits.h"

char PgnMoveText[PgnMoveTextSize];
i32 GameResultTag;
i32 PlyCountTag;
i32 PgnGameFailed;

namespace {

// Set when the CSV file could not be opened: pgneval stops.
bool PgnOutputFailed = false;

// Games between two progress lines.
constexpr i32 ProgressInterval = 101;
// The scale eval_info.scale starts from: no scaling applied.
constexpr i32 UnitScale = 6300;
// Exported positions stay clear of mate and won-ending scores.
constexpr i32 ExportScoreLimit = 30001;
// A draw score with this much scaled material is a recognised ending, not
// a balanced position.
constexpr i32 DrawnMaterialLimit = 250;
// Room for a CSV line: the FEN text, 31 numbers of at most 11 characters
// and their separators.
constexpr size_t CsvLineSize = FenTextSize + 31 * 12 + 2;

// "Error opening file NAME...", "Error reading file NAME..." or "Error
// writing file NAME...", with the reason in brackets when there is one;
// over xboard the protocol's error line names the tool's command.
void ReportToolFile(const char* action, const char* path, const std::string& reason) {
    const std::string text = std::string("Error ") + action + " file " + path + "..." +
                             (reason.empty() ? "" : " (" + reason + ")");
    const char* errorType = std::strcmp(action, "opening") == 0   ? "cannot open file"
                            : std::strcmp(action, "reading") == 0 ? "cannot read file"
                                                                  : "cannot write file";
    RefuseCommand(errorType, InputLine, text);
}

// Why one of the tools' files did not open, for its line: nothing for an
// input that is not there (the line names it), else the reason.
std::string OpenFailureReason(const OpenedFile& opened, const char* mode) {
    switch (opened.failure) {
        case OpenFailure::None: return "";
        case OpenFailure::NotRegular: return "not a regular file";
        // A file made or appended to is missing only with its folder.
        case OpenFailure::Missing: return mode[0] == 'r' ? "" : "its folder is missing";
        case OpenFailure::CannotOpen: return SystemErrorText(opened.errorNumber);
    }
    return "";
}

// Opens one of the tools' files, only a regular file and without waiting: a
// FIFO of that name would block the open, or every read, for ever. Its
// name and folder are matched without regard to case. Null after the
// tool's line saying so.
OpenedFile OpenToolInput(const char* path, const char* mode) {
    const OpenedFile opened = OpenRegularFile(path, mode);
    if (!opened.file) ReportToolFile("opening", path, OpenFailureReason(opened, mode));
    return opened;
}

FILE* OpenToolFile(const char* path, const char* mode) { return OpenToolInput(path, mode).file; }

// Creates the sample file of epdevl, never over a file that is there: not
// the EPD file read (epdevl out.epd), nor an earlier sample or another
// file of that name. Null after the tool's line saying why.
FILE* CreateEpdSample(const std::string& inputPath) {
    const OpenedFile sample = OpenRegularFile(EpdSamplePath, "wx");
    if (sample.file) return sample.file;
    std::string reason;
    FileIdentity read, existing;
    if (sample.failure == OpenFailure::NotRegular)
        reason = "not a regular file";
    else if (sample.errorNumber != EEXIST)
        reason = std::strerror(sample.errorNumber);
    else if (PathIdentity(inputPath, &read) && PathIdentity(EpdSamplePath, &existing) && read == existing)
        reason = "it is the input file; nothing evaluated";
    else
        reason = "it exists; remove or rename it: epdevl never replaces it";
    ReportToolFile("opening", EpdSamplePath, reason);
    return nullptr;
}

// ---------------------------------------------------------------------------
// The game file: only the Result and PlyCount tags are read.

// Leaves the stream at the next tag; a new game's tags start with no
// PlyCount known.
i32 SkipToNextPgnTag(PgnStream& in) {
    PlyCountTag = 0;
    return SkipToPgnTag(in);
}

void ReadResultValue(const char* value) {
    if (*value == '"') value++;
    if (value[0] == '*')
        GameResultTag = 0;
    else if (value[0] == '1' && value[1] == '-')
        GameResultTag = 1;
    else if (value[0] == '0' && value[1] == '-')
        GameResultTag = 2;
    else if (value[0] == '1' && value[1] == '/')
        GameResultTag = 3;
    else
        GameResultTag = 0;
}

void ReadPlyCountValue(const char* value) {
    if (*value == ' ') value++;
    if (*value == '"') value++;
    i32 plies = 0;
    // No game is this long; the cap keeps absurd digits from overflowing.
    for (; *value >= '0' && *value <= '9' && plies < 1000000; value++)
        plies = plies * 10 + (*value - '0');
    PlyCountTag = plies;
}

// One tag pair; 1 at the end of the file, 2 when another tag follows, 3
// when the tags have ended.
i32 ReadGameTag(PgnStream& in) {
    PgnTag tag;
    const i32 outcome = ReadPgnTag(in, &tag);
    if (outcome == 1) return 1;
    if (PgnTagNameIs(tag, "result")) ReadResultValue(tag.value);
    if (PgnTagNameIs(tag, "plycount")) ReadPlyCountValue(tag.value);
    return outcome;
}

// Reads the next move token into PgnMoveText. A token of 15 characters is
// no move of any notation: the file is not a game file, and the program
// ends. A word that holds a NUL byte (a damaged file) is no move either:
// it goes whole into *unreadable (else "").
i32 ReadGameMoveToken(PgnStream& in, std::string* unreadable) {
    char text[PgnMoveTextSize + 1];
    i32 ender;
    const i32 outcome = ReadPgnMoveToken(in, text, &ender);
    if (outcome == 1) return 1;
    if (outcome == 2) {
        std::printf("Error parsing move (move too long): %s...\n", text);
        ExitProgram(2);
    }
    *unreadable = ender == '\0' ? text + PgnRestOfWord(in, ender) : "";
    std::memcpy(PgnMoveText, text, std::strlen(text) + 1);
    return 0;
}

// A word of the game that is no move: said as a move not recognised, and
// the rest of the game is neither evaluated nor played.
void RefuseGameWord(const std::string& word) {
    if (PgnGameFailed) return;
    std::printf("\nCan't recognize: %s...\n", ShownText(word, false).c_str());
    std::fflush(stdout);
    PgnGameFailed = 1;
}

// Captures, promotions and en passant change the material.
bool ChangesMaterial(Move move) { return IsCaptureOrPromotion(move) || IsEnPassantMove(move); }

// ---------------------------------------------------------------------------
// The CSV export.

i32 ScaledMaterial() {
    return i32(i64(eval_info.material) * eval_info.scale / UnitScale);
}

struct PieceCounts {
    i32 pawns, darkBishops, lightBishops, knights, rooks, queens;
};

PieceCounts CountPieces(Side side) {
    const u64 bishops = board.Bitboards[BISHOP][side];
    return {PopCount(board.Bitboards[PAWN][side]), PopCount(bishops & DarkSquares),
            PopCount(bishops & LightSquares),      PopCount(board.Bitboards[KNIGHT][side]),
            PopCount(board.Bitboards[ROOK][side]), PopCount(board.Bitboards[QUEEN][side])};
}

// The game's result for the side to move: 1 won, 2 lost, 0 draw.
i32 ResultForSideToMove() {
    if (GameResultTag == 3) return 0;
    const Side winner = GameResultTag == 1 ? WHITE : BLACK;
    return board.SideToMove == winner ? 1 : 2;
}

// Evaluates the position and appends its line, unless it is a mate, a
// recognised ending or a position one side cannot win.
void ExportPosition() {
    i32 score = EvalScoreMissing;
    Evaluate(&score);
    if (board.CannotWin[WHITE] || board.CannotWin[BLACK]) return;
    if (std::abs(score) >= ExportScoreLimit) return;
    if (score == 0 && std::abs(ScaledMaterial()) >= DrawnMaterialLimit) return;

    const Side own = board.SideToMove, other = ChangeSide(own);
    const i32 material = own == WHITE ? -eval_info.material : eval_info.material;
    const i32 positional = score - i32(i64(material) * eval_info.scale / UnitScale);
    const PieceCounts ownPieces = CountPieces(own), otherPieces = CountPieces(other);
    WriteFen(NoMove);
    LoadMaterialTableEntry();

    char line[CsvLineSize];
    std::snprintf(line, sizeof line,
                 "%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%s;"
                 "%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d\n",
                 PlyCountTag - GamePly, score, material, positional, eval_info.scale,
                 ResultForSideToMove(), ownPieces.pawns, ownPieces.darkBishops,
                 ownPieces.lightBishops, ownPieces.knights, ownPieces.rooks, ownPieces.queens,
                 otherPieces.pawns, otherPieces.darkBishops, otherPieces.lightBishops,
                 otherPieces.knights, otherPieces.rooks, otherPieces.queens, FenText,
                 board.current_phase, eval_info.king_attack[own], eval_info.danger[own],
                 eval_info.attacker_count[own], eval_info.shelter_penalty[own],
                 eval_info.king_attack[other], eval_info.danger[other],
                 eval_info.attacker_count[other], eval_info.shelter_penalty[other], 0,
                 own == BLACK ? 1 : -1, 0, 0);

    FILE* csv = OpenToolFile(PgnEvalCsvPath, "a");
    if (!csv) {
        PgnOutputFailed = true;
        return;
    }
    // A full disk: the line is taken back whole, the tool says so and stops.
    const std::string problem = AppendWhole(csv, line);
    std::fclose(csv);
    if (!problem.empty()) {
        ReportToolFile("writing", PgnEvalCsvPath, problem);
        PgnOutputFailed = true;
    }
}

// A new game from the start position. The replayed game is not the
// engine's own: it must never teach the opening book, so it counts as
// learnt from already.
void StartReplayedGame() {
    PgnGameFailed = 0;
    NewGame();
    BookLearnedThisGame = 1;
}

}  // namespace

void EvaluatePgnGame() {
    if (PgnGameFailed) return;
    Move move;
    const i32 fitting = FindPgnMove(PgnMoveText, &move);

    if (fitting == 0) {
        std::printf("\nCan't recognize: %s...\n", PgnMoveText);
        std::fflush(stdout);
        PgnGameFailed = 1;
        return;
    }
    if (fitting > 1) {
        // The game is abandoned after this move; the last fitting one is played.
        std::printf("\nAmbigous move: %s...\n", PgnMoveText);
        std::fflush(stdout);
        PgnGameFailed = 1;
    }

    // Quiet positions right after a capture, past the opening, of games
    // with a known result.
    if (GameResultTag != 0 && GamePly >= 10 && !ChangesMaterial(move) &&
        ChangesMaterial(GameHistory[GamePly - 1].Move)) {
        ExportPosition();
        if (PgnOutputFailed) return;
    }

    // A game longer than the game record is not replayed further.
    if (!GameHistoryHasRoom()) {
        PgnGameFailed = 1;
        return;
    }
    MakeMove(move, 1);
}

i32 ProcessPgnFile() {
    FILE* file = OpenToolFile(PgnSourcePath, "rb");
    if (!file) return 1;
    PgnStream in(file);
    if (in.text.Start() == TextStart::Utf16) {
        ReportToolFile("reading", PgnSourcePath, Utf16Refusal);
        std::fclose(file);
        return 1;
    }
    // A comment or variation left open ends at the next line that starts a
    // tag, with a word, as the book maker reads it: it swallows no later
    // game.
    in.endCommentsAtTags = true;
    PgnOutputFailed = false;
    i32 games = 0;  // met, the one being read included
    bool fileOver = false;
    const auto sayOpenBracket = [&] {
        if (!in.openBracket) return;
        std::printf("%s: game %d: %s\n", PgnSourcePath, games, PgnOpenBracketText(in.openBracket, fileOver).c_str());
        std::fflush(stdout);
        in.openBracket = 0;
    };

    while (!fileOver) {
        // The tags: only Result and PlyCount are read.
        if (SkipToNextPgnTag(in)) break;
        games++;
        GameResultTag = 0;
        i32 tag;
        do tag = ReadGameTag(in);
        while (tag == 2);
        if (tag == 1) break;
        fileOver = PgnPeekChar(in) == '{' && SkipBraceComment(in);
        sayOpenBracket();
        if (fileOver) break;
        fileOver = SkipToGameStart(in);
        sayOpenBracket();
        if (fileOver) break;
        // Every game is replayed from the start position.
        StartReplayedGame();

        // The moves, up to the next game's first tag.
        while (!PgnOutputFailed) {
            fileOver = SkipBetweenMoves(in);
            sayOpenBracket();
            if (fileOver || PgnPeekChar(in) == '[') break;
            std::string unreadable;
            fileOver = ReadGameMoveToken(in, &unreadable);
            if (fileOver) break;
            if (!unreadable.empty())
                RefuseGameWord(unreadable);
            else
                EvaluatePgnGame();
        }
        if (fileOver || PgnOutputFailed) break;

        if (games % ProgressInterval == 0) {
            std::printf("Processed %d games...\r", games);
            std::fflush(stdout);
        }
    }
    if (in.text.ErrorNumber()) {
        ReportToolFile("reading", PgnSourcePath, SystemErrorText(in.text.ErrorNumber()));
    } else if (games == 0) {
        // An empty file, or one of text without a game: said, as no line
        // of the CSV would say it.
        RefuseCommand("no games", InputLine,
                      std::string("No games in ") + PgnSourcePath + " (no tag pair such as [Event \"...\"])");
    }
    std::fclose(file);
    return 1;
}

void EvaluateEpdFile(const char* path) {
    const OpenedFile input = OpenToolInput(path, "r");
    if (!input.file) return;
    // Lines of any length, with any line ends, a UTF-8 mark skipped.
    TextReader reader(input.file);
    if (reader.Start() == TextStart::Utf16) {
        ReportToolFile("reading", path, Utf16Refusal);
        std::fclose(input.file);
        return;
    }
    FILE* sample = CreateEpdSample(input.path);
    if (!sample) {
        std::fclose(input.file);
        return;
    }

    TextLine line;
    std::string writeProblem;
    while (writeProblem.empty() && reader.ReadLine(&line)) {
        // A refused position prints its refusal, with its line, and no score.
        const char* refusal = line.nulAt >= 0 ? "a NUL byte in the line" : SetFenPosition(line.text.c_str());
        if (refusal) {
            std::printf("Illegal position (line %" PRId64 "): %s\n", line.number, refusal);
        } else {
            EngineSide = board.SideToMove;
            i32 score = EvalScoreMissing;
            Evaluate(&score);
            std::printf("%d\n", score);
        }
        // Every tenth line, as the file holds it.
        if (line.number % 10 == 0) writeProblem = AppendWhole(sample, line.text + line.end);
    }
    std::fflush(stdout);
    std::fclose(sample);
    std::fclose(input.file);
    // The sample is incomplete: it goes, and the tool says why.
    if (!writeProblem.empty()) {
        std::remove(EpdSamplePath);
        ReportToolFile("writing", EpdSamplePath, writeProblem + "; it is removed");
    } else if (reader.ErrorNumber()) {
        ReportToolFile("reading", path, SystemErrorText(reader.ErrorNumber()));
    }
}
