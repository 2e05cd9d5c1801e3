#include "driver/uci.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/modes.h"
#include "board/move_text.h"
#include "board/position_check.h"
#include "book/book.h"
#include "book/learning.h"
#include "driver/command_replies.h"
#include "driver/command_tokens.h"
#include "driver/new_game.h"
#include "driver/opening_book_setting.h"
#include "driver/search_input.h"
#include "driver/settings_file.h"
#include "driver/standing_control.h"
#include "driver/tune_file.h"
#include "eval/personality.h"
#include "platform/input_reader.h"
#include "platform/platform.h"
#include "search/hash_tables.h"
#include "search/move_time_account.h"
#include "search/root_search.h"
#include "search/search_limits.h"
#include "search/time_control.h"
#include "search/trans_table.h"
#include "tablebase/block_cache.h"
#include "tablebase/table_files.h"
#include "tablebase/tablebase_settings.h"

namespace {

// The ranges of the options, as declared (the hash sizes' is the hash
// tables' own, the personality's the evaluation's).
constexpr i32 MinTableCacheMegabytes = 1;
constexpr i32 MaxTableCacheMegabytes = 128;
constexpr i32 MinMultiPv = 1;
constexpr i32 MaxMultiPv = 1024;

// UCI clocks come in milliseconds; the engine keeps centiseconds.
constexpr i32 MsPerCs = 10;

// Room for the name of an opening book given by the interface.
constexpr i32 BookPathSize = 512;

// The rest of the line from the first character of token index on; empty
// when the line has no such token.
const char* RestOfLine(i32 index) {
    const size_t length = std::strlen(InputLine);
    const size_t offset = std::min<size_t>(TokenOffsets[index], length);
    return InputLine + offset;
}

// ---------------------------------------------------------------------------
// The options

void SetTropism(i32 value) { SetPersonality(PersonalityTrait::Tropism, value); }
void SetAggressivity(i32 value) { SetPersonality(PersonalityTrait::Aggressivity, value); }
void SetDefensivity(i32 value) { SetPersonality(PersonalityTrait::Cowardice, value); }
void SetMultiPv(i32 value) { MultiPv = value; }
void SetMoveOverheadMs(i32 ms) { SetMoveOverhead(ms); }
void SetHash(i32 megabytes) { ResizeMainHash(megabytes); }
void SetPawnHash(i32 megabytes) { ResizePawnHash(megabytes); }

void SetNalimovCache(i32 megabytes) {
    if (UseEgtb) SetTableCacheSize(u32(megabytes));
}

// A table's size in megabytes, to the nearest: a size set in megabytes
// comes back as it was given, though its entry count was rounded down.
i32 NearestMegabytes(u64 bytes) { return i32((bytes + (u64(1) << 19)) >> 20); }
i32 HashInForce() { return NearestMegabytes(u64(TransEntries) * sizeof(TransEntry)); }
i32 PawnHashInForce() { return NearestMegabytes(u64(PawnEntries) * sizeof(PawnEntry)); }
i32 NalimovCacheInForce() { return NearestMegabytes(EgtbCacheBytes); }

void SetOwnBook(i32 on) { UseOwnBook = on; }
// Whether the interface will ponder ("go ponder"): in UCI the engine never
// ponders on its own, so there is nothing to switch; the option is declared
// because interfaces only ponder with an engine that has it. Its value is
// kept only to be told back.
i32 PonderOption = 1;
void SetPonderOption(i32 on) { PonderOption = on; }

void ClearHash(const char*) { ClearTransTable(); }

// A path may hold blanks: the value is the rest of the line.
void SetNalimovPath(const char* path) {
    if (!UseEgtb) return;
    SetTablebasePath(path);
    EgtbMaxPieces = InitTablebases(EgtbPath);
    SetTableCacheSize(EgtbCacheBytes >> 20);
}

void SetOpeningsBook(const char* path) {
    char bookPath[BookPathSize];
    std::snprintf(bookPath, sizeof bookPath, "%s", path);
    ChooseBookForInterface(bookPath);
}

#ifdef KORVALENT_TUNING
// A tuning build's parameter set: "<empty>" (an interface's empty string)
// restores the built-in values.
void SetTuneFile(const char* path) {
    if (std::strcmp(path, "<empty>") == 0) path = "";
    if (const char* problem = ReadTuneFile(path))
        std::printf("info string TuneFile refused: %s\n", problem);
    else
        std::printf("info string TuneFile %s in force\n", *path ? path : "<empty>");
    std::fflush(stdout);
}
#endif

enum class OptionType : u8 { Spin, Check, String, Button };

// Each option once: its name, type, range and default as "uci" declares
// them, and what sets it.
struct Option {
    const char* name;
    OptionType type;
    i32 min, max;  // spin
    // Spin and check: the default declared; with showsValueInForce the
    // value now in force is declared instead, so that a setting from
    // Korvalent.ini shows in the interface's dialog.
    i32 defaultValue;
    bool showsValueInForce;
    const char* defaultText;  // string
    i32 (*inForce)();         // spin and check
    void (*set)(i32 value);   // spin and check
    void (*apply)(const char* value);  // string (the rest of the line), button
};

constexpr Option Spin(const char* name, i32 min, i32 max, i32 defaultValue, i32 (*inForce)(),
                      void (*set)(i32)) {
    return {name, OptionType::Spin, min, max, defaultValue, false, nullptr, inForce, set, nullptr};
}
constexpr Option SpinInForce(const char* name, i32 min, i32 max, i32 (*inForce)(), void (*set)(i32)) {
    return {name, OptionType::Spin, min, max, 0, true, nullptr, inForce, set, nullptr};
}
constexpr Option Check(const char* name, bool defaultValue, i32 (*inForce)(), void (*set)(i32)) {
    return {name, OptionType::Check, 0, 1, defaultValue, false, nullptr, inForce, set, nullptr};
}
constexpr Option String(const char* name, const char* defaultText, void (*apply)(const char*)) {
    return {name, OptionType::String, 0, 0, 0, false, defaultText, nullptr, nullptr, apply};
}
constexpr Option Button(const char* name, void (*apply)(const char*)) {
    return {name, OptionType::Button, 0, 0, 0, false, nullptr, nullptr, nullptr, apply};
}

// In the order "uci" lists them.
const Option Options[] = {
    Spin("Hash", 0, MaxHashMegabytes, 10, HashInForce, SetHash),
    Spin("PawnHash", 0, MaxHashMegabytes, 7, PawnHashInForce, SetPawnHash),
    String("NalimovPath", "c:\\tablebases\\", SetNalimovPath),
    String("OpeningsBook", ".\\book.kvb", SetOpeningsBook),
    Check("OwnBook", true, [] { return UseOwnBook; }, SetOwnBook),
    Check("Ponder", true, [] { return PonderOption; }, SetPonderOption),
    Spin("NalimovCache", MinTableCacheMegabytes, MaxTableCacheMegabytes, 1, NalimovCacheInForce,
         SetNalimovCache),
    Spin("MultiPV", MinMultiPv, MaxMultiPv, 1, [] { return MultiPv; }, SetMultiPv),
    SpinInForce("Aggressivity", PersonalityMin, PersonalityMax, [] { return Aggressivity; }, SetAggressivity),
    SpinInForce("Defensivity", PersonalityMin, PersonalityMax, [] { return Cowardice; }, SetDefensivity),
    SpinInForce("Tropism", PersonalityMin, PersonalityMax, [] { return Tropism; }, SetTropism),
    Button("Clear Hash", ClearHash),
    SpinInForce("Move Overhead", MinMoveOverheadMs, MaxMoveOverheadMs, [] { return MoveOverheadMs; },
                SetMoveOverheadMs),
#ifdef KORVALENT_TUNING
    String("TuneFile", "<empty>", SetTuneFile),
#endif
};

void PrintOptionLine(const Option& option) {
    std::printf("option name %s type ", option.name);
    const i32 shown = option.showsValueInForce ? option.inForce() : option.defaultValue;
    switch (option.type) {
    case OptionType::Spin:
        std::printf("spin min %d max %d default %d\n", option.min, option.max, shown);
        break;
    case OptionType::Check: std::printf("check default %s\n", shown ? "true" : "false"); break;
    case OptionType::String: std::printf("string default %s\n", option.defaultText); break;
    case OptionType::Button: std::printf("button\n"); break;
    }
}

// A refused setting: the option, why, and the value it keeps.
void RefuseSetting(const std::string& name, const std::string& why, const std::string& kept) {
    RefuseCommand("bad parameters", InputLine, name + ": " + why + "; " + kept);
}

std::string KeptValue(const Option& option) {
    if (option.type == OptionType::Check) return option.inForce() ? "kept true" : "kept false";
    if (option.type == OptionType::Spin) return "kept " + std::to_string(option.inForce());
    return "nothing changed";
}

// A spin option takes a whole number in its range, a check option "true"
// or "false"; anything else is refused, the option keeping its value.
void SetValue(const Option& option, const char* valueText) {
    const std::string text = TrimTrailingBlanks(valueText);
    if (option.type == OptionType::Check) {
        if (IsWholeText("true", text.c_str())) return option.set(1);
        if (IsWholeText("false", text.c_str())) return option.set(0);
        return RefuseSetting(option.name, "\"" + text + "\" is neither true nor false", KeptValue(option));
    }
    i64 value = 0;
    const NumberReading reading = ReadNumber(text.c_str(), option.min, option.max, &value);
    if (reading == NumberReading::Ok) return option.set(i32(value));
    RefuseSetting(option.name, NumberRefusal(reading, text, option.min, option.max), KeptValue(option));
}

// The words after "name" up to "value" or the end: the option's name as the
// interface sent it, and the token of "value" (tokenCount when none).
std::string NameAsSent(i32 tokenCount, i32* valueWord) {
    std::string name;
    i32 k = 2;
    for (; k < tokenCount && !IsWholeText("value", TokenBuffers[k]); k++)
        name += (name.empty() ? "" : " ") + std::string(TokenBuffers[k]);
    *valueWord = k;
    return name;
}

// The option of that whole name, in any case, or null: a name the engine
// did not declare is no option, whatever it begins with.
const Option* FindOption(const std::string& name) {
    for (const Option& option : Options)
        if (IsWholeText(option.name, name.c_str())) return &option;
    return nullptr;
}

// ---------------------------------------------------------------------------
// go

// The side to move's clock and increment are the engine's; of the other
// side only the clock is kept. A UCI clock is also the control's base time.
void ReadClock(GoWords& go, Side side, i64 ms) {
    if (board.SideToMove == side) {
        go.limits.clockCs = i32(ms / MsPerCs);
        go.limits.controlBaseCs = i32(ms / MsPerCs);
    } else {
        go.limits.opponentClockCs = i32(ms / MsPerCs);
    }
}

void ReadIncrement(GoWords& go, Side side, i64 ms) {
    if (board.SideToMove == side) go.limits.incrementCs = i32(ms / MsPerCs);
}

// The words of "go" that take a number, its range, and what it sets;
// `clockWord` marks the words of a game clock, which time a search only
// through the side to move's clock.
struct GoNumber {
    const char* word;
    i64 min, max;
    void (*set)(GoWords& go, i64 value);
    bool clockWord;
};

constexpr i64 MaxNodeLimit = i64(1) << 56;

const GoNumber GoNumbers[] = {
    {"wtime", INT32_MIN, INT32_MAX, [](GoWords& go, i64 ms) { ReadClock(go, WHITE, ms); }, true},
    {"btime", INT32_MIN, INT32_MAX, [](GoWords& go, i64 ms) { ReadClock(go, BLACK, ms); }, true},
    {"winc", 0, INT32_MAX, [](GoWords& go, i64 ms) { ReadIncrement(go, WHITE, ms); }, true},
    {"binc", 0, INT32_MAX, [](GoWords& go, i64 ms) { ReadIncrement(go, BLACK, ms); }, true},
    // The moves left to the next control, not moves per control.
    {"movestogo", 1, INT32_MAX, [](GoWords& go, i64 moves) { go.limits.movesToGo = i32(moves); }, true},
    {"depth", 1, NoDepthLimit, [](GoWords& go, i64 plies) { go.limits.depthLimit = i32(plies); }, false},
    {"nodes", 1, MaxNodeLimit, [](GoWords& go, i64 nodes) { go.limits.nodeLimit = u64(nodes); }, false},
    // Under a centisecond is still a limit: one centisecond, not none.
    {"movetime", 1, INT32_MAX,
     [](GoWords& go, i64 ms) { go.limits.moveTimeCs = i32(std::max<i64>(ms / MsPerCs, 1)); }, false},
    {"mate", 1, INT32_MAX, [](GoWords& go, i64 moves) { go.limits.mateMoves = i32(moves); }, false},
};

const GoNumber* FindGoNumber(const char* word) {
    for (const GoNumber& number : GoNumbers)
        if (IsWholeText(number.word, word)) return &number;
    return nullptr;
}

// A word of "go" that cannot be taken is named, and left out.
void RefuseGoWord(const std::string& why) {
    RefuseCommand("bad parameters", InputLine, "go: " + why + "; ignored");
}

// The line as sent from token first up to token end (or the end of the
// line when end is past the last token).
std::string TextBetween(i32 first, i32 end, i32 tokenCount) {
    const char* text = RestOfLine(first);
    return std::string(text, end < tokenCount ? RestOfLine(end) : text + std::strlen(text));
}

// A FEN that cannot be set up is refused with the FEN as the interface
// sent it (up to the "moves" word); on the console the reason is told.
void RefusePosition(const char* problem, i32 movesWord, i32 tokenCount) {
    PositionRefused = 1;
    TellPositionRefused(problem, TextBetween(2, movesWord, tokenCount), PositionForAnalysis());
}

bool InList(const SearchMoveList& list, Move move) {
    return std::find(list.moves, list.moves + list.count, move) != list.moves + list.count;
}

// The moves after "searchmoves", from token first on, up to the first word
// that is no move (a word of "go" again, as in "searchmoves e2e4 movetime
// 500"): the root keeps only these. A move that is not legal in the
// position is named and left out, and a repeated one counts once: the list
// holds the moves the search may choose from. A list left with no legal
// move restricts nothing, and says so. Returns the token after the list.
i32 ReadSearchMoves(i32 first, i32 tokenCount, SearchMoveList& list) {
    std::vector<std::string> leftOut;
    i32 k = first;
    for (; k < tokenCount && IsMoveWord(TokenBuffers[k]); k++) {
        const std::string word = TokenBuffers[k];
        const Move move = ParseMoveText(word.c_str());
        if (IsLegalMove(move)) {
            if (!InList(list, move) && list.count < MaxRootMoves) list.moves[list.count++] = move;
        } else if (std::find(leftOut.begin(), leftOut.end(), word) == leftOut.end()) {
            leftOut.push_back(word);
            RefuseCommand(("illegal move " + word).c_str(), InputLine,
                          "go: searchmoves \"" + word + "\" is not a legal move; left out");
        }
    }
    if (!leftOut.empty() && list.count == 0)
        RefuseCommand("bad parameters", InputLine, "go: searchmoves has no legal move; every move is searched");
    return k;
}

bool IsCastlingField(const char* word) {
    if (std::strcmp(word, "-") == 0) return true;
    // KQkq, or the files of the castling rooks as some GUIs write them.
    return *word && std::strspn(word, "KQkqABCDEFGHabcdefgh") == std::strlen(word);
}

bool IsEnPassantField(const char* word) {
    if (std::strcmp(word, "-") == 0) return true;
    return word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8' && !word[2];
}

bool IsCounterField(const char* word) { return *word && std::strspn(word, "0123456789") == std::strlen(word); }

// The token after the FEN that starts at token first, before token end:
// the placement and the side to move, then the castling, en-passant and
// counter fields as far as the words have their form. A word past them is
// no part of the position.
i32 FenEnd(i32 first, i32 end) {
    i32 k = std::min(first + 2, end);
    if (k < end && IsCastlingField(TokenBuffers[k])) {
        k++;
        if (k < end && IsEnPassantField(TokenBuffers[k])) {
            k++;
            for (i32 counters = 0; counters < 2 && k < end && IsCounterField(TokenBuffers[k]); counters++) k++;
        }
    }
    return k;
}

// The words from token first up to token end, as sent.
std::string WordsBetween(i32 first, i32 end) {
    std::string words;
    for (i32 k = first; k < end; k++) words += (words.empty() ? "" : " ") + std::string(TokenBuffers[k]);
    return words;
}

}  // namespace

void UciIdentify() {
    std::printf("id name %s\n", EngineName);
    std::printf("id author Orvel Dunsk\n");
    for (const Option& option : Options) PrintOptionLine(option);
    std::printf("uciok\n");
    std::fflush(stdout);
    UciMode = 1;
    // Pondering is the interface's business: it sends "go ponder".
    PonderEnabled = 0;
}

void UciNewGame() {
    LastBestMove = NoMove;
    LearnUnfinishedGameAsDraw();
    ForgetGameBefore();
    LearnQueueCount = 0;
}

void PrintCommandNotice(const char* text) {
    std::printf("%s%s\n", UciMode ? "info string " : "", text);
    std::fflush(stdout);
}

void UciSetOption(i32 tokenCount) {
    if (tokenCount < 3 || !IsWholeText("name", TokenBuffers[1]))
        return RefuseSetting("setoption", "no option named", "nothing changed");
    i32 valueWord = 0;
    const std::string name = NameAsSent(tokenCount, &valueWord);
    const Option* option = FindOption(name);
    if (!option) return RefuseSetting("setoption", "no option \"" + name + "\"", "nothing changed");
    if (option->type == OptionType::Button) return option->apply("");
    // The word "value" follows the whole name, the value that word.
    if (valueWord >= tokenCount) return RefuseSetting(option->name, "no value given", KeptValue(*option));
    const char* value = valueWord + 1 < tokenCount ? RestOfLine(valueWord + 1) : "";
    if (option->type != OptionType::String) return SetValue(*option, value);
    if (TrimTrailingBlanks(value).empty()) return RefuseSetting(option->name, "no value given", KeptValue(*option));
    option->apply(value);
}

void UciPosition(i32 tokenCount) {
    if (tokenCount < 2 || !*TokenBuffers[1]) {
        RefuseCommand("missing parameter", InputLine, "position: no startpos or fen given; position kept");
        return;
    }
    LastBestMove = NoMove;
    // A line ending in a blank (a carriage return) has an empty last word.
    if (tokenCount > 2 && !*TokenBuffers[tokenCount - 1]) tokenCount--;
    // The "moves" word, or tokenCount when there is none.
    i32 movesWord = 2;
    while (movesWord < tokenCount && !IsWholeText("moves", TokenBuffers[movesWord])) movesWord++;
    // The first word after the position itself.
    i32 positionEnd = 2;
    if (IsWholeText("startpos", TokenBuffers[1])) {
        NewGame();
    } else if (IsWholeText("fen", TokenBuffers[1])) {
        positionEnd = FenEnd(2, movesWord);
        // A refused position takes none of the moves after it, and no "go"
        // searches until a position is set.
        if (const char* problem = SetFenPosition(TextBetween(2, positionEnd, tokenCount).c_str())) {
            RefusePosition(problem, movesWord, tokenCount);
            return;
        }
        ReopenPlay();
    } else {
        RefuseCommand("bad parameters", InputLine,
                      std::string("position: \"") + TokenBuffers[1] + "\" is neither startpos nor fen; position kept");
        return;
    }
    // A word between the position and "moves" may be a mistyped "moves" or
    // a move without it: the moves are not guessed at, and it is named.
    if (movesWord > positionEnd) {
        RefuseCommand("bad parameters", InputLine,
                      "position: \"" + WordsBetween(positionEnd, movesWord) + "\" is not \"moves\"; not played");
        return;
    }
    // The moves up to the first that cannot be played: past it the engine
    // would answer for the wrong side.
    for (i32 k = movesWord + 1; k < tokenCount; k++) {
        const char* word = TokenBuffers[k];
        const Move move = IsMoveWord(word) ? ParseMoveText(word) : NoMove;
        if (move != NoMove && IsLegalMove(move) && GameHistoryHasRoom()) {
            MakeMove(move, 1);
            continue;
        }
        RefuseCommand("illegal move", InputLine,
                      std::string("position: illegal move \"") + word + "\"; it and the moves after it are not played");
        return;
    }
}

GoWords ReadGoLimits(i32 tokenCount) {
    StartMoveAccount(false);
    ForceMode = 0;
    GoWords go;
    for (i32 k = 1; k < tokenCount; k++) {
        const char* word = TokenBuffers[k];
        if (!*word) continue;
        if (IsWholeText("infinite", word)) {
            go.limits.infinite = true;
            go.namesLimits = true;
        } else if (IsWholeText("ponder", word)) {
            go.limits.ponder = true;
        } else if (IsWholeText("searchmoves", word)) {
            const i32 end = ReadSearchMoves(k + 1, tokenCount, go.limits.searchMoves);
            if (end == k + 1) {
                RefuseGoWord("searchmoves has no move");
                go.refused = true;
            }
            k = end - 1;
        } else if (const GoNumber* number = FindGoNumber(word)) {
            if (k + 1 >= tokenCount || !*TokenBuffers[k + 1]) {
                RefuseGoWord(std::string(number->word) + " has no value");
                go.refused = true;
                continue;
            }
            const char* text = TokenBuffers[++k];
            i64 value = 0;
            const NumberReading reading = ReadNumber(text, number->min, number->max, &value);
            if (reading == NumberReading::Ok) {
                number->set(go, value);
                go.namesLimits = true;
                go.clockWordTaken |= number->clockWord;
            } else {
                RefuseGoWord(std::string(number->word) + " " +
                             NumberRefusal(reading, text, number->min, number->max));
                go.refused = true;
            }
        } else {
            RefuseGoWord(std::string("\"") + word + "\" is no word of go");
            go.refused = true;
        }
    }
    return go;
}

void UciPonderHit() {}

void UciDebug(i32 tokenCount) {
    if (tokenCount >= 2 && IsWholeText("on", TokenBuffers[1]))
        DebugMode = 1;
    else if (tokenCount >= 2 && IsWholeText("off", TokenBuffers[1]))
        DebugMode = 0;
    else
        RefuseCommand("bad parameters", InputLine, "debug: neither on nor off; debug mode kept");
}
