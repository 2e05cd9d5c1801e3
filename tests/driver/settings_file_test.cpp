// The settings file "Korvalent.ini" read by the real executable at start-up:
// what each key sets is seen in the settings echo, bad values in the
// warnings printed while the file is read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "board/types.h"
#include "driver/settings_file.h"
#include "platform/input_reader.h"
#include "platform/text_lines.h"
#include "support/engine_process.h"
#include "support/user_files.h"
#include "tablebase/tablebase_settings.h"

namespace {

// The settings as the start-up echo shows them; the defaults to begin with.
struct Echo {
    i64 transEntries = 524288;
    i64 pawnEntries = 262144;
    i64 egtbCacheBytes = 1048576;
    i32 aggressivity = 100, aggressivityWeight = 50;
    i32 cowardice = 100, cowardiceWeight = 50;
    i32 tropism = 100, tropismWeight = 200;
    i32 resignValue = 800, resignTimes = 3;
    bool useEgtb = true;
    std::string egtbPath = "c:\\tablebases\\";
    bool useBookWeights = true, useBookLearning = true;
    std::string bookLearningMode = "KILL";
    i32 varietyOfPlay = 10, bookLearningBound = 400;
    // No book opens in the scratch directory.
    std::string openingsBook = "none (no book is open)";
    bool useLearning = false, useLearningData = false, logLearningIntoFile = false;
    bool pondering = true;
    i32 moveOverheadMs = 100;
};

std::string OnOff(bool on) { return on ? "on\n" : "off\n"; }

// Everything printed from start to the first command: whatever reading the
// settings printed comes between the parameter file's line and the default
// book's line.
std::string StartupOutput(const std::string& settingsOutput, const Echo& echo) {
    std::string text = "Korvalent v1.50 [r2055/01.01.2014]\nError loading values.txt\n";
    text += settingsOutput;
    text += "Error opening \"Book.kvb\"!\n";
    text += "Transposition size is " + std::to_string(echo.transEntries) + " entries (" +
            std::to_string(echo.transEntries * 20) + " bytes)\n";
    text += "Pawn hash size is " + std::to_string(echo.pawnEntries) + " entries (" +
            std::to_string(echo.pawnEntries * 24) + " bytes)\n";
    text += "EGTBHashSize = " + std::to_string(echo.egtbCacheBytes) + " bytes\n";
    text += "Aggressivity = " + std::to_string(echo.aggressivity) + " (" +
            std::to_string(echo.aggressivityWeight) + ")%\n";
    text += "Cowardice = " + std::to_string(echo.cowardice) + " (" +
            std::to_string(echo.cowardiceWeight) + ")%\n";
    text += "Tropism = " + std::to_string(echo.tropism) + " (" +
            std::to_string(echo.tropismWeight) + ")%\n";
    text += "ResignValue = " + std::to_string(echo.resignValue) + "\n";
    text += "ResignTimes = " + std::to_string(echo.resignTimes) + "\n";
    text += "UseEGTB = " + OnOff(echo.useEgtb);
    text += "EGTB path = \"" + echo.egtbPath + "\"\n";
    text += "UseBookWeights = " + OnOff(echo.useBookWeights);
    text += "UseBookLearning = " + OnOff(echo.useBookLearning);
    text += "BookLearningMode = " + echo.bookLearningMode + "\n";
    text += "VarietyOfPlay = " + std::to_string(echo.varietyOfPlay) + "\n";
    text += "BookLearningBound = " + std::to_string(echo.bookLearningBound) + "\n";
    text += "OpeningsBook = " + echo.openingsBook + "\n";
    text += "UseLearning = " + OnOff(echo.useLearning);
    text += "UseLearningData = " + OnOff(echo.useLearningData);
    text += "LogLearningIntoFile = " + OnOff(echo.logLearningIntoFile);
    text += "MoveOverhead = " + std::to_string(echo.moveOverheadMs) + " ms\n";
    text += "Pondering = " + OnOff(echo.pondering) + "\n";
    // No scan, and so no scan line, with tablebases off.
    if (echo.useEgtb) text += "No EGTB files found\n";
    return text;
}

EngineRun RunWithSettings(const std::string& settings) {
    const std::string dir = MakeScratchDir();
    std::ofstream(dir + "/Korvalent.ini", std::ios::binary) << settings;
    return RunEngine("quit\n", 30, dir);
}

std::string Warning(i32 line, const std::string& text) {
    return "Korvalent.ini(" + std::to_string(line) + ") WARNING: " + text + "\n";
}

struct SettingsCase {
    const char* name;
    std::string settings;
    std::string settingsOutput;  // printed while the file is read
    void (*expect)(Echo&);       // the echo's changes from the defaults
};

TEST(SettingsFile, EveryKeySetsWhatTheEchoShows) {
    const SettingsCase cases[] = {
        {"every key, sizes in megabytes",
         "TranspositionSizeMb = 64\n"
         "ResignValue = 650\n"
         "ResignTimes = 5\n"
         "PawnHashSizeMb = 3\n"
         "EGTBCacheSizeMb = 4\n"
         "Aggressivity = 120\n"
         "Tropism = 50\n"
         "Cowardice = 80\n"
         "VarietyOfPlay = 55\n"
         "BookLearningBound = -250\n"
         "Learning = true\n"
         "UseBookLearning = off\n"
         "Pondering = false\n"
         "UseEGTB = off\n"
         "EGTBPath = \"d:\\tb one\\;e:\\tb2\\\"\n"
         "OpeningsBook = my book.kvb\n"
         "BookLearningMode = discover\n"
         "UseLearningData = on\n"
         "UseBookWeights = FALSE\n"
         "LogLearningIntoFile = TRUE\n"
         "MoveOverhead = 250\n",
         // The named book is opened at once; it fails, so the default follows.
         "Error opening \"my book.kvb\"!\n",
         [](Echo& e) {
             e.transEntries = 3355443;  // 64 x 2^20 / 20, truncated
             e.resignValue = 650;
             e.resignTimes = 5;
             e.pawnEntries = 131072;  // 3 x 2^20 / 24
             e.egtbCacheBytes = 4194304;
             e.aggressivity = 120, e.aggressivityWeight = 60;
             e.tropism = 50, e.tropismWeight = 100;
             e.cowardice = 80, e.cowardiceWeight = 40;
             e.varietyOfPlay = 55;
             e.bookLearningBound = -250;
             e.useLearning = true;
             e.useBookLearning = false;
             e.pondering = false;
             e.useEgtb = false;
             // A path in quotes is taken without them, blanks and ';' in it.
             e.egtbPath = "d:\\tb one\\;e:\\tb2\\";
             e.bookLearningMode = "DISCOVER";
             e.useLearningData = true;
             e.useBookWeights = false;
             e.logLearningIntoFile = true;
             e.moveOverheadMs = 250;
         }},
        {"sizes as powers of two",
         "TranspositionSize = 20\nPawnHashSize = 23\nEGTBHashSize = 27\n", "",
         [](Echo& e) {
             e.transEntries = 1048576;
             e.pawnEntries = 8388608;
             e.egtbCacheBytes = 134217728;
         }},
        {"the lowest sizes, keys in any case",
         "transpositionsize = 0\nPAWNHASHSIZE = 12\nEGTBCacheSize = 20\n", "",
         [](Echo& e) {
             e.transEntries = 1;
             e.pawnEntries = 4096;
             e.egtbCacheBytes = 1048576;
         }},
        {"megabyte sizes at their ends",
         "TranspositionSizeMb = 0\nPawnHashSizeMb = 1\nEGTBHashSizeMb = 128\n", "",
         [](Echo& e) {
             e.transEntries = 0;
             e.pawnEntries = 43690;  // 2^20 / 24, truncated
             e.egtbCacheBytes = 134217728;
         }},
        {"values above their ranges",
         "; sizes out of range\n"
         "TranspositionSizeMb = 1025\n"
         "\n"
         "PawnHashSize = 11\n"
         "EGTBCacheSizeMb = 0\n"
         "Aggressivity = 400\n"
         "Tropism = -5\n"
         "Cowardice = 301\n"
         "VarietyOfPlay = 101\n"
         "ResignTimes = 0\n"
         "MoveOverhead = 5001\n",
         Warning(2, "Incorrect hash size setting in Korvalent.ini; set to default") +
             Warning(4, "Incorrect pawn hash size setting in Korvalent.ini; set to default") +
             Warning(5, "Incorrect EGTB cache size setting in Korvalent.ini; set to default") +
             Warning(6, "Incorrect AGGRESSIVITY setting; set to 300") +
             Warning(7, "Incorrect TROPISM setting; set to 0") +
             Warning(8, "Incorrect COWARDICE setting; set to 300") +
             Warning(9, "Incorrect VarietyOfPlay setting; set to 100") +
             Warning(11, "Incorrect MoveOverhead setting; set to 5000"),
         [](Echo& e) {
             // A bad pawn-hash size falls back to twice the start size.
             e.pawnEntries = 524288;
             e.aggressivity = 300, e.aggressivityWeight = 150;
             e.tropism = 0, e.tropismWeight = 0;
             e.cowardice = 300, e.cowardiceWeight = 150;
             e.varietyOfPlay = 100;
             e.resignTimes = 0;
             e.moveOverheadMs = 5000;
         }},
        {"values on the other side of their ranges",
         "TranspositionSize = 26\n"
         "PawnHashSizeMb = 1025\n"
         "EGTBHashSize = 19\n"
         "EGTBHashSizeMb = 129\n"
         "Aggressivity = -1\n"
         "Tropism = 301\n"
         "Cowardice = -300\n"
         "VarietyOfPlay = -1\n"
         "PawnHashSize = 24\n"
         "TranspositionSizeMb = -1\n"
         "EGTBCacheSize = 28\n"
         "moveoverhead = -40\n",
         Warning(1, "Incorrect hash size setting in Korvalent.ini; set to default") +
             Warning(2, "Incorrect pawn hash size setting in Korvalent.ini; set to default") +
             Warning(3, "Incorrect EGTB cache size setting in Korvalent.ini; set to default") +
             Warning(4, "Incorrect EGTB cache size setting in Korvalent.ini; set to default") +
             Warning(5, "Incorrect AGGRESSIVITY setting; set to 0") +
             Warning(6, "Incorrect TROPISM setting; set to 300") +
             Warning(7, "Incorrect COWARDICE setting; set to 0") +
             Warning(8, "Incorrect VarietyOfPlay setting; set to 0") +
             Warning(9, "Incorrect pawn hash size setting in Korvalent.ini; set to default") +
             Warning(10, "Incorrect hash size setting in Korvalent.ini; set to default") +
             Warning(11, "Incorrect EGTB cache size setting in Korvalent.ini; set to default") +
             Warning(12, "Incorrect MoveOverhead setting; set to 0"),
         [](Echo& e) {
             e.pawnEntries = 524288;
             e.aggressivity = 0, e.aggressivityWeight = 0;
             e.tropism = 300, e.tropismWeight = 600;
             e.cowardice = 0, e.cowardiceWeight = 0;
             e.varietyOfPlay = 0;
             e.moveOverheadMs = 0;
         }},
        {"switch words, prefixes and unknown words",
         "Pondering = maybe\n"
         "BookLearningMode = sometimes\n"
         "UseEGTB = 1\n"
         "Learning =\n"
         "  ; TranspositionSize = 3\n"
         "usebookweights = of\n"
         "UseBookLearning = F\n"
         "Unknown = 5\n"
         "BookLearningMode = Disc\n"
         "LogLearningIntoFile = onward\n"
         "UseLearningData = yes\n"
         "ResignValue = abc\n"
         "Tropism\n"
         "Learning=on,extra\n"
         "Pondering = off\n",
         // A comment may start after blanks; a known key without a value
         // is said and changes nothing; a value that is no number is an
         // unknown token; a word value is known by its beginning ("on,extra"
         // is on).
         Warning(1, "Token unknown \"maybe\"") + Warning(2, "Token unknown \"sometimes\"") +
             Warning(3, "Token unknown \"1\"") + Warning(4, "Value missing for Learning") +
             Warning(8, "Key unknown \"Unknown\"") + Warning(11, "Token unknown \"yes\"") +
             Warning(12, "Token unknown \"abc\"") + Warning(13, "Value missing for Tropism"),
         [](Echo& e) {
             e.useBookWeights = false;
             e.useBookLearning = false;
             e.bookLearningMode = "DISCOVER";
             e.logLearningIntoFile = true;
             e.useLearning = true;
             e.pondering = false;
         }},
        {"keys the file does not know, and numbers that are no 32-bit integers",
         "; the echo's names and other spellings are no keys\n"
         "FooBar = 3\n"
         "UseLearning = on\n"
         "EGTB path = tb\n"
         "\n"
         "   \n"
         "ResignValue = 99999999999\n"
         "ResignTimes = 2147483648\n"
         "BookLearningBound = -2147483649\n"
         "TranspositionSizeMb = 64MB\n"
         "Aggressivity = 1e3\n"
         "VarietyOfPlay = --5\n"
         "Cowardice = 0x10\n"
         "FooBar\n"
         "=5\n"
         "ResignValue = -2147483648\n"
         "ResignTimes = +2147483647\n"
         "Tropism = -2147483648\n",
         Warning(2, "Key unknown \"FooBar\"") + Warning(3, "Key unknown \"UseLearning\"") +
             Warning(4, "Key unknown \"EGTB\"") + Warning(7, "Token unknown \"99999999999\"") +
             Warning(8, "Token unknown \"2147483648\"") + Warning(9, "Token unknown \"-2147483649\"") +
             Warning(10, "Token unknown \"64MB\"") + Warning(11, "Token unknown \"1e3\"") +
             Warning(12, "Token unknown \"--5\"") + Warning(13, "Token unknown \"0x10\"") +
             Warning(14, "Key unknown \"FooBar\"") + Warning(15, "Key unknown \"5\"") +
             Warning(18, "Incorrect TROPISM setting; set to 0"),
         [](Echo& e) {
             e.resignValue = -2147483647 - 1;
             e.resignTimes = 2147483647;
             e.tropism = 0, e.tropismWeight = 0;
         }},
        // The defaults as the README's table of keys gives them: each key
        // at its default changes nothing, both spellings of a size too.
        {"every key at its default",
         "TranspositionSizeMb = 10\nTranspositionSize = 19\nPawnHashSizeMb = 6\nPawnHashSize = 18\n"
         "EGTBHashSizeMb = 1\nEGTBHashSize = 20\nEGTBCacheSizeMb = 1\nEGTBCacheSize = 20\n"
         "Aggressivity = 100\nCowardice = 100\nTropism = 100\nResignValue = 800\nResignTimes = 3\n"
         "UseEGTB = on\nEGTBPath = c:\\tablebases\\\nUseBookWeights = on\nUseBookLearning = on\n"
         "BookLearningMode = KILL\nVarietyOfPlay = 10\nBookLearningBound = 400\nLearning = off\n"
         "UseLearningData = off\nLogLearningIntoFile = off\nMoveOverhead = 100\nPondering = on\n",
         "", [](Echo&) {}},
        // A key is known by the beginning of its line, the first in the
        // table's order that begins it; a line that begins with no key is
        // an unknown key, though a key begins with it.
        {"keys are known by the beginning of their line",
         "Tropismus = 250\nLearningRate = on\nResignValues = 5\nTrop = 5\nUseLearning = on\n"
         "TranspositionSizeMbytes = 20\n",
         Warning(4, "Key unknown \"Trop\"") + Warning(5, "Key unknown \"UseLearning\""),
         [](Echo& e) {
             e.tropism = 250, e.tropismWeight = 500;
             e.useLearning = true;
             e.resignValue = 5;
             e.transEntries = 1048576;  // 20 x 2^20 / 20
         }},
        // Without quotes a path or book name is the rest of its line as
        // written, blanks at its end too; in quotes, the name between them.
        {"paths and book names: the rest of the line, or the name in quotes",
         "EGTBPath=c:\\tb\\  \n"
         "OpeningsBook = \"books\\main.kvb\"\n"
         "BookLearningMode = kill\n",
         "Error opening \"books\\main.kvb\"!\n",
         [](Echo& e) { e.egtbPath = "c:\\tb\\  "; }},
    };
    for (const SettingsCase& c : cases) {
        Echo expected;
        c.expect(expected);
        const EngineRun run = RunWithSettings(c.settings);
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.output, StartupOutput(c.settingsOutput, expected)) << c.name;
    }
}

TEST(SettingsFile, LongLinesAreReadWholeAndCountOnce) {
    const std::string tooLong = "Line too long (over 65534 characters); skipped";
    const std::string settings =
        // Line 1: a comment of 249 characters and more: the key after them
        // is the comment's, not a setting.
        ";" + std::string(248, 'x') + "Aggressivity = 400\n" +
        // Line 2.
        "Tropism = 999\n" +
        // Line 3: one unknown key, however long.
        std::string(3000, 'y') + "\n" +
        // Line 4: a comment longer than any line the file may hold, with a
        // key in it: skipped whole, said once.
        ";" + std::string(100000, 'z') + "Pondering = off\n" +
        // Line 5.
        "Cowardice = -1\n" +
        // Line 6: the path keeps all of its 2000 characters.
        "EGTBPath = " + std::string(2000, 'p') + "\n" +
        // Line 7: a setting longer than the limit is skipped too.
        "ResignValue = " + std::string(70000, '1') + "\n" +
        // Line 8: the file's last line has no line feed.
        "VarietyOfPlay = 200";
    Echo expected;
    expected.tropism = 300, expected.tropismWeight = 600;
    expected.cowardice = 0, expected.cowardiceWeight = 0;
    expected.egtbPath = std::string(2000, 'p');
    expected.varietyOfPlay = 100;
    const EngineRun run = RunWithSettings(settings);
    EXPECT_EQ(run.exitCode, 0);
    // The first token of an unknown key is shown up to the token's size.
    EXPECT_EQ(run.output,
              StartupOutput(Warning(2, "Incorrect TROPISM setting; set to 300") +
                                Warning(3, "Key unknown \"" + std::string(511, 'y') + "\"") + Warning(4, tooLong) +
                                Warning(5, "Incorrect COWARDICE setting; set to 0") + Warning(7, tooLong) +
                                Warning(8, "Incorrect VarietyOfPlay setting; set to 100"),
                            expected));
}


// True when every byte of the output is text: printable ASCII, line feeds
// and well-formed UTF-8, as a GUI can take it.
bool AllText(const std::string& output) {
    std::string withoutLineFeeds = output;
    withoutLineFeeds.erase(std::remove(withoutLineFeeds.begin(), withoutLineFeeds.end(), '\n'), withoutLineFeeds.end());
    return ShownText(withoutLineFeeds, true) == withoutLineFeeds;
}

// Files as other editors and systems leave them: every line is read whole,
// once, whatever ends it and however long it is, and counted in the
// warnings as a line; nothing in a comment, in a line too long to take or
// in a line holding a NUL byte is taken for a setting; a value is one whole
// word; UTF-16 is said; only text reaches the GUI. The user's file stays as
// it was, byte for byte.
TEST(SettingsFile, FilesFromOtherEditorsAndSystems) {
    const std::string tooLong = "Line too long (over 65534 characters); skipped";
    const std::string nul = "Line holds a NUL byte; skipped";
    const std::string three = "Pondering = off\nTropism = 150\nResignTimes = 7\n";
    const auto threeApplied = [](Echo& e) {
        e.pondering = false;
        e.tropism = 150, e.tropismWeight = 300;
        e.resignTimes = 7;
    };
    const SettingsCase cases[] = {
        // A long comment, with a key where a read of 249 characters used to end.
        {"a long comment", ";" + std::string(248, 'x') + "Pondering = off\nTropism = 150\n", "",
         [](Echo& e) { e.tropism = 150, e.tropismWeight = 300; }},
        {"a comment too long to take", ";" + std::string(70000, 'x') + "Pondering = off\nResignTimes = 7\n",
         Warning(1, tooLong), [](Echo& e) { e.resignTimes = 7; }},
        {"a NUL in a comment", std::string(";abc\0", 5) + std::string(300, 'x') + "Pondering = off\nTropism = 150\n",
         Warning(1, nul), [](Echo& e) { e.tropism = 150, e.tropismWeight = 300; }},
        {"a line starting with a NUL", std::string("\0Pondering = off\nResignTimes = 7\n", 33), Warning(1, nul),
         [](Echo& e) { e.resignTimes = 7; }},
        {"a NUL after a value", std::string("Pondering = off\0\nResignTimes = 7\n", 33), Warning(1, nul),
         [](Echo& e) { e.resignTimes = 7; }},
        {"LF ends", three, "", threeApplied},
        {"CR ends", WithLineEnds(three, "\r"), "", threeApplied},
        {"CR LF ends", WithLineEnds(three, "\r\n"), "", threeApplied},
        {"CR LF ends and a DOS end mark", WithLineEnds(three, "\r\n") + "\x1A", "", threeApplied},
        {"a DOS end mark ending the last line", "Pondering = off\nTropism = 150\nResignTimes = 7\x1A", "",
         threeApplied},
        {"mixed ends, the last line without one", "Pondering = off\rTropism = 150\r\nResignTimes = 7", "",
         threeApplied},
        {"warnings count CR-only lines", "Foo = 1\rTropism = 999\r\rBar\r", 
         Warning(1, "Key unknown \"Foo\"") + Warning(2, "Incorrect TROPISM setting; set to 300") +
             Warning(4, "Key unknown \"Bar\""),
         [](Echo& e) { e.tropism = 300, e.tropismWeight = 600; }},
        {"warnings count a long line once", "EGTBPath = " + std::string(300, 'p') + "\nx\nTropism = 999\n",
         Warning(2, "Key unknown \"x\"") + Warning(3, "Incorrect TROPISM setting; set to 300"),
         [](Echo& e) {
             e.egtbPath = std::string(300, 'p');
             e.tropism = 300, e.tropismWeight = 600;
         }},
        {"UTF-16 as Notepad saves Unicode", Utf16Text(WithLineEnds(three, "\r\n"), false),
         "Korvalent.ini is not read (UTF-16 text; save it as UTF-8)\n", [](Echo&) {}},
        {"UTF-16, big-endian", Utf16Text(three, true), "Korvalent.ini is not read (UTF-16 text; save it as UTF-8)\n",
         [](Echo&) {}},
        {"UTF-16 without its mark", Utf16Text(WithLineEnds(three, "\r\n"), false, false),
         "Korvalent.ini is not read (UTF-16 text; save it as UTF-8)\n", [](Echo&) {}},
        {"UTF-16 without its mark, big-endian", Utf16Text(three, true, false),
         "Korvalent.ini is not read (UTF-16 text; save it as UTF-8)\n", [](Echo&) {}},
        {"a value is a whole word",
         "TranspositionSizeMb = 1,024\nMoveOverhead = 300ms\nTropism150\nCowardice = 50\"\"\nAggressivity = \"120\"\n",
         Warning(1, "Token unknown \"1,024\"") + Warning(2, "Token unknown \"300ms\"") +
             Warning(3, "Value missing for Tropism"),
         [](Echo& e) {
             e.cowardice = 50, e.cowardiceWeight = 25;
             e.aggressivity = 120, e.aggressivityWeight = 60;
         }},
        // On and off are known by their beginning, as the keys are.
        {"on and off by their beginning", "Pondering = offfff\nLogLearningIntoFile = o\nUseEGTB = F\n", "",
         [](Echo& e) {
             e.pondering = false;
             e.logLearningIntoFile = true;
             e.useEgtb = false;
         }},
        // A blank as thousands separator (French and SI usage): the first
        // group alone would be another value (1 ms for a second).
        {"a number followed by more digits",
         "TranspositionSizeMb = 1 024\nMoveOverhead = 1 000\nResignValue = 1 200\nBookLearningBound = 1 000 000\n"
         "ResignTimes = 1 -2\nPawnHashSizeMb = 8 MB\nTropism = 150 ; a comment\nCowardice = \"50 0\"\n",
         Warning(1, "Token unknown \"1 024\"") + Warning(2, "Token unknown \"1 000\"") +
             Warning(3, "Token unknown \"1 200\"") + Warning(4, "Token unknown \"1 000 000\"") +
             Warning(5, "Token unknown \"1 -2\"") + Warning(8, "Token unknown \"50 0\""),
         [](Echo& e) {
             e.pawnEntries = 349525;  // 8 x 2^20 / 24
             e.tropism = 150, e.tropismWeight = 300;
         }},
        // A Ctrl-Z where two files were joined with old DOS tools, an
        // escape, a vertical tab or a form feed: the line is said, its byte
        // named, and nothing of it taken, a comment's too.
        {"control bytes",
         "\x1ATropism = 250\nResignValue = \x1B" "900\nTranspositionSizeMb = 1\x0B" "024\n\x01Pondering = off\n"
         "Aggressivity = 120\x0C\n; a comment\x1A\nResignTimes = 7\n",
         Warning(1, "Line \"\\x1ATropism = 250\" holds the control byte \\x1A; skipped") +
             Warning(2, "Line \"ResignValue = \\x1B900\" holds the control byte \\x1B; skipped") +
             Warning(3, "Line \"TranspositionSizeMb = 1\\x0B024\" holds the control byte \\x0B; skipped") +
             Warning(4, "Line \"\\x01Pondering = off\" holds the control byte \\x01; skipped") +
             Warning(5, "Line \"Aggressivity = 120\\x0C\" holds the control byte \\x0C; skipped") +
             Warning(6, "Line \"; a comment\\x1A\" holds the control byte \\x1A; skipped"),
         [](Echo& e) { e.resignTimes = 7; }},
        // A DOS file and a Notepad file joined: the first one's end mark and
        // the second one's byte-order mark stand before its first key.
        {"two files joined", "Tropism = 150\r\n\x1A\xEF\xBB\xBFPondering = off\r\nResignTimes = 7\r\n",
         Warning(2, "Line \"\\x1A\\xEF\\xBB\\xBFPondering = off\" holds the control byte \\x1A; skipped"),
         [](Echo& e) {
             e.tropism = 150, e.tropismWeight = 300;
             e.resignTimes = 7;
         }},
        // Names in quotes, the form start-up shows them in, are taken
        // without them; a comment may follow a name as it follows a number.
        {"names in quotes and names before a comment",
         "OpeningsBook = \"b2.kvb\"\nEGTBPath = \"C:\\Program Files\\TB\"  ; quoted\nOpeningsBook = b3.kvb ; my book\n"
         "OpeningsBook = \"b4.kvb\n",
         "Error opening \"b2.kvb\"!\nError opening \"b3.kvb\"!\nError opening \"b4.kvb\"!\n",
         [](Echo& e) { e.egtbPath = "C:\\Program Files\\TB"; }},
        {"a path list with ';' and a comment", "EGTBPath = c:\\tb1;d:\\tb2   ; two folders\n", "",
         [](Echo& e) { e.egtbPath = "c:\\tb1;d:\\tb2"; }},
        // Quotes that enclose no one name, and a comment in place of a value.
        {"names in quotes with more after them",
         "OpeningsBook = \"a.kvb\" b.kvb\nEGTBPath = \"c:\\tb1\";\"d:\\tb2\"\nOpeningsBook = ; none\nResignTimes = 7\n",
         Warning(1, "Token unknown \"\"a.kvb\" b.kvb\"") + Warning(2, "Token unknown \"\"c:\\tb1\";\"d:\\tb2\"\"") +
             Warning(3, "Value missing for OpeningsBook"),
         [](Echo& e) { e.resignTimes = 7; }},
        {"bytes that are no text are shown as such",
         "Foo\xFF\xFE = 1\nOpeningsBook = T\xE4" "feln.kvb\nResignValue = 1\x80\nEGTBPath = c:\\tb\\\xFF\nResignTimes = 7\n",
         Warning(1, "Key unknown \"Foo\\xFF\\xFE\"") + Warning(2, "Token unknown \"T\\xE4feln.kvb\"") +
             Warning(3, "Token unknown \"1\\x80\"") + Warning(4, "Token unknown \"c:\\tb\\\\xFF\""),
         [](Echo& e) { e.resignTimes = 7; }},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Echo expected;
        c.expect(expected);
        const std::string dir = MakeScratchDir();
        std::ofstream(dir + "/Korvalent.ini", std::ios::binary) << c.settings;
        const auto before = DirectoryDigest(dir);
        const EngineRun run = RunEngine("quit\n", 30, dir);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, StartupOutput(c.settingsOutput, expected));
        EXPECT_TRUE(AllText(run.output)) << run.output;
        auto after = DirectoryDigest(dir);
        for (const char* scratch : {"stdin.txt", "stdout.txt"}) after.erase(scratch);
        EXPECT_EQ(after, before);
    }
}

TEST(SettingsFile, TabsAreBlanksAndOtherControlBytesSkipTheirLine) {
    // A tab is a blank wherever it stands: before the key, between key,
    // "=" and value, and after the value. Any other control byte makes its
    // line unreadable: it is said, with the byte and the line, and nothing
    // in the line is taken. Bytes from 128 up are text (a value of UTF-8
    // letters is no number).
    const std::string settings =
        "Pondering\toff\n"
        "TranspositionSizeMb\t=\t64\n"
        "\tAggressivity = 0\n"
        "Cowardice =\t30\t\n"
        "\t\tPawnHashSizeMb\t=  3\n"
        "UseBookWeights\t= off\n"
        "Learning =\ton\n"
        "ResignValue = 123\t456\n"
        "ResignTimes = 7\r\n"
        "VarietyOfPlay = 3\xC3\xA9 9\n"
        "\x01Tropism = 0\n"
        "\t\n"
        "\t; a comment after a tab\n";
    Echo expected;
    expected.pondering = false;
    expected.transEntries = 3355443;  // 64 x 2^20 / 20
    expected.aggressivity = 0, expected.aggressivityWeight = 0;
    expected.cowardice = 30, expected.cowardiceWeight = 15;
    expected.pawnEntries = 131072;  // 3 x 2^20 / 24
    expected.useBookWeights = false;
    expected.useLearning = true;
    expected.resignTimes = 7;
    const EngineRun run = RunWithSettings(settings);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, StartupOutput(Warning(8, "Token unknown \"123 456\"") +
                                            Warning(10, "Token unknown \"3\xC3\xA9\"") +
                                            Warning(11, "Line \"\\x01Tropism = 0\" holds the control byte \\x01; skipped"),
                                        expected));
}

// The file as a Windows editor saves it, and as a file system may hand it
// over: a byte-order mark before the first key, UTF-8 file names, and a
// name that is there but cannot be read, which is said with the reason.
TEST(SettingsFile, FilesAsEditorsAndFileSystemsLeaveThem) {
    const std::string book = "b\xC3\xB6\xC3\xB6k.kvb";  // "böök.kvb"
    struct Case {
        const char* name;
        std::string settings;  // the file's bytes
        // How the name is made in the directory: the file itself, a link to
        // itself, or the file without read permission.
        enum { File, LinkLoop, Unreadable } kind;
        std::string settingsOutput;
        void (*expect)(Echo&);
    };
    const Case cases[] = {
        {"a byte-order mark before the first key", "\xEF\xBB\xBFResignValue = 123\nResignTimes = 4\n", Case::File,
         "", [](Echo& e) { e.resignValue = 123, e.resignTimes = 4; }},
        {"a byte-order mark alone", "\xEF\xBB\xBF", Case::File, "", [](Echo&) {}},
        // Two files joined: the second one's mark shows nothing on a
        // screen, so it is shown as bytes.
        {"a byte-order mark later is no key", "ResignTimes = 4\n\xEF\xBB\xBFResignValue = 123\n", Case::File,
         Warning(2, "Key unknown \"\\xEF\\xBB\\xBFResignValue\""), [](Echo& e) { e.resignTimes = 4; }},
        // The whole name is tried (and fails: there is no such book here).
        {"a UTF-8 book name", "OpeningsBook = " + book + "\nResignTimes = 4\n", Case::File,
         "Error opening \"" + book + "\"!\n", [](Echo& e) { e.resignTimes = 4; }},
        {"a UTF-8 tablebase path", "EGTBPath = d:\\T\xC3\xA4" "feln\\\nUseEGTB = off\n", Case::File, "",
         [](Echo& e) { e.egtbPath = "d:\\T\xC3\xA4" "feln\\", e.useEgtb = false; }},
        {"a link to itself", "", Case::LinkLoop,
         "Korvalent.ini cannot be opened (Too many levels of symbolic links); it is not read\n", [](Echo&) {}},
        {"no read permission", "ResignTimes = 4\n", Case::Unreadable,
         // In words xboard does not take for a failed start.
         "Korvalent.ini cannot be opened (no permission); it is not read\n", [](Echo&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads any file: the permission case needs another user.
        if (c.kind == Case::Unreadable && geteuid() == 0) continue;
        const std::string dir = MakeScratchDir();
        const std::string path = dir + "/Korvalent.ini";
        if (c.kind == Case::LinkLoop) {
            ASSERT_EQ(symlink("Korvalent.ini", path.c_str()), 0);
        } else {
            std::ofstream(path, std::ios::binary) << c.settings;
            if (c.kind == Case::Unreadable) {
                ASSERT_EQ(chmod(path.c_str(), 0), 0);
            }
        }
        Echo expected;
        c.expect(expected);
        const EngineRun run = RunEngine("quit\n", 30, dir);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, StartupOutput(c.settingsOutput, expected));
        chmod(path.c_str(), 0600);
    }
}

// A book named in UTF-8 opens under its whole name, as "setoption" opens it.
TEST(SettingsFile, BookNamedInUtf8Opens) {
    const std::string book = "b\xC3\xB6\xC3\xB6k.kvb";
    const std::string dir = MakeScratchDir();
    std::ifstream fixture(std::string(KORVALENT_SOURCE_DIR) + "/tests/book/fixtures/golden_v1.kvb", std::ios::binary);
    std::ofstream(dir + "/" + book, std::ios::binary) << fixture.rdbuf();
    std::ofstream(dir + "/Korvalent.ini", std::ios::binary) << "OpeningsBook = " + book + "\n";
    const EngineRun run = RunEngine("quit\n", 30, dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("OpeningsBook = \"" + book + "\"\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error opening"), std::string::npos) << run.output;
}

// In-process: the path list holds anything a command line can give; a
// longer text (from no protocol) is cut with a line that says so.
TEST(SettingsFile, TablebasePathListIsKeptWholeOrCutWithALine) {
    const std::string longest(InputLineSize - 1, 'p');
    EXPECT_TRUE(SetTablebasePath(longest.c_str()));
    EXPECT_EQ(std::string(EgtbPath), longest);
    const std::string longer(70000, 'q');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SetTablebasePath(longer.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Tablebase path list of 70000 characters cut to its first 65535\n");
    EXPECT_EQ(std::string(EgtbPath), longer.substr(0, 65535));
    SetTablebasePath("c:\\tablebases\\");
}

}  // namespace
