// The console commands driven through the real executable, as a person or
// an xboard interface drives them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/types.h"

#include "support/engine_pipe.h"
#include "support/engine_process.h"
#include "support/naive_moves.h"
#include "support/user_files.h"

namespace {

const std::string Banner = "Korvalent v1.50 [r2055/01.01.2014]\n";

std::string ReadTestText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What the engine printed after its start-up lines: everything from the
// first line that the commands produced. Start-up ends with the tablebase line.
std::string AfterStartup(const std::string& output) {
    const std::string lastLine = "No EGTB files found\n";
    const size_t end = output.find(lastLine);
    if (end == std::string::npos) return output;
    return output.substr(end + lastLine.size());
}

TEST(Console, QuitWordsAndEndOfInputExitWithZero) {
    for (const char* input : {"quit\n", "q\n", "qwerty\n", "", "brd\n", "brd"}) {
        const EngineRun run = RunEngine(input, 20);
        EXPECT_EQ(run.exitCode, 0) << input;
        EXPECT_EQ(run.output.rfind(Banner, 0), 0u) << run.output;
    }
}

TEST(Console, PerftCountsAndArgumentChecks) {
    const EngineRun run = RunEngine(
        "perft 3\n"
        "loadfen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -\n"
        "perft 2\n"
        "loadfen 8/8/8/8/k2Pp2Q/8/8/3K4 b - d3\n"
        "perft 3\n"
        "perft 0\nperft 21\nperft x\nperft\nperft -1\n");
    const std::string out = AfterStartup(run.output);
    EXPECT_NE(out.find("total moves = 8902 time = "), std::string::npos) << out;
    EXPECT_NE(out.find("total moves = 2039 time = "), std::string::npos) << out;
    EXPECT_NE(out.find("total moves = 863 time = "), std::string::npos) << out;
    // A depth out of 1..20 or no number, a missing one included, is refused.
    size_t refusals = 0;
    for (size_t at = out.find("perft: \""); at != std::string::npos; at = out.find("perft: \"", at + 1))
        refusals++;
    EXPECT_EQ(refusals, 5u) << out;
}

TEST(Console, MovesTakeBacksAndTheBoard) {
    const EngineRun run = RunEngine("force\ne2e4\ne2e5\nE7E5\nmvd\nbrd\nremove\nremove\nundo\nbrd\n");
    const std::string out = AfterStartup(run.output);
    const std::string afterMoves =
        "Illegal move: e2e5\n"
        "castling flags = 15\n"
        "*R*N*B*Q*K*B*N*R\n"
        "*P*P*P*P .*P*P*P\n"
        " . . . . . . . .\n"
        " . . . .*P . . .\n"
        " . . . . P . . .\n"
        " . . . . . . . .\n"
        " P P P P . P P P\n"
        " R N B Q K B N R\n"
        "remove: no move to take back\n"
        "undo: no move to take back\n"
        "*R*N*B*Q*K*B*N*R\n"
        "*P*P*P*P*P*P*P*P\n"
        " . . . . . . . .\n"
        " . . . . . . . .\n"
        " . . . . . . . .\n"
        " . . . . . . . .\n"
        " P P P P P P P P\n"
        " R N B Q K B N R\n";
    EXPECT_EQ(out, afterMoves);
}

TEST(Console, LoadFenRefusalKeepsThePosition) {
    const EngineRun run = RunEngine("loadfen 8/8/8/8/8/8/8/8 w - -\nloadfen\nload\nloadfen \nmvd\n");
    const std::string out = AfterStartup(run.output);
    EXPECT_EQ(out.rfind("Illegal position", 0), 0u) << out;
    // No text, or blanks only, is no position: said once each.
    EXPECT_NE(out.find("\nloadfen: no position given\nUnknown command: load\nloadfen: no position given\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("castling flags = 15\n"), std::string::npos) << out;
}

TEST(Console, SideSwitchStartsTheRecordAnewAndRefusesAnIllegalFlip) {
    const EngineRun run = RunEngine(
        "force\ne2e4\nwhite\nundo\nbrd\n"
        "loadfen 4k3/8/8/8/8/8/4r3/4K3 w - -\nblack\nmvd\nwhite\n");
    const std::string out = AfterStartup(run.output);
    // After "white" the record starts again, so "undo" takes nothing back.
    EXPECT_NE(out.find(" . . . . P . . .\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Illegal position"), std::string::npos) << out;
    EXPECT_EQ(out.find("Illegal position"), out.rfind("Illegal position")) << out;
}

// A FEN with an en-passant right plays the double step on the board; no
// take-back reaches behind it, where the black king would stand in check
// with white to move.
const char* const DoubleStepFen = "k7/8/8/8/4P3/8/8/4K2B b - e3 0 1";
const char* const DoubleStepBoard =
    "*K . . . . . . .\n"
    " . . . . . . . .\n"
    " . . . . . . . .\n"
    " . . . . . . . .\n"
    " . . . . P . . .\n"
    " . . . . . . . .\n"
    " . . . . . . . .\n"
    " . . . . K . . B\n";

// The rows of the boards printed from line index from on.
std::string BoardRows(const EnginePipe& engine, int from) {
    std::string rows;
    for (int i = from; i < int(engine.lines.size()); i++) {
        const std::string& line = engine.lines[i];
        if (line.size() == 16 && (line[0] == ' ' || line[0] == '*')) rows += line + "\n";
    }
    return rows;
}

TEST(Console, TakeBacksStopAtTheSetUpPosition) {
    const EngineRun run = RunEngine(std::string("loadfen ") + DoubleStepFen +
                                    "\nundo\nremove\nmoves\nbrd\n"
                                    "force\na8b8\nremove\nundo\nbrd\n");
    const std::string out = AfterStartup(run.output);
    EXPECT_EQ(out,
              "undo: no move to take back\nremove: no move to take back\n"
              "-------------- Legal moves: ----------------\n\n"
              "Ka8a7 (0); Ka8b7 (0); Ka8b8 (0); \n" +
                  std::string(DoubleStepBoard) + "undo: no move to take back\n" + DoubleStepBoard);
    EXPECT_EQ(run.exitCode, 0);
}

TEST(Console, AnalysisUndoStopsAtTheSetUpPosition) {
    EnginePipe engine;
    engine.Send(std::string("loadfen ") + DoubleStepFen);
    engine.Send("analyze");
    engine.Drain(300);
    // During the search, and once more after it.
    engine.Send("undo");
    engine.Drain(300);
    engine.Send("undo");
    engine.Drain(300);
    engine.Send(".");
    ASSERT_TRUE(engine.WaitFor("stat01: ", 10000)) << engine.Transcript();
    engine.Send("exit");
    engine.Send("brd");
    engine.Send("quit");
    ASSERT_EQ(engine.WaitExit(10000), 0) << engine.Transcript();
    EXPECT_EQ(BoardRows(engine, 0), DoubleStepBoard) << engine.Transcript();
}

// Outside UCI a line the search has no use for ends it and runs right after
// it: here the engine plays its move first, then prints the board.
TEST(Console, ALineDuringASearchEndsItAndRunsAfterIt) {
    EnginePipe engine;
    engine.Send("force");
    // Untimed and without a depth limit: only input ends this search.
    engine.Send("go");
    engine.Drain(500);
    ASSERT_EQ(engine.Count("move "), 0) << engine.Transcript();
    engine.Send("brd");
    ASSERT_TRUE(engine.WaitFor("move ", 10000)) << engine.Transcript();
    engine.Send("isready");
    ASSERT_TRUE(engine.WaitFor("readyok", 10000)) << engine.Transcript();
    const std::string board = BoardRows(engine, engine.Find("move "));
    EXPECT_EQ(board.size(), 8u * 17u) << engine.Transcript();
    EXPECT_EQ(BoardRows(engine, 0), board) << "no board before the move";
    EXPECT_EQ(board.find(" P P P P P P P P\n R N B Q K B N R\n"), std::string::npos) << board;
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(10000), 0);
}

// The lines the README's quick start tells a person to type after starting
// the engine, from its first "```text" block; empty when there is none.
std::vector<std::string> QuickStartWords() {
    std::ifstream file(std::string(KORVALENT_SOURCE_DIR) + "/README.md");
    std::vector<std::string> words;
    bool inQuickStart = false, inBlock = false;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("## ", 0) == 0) {
            if (inQuickStart) break;
            inQuickStart = line.find("Quick start") != std::string::npos;
        } else if (inQuickStart && line.rfind("```", 0) == 0) {
            if (inBlock) break;
            inBlock = line == "```text";
        } else if (inBlock && !line.empty()) {
            words.push_back(line);
        }
    }
    return words;
}

// Typed as the README gives them, the quick start's words lead to a game
// that moves: the engine answers a move out of its book (here there is no
// book) by itself, and the next one too.
TEST(Console, QuickStartWordsLeadToAGameThatMoves) {
    const std::vector<std::string> words = QuickStartWords();
    ASSERT_FALSE(words.empty()) << "no typed words in the README's quick start";
    EnginePipe engine;
    for (const std::string& word : words) engine.Send(word);
    constexpr int SearchMs = 60000;  // far beyond any limit the README may give
    ASSERT_TRUE(engine.WaitFor("move ", SearchMs)) << engine.Transcript();
    // White's h2h3 is legal after any first move of each side.
    engine.Send("h2h3");
    EXPECT_TRUE(engine.WaitFor("move ", SearchMs)) << engine.Transcript();
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(10000), 0);
}

// "moves" shows the table's line of the position it lists, walked from
// that position, also when the last search started from another one: here
// the position before the engine's move.
TEST(Console, MovesShowTheTableLineOfThePositionListed) {
    EnginePipe engine;
    engine.Send("easy");
    engine.Send("post");
    engine.Send("sd 6");
    engine.Send("go");
    std::string move;
    ASSERT_TRUE(engine.WaitFor("move ", 60000, &move)) << engine.Transcript();
    engine.Send("moves");
    ASSERT_TRUE(engine.WaitFor("-------------- Legal moves:", 10000)) << engine.Transcript();
    std::string line;
    ASSERT_TRUE(engine.WaitFor("1 ", 10000, &line)) << engine.Transcript();
    std::smatch found;
    ASSERT_TRUE(std::regex_match(line, found, std::regex(R"(1 -?\d+ \d+ \d+((?: \w+)+))")))
        << line;
    std::vector<std::string> played = {move.substr(5)};
    const std::string pv = found[1];
    std::istringstream words(pv);
    for (std::string word; words >> word;) played.push_back(word);
    EXPECT_GE(played.size(), 3u) << line;
    EXPECT_EQ(FirstIllegalMove("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", played),
              "")
        << move << " then" << pv;
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(10000), 0);
}

TEST(Console, EditInOneBurstSetsThePosition) {
    const EngineRun run = RunEngine("edit\n#\nKe1\nc\nke8\nPa7\n.\nbrd\nisready\n");
    const std::string out = AfterStartup(run.output);
    EXPECT_EQ(out,
              " . . . .*K . . .\n"
              "*P . . . . . . .\n"
              " . . . . . . . .\n"
              " . . . . . . . .\n"
              " . . . . . . . .\n"
              " . . . . . . . .\n"
              " . . . . . . . .\n"
              " . . . . K . . .\n"
              "readyok\n");
}

}  // namespace

namespace {

// writevalues writes values.txt whole or not at all, through a temporary
// file of its own making: a planted values.txt.tmp (a link to another file)
// is never written through, a values.txt that is a link is written where it
// leads and stays a link, a full disk is said and the old file kept, and
// only temporary files a killed engine left behind are removed. Every other
// file the user had stays exactly as it was.
TEST(Console, WriteValuesWritesOnlyValuesTxt) {
    // The shipped values without the last: written back, the file has all
    // 3280 again.
    std::string shipped = ReadTestText(std::string(KORVALENT_SOURCE_DIR) + "/values.txt");
    shipped.erase(shipped.rfind('\n', shipped.size() - 2) + 1);
    // A process number no process has: a child that has ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = ".values.txt.tmp-" + std::to_string(child) + "-";
    const std::string living = ".values.txt.tmp-" + std::to_string(getpid()) + "-";

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes ("->" + target: a link)
        rlim_t fileSizeLimit;                                     // 0: none
        const char* message;                                      // "" none
        std::set<std::string> changed;  // files written anew
        std::set<std::string> removed;
    };
    const Case cases[] = {
        {"a planted temporary name", {{"values.txt", shipped}, {"precious.txt", "precious\n"},
                                      {"values.txt.tmp", "->precious.txt"}}, 0, "", {"values.txt"}, {}},
        {"values.txt a link", {{"shared.txt", shipped}, {"values.txt", "->shared.txt"}}, 0, "", {"shared.txt"}, {}},
        {"a full disk", {{"values.txt", shipped}}, 4096,
         "Error writing values.txt (File too large); nothing written\n", {}, {}},
        {"left by a killed engine", {{"values.txt", shipped}, {dead + "a1b2c3", "12\n"},
                                     {living + "a1b2c3", "34\n"}, {dead + "linked", "->precious.txt"},
                                     {"precious.txt", "precious\n"}, {".shared.txt.tmp-" + std::to_string(child) + "-a1b2c3", "56\n"}},
         0, "", {"values.txt"}, {dead + "a1b2c3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        for (const auto& [name, bytes] : c.files) {
            if (bytes.rfind("->", 0) == 0) {
                ASSERT_EQ(symlink(bytes.substr(2).c_str(), (dir + "/" + name).c_str()), 0);
            } else {
                std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
            }
        }
        const auto before = DirectoryDigest(dir);
        const EngineRun run = RunEngineWithFileSizeLimit("writevalues\nquit\n", dir, c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(AfterStartup(run.output), c.message);

        auto after = DirectoryDigest(dir);
        for (const auto& [name, digest] : before) {
            if (c.removed.count(name)) {
                EXPECT_EQ(after.count(name), 0u) << name;
            } else if (c.changed.count(name)) {
                EXPECT_NE(after[name], digest) << name;
                std::istringstream written(ReadTestText(dir + "/" + name));
                i32 lines = 0;
                for (std::string line; std::getline(written, line);) lines++;
                EXPECT_EQ(lines, 3280) << name;
            } else {
                EXPECT_EQ(after[name], digest) << name;
            }
        }
        // Nothing new: no temporary file is left.
        for (const auto& [name, digest] : after) EXPECT_EQ(before.count(name), 1u) << name;
    }
}

// The shipped values.txt with a user's numbers at lines 1 (3) and 2953
// (25), both unlike the built-in ones, and any other line replaced.
std::string UserValues(i32 replaced = 0, const std::string& replacement = "") {
    std::istringstream shipped(ReadTestText(std::string(KORVALENT_SOURCE_DIR) + "/values.txt"));
    std::string text;
    i32 position = 1;
    for (std::string line; std::getline(shipped, line); position++)
        text += (position == replaced ? replacement : position == 1 ? "3" : position == 2953 ? "25" : line) + "\n";
    return text;
}

// A values.txt that starts with a UTF-8 byte-order mark, as Windows
// Notepad saves it, is read whole: its numbers are in force (the evaluation
// is that of the same file without the mark), and "writevalues" writes them
// back as they were.
TEST(Console, ValuesFileWithAByteOrderMarkIsReadWhole) {
    const std::string session =
        "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\nevl\nreload\nevl\n";
    const std::string plainDir = MakeScratchDir(), markedDir = MakeScratchDir();
    std::ofstream(plainDir + "/values.txt", std::ios::binary) << UserValues();
    std::ofstream(markedDir + "/values.txt", std::ios::binary) << "\xEF\xBB\xBF" + UserValues();
    const EngineRun plain = RunEngineWithFileSizeLimit(session + "quit\n", plainDir, 0);
    const EngineRun marked = RunEngineWithFileSizeLimit(session + "writevalues\nquit\n", markedDir, 0);
    EXPECT_EQ(marked.output.find("values.txt"), std::string::npos) << marked.output;
    EXPECT_NE(marked.output.find("Heuristic = "), std::string::npos) << marked.output;
    EXPECT_EQ(marked.output, plain.output);
    EXPECT_EQ(ReadTestText(markedDir + "/values.txt"), UserValues());
}

// "writevalues" replaces only the values.txt whose numbers are in force:
// the one loaded whole, or one it wrote. A file put there after start-up
// found none, or one that was refused, is the user's: it is said and kept
// byte for byte, until "reload" has read it.
TEST(Console, WriteValuesKeepsAFileThatWasNotLoaded) {
    const std::string dir = MakeScratchDir();
    const std::string path = dir + "/values.txt";
    EnginePipe engine(dir);
    // Each step: what the user does to the file, the commands, what they print.
    const std::string kept =
        "Error writing values.txt (it was not loaded and is kept: mend it and \"reload\", or move it away); nothing "
        "written";
    const std::string withWord = UserValues(11, "abc");
    const std::string builtIn = ReadTestText(std::string(KORVALENT_SOURCE_DIR) + "/values.txt");
    const std::string removed = "(removed)";
    const struct {
        const char* name;
        std::string fileBefore;  // written before the commands ("" none)
        const char* commands;
        std::vector<std::string> said;
        std::string fileAfter;
    } steps[] = {
        {"start-up found none; the user puts one there", UserValues(), "writevalues", {kept}, UserValues()},
        {"moved away: the values in force are written", removed, "writevalues", {}, builtIn},
        {"and written again", "", "writevalues", {}, builtIn},
        {"the user's again: reloaded, in force and written back", UserValues(), "reload\nwritevalues", {},
         UserValues()},
        {"a word put in: refused at reload, then kept", withWord, "reload\nwritevalues",
         {"Error loading values.txt (line 11: \"abc\" is no number)", kept}, withWord},
        {"mended and reloaded", UserValues(), "reload\nwritevalues", {}, UserValues()},
    };
    ASSERT_TRUE(engine.WaitFor("No EGTB files found", 30000)) << engine.Transcript();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.fileBefore == removed)
            std::remove(path.c_str());
        else if (!step.fileBefore.empty())
            std::ofstream(path, std::ios::binary) << step.fileBefore;
        const int from = int(engine.lines.size());
        std::istringstream commands(step.commands);
        for (std::string command; std::getline(commands, command);) engine.Send(command);
        engine.Send("isready");
        ASSERT_TRUE(engine.WaitFor("readyok", 30000)) << engine.Transcript();
        const std::vector<std::string> said(engine.lines.begin() + from, engine.lines.end() - 1);
        EXPECT_EQ(said, step.said);
        EXPECT_EQ(ReadTestText(path), step.fileAfter);
    }
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(30000), 0);
}

// The shipped values.txt with every number from line first to line last
// (1..3280) moved by delta: a user's file that differs from the built-in
// values in terms every position shows.
std::string ValuesMoved(i32 first, i32 last, i32 delta) {
    std::istringstream shipped(ReadTestText(std::string(KORVALENT_SOURCE_DIR) + "/values.txt"));
    std::string text;
    i32 position = 1;
    for (std::string line; std::getline(shipped, line); position++)
        text += (position >= first && position <= last ? std::to_string(std::stoi(line) + delta) : line) + "\n";
    return text;
}


// The evaluation dumps of positions in which the parameters show: kings
// under attack, passed pawns, pawn and rook endings, minor pieces.
const char* const EvaluatedPositions =
    "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\nevl\n"
    "setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1\nevl\n"
    "setboard 8/8/4k3/8/2P5/4K3/8/8 w - - 0 1\nevl\n"
    "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1\nevl\n"
    "setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\nevl\n";

// "reload" gives exactly what a start-up in that folder gives: after a
// user's file was loaded, a reload without a file, or of a file it
// refuses, plays every built-in value (nothing of the old file stays); a
// file of fewer than 3280 numbers takes the built-in values for the rest;
// a file with other line ends or a byte-order mark reads as the plain one.
// It says what start-up says, and leaves the folder as it was.
TEST(Console, ReloadGivesWhatAStartUpWithTheFolderGives) {
    const std::string user = ValuesMoved(2953, 3280, 5);
    const std::string other = ValuesMoved(1, 3280, -3);
    size_t cut = 0;
    for (i32 line = 0; line < 3000; line++) cut = other.find('\n', cut) + 1;
    const std::string shortFile = other.substr(0, cut);
    const std::string removed = "(removed)";
    const std::vector<std::string> loaded, missing = {"Error loading values.txt"};
    const struct {
        const char* name;
        std::string file;  // values.txt of the folder
        std::vector<std::string> said;  // by start-up and reload alike
    } rows[] = {
        {"no file", removed, missing},
        {"a refused file", "10\nabc\n" + other, {"Error loading values.txt (line 2: \"abc\" is no number)"}},
        {"a short file", shortFile, loaded},
        {"another whole file", other, loaded},
        {"another file with CR ends", WithLineEnds(other, "\r"), loaded},
        {"another file with CR LF ends and a mark", "\xEF\xBB\xBF" + WithLineEnds(other, "\r\n"), loaded},
        {"another file with CR LF ends and a DOS end mark", WithLineEnds(other, "\r\n") + "\x1A", loaded},
        {"the same file", user, loaded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A start-up with the folder.
        const std::string freshDir = MakeScratchDir();
        if (row.file != removed) std::ofstream(freshDir + "/values.txt", std::ios::binary) << row.file;
        const EngineRun fresh = RunEngine(std::string("isready\n") + EvaluatedPositions + "quit\n", 30, freshDir);
        ASSERT_EQ(fresh.exitCode, 0);
        const size_t ready = fresh.output.find("readyok\n");
        ASSERT_NE(ready, std::string::npos) << fresh.output;
        std::vector<std::string> startupSaid;
        std::istringstream startup(fresh.output.substr(0, ready));
        for (std::string line; std::getline(startup, line);)
            if (line.find("values.txt") != std::string::npos) startupSaid.push_back(line);

        // The user's file loaded at start-up, then the folder changed and reloaded.
        const std::string dir = MakeScratchDir();
        const std::string path = dir + "/values.txt";
        std::ofstream(path, std::ios::binary) << user;
        EnginePipe engine(dir);
        ASSERT_TRUE(engine.WaitFor("No EGTB files found", 30000)) << engine.Transcript();
        ASSERT_EQ(engine.Find("Error loading"), -1) << engine.Transcript();
        if (row.file == removed)
            std::remove(path.c_str());
        else
            std::ofstream(path, std::ios::binary) << row.file;
        const auto before = DirectoryDigest(dir);
        const int from = int(engine.lines.size());
        engine.Send("reload");
        engine.Send("isready");
        ASSERT_TRUE(engine.WaitFor("readyok", 30000)) << engine.Transcript();
        const std::vector<std::string> reloadSaid(engine.lines.begin() + from, engine.lines.end() - 1);
        EXPECT_EQ(startupSaid, row.said);
        EXPECT_EQ(reloadSaid, row.said);
        std::istringstream positions(EvaluatedPositions);
        for (std::string command; std::getline(positions, command);) engine.Send(command);
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(30000), 0);
        std::string dumps;
        for (size_t i = size_t(engine.Find("readyok")) + 1; i < engine.lines.size(); i++) dumps += engine.lines[i] + "\n";
        EXPECT_NE(dumps.find("Heuristic = "), std::string::npos) << dumps;
        EXPECT_EQ(dumps, fresh.output.substr(ready + 8));
        EXPECT_EQ(DirectoryDigest(dir), before);
    }
}

// "writevalues" never replaces a values.txt the user changed after it was
// loaded: edited in place (also with its size and time as before),
// replaced by another file of that name, or by one of the name in another
// case. It says so and the file stays byte for byte. A file that holds the
// bytes loaded (put back, or only touched) holds the values in force and is
// written.
TEST(Console, WriteValuesKeepsAFileChangedAfterItWasLoaded) {
    const std::string user = ValuesMoved(2953, 3280, 5);
    // Line 100 as an editor changes it: another number of the same length.
    std::string edited = user;
    size_t at = 0;
    for (i32 line = 1; line < 100; line++) at = edited.find('\n', at) + 1;
    ASSERT_TRUE(edited[at] >= '0' && edited[at] <= '8');
    edited[at]++;
    const std::string changed =
        "Error writing values.txt (it changed after it was loaded and is kept: \"reload\" it, or move it away); "
        "nothing written";
    struct Row {
        const char* name;
        void (*change)(const std::string& dir, const std::string& edited, const std::string& user);
        bool refused;
        const char* name_in_folder;  // the file written or kept
    };
    const Row rows[] = {
        {"line 100 edited in place",
         [](const std::string& dir, const std::string& text, const std::string&) {
             std::ofstream(dir + "/values.txt", std::ios::binary | std::ios::trunc) << text + "\n";
         },
         true, "values.txt"},
        {"line 100 edited, size and time as before",
         [](const std::string& dir, const std::string& text, const std::string&) {
             const std::string path = dir + "/values.txt";
             struct stat loaded;
             ASSERT_EQ(stat(path.c_str(), &loaded), 0);
             std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
             const timespec times[2] = {loaded.st_atim, loaded.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         true, "values.txt"},
        {"replaced by another file of that name",
         [](const std::string& dir, const std::string& text, const std::string&) {
             std::ofstream(dir + "/new.txt", std::ios::binary) << text;
             ASSERT_EQ(std::rename((dir + "/new.txt").c_str(), (dir + "/values.txt").c_str()), 0);
         },
         true, "values.txt"},
        {"another case of the name",
         [](const std::string& dir, const std::string& text, const std::string&) {
             ASSERT_EQ(std::remove((dir + "/values.txt").c_str()), 0);
             std::ofstream(dir + "/Values.txt", std::ios::binary) << text;
         },
         true, "Values.txt"},
        {"put back byte for byte",
         [](const std::string& dir, const std::string&, const std::string& bytes) {
             std::ofstream(dir + "/new.txt", std::ios::binary) << bytes;
             ASSERT_EQ(std::rename((dir + "/new.txt").c_str(), (dir + "/values.txt").c_str()), 0);
         },
         false, "values.txt"},
        {"only touched",
         [](const std::string& dir, const std::string&, const std::string&) {
             ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/values.txt").c_str(), nullptr, 0), 0);
         },
         false, "values.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = MakeScratchDir();
        std::ofstream(dir + "/values.txt", std::ios::binary) << user;
        EnginePipe engine(dir);
        ASSERT_TRUE(engine.WaitFor("No EGTB files found", 30000)) << engine.Transcript();
        ASSERT_EQ(engine.Find("Error loading"), -1) << engine.Transcript();
        row.change(dir, edited, user);
        const auto before = DirectoryDigest(dir);
        const std::string bytesBefore = ReadTestText(dir + "/" + row.name_in_folder);
        const int from = int(engine.lines.size());
        engine.Send("writevalues");
        engine.Send("isready");
        ASSERT_TRUE(engine.WaitFor("readyok", 30000)) << engine.Transcript();
        const std::vector<std::string> said(engine.lines.begin() + from, engine.lines.end() - 1);
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(30000), 0);
        if (row.refused) {
            EXPECT_EQ(said, std::vector<std::string>{changed});
            EXPECT_EQ(DirectoryDigest(dir), before);
            EXPECT_EQ(ReadTestText(dir + "/" + row.name_in_folder), bytesBefore);
        } else {
            EXPECT_EQ(said, std::vector<std::string>{});
            EXPECT_EQ(ReadTestText(dir + "/" + row.name_in_folder), user);
        }
    }
}

TEST(Console, ValuesFileIsWrittenAndLoadedNextTime) {
    const std::string dir = MakeScratchDir();
    const EngineRun first = RunEngine("writevalues\nquit\n", 20, dir);
    EXPECT_NE(first.output.find("Error loading values.txt\n"), std::string::npos) << first.output;
    std::ifstream written(dir + "/values.txt");
    i32 lines = 0;
    for (std::string line; std::getline(written, line);) lines++;
    EXPECT_EQ(lines, 3280);
    const EngineRun second = RunEngine("reload\nquit\n", 20, dir);
    EXPECT_EQ(second.output.find("Error loading values.txt"), std::string::npos) << second.output;
    EXPECT_EQ(second.exitCode, 0);
}

}  // namespace

namespace {

TEST(Console, EvaluationDumpOfTheStartPosition) {
    const EngineRun run = RunEngine("evl\nloadfen r3k3/8/8/8/8/8/4P3/R3K3 w - -\nevl\n");
    const std::string out = AfterStartup(run.output);
    EXPECT_EQ(out.rfind("Heuristic = 9\nPassedVector[BLACK] = 00000000 PassedVector[WHITE] = 00000000\n", 0), 0u)
        << out;
    for (const char* start : {"current_phase = ", "optimism[BLACK] = ", "Material[WHITE] = ",
                              "ENDING(WHITE) = ", "black_defects_k = ", "eval_info->shelter_penalty[BLACK] = ",
                              "eval_info->danger[BLACK] = ", "Attacks[ChangeSide(board->SideToMove)] = ",
                              "Attacks[board->SideToMove] = ", "Shelter[BLACK] = ", "Dng = "}) {
        const size_t first = out.find(std::string("\n") + start);
        EXPECT_NE(first, std::string::npos) << start;
        EXPECT_NE(out.find(std::string("\n") + start, first + 1), std::string::npos) << start << " twice";
    }
    EXPECT_NE(out.find("PassedVector[WHITE] = 00001000\n"), std::string::npos) << out;
}

}  // namespace
