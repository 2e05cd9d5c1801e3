// Start-up and exit of the real executable, the way a GUI starts it: what it
// prints before the first command and the codes it leaves with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "book/test_book.h"
#include "support/engine_process.h"
#include "support/sanitizer_build.h"
#include "support/user_files.h"

namespace {

// Everything the engine prints in a directory holding none of its files.
const std::string EmptyDirectoryStartup =
    "Korvalent v1.50 [r2055/01.01.2014]\n"
    "Error loading values.txt\n"
    "Error opening \"Book.kvb\"!\n"
    "Transposition size is 524288 entries (10485760 bytes)\n"
    "Pawn hash size is 262144 entries (6291456 bytes)\n"
    "EGTBHashSize = 1048576 bytes\n"
    "Aggressivity = 100 (50)%\n"
    "Cowardice = 100 (50)%\n"
    "Tropism = 100 (200)%\n"
    "ResignValue = 800\n"
    "ResignTimes = 3\n"
    "UseEGTB = on\n"
    "EGTB path = \"c:\\tablebases\\\"\n"
    "UseBookWeights = on\n"
    "UseBookLearning = on\n"
    "BookLearningMode = KILL\n"
    "VarietyOfPlay = 10\n"
    "BookLearningBound = 400\n"
    "OpeningsBook = none (no book is open)\n"
    "UseLearning = off\n"
    "UseLearningData = off\n"
    "LogLearningIntoFile = off\n"
    "MoveOverhead = 100 ms\n"
    "Pondering = on\n"
    "\n"
    "No EGTB files found\n";

TEST(Startup, EmptyDirectoryPrintsTheDefaultsAndLeavesWithZero) {
    // "quit" in any case and the end of input end the program alike.
    for (const char* input : {"quit\n", "", "QUIT\n"}) {
        const EngineRun run = RunEngine(input, 30);
        EXPECT_EQ(run.exitCode, 0) << input;
        EXPECT_EQ(run.output, EmptyDirectoryStartup) << input;
    }
}

TEST(Startup, WaitsForCommandsAfterStartingUp) {
    // The commands after start-up are answered, and the program only leaves
    // on "quit": "isready" after the block proves it was still reading.
    const EngineRun run = RunEngine("isready\nquit\nisready\n", 30);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, EmptyDirectoryStartup + "readyok\n");
}

// The book the engine plays from is named in the settings echo: the one the
// settings file names, the default "Book.kvb" when none is named or the
// one named cannot be opened, or none.
TEST(Startup, NamesTheBookInUse) {
    const std::string loaded = "3 nodes in openings book\n";
    struct Case {
        const char* what;
        std::vector<const char*> books;  // files holding a good book
        const char* settings;            // Korvalent.ini, or null for none
        std::string opening;             // printed between values.txt's line and the echo
        std::string echo;                // the echo's book line
    };
    const Case cases[] = {
        {"no book named: the default", {"Book.kvb"}, nullptr, loaded, "OpeningsBook = \"Book.kvb\""},
        {"the book named", {"other.kvb", "Book.kvb"}, "OpeningsBook = other.kvb  \n", loaded,
         "OpeningsBook = \"other.kvb\""},
        // The line as the echo shows it reads back.
        {"the book named in quotes", {"other.kvb", "Book.kvb"}, "OpeningsBook = \"other.kvb\"\n", loaded,
         "OpeningsBook = \"other.kvb\""},
        {"the book named cannot be opened: the default in its place", {"Book.kvb"},
         "OpeningsBook = nosuch.kvb\n", "Error opening \"nosuch.kvb\"!\n" + loaded,
         "OpeningsBook = \"Book.kvb\" (in place of \"nosuch.kvb\", which cannot be opened)"},
        {"a later line names one that opens", {"other.kvb"},
         "OpeningsBook = nosuch.kvb\nOpeningsBook = other.kvb\n", "Error opening \"nosuch.kvb\"!\n" + loaded,
         "OpeningsBook = \"other.kvb\""},
        {"neither opens", {}, "OpeningsBook = nosuch.kvb\n",
         "Error opening \"nosuch.kvb\"!\nError opening \"Book.kvb\"!\n", "OpeningsBook = none (no book is open)"},
        // The interface's name of the default book is that book: not tried twice.
        {"the default named, and missing", {}, "OpeningsBook = .\\book.kvb\n",
         "Error opening \".\\book.kvb\"!\n", "OpeningsBook = none (no book is open)"},
    };
    const std::string golden = ReadTestFile(BookFixturePath("golden_v1.kvb"));
    for (const Case& c : cases) {
        const std::string dir = MakeScratchDir();
        for (const char* name : c.books) ASSERT_TRUE(WriteTestFile(dir + "/" + name, golden));
        ASSERT_TRUE(!c.settings || WriteTestFile(dir + "/Korvalent.ini", c.settings));
        const EngineRun run = RunEngine("quit\n", 30, dir);
        const std::string before = "Error loading values.txt\n";
        const size_t start = run.output.find(before);
        const size_t end = run.output.find("Transposition size");
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.substr(start + before.size(), end - start - before.size()), c.opening)
            << c.what;
        EXPECT_NE(run.output.find("\nBookLearningBound = 400\n" + c.echo + "\nUseLearning = off\n"),
                  std::string::npos)
            << c.what << "\n" << run.output;
    }
}

// The text with its line at position (from 1) replaced; lines end in LF.
std::string WithLine(std::string text, i32 position, const std::string& line) {
    size_t start = 0;
    for (i32 i = 1; i < position; i++) start = text.find('\n', start) + 1;
    return text.replace(start, text.find('\n', start) - start, line);
}

// The shipped values.txt with the line at position (1..3280) replaced.
std::string ShippedValuesWith(i32 position, const std::string& line) {
    return WithLine(ReadTestFile(std::string(KORVALENT_SOURCE_DIR) + "/values.txt"), position, line);
}



// A parameter file that cannot be used whole is refused aloud, with the
// line and the reason, and the engine plays exactly as without a file (the
// evaluation of a middlegame shows it). "reload" refuses it the same way,
// and "writevalues" leaves it alone: the user's numbers stay byte for byte.
TEST(Startup, RefusedValuesFilesAreSaidAndKeptAndTheBuiltInValuesPlay) {
    const std::string evaluation =
        "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\nevl\n";
    const EngineRun withoutFile = RunEngine(evaluation + "quit\n", 30);
    ASSERT_EQ(withoutFile.exitCode, 0);
    const std::string missing = "Error loading values.txt\n";
    ASSERT_EQ(withoutFile.output.find(missing), 35u) << withoutFile.output;
    const std::string startupEnd = "No EGTB files found\n";
    const std::string evlDump = withoutFile.output.substr(withoutFile.output.find(startupEnd) + startupEnd.size());
    ASSERT_NE(evlDump.find("Heuristic = "), std::string::npos) << withoutFile.output;

    const std::string shipped = ShippedValuesWith(1, "0");
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // in the brackets of the refusal
    } cases[] = {
        {"an empty file", "", "empty"},
        {"blank lines only", " \r\n\t \n", "empty"},
        {"a byte-order mark alone", "\xEF\xBB\xBF\n", "empty"},
        {"a word at line 11", ShippedValuesWith(11, "abc"), "line 11: \"abc\" is no number"},
        {"a mark, then a word at line 11", "\xEF\xBB\xBF" + ShippedValuesWith(11, "abc"),
         "line 11: \"abc\" is no number"},
        {"digits glued to a word", ShippedValuesWith(2953, "25x"), "line 2953: \"25x\" is no number"},
        {"a sign alone", ShippedValuesWith(3280, "-"), "line 3280: \"-\" is no number"},
        {"a long word", ShippedValuesWith(5, std::string(40, 'y')),
         "line 5: \"yyyyyyyyyyyyyyyyyyyyyyyy...\" is no number"},
        {"control bytes", ShippedValuesWith(7, std::string("1\x01\x7F", 3)), "line 7: \"1\\x01\\x7F\" is no number"},
        {"a number out of range", ShippedValuesWith(3107, "40000"),
         "line 3107: \"40000\" is out of range -32768 to 32767"},
        {"a number below the range", ShippedValuesWith(2, "-32769"),
         "line 2: \"-32769\" is out of range -32768 to 32767"},
        {"one number too many", shipped + "7\n", "line 3281: \"7\" is beyond the 3280 numbers"},
        {"two on the last line", shipped.substr(0, shipped.size() - 1) + " 7\n",
         "line 3280: \"7\" is beyond the 3280 numbers"},
        {"UTF-16 as Notepad saves Unicode", Utf16Text(shipped, false), "UTF-16 text; save it as UTF-8"},
        {"UTF-16, big-endian", Utf16Text(shipped, true), "UTF-16 text; save it as UTF-8"},
        {"UTF-16 without its mark", Utf16Text(shipped, false, false), "UTF-16 text; save it as UTF-8"},
        {"UTF-16 without its mark, big-endian", Utf16Text(shipped, true, false), "UTF-16 text; save it as UTF-8"},
        // A Ctrl-Z ends the text only as the file's last byte.
        {"a Ctrl-Z with a line end after it", ShippedValuesWith(3280, "0\x1A"), "line 3280: \"0\\x1A\" is no number"},
        // Lines are counted whatever ends them and however long they are.
        {"CR ends, a word at line 100", WithLineEnds(ShippedValuesWith(100, "abc"), "\r"),
         "line 100: \"abc\" is no number"},
        {"CR LF ends, a word at line 100", WithLineEnds(ShippedValuesWith(100, "abc"), "\r\n"),
         "line 100: \"abc\" is no number"},
        {"a long line before the word", WithLine(ShippedValuesWith(50, std::string(3000, ' ') + "7"), 100, "abc"),
         "line 100: \"abc\" is no number"},
        {"a line too long", ShippedValuesWith(50, std::string(70000, ' ') + "7"),
         "line 50: longer than 65536 characters"},
        {"a NUL in a number", ShippedValuesWith(60, std::string("1\0" "2", 3)), "line 60: \"1\\x002\" is no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        ASSERT_TRUE(WriteTestFile(dir + "/values.txt", c.bytes));
        const auto before = DirectoryDigest(dir);
        const EngineRun run = RunEngineWithFileSizeLimit(evaluation + "writevalues\nreload\nevl\nquit\n", dir, 0);
        EXPECT_EQ(run.exitCode, 0);
        const std::string refusal = "Error loading values.txt (" + std::string(c.reason) + ")\n";
        std::string expected = withoutFile.output;
        expected.replace(35, missing.size(), refusal);
        expected += "Error writing values.txt (it was not loaded and is kept: mend it and \"reload\", or move it "
                    "away); nothing written\n" +
                    refusal + evlDump;
        EXPECT_EQ(run.output, expected);
        EXPECT_EQ(DirectoryDigest(dir), before);
    }
}

TEST(Startup, HashTableThatCannotBeAllocatedEndsWithCodeOne) {
    // The sanitizer's shadow memory needs far more address space than any
    // limit that would still make a 1 GB table fail.
    if (SanitizerBuild()) GTEST_SKIP() << "address-space limit under AddressSanitizer";
    const std::string dir = MakeScratchDir();
    std::ofstream(dir + "/Korvalent.ini") << "TranspositionSizeMb = 1024\n";
    std::ofstream(dir + "/stdin.txt") << "quit\n";
    // About 700 MB of address space: plenty for the engine with its default
    // tables, too little for a 1 GB transposition table.
    const std::string command = "cd '" + dir + "' && ulimit -v 700000 && timeout 30 '" +
                                KORVALENT_EXECUTABLE + "' < stdin.txt > stdout.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream output;
    output << std::ifstream(dir + "/stdout.txt").rdbuf();
    EXPECT_EQ(output.str(),
              "Korvalent v1.50 [r2055/01.01.2014]\n"
              "Error loading values.txt\n"
              "An error occured while memory allocation!\n");
}

}  // namespace
