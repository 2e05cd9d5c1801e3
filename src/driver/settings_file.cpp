#include "driver/settings_file.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/modes.h"
#include "board/pawn_entry.h"
#include "book/book.h"
#include "book/learning.h"
#include "driver/command_tokens.h"
#include "driver/opening_book_setting.h"
#include "driver/score_history.h"
#include "eval/pawn_hash.h"
#include "eval/personality.h"
#include "platform/input_reader.h"
#include "platform/platform.h"
#include "platform/text_lines.h"
#include "search/hash_tables.h"
#include "search/search_limits.h"
#include "search/time_control.h"
#include "search/trans_table.h"
#include "tablebase/tablebase_settings.h"

static_assert(EgtbPathSize >= InputLineSize, "a path list from any command line fits whole");

bool SetTablebasePath(const char* text) {
    const size_t length = std::strlen(text);
    std::snprintf(EgtbPath, sizeof EgtbPath, "%s", text);
    if (length < sizeof EgtbPath) return true;
    std::printf("Tablebase path list of %zu characters cut to its first %d\n", length, EgtbPathSize - 1);
    std::fflush(stdout);
    return false;
}

namespace {

// Line of the settings file being applied, counted from 1.
i64 SettingsLine = 0;

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Warn(const char* format, ...) {
    std::printf("Korvalent.ini(%" PRId64 ") WARNING: ", SettingsLine);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// What the keys set

// A size in megabytes as a count of records: the byte count is a 32-bit
// product (1024 MB is 2^30).
constexpr u32 RecordsInMegabytes(i32 megabytes, u32 recordBytes) {
    return (u32(megabytes) << 20) / recordBytes;
}

void SetTransMegabytes(i32 megabytes) { TransEntries = RecordsInMegabytes(megabytes, sizeof(TransEntry)); }
void SetTransExponent(i32 exponent) { TransEntries = u32(1) << exponent; }
void SetPawnMegabytes(i32 megabytes) { PawnEntries = RecordsInMegabytes(megabytes, sizeof(PawnEntry)); }
void SetPawnExponent(i32 exponent) { PawnEntries = u32(1) << exponent; }
void SetEgtbCacheMegabytes(i32 megabytes) { EgtbCacheBytes = RecordsInMegabytes(megabytes, 1); }
void SetEgtbCacheExponent(i32 exponent) { EgtbCacheBytes = u32(1) << exponent; }
void SetAggressivity(i32 value) { SetPersonality(PersonalityTrait::Aggressivity, value); }
void SetTropism(i32 value) { SetPersonality(PersonalityTrait::Tropism, value); }
void SetCowardice(i32 value) { SetPersonality(PersonalityTrait::Cowardice, value); }
// Pondering off also stops the pondering already switched on, and keeps
// the xboard word "hard" from switching it on again.
void SetPondering(i32 on) {
    PonderingAllowed = on;
    if (!on) PonderEnabled = 0;
}
void SetEgtbPath(const char* path) { SetTablebasePath(path); }
void SetOpeningsBook(const char* name) { OpenNamedBook(name); }

// Built-in sizes in the units of their keys.
constexpr i32 MegabytesOf(u64 bytes) { return i32(bytes >> 20); }
constexpr i32 ExponentOf(u64 count) {
    i32 exponent = 0;
    while (count > 1) count >>= 1, exponent++;
    return exponent;
}
constexpr i32 TransMegabytes(u64 entries) { return MegabytesOf(entries * sizeof(TransEntry)); }
constexpr i32 PawnMegabytes(u64 entries) { return MegabytesOf(entries * sizeof(PawnEntry)); }

// A bad size falls back to these: the transposition table and the tablebase
// cache to their built-in sizes, the pawn hash to twice its own.
constexpr u32 FallbackTransEntries = DefaultTransEntries;
constexpr u32 FallbackPawnEntries = 2 * DefaultPawnEntries;
constexpr u32 FallbackEgtbCacheBytes = DefaultEgtbCacheBytes;

// A size set by two keys is one size: in megabytes and as a power of two,
// its built-in and its fallback value are the same count.
static_assert(RecordsInMegabytes(TransMegabytes(DefaultTransEntries), sizeof(TransEntry)) == DefaultTransEntries &&
              u32(1) << ExponentOf(DefaultTransEntries) == DefaultTransEntries);
static_assert(RecordsInMegabytes(PawnMegabytes(DefaultPawnEntries), sizeof(PawnEntry)) == DefaultPawnEntries &&
              u32(1) << ExponentOf(DefaultPawnEntries) == DefaultPawnEntries);
static_assert(RecordsInMegabytes(PawnMegabytes(FallbackPawnEntries), sizeof(PawnEntry)) == FallbackPawnEntries &&
              u32(1) << ExponentOf(FallbackPawnEntries) == FallbackPawnEntries);
static_assert(RecordsInMegabytes(MegabytesOf(DefaultEgtbCacheBytes), 1) == DefaultEgtbCacheBytes &&
              u32(1) << ExponentOf(DefaultEgtbCacheBytes) == DefaultEgtbCacheBytes);

constexpr const char* BadHashSize = "Incorrect hash size setting in Korvalent.ini; set to default\n";
constexpr const char* BadPawnHashSize =
    "Incorrect pawn hash size setting in Korvalent.ini; set to default\n";
constexpr const char* BadEgtbCacheSize =
    "Incorrect EGTB cache size setting in Korvalent.ini; set to default\n";

// ---------------------------------------------------------------------------
// The keys

enum class KeyType : u8 { Number, Words, Text };

// A word a key takes and the value it stands for.
struct ValueWord {
    const char* word;
    i32 value;
};

// Tested in this order, each word matching as a prefix either way; the
// list ends with a null word.
constexpr ValueWord SwitchWords[] = {{"on", 1}, {"true", 1}, {"off", 0}, {"false", 0}, {nullptr, 0}};
constexpr ValueWord LearningModeWords[] = {{"discover", DISCOVER}, {"kill", KILL}, {nullptr, 0}};

// Each key once: its name, the value it takes, its range and what a value
// outside does, the value the engine has without the key, and what it
// sets. A number is the key's second token read as a 32-bit integer; a
// word is matched against the key's words; a text is a name or path (see
// TextValue).
struct SettingsKey {
    const char* name;
    const char* otherName;  // a second spelling, or null
    KeyType type;
    i32 low, high;          // number: the range
    // A number out of range: with fallbackWarning it warns so and is set
    // to fallback; otherwise it is set to the nearer bound with the warning
    // "Incorrect <clampName> setting; set to <bound>".
    i32 fallback;
    const char* fallbackWarning;
    const char* clampName;
    const ValueWord* words;  // words
    i32 defaultValue;          // number, words: in the key's own unit
    const char* defaultText;   // text: null when start-up sets none
    void (*set)(i32 value);           // number, words
    void (*setText)(const char* text);  // text
};

// A size in low..high of the key's unit; out of range it falls back.
constexpr SettingsKey Size(const char* name, const char* otherName, i32 low, i32 high, i32 defaultValue,
                           i32 fallback, const char* warning, void (*set)(i32)) {
    return {name, otherName, KeyType::Number, low, high, fallback, warning, nullptr, nullptr, defaultValue,
            nullptr, set, nullptr};
}
// A number in low..high; out of range it is clamped.
constexpr SettingsKey Clamped(const char* name, i32 low, i32 high, const char* clampName, i32 defaultValue,
                              void (*set)(i32)) {
    return {name, nullptr, KeyType::Number, low, high, 0, nullptr, clampName, nullptr, defaultValue,
            nullptr, set, nullptr};
}
// Any 32-bit integer.
constexpr SettingsKey Integer(const char* name, i32 defaultValue, void (*set)(i32)) {
    return Clamped(name, INT32_MIN, INT32_MAX, nullptr, defaultValue, set);
}
// One of the key's words.
constexpr SettingsKey Words(const char* name, const ValueWord* words, i32 defaultValue, void (*set)(i32)) {
    return {name, nullptr, KeyType::Words, 0, 0, 0, nullptr, nullptr, words, defaultValue,
            nullptr, set, nullptr};
}
// on/true or off/false.
constexpr SettingsKey Switch(const char* name, bool defaultOn, void (*set)(i32)) {
    return Words(name, SwitchWords, defaultOn ? 1 : 0, set);
}
constexpr SettingsKey Text(const char* name, const char* defaultText, void (*setText)(const char*)) {
    return {name, nullptr, KeyType::Text, 0, 0, 0, nullptr, nullptr, nullptr, 0,
            defaultText, nullptr, setText};
}

// The first key that begins the line wins, so a longer key comes before a
// key that begins it (TranspositionSizeMb before TranspositionSize).
const SettingsKey SettingsKeys[] = {
    Size("TranspositionSizeMb", nullptr, 0, MaxHashMegabytes, TransMegabytes(DefaultTransEntries),
         TransMegabytes(FallbackTransEntries), BadHashSize, SetTransMegabytes),
    Size("TranspositionSize", nullptr, 0, 25, ExponentOf(DefaultTransEntries),
         ExponentOf(FallbackTransEntries), BadHashSize, SetTransExponent),
    Integer("ResignValue", 800, [](i32 value) { ResignValue = value; }),
    Integer("ResignTimes", 3, [](i32 value) { ResignTimes = value; }),
    Size("PawnHashSizeMb", nullptr, 0, MaxHashMegabytes, PawnMegabytes(DefaultPawnEntries),
         PawnMegabytes(FallbackPawnEntries), BadPawnHashSize, SetPawnMegabytes),
    Size("PawnHashSize", nullptr, 12, 23, ExponentOf(DefaultPawnEntries), ExponentOf(FallbackPawnEntries),
         BadPawnHashSize, SetPawnExponent),
    Size("EGTBHashSizeMb", "EGTBCacheSizeMb", 1, 128, MegabytesOf(DefaultEgtbCacheBytes),
         MegabytesOf(FallbackEgtbCacheBytes), BadEgtbCacheSize, SetEgtbCacheMegabytes),
    Size("EGTBHashSize", "EGTBCacheSize", 20, 27, ExponentOf(DefaultEgtbCacheBytes),
         ExponentOf(FallbackEgtbCacheBytes), BadEgtbCacheSize, SetEgtbCacheExponent),
    Clamped("Aggressivity", PersonalityMin, PersonalityMax, "AGGRESSIVITY", PersonalityDefault, SetAggressivity),
    Clamped("Tropism", PersonalityMin, PersonalityMax, "TROPISM", PersonalityDefault, SetTropism),
    Clamped("Cowardice", PersonalityMin, PersonalityMax, "COWARDICE", PersonalityDefault, SetCowardice),
    Clamped("VarietyOfPlay", 0, 100, "VarietyOfPlay", 10, [](i32 value) { VarietyOfPlay = value; }),
    Integer("BookLearningBound", 400, [](i32 value) { BookLearningBound = value; }),
    Switch("Learning", false, [](i32 on) { UseLearning = on; }),
    Switch("UseBookLearning", true, [](i32 on) { UseBookLearning = on; }),
    Switch("Pondering", true, SetPondering),
    Switch("UseEGTB", true, [](i32 on) { UseEgtb = on; }),
    Text("EGTBPath", "c:\\tablebases\\", SetEgtbPath),
    // Without the key start-up opens "Book.kvb" (OpenDefaultBookWhenNone).
    Text("OpeningsBook", nullptr, SetOpeningsBook),
    Words("BookLearningMode", LearningModeWords, KILL, [](i32 mode) { BookLearningMode = mode; }),
    Switch("UseLearningData", false, [](i32 on) { UseLearningData = on; }),
    Switch("UseBookWeights", true, [](i32 on) { UseBookWeights = on; }),
    Switch("LogLearningIntoFile", false, [](i32 on) { LogLearningIntoFile = on; }),
    Clamped("MoveOverhead", MinMoveOverheadMs, MaxMoveOverheadMs, "MoveOverhead", DefaultMoveOverheadMs,
            [](i32 ms) { SetMoveOverhead(ms); }),
};

// The file's text as a warning or the settings echo shows it: text only,
// and no longer than a token the line is split into.
std::string Shown(const std::string& text) { return ShownText(text.substr(0, LongTokenSize - 1), true); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A value's text, from its first character to a comment: a ';' after a
// blank (a path list holds ';' between its folders, with no blank before
// it). A comment drops the blanks before it; without one the text runs to
// the end of the line as written, blanks at its end too.
std::string ValueText(const std::string& line, size_t valueStart) {
    for (size_t at = line.find(';', valueStart); at != std::string::npos; at = line.find(';', at + 1)) {
        if (at == 0 || line[at - 1] != ' ') continue;
        const size_t last = line.find_last_not_of(' ', at - 1);
        return last == std::string::npos || last < valueStart ? "" : line.substr(valueStart, last + 1 - valueStart);
    }
    return line.substr(valueStart);
}

// The name or path a text key takes. Enclosed in double quotes (the form
// start-up shows names in), the text between them, after which only blanks
// or a comment may stand: *refused is set otherwise ("a.kvb" b.kvb names
// no one file). Without a closing quote, or without quotes, the value's
// text as it stands.
std::string TextValue(const std::string& line, size_t valueStart, bool quoted, bool* refused) {
    *refused = false;
    const size_t close = quoted ? line.find('"', valueStart) : std::string::npos;
    if (close == std::string::npos) return ValueText(line, valueStart);
    const std::string after = ValueText(line, close + 1);
    *refused = after.find_first_not_of(' ') != std::string::npos;
    return line.substr(valueStart, close - valueStart);
}

// The end of a number's text that goes on past its first word: "1 024",
// "1 000 000", the groups of a number written with a blank as thousands
// separator (French and SI usage). Taking the first group alone would set 1
// in place of 1024. wordEnd when no word of digits follows.
size_t NumberTextEnd(const std::string& value, size_t wordEnd) {
    size_t end = wordEnd;
    for (;;) {
        const size_t next = value.find_first_not_of(' ', end);
        if (next == std::string::npos) return end;
        const char c = value[next];
        const bool sign = (c == '-' || c == '+') && next + 1 < value.size();
        if (!IsDigit(c) && !(sign && IsDigit(value[next + 1]))) return end;
        end = std::min(value.find_first_of(" \"", next), value.size());
    }
}

// Applies a number or a word: one the key does not take is reported as an
// unknown token and changes nothing. value is the value's text; its first
// word, read whole, is the number or word.
void ApplyNumberOrWord(const SettingsKey& key, const std::string& value) {
    const size_t wordEnd = std::min(value.find_first_of(" \""), value.size());
    const std::string word = value.substr(0, wordEnd);
    if (key.type == KeyType::Words) {
        for (const ValueWord* valueWord = key.words; valueWord->word; valueWord++)
            if (MatchKeyword(valueWord->word, word.c_str())) return key.set(valueWord->value);
        return Warn("Token unknown \"%s\"\n", Shown(word).c_str());
    }
    i64 number = 0;
    if (ReadNumber(word.c_str(), INT32_MIN, INT32_MAX, &number) != NumberReading::Ok)
        return Warn("Token unknown \"%s\"\n", Shown(word).c_str());
    const size_t numberEnd = NumberTextEnd(value, wordEnd);
    if (numberEnd != wordEnd) return Warn("Token unknown \"%s\"\n", Shown(value.substr(0, numberEnd)).c_str());
    if (number < key.low || number > key.high) {
        if (key.fallbackWarning) {
            Warn("%s", key.fallbackWarning);
            number = key.fallback;
        } else {
            number = number < key.low ? key.low : key.high;
            Warn("Incorrect %s setting; set to %d\n", key.clampName, i32(number));
        }
    }
    key.set(i32(number));
}

// The key the line begins with and the name it was known by, or null.
const SettingsKey* KeyOfLine(const char* line, const char** name) {
    for (const SettingsKey& key : SettingsKeys) {
        for (const char* spelling : {key.name, key.otherName}) {
            if (spelling && MatchKeyword(spelling, line)) {
                *name = spelling;
                return &key;
            }
        }
    }
    return nullptr;
}

void ApplySettingsLine(std::string line) {
    // A tab is a blank. Any other control byte (a Ctrl-Z or an escape that
    // joined files or a keyboard left) makes the line unreadable: it is
    // said, with the byte and the line, and nothing in the line is taken.
    // Bytes from 128 up belong to the text: a file name written in UTF-8
    // ("böök.kvb") is taken whole.
    std::replace(line.begin(), line.end(), '\t', ' ');
    const auto control = std::find_if(line.begin(), line.end(), [](char c) { return u8(c) < ' '; });
    if (control != line.end())
        return Warn("Line \"%s\" holds the control byte %s; skipped\n", Shown(line).c_str(),
                    ShownText(std::string(1, *control), false).c_str());
    // Empty and blank lines, and lines whose first character that is not a
    // blank is ';', are comments.
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == ';') return;
    const i32 tokens = SplitTokens(line.c_str(), " =,\"");
    // A key is known by the beginning of the line: "Tropismus = 250" sets
    // Tropism.
    const char* name = nullptr;
    const SettingsKey* key = KeyOfLine(line.c_str(), &name);
    if (!key) return Warn("Key unknown \"%s\"\n", Shown(TokenBuffers[0]).c_str());
    // "Tropism150" is the key Tropism without a value, and so is a key
    // followed by a comment.
    const size_t valueStart = TokenOffsets[1];
    if (tokens < 2 || TokenBuffers[1][0] == '\0' || ValueText(line, valueStart).empty())
        return Warn("Value missing for %s\n", name);
    if (key->type != KeyType::Text) return ApplyNumberOrWord(*key, ValueText(line, valueStart));

    bool refused = false;
    const std::string text = TextValue(line, valueStart, line[valueStart - 1] == '"', &refused);
    // A name or path that is no UTF-8 text (saved in another encoding)
    // would reach the GUI in the settings echo: it is refused.
    if (refused || ShownText(text, true) != text)
        return Warn("Token unknown \"%s\"\n", Shown(ValueText(line, refused ? valueStart - 1 : valueStart)).c_str());
    key->setText(text.c_str());
}

}  // namespace

void SetSettingsDefaults() {
    for (const SettingsKey& key : SettingsKeys) {
        if (key.type != KeyType::Text)
            key.set(key.defaultValue);
        else if (key.defaultText)
            key.setText(key.defaultText);
    }
}

void ReadIniFile() {
    // Only a regular file: a FIFO of that name would hold start-up for ever.
    const OpenedFile opened = OpenRegularFile(SettingsFileName, "r");
    // A file that is there but cannot be read (a link loop, no permission)
    // is said with the system's reason; only a missing file is silent.
    if (opened.failure == OpenFailure::NotRegular) {
        std::printf("%s is not a regular file; it is not read\n", SettingsFileName);
        std::fflush(stdout);
    } else if (opened.failure == OpenFailure::CannotOpen) {
        std::printf("%s cannot be opened (%s); it is not read\n", SettingsFileName,
                    SystemErrorText(opened.errorNumber).c_str());
        std::fflush(stdout);
    }
    FILE* file = opened.file;
    if (file == nullptr) return;
    // A byte-order mark (Windows editors write one) is no part of the first
    // setting; UTF-16 holds no line a byte-wise reader can take.
    TextReader reader(file, SettingsLineChars);
    if (reader.Start() == TextStart::Utf16) {
        std::printf("%s is not read (%s)\n", SettingsFileName, Utf16Refusal);
        std::fflush(stdout);
    }
    // Every line once, whole: a long line, or one holding a NUL byte (a
    // damaged file), is skipped whole, so that nothing in it can be taken
    // for a setting.
    TextLine line;
    while (reader.ReadLine(&line)) {
        SettingsLine = line.number;
        if (line.tooLong)
            Warn("Line too long (over %d characters); skipped\n", SettingsLineChars);
        else if (line.nulAt >= 0)
            Warn("Line holds a NUL byte; skipped\n");
        else
            ApplySettingsLine(line.text);
    }
    if (reader.ErrorNumber()) {
        std::printf("%s cannot be read to its end (%s)\n", SettingsFileName,
                    SystemErrorText(reader.ErrorNumber()).c_str());
        std::fflush(stdout);
    }
    std::fclose(file);
}
