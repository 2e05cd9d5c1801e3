// korvalent-book through the real executable, as a user runs it: books made
// from PGN games and read back by the engine's own "bkm", faulty games cut
// with a warning, the exit codes and messages of bad input and bad usage;
// and the books made from Debian's packages (gnuchess-book's Polyglot book,
// pgn-extract's ECO lines) played by the engine.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "book/test_book.h"
#include "book/tool_run.h"
#include "support/user_files.h"

namespace {

// Games whose moves and results say exactly what the book must hold: a
// transposition (the third game reaches the first's position after four
// plies), a game without a result, a comment and a variation, and a game set
// up from a FEN tag after 1.e4 e5.
const char* const RoundTripPgn =
    "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n\n"
    "[Event \"b\"]\n[Result \"0-1\"]\n\n1. e4 c5 2. Nf3 {a comment} d6 (2... Nc6 3. d4) 0-1\n\n"
    "[Event \"c\"]\n[Result \"1/2-1/2\"]\n\n1. Nf3 Nc6 2. e4 e5 1/2-1/2\n\n"
    "[Event \"d\"]\n[Result \"*\"]\n\n1. d4 d5 *\n\n"
    "[Event \"e\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n"
    "[FEN \"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\"]\n\n2. Nf3 Nf6 1-0\n";

// The bytes of a string literal, NULs in it included.
template <size_t Size>
std::string Bytes(const char (&literal)[Size]) {
    return std::string(literal, Size - 1);
}

TEST(BookTool, PgnRoundTripThroughTheEngine) {
    ToolDirectory dir;
    dir.Put("games.pgn", RoundTripPgn);
    const ToolRun made = dir.Run({"from-pgn", "games.pgn", "-o", "Book.kvb"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.out, "Book.kvb: 11 positions, 15 moves, from 5 games up to ply 30\n");
    EXPECT_EQ(dir.Files(), (std::set<std::string>{"games.pgn", "Book.kvb"}));

    // Each position of the games with the moves played there: a win counts
    // 2 wins, a loss 2 losses, a draw 1 of each, for the side to move; the
    // most played first, then in the order they were first played.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", "3 moves from current pos in book:\n"
             "e2e4 50% (not less than 2 game(s))\ng1f3 50% (not less than 1 game(s))\nd2d4 ?\n"},
        {"e2e4", "2 moves from current pos in book:\n"
                 "e7e5 0% (not less than 1 game(s))\nc7c5 100% (not less than 1 game(s))\n"},
        {"e2e4 e7e5", "1 moves from current pos in book:\ng1f3 100% (not less than 2 game(s))\n"},
        {"e2e4 e7e5 g1f3", "2 moves from current pos in book:\n"
                           "b8c6 0% (not less than 1 game(s))\ng8f6 0% (not less than 1 game(s))\n"},
        {"e2e4 e7e5 g1f3 b8c6", "1 moves from current pos in book:\nf1b5 100% (not less than 1 game(s))\n"},
        {"e2e4 c7c5", "1 moves from current pos in book:\ng1f3 0% (not less than 1 game(s))\n"},
        {"e2e4 c7c5 g1f3", "1 moves from current pos in book:\nd7d6 100% (not less than 1 game(s))\n"},
        {"g1f3", "1 moves from current pos in book:\nb8c6 50% (not less than 1 game(s))\n"},
        {"g1f3 b8c6", "1 moves from current pos in book:\ne2e4 50% (not less than 1 game(s))\n"},
        {"g1f3 b8c6 e2e4", "1 moves from current pos in book:\ne7e5 50% (not less than 1 game(s))\n"},
        {"d2d4", "1 moves from current pos in book:\nd7d5 ?\n"},
        // Not book positions: the end of a game, a variation, the set-up
        // position's moves beyond the game.
        {"d2d4 d7d5", "No moves from current pos in book\n"},
        {"e2e4 c7c5 g1f3 b8c6", "No moves from current pos in book\n"},
        {"e2e4 e7e5 g1f3 g8f6", "No moves from current pos in book\n"},
    };
    std::vector<std::string> lines;
    for (const auto& [moves, listing] : expected) lines.push_back(moves);
    const std::vector<std::string> listings = EngineListings(dir.path + "/Book.kvb", lines);
    for (size_t i = 0; i < expected.size() && i < listings.size(); i++)
        EXPECT_EQ(listings[i], expected[i].second) << "after '" << expected[i].first << "'";

    // Ply and game limits: one ply keeps the start; two games keep e2e4.
    const ToolRun shallow = dir.Run({"from-pgn", "games.pgn", "-o", "Book.kvb", "--plies", "1"});
    EXPECT_EQ(shallow.out, "Book.kvb: 1 positions, 3 moves, from 5 games up to ply 1\n");
    const ToolRun twice = dir.Run({"from-pgn", "games.pgn", "-o", "Book.kvb", "--min-games=2"});
    EXPECT_EQ(twice.out, "Book.kvb: 2 positions, 2 moves, from 5 games up to ply 30\n");
    EXPECT_EQ(EngineListings(dir.path + "/Book.kvb", {""})[0],
              "1 moves from current pos in book:\ne2e4 50% (not less than 2 game(s))\n");
}

TEST(BookTool, FaultyMovesCutTheirGameWithAWarning) {
    ToolDirectory dir;
    // A NUL byte before a move (a damaged file): the game is cut there.
    const std::string nulGame = Bytes("[Event \"nul\"]\n[Result \"1-0\"]\n\n1. a3 e5 2. Nf3 \0Nc6 3. Bb5 1-0\n\n");
    dir.Put("faulty.pgn",
            nulGame +
            "[Event \"sound\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
            "[Event \"illegal\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nf6 3. Bb7 Nc6 4. d4 1-0\n\n"
            "[Event \"ambiguous\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. Nf3 Nf6 3. Nd2 e6 0-1\n\n"
            "[Event \"unreadable\"]\n[Result \"1-0\"]\n\n1. c4 Zz 2. Nc3 1-0\n\n"
            "[Event \"too long\"]\n[Result \"1-0\"]\n\n1. g3 abcdefghabcdefgh 2. Bg2 1-0\n\n"
            "[Event \"set-up\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n"
            "[Event \"after\"]\n[Result \"1/2-1/2\"]\n\n1. b3 e5 1/2-1/2\n");
    const ToolRun run = dir.Run({"from-pgn", "faulty.pgn", "-o", "Book.kvb"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
              "korvalent-book: faulty.pgn: game 1: unreadable move 2...\\x00Nc6; the rest of the game is left out\n"
              "korvalent-book: faulty.pgn: game 3: illegal move 3.Bb7; the rest of the game is left out\n"
              "korvalent-book: faulty.pgn: game 4: ambiguous move 3.Nd2; the rest of the game is left out\n"
              "korvalent-book: faulty.pgn: game 5: unreadable character 'Z' at move 1...; the rest of "
              "the game is left out\n"
              "korvalent-book: faulty.pgn: game 6: unreadable move 1...abcdefghabcdefg...; the rest of "
              "the game is left out\n"
              "korvalent-book: faulty.pgn: game 7: its FEN tag is no position (each side needs exactly one king); "
              "the game "
              "is left out\n");
    EXPECT_EQ(run.out,
              "Book.kvb: 10 positions, 15 moves, from 8 games up to ply 30, 5 cut short at a faulty "
              "move, 1 left out (set-up position refused)\n");

    // The moves before the faulty one are in the book, none after it.
    const std::vector<std::string> listings = EngineListings(
        dir.path + "/Book.kvb", {"e2e4 e7e5 g1f3", "e2e4 e7e5 g1f3 g8f6", "d2d4 d7d5 g1f3", "c2c4",
                                 "g2g3", "b2b3", "a2a3 e7e5", "a2a3 e7e5 g1f3"});
    EXPECT_EQ(listings[0], "1 moves from current pos in book:\ng8f6 0% (not less than 1 game(s))\n");
    EXPECT_EQ(listings[1], "No moves from current pos in book\n");
    EXPECT_EQ(listings[2], "1 moves from current pos in book:\ng8f6 100% (not less than 1 game(s))\n");
    EXPECT_EQ(listings[3], "No moves from current pos in book\n");
    EXPECT_EQ(listings[4], "No moves from current pos in book\n");
    EXPECT_EQ(listings[5], "1 moves from current pos in book:\ne7e5 50% (not less than 1 game(s))\n");
    EXPECT_EQ(listings[6], "1 moves from current pos in book:\ng1f3 100% (not less than 1 game(s))\n");
    EXPECT_EQ(listings[7], "No moves from current pos in book\n");
}

// Hostile game files: a comment or variation left open swallows no game
// after its own (the next game starts at the next tag line), and a word that
// only starts like a move is quoted whole as no move, not as the move its
// first letters would be. Each file ends with a sound game (1.b3) that must
// reach the book.
TEST(BookTool, HostilePgnInputsLoseNoLaterGame) {
    const std::string after = "[Event \"after\"]\n[Result \"1-0\"]\n\n1. b3 e5 1-0\n";
    const char NulInAMove[] = "[Event \"x\"]\n\n1. e4 e5 2. N\0f3 Nc6 *\n\n";
    struct Case {
        const char* label;
        std::string games;    // put before the sound game
        const char* warning;  // after "korvalent-book: h.pgn: ", "" for none
        i32 gamesRead;       // with the sound game
    };
    const Case cases[] = {
        {"open comment", "[Event \"x\"]\n\n1. e4 {a comment never closed\n2. Nf3 Nc6\n\n",
         "game 1: comment '{' not closed; the game ends at the next tag line", 2},
        {"open variation", "[Event \"x\"]\n\n1. e4 (1. d4 d5 (1... Nf6\n\n[Event \"y\"]\n\n1. c4 *\n\n",
         "game 1: variation '(' not closed; the game ends at the next tag line", 3},
        {"open comment after the result", "[Event \"x\"]\n\n1. e4 1-0 {\n\n",
         "game 1: comment '{' not closed; the game ends at the next tag line", 2},
        {"closed comment with a clock line", "[Event \"x\"]\n\n1. e4 {\n[%clk 0:05:00]} e5 *\n\n", "", 2},
        {"annotations", "[Event \"x\"]\n\n1. e4! e5?! 2. Nf3$1 Nc6 3. Bb5+ *\n\n", "", 2},
        {"no square", "[Event \"x\"]\n\n1. e9 e5 *\n\n",
         "game 1: unreadable move 1.e9; the rest of the game is left out", 2},
        {"NUL in a move", std::string(NulInAMove, sizeof NulInAMove - 1),
         "game 1: unreadable move 2.N\\x00f3; the rest of the game is left out", 2},
        // A NUL anywhere among the moves, not only inside one, is named.
        {"NUL before a move", Bytes("[Event \"x\"]\n\n1. e4 e5 2. Nf3 \0Nc6 3. Bb5 a6 *\n\n"),
         "game 1: unreadable move 2...\\x00Nc6; the rest of the game is left out", 2},
        {"NUL alone between moves", Bytes("[Event \"x\"]\n\n1. d4 d5 2. c4 \0 e6 *\n\n"),
         "game 1: unreadable move 2...\\x00; the rest of the game is left out", 2},
        {"NUL after a move", Bytes("[Event \"x\"]\n\n1. c4\0 e5 *\n\n"),
         "game 1: unreadable move 1.c4\\x00; the rest of the game is left out", 2},
        {"no square for a knight", "[Event \"x\"]\n\n1. e4 e5 2. Ng9 *\n\n",
         "game 1: unreadable move 2.Ng9; the rest of the game is left out", 2},
        {"long word", "[Event \"x\"]\n\n1. e4 Nzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz *\n\n",
         "game 1: unreadable move 1...Nzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...; the rest of the game is left out", 2},
    };
    ToolDirectory dir;
    for (const Case& c : cases) {
        dir.Put("h.pgn", c.games + after);
        const ToolRun run = dir.Run({"from-pgn", "h.pgn", "-o", "Book.kvb"});
        EXPECT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
        EXPECT_EQ(run.err, *c.warning ? "korvalent-book: h.pgn: " + std::string(c.warning) + "\n" : "") << c.label;
        EXPECT_NE(run.out.find("from " + std::to_string(c.gamesRead) + " games"), std::string::npos)
            << c.label << ": " << run.out;
        const ToolRun show = dir.Run({"show", "Book.kvb"});
        EXPECT_NE(show.out.find("\nb2b3 100%"), std::string::npos) << c.label << ": " << show.out;
    }

    // Left open to the end of the file, the last game's own moves stay.
    dir.Put("h.pgn", after + "\n[Event \"x\"]\n\n1. d4 d5 {never closed");
    const ToolRun run = dir.Run({"from-pgn", "h.pgn", "-o", "Book.kvb"});
    EXPECT_EQ(run.err, "korvalent-book: h.pgn: game 2: comment '{' not closed by the end of the file\n");
    EXPECT_NE(dir.Run({"show", "Book.kvb"}).out.find("\nd2d4 ?"), std::string::npos);
}


// Game files as other editors and systems leave them give the book the
// same games: lines ended by CR alone or CR LF (a line comment ends with
// its line, a comment left open ends at the next tag line), a UTF-8 mark
// before the first tag. UTF-16 is refused with one line and no book.
TEST(BookTool, GameFilesFromOtherEditorsAndSystems) {
    const std::string games = std::string(RoundTripPgn) +
                              "\n; a line comment between games\n"
                              "[Event \"f\"]\n[Result \"0-1\"]\n\n1. c4 ; a line comment after a move\ne5 0-1\n\n"
                              "[Event \"g\"]\n[Result \"1-0\"]\n\n1. b3 {a comment never closed\n\n"
                              "[Event \"h\"]\n[Result \"1-0\"]\n\n1. g3 d5 1-0\n";
    ToolDirectory reference;
    reference.Put("games.pgn", games);
    const ToolRun plain = reference.Run({"from-pgn", "games.pgn", "-o", "Book.kvb"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "Book.kvb: 13 positions, 20 moves, from 8 games up to ply 30\n");
    EXPECT_EQ(plain.err, "korvalent-book: games.pgn: game 7: comment '{' not closed; the game ends at the next tag line\n");
    const std::string book = ReadTestFile(reference.path + "/Book.kvb");
    const std::string refused = "korvalent-book: games.pgn: UTF-16 text; save it as UTF-8; nothing written\n";
    for (const TextForm& form : TextFormsOf(games)) {
        SCOPED_TRACE(form.name);
        ToolDirectory dir;
        dir.Put("games.pgn", form.bytes);
        const ToolRun run = dir.Run({"from-pgn", "games.pgn", "-o", "Book.kvb"});
        EXPECT_EQ(ReadTestFile(dir.path + "/games.pgn"), form.bytes);
        if (!form.utf16) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.out, plain.out);
            EXPECT_EQ(run.err, plain.err);
            EXPECT_EQ(ReadTestFile(dir.path + "/Book.kvb"), book);
        } else {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, refused);
            EXPECT_EQ(dir.Files(), std::set<std::string>{"games.pgn"});
        }
    }
}

TEST(BookTool, BadInputAndBadUsage) {
    ToolDirectory dir;
    const std::string pgn = dir.Put("games.pgn", RoundTripPgn);
    dir.Put("odd.bin", std::string(17, '\1'));
    dir.Put("empty.bin", "");
    dir.Put("nogames.pgn", "just some text\n");
    dir.Put("text.kvb", "not a book at all, but long enough for a header\n");
    const std::string oldBook = TestBookBytes(GoldenVersion1Book());
    dir.Put("Book.kvb", oldBook);
    mkdir((dir.path + "/folder").c_str(), 0755);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;  // the first line on standard error
    };
    const Case cases[] = {
        // Unreadable input, unwritable output: one line naming the file.
        {{"from-pgn", "missing.pgn", "-o", "Book.kvb"}, 1, "missing.pgn: No such file or directory"},
        {{"from-pgn", "games.pgn", "folder", "-o", "Book.kvb"}, 1, "folder: not a regular file"},
        {{"from-pgn", "games.pgn", "-o", "nowhere/Book.kvb"}, 1,
         "cannot write nowhere/Book.kvb: No such file or directory"},
        {{"from-pgn", "nogames.pgn", "-o", "Book.kvb"}, 1, "nogames.pgn: no games (no tag pair"},
        {{"from-polyglot", "odd.bin", "-o", "Book.kvb"}, 1,
         "odd.bin: not a Polyglot book: its length, 17 bytes, is not a multiple of 16"},
        {{"from-polyglot", "empty.bin", "-o", "Book.kvb"}, 1, "empty.bin: not a Polyglot book: it is empty"},
        {{"from-polyglot", "games.pgn", "-o", "Book.kvb"}, 1, "games.pgn: not a Polyglot book"},
        {{"show", "missing.kvb"}, 1, "missing.kvb: No such file or directory"},
        {{"show", "text.kvb"}, 1, "text.kvb: no book header"},
        {{"show", "games.pgn"}, 1, "games.pgn: no book header"},
        // Bad usage.
        {{}, 2, "no verb: from-pgn, from-polyglot or show"},
        {{"make"}, 2, "unknown verb 'make'"},
        {{"from-pgn", "games.pgn"}, 2, "from-pgn needs the book to write: -o BOOK"},
        {{"from-pgn", "-o", "Book.kvb"}, 2, "from-pgn needs at least one PGN file"},
        {{"from-pgn", "games.pgn", "-o"}, 2, "option -o needs a value"},
        {{"from-pgn", "games.pgn", "-o", "Book.kvb", "--plies", "0"}, 2, "--plies takes a number"},
        {{"from-pgn", "games.pgn", "-o", "Book.kvb", "--plies=x"}, 2, "--plies takes a number"},
        {{"from-pgn", "games.pgn", "-o", "Book.kvb", "--min-games", "-1"}, 2, "--min-games takes a number"},
        {{"from-pgn", "games.pgn", "-o", "Book.kvb", "--depth", "3"}, 2, "unknown option --depth"},
        {{"from-polyglot", "a.bin", "b.bin", "-o", "Book.kvb"}, 2, "from-polyglot takes one Polyglot book"},
        {{"from-polyglot", "odd.bin", "-o", "Book.kvb", "--min-games", "2"}, 2, "from-polyglot takes no --min-games"},
        {{"show", "Book.kvb", "--plies", "3"}, 2, "show takes no -o, --plies or --min-games"},
        {{"show"}, 2, "show needs a book"},
        {{"show", "Book.kvb", "rnbqkbnr/pppppppp w"}, 2, "not a position"},
    };
    for (const Case& c : cases) {
        const ToolRun run = dir.Run(c.args);
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        EXPECT_EQ(run.exitCode, c.exitCode) << label << run.err;
        EXPECT_EQ(run.err.rfind(std::string("korvalent-book: ") + c.message, 0), 0u) << label << run.err;
        EXPECT_EQ(Lines(run.err), c.exitCode == 2 ? 2u : 1u) << label << run.err;
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("Try 'korvalent-book --help'"), std::string::npos) << label;
        }
        EXPECT_EQ(run.out.find("positions,"), std::string::npos) << label << run.out;
        // A failed run leaves the old book as it was and nothing else.
        EXPECT_EQ(ReadTestFile(dir.path + "/Book.kvb"), oldBook) << label;
        EXPECT_EQ(dir.Files(), (std::set<std::string>{"games.pgn", "odd.bin", "empty.bin", "nogames.pgn",
                                                      "text.kvb", "Book.kvb", "folder"}))
            << label;
    }

    // A run that succeeds replaces the book whole, readable by all.
    const ToolRun made = dir.Run({"from-pgn", pgn, "--output", "Book.kvb"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    struct stat info;
    ASSERT_EQ(stat((dir.path + "/Book.kvb").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0444, 0444u);
    EXPECT_NE(ReadTestFile(dir.path + "/Book.kvb"), oldBook);
}

TEST(BookTool, HelpAndShow) {
    ToolDirectory dir;
    for (const char* flag : {"--help", "-h", "help"}) {
        const ToolRun help = dir.Run({flag});
        EXPECT_EQ(help.exitCode, 0) << flag;
        EXPECT_EQ(help.err, "") << flag;
        // One example per verb.
        for (const char* example : {"\n  korvalent-book from-pgn games.pgn", "\n  korvalent-book from-polyglot ",
                                    "\n  korvalent-book show Book.kvb"})
            EXPECT_NE(help.out.find(example), std::string::npos) << flag << ": " << example;
    }

    dir.Put("golden.kvb", TestBookBytes(GoldenVersion1Book()));
    ToolRun show = dir.Run({"show", "golden.kvb"});
    EXPECT_EQ(show.exitCode, 0) << show.err;
    EXPECT_EQ(show.out,
              "golden.kvb: ~Korvalent openings book, version 1\n"
              "3 nodes in openings book\n"
              "Position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n"
              "4 moves from current pos in book:\n"
              "e2e4 100% (not less than 2 game(s))\n"
              "d2d4 0% (not less than 1 game(s))\n"
              "g1f3 -\n"
              "c2c4 ?\n");
    // The position as one argument or as the FEN's words.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"show", "golden.kvb", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
          std::vector<std::string>{"show", "golden.kvb", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR", "b",
                                   "KQkq", "-"}}) {
        show = dir.Run(args);
        EXPECT_EQ(show.exitCode, 0) << show.err;
        EXPECT_NE(show.out.find("2 moves from current pos in book:\ne7e5 ?\nc7c5 50% (not less than 1 game(s))\n"),
                  std::string::npos)
            << show.out;
    }
    show = dir.Run({"show", "golden.kvb", "4k3/8/8/8/8/8/8/4K3 w - -"});
    EXPECT_NE(show.out.find("No moves from current pos in book\n"), std::string::npos) << show.out;
    // Looking leaves the book as it was, even one that may not be written.
    chmod((dir.path + "/golden.kvb").c_str(), 0444);
    show = dir.Run({"show", "golden.kvb"});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_EQ(show.out.find("read-only"), std::string::npos) << show.out;
    EXPECT_EQ(ReadTestFile(dir.path + "/golden.kvb"), TestBookBytes(GoldenVersion1Book()));
}

// A FIFO in place of an input would block the open (no writer) or feed the
// tool for ever: it is refused as no regular file, at once. The limit only
// turns a hang into a failure.
TEST(BookTool, FifoInputsAreRefusedWithoutWaiting) {
    ToolDirectory dir;
    for (const char* name : {"g.pgn", "b.bin", "k.kvb"})
        ASSERT_EQ(mkfifo((dir.path + "/" + name).c_str(), 0644), 0) << name;
    const std::set<std::string> files = dir.Files();
    struct Case {
        std::vector<std::string> args;
        const char* name;
    };
    const Case cases[] = {
        {{"from-pgn", "g.pgn", "-o", "x.kvb"}, "g.pgn"},
        {{"from-polyglot", "b.bin", "-o", "x.kvb"}, "b.bin"},
        {{"show", "k.kvb"}, "k.kvb"},
    };
    for (const Case& c : cases) {
        const ToolRun run = dir.Run(c.args, 30);
        EXPECT_EQ(run.exitCode, 1) << c.name << (run.exitCode == 124 ? ": blocked" : "");
        EXPECT_EQ(run.err, std::string("korvalent-book: ") + c.name + ": not a regular file\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.Files(), files) << c.name;
    }
}

// The book is never written over one of its inputs, whatever name -o gives
// that file: the same name, another path, a symbolic or a hard link. The
// run stops before it reads or writes anything.
TEST(BookTool, OutputThatIsAnInputIsRefused) {
    ToolDirectory dir;
    dir.Put("games.pgn", RoundTripPgn);
    dir.Put("other.pgn", RoundTripPgn);
    const std::string polyglot(32, '\1');
    dir.Put("book.bin", polyglot);
    ASSERT_EQ(symlink("games.pgn", (dir.path + "/link.pgn").c_str()), 0);
    ASSERT_EQ(link((dir.path + "/games.pgn").c_str(), (dir.path + "/hard.pgn").c_str()), 0);
    const std::set<std::string> files = dir.Files();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"from-pgn", "games.pgn", "-o", "games.pgn"}, "-o games.pgn names the input file games.pgn"},
        {{"from-pgn", "games.pgn", "-o", "./games.pgn"}, "-o ./games.pgn names the input file games.pgn"},
        {{"from-pgn", "games.pgn", "-o", dir.path + "/games.pgn"},
         "-o " + dir.path + "/games.pgn names the input file games.pgn"},
        {{"from-pgn", "games.pgn", "-o", "link.pgn"}, "-o link.pgn names the input file games.pgn"},
        {{"from-pgn", "link.pgn", "-o", "games.pgn"}, "-o games.pgn names the input file link.pgn"},
        {{"from-pgn", "hard.pgn", "-o", "games.pgn"}, "-o games.pgn names the input file hard.pgn"},
        {{"from-pgn", "other.pgn", "games.pgn", "-o", "../work/games.pgn"},
         "-o ../work/games.pgn names the input file games.pgn"},
        {{"from-polyglot", "book.bin", "-o", "./book.bin"}, "-o ./book.bin names the input file book.bin"},
    };
    for (const Case& c : cases) {
        const ToolRun run = dir.Run(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_EQ(run.err, "korvalent-book: " + c.message + "; nothing written\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadTestFile(dir.path + "/games.pgn"), RoundTripPgn) << c.message;
        EXPECT_EQ(ReadTestFile(dir.path + "/other.pgn"), RoundTripPgn) << c.message;
        EXPECT_EQ(ReadTestFile(dir.path + "/book.bin"), polyglot) << c.message;
        EXPECT_EQ(dir.Files(), files) << c.message;
    }
}

// A Polyglot book of one entry: e2e4 from the start position, whose key
// (0x463B96181691FC9C) is the one published with the format.
const std::string StartPolyglotEntry("\x46\x3B\x96\x18\x16\x91\xFC\x9C\x03\x1C\x00\x01\0\0\0\0", 16);

// What -o names and must never be replaced: a device (as root, mknod makes
// one, and /dev/null itself), a FIFO (the open would block, the rename would
// put a file in its place), a directory, a read-only book, and the same
// behind a link or a link loop. Each is refused at once with one line that
// names it and says why, and is left exactly as it was.
TEST(BookTool, HostileOutputsAreRefused) {
    ToolDirectory dir;
    dir.Put("games.pgn", RoundTripPgn);
    const std::string oldBook = TestBookBytes(GoldenVersion1Book());
    dir.Put("ro.kvb", oldBook);
    chmod((dir.path + "/ro.kvb").c_str(), 0444);
    ASSERT_EQ(mkfifo((dir.path + "/fifo.kvb").c_str(), 0644), 0);
    mkdir((dir.path + "/folder").c_str(), 0755);
    ASSERT_EQ(symlink("fifo.kvb", (dir.path + "/to-fifo.kvb").c_str()), 0);
    ASSERT_EQ(symlink("ro.kvb", (dir.path + "/to-ro.kvb").c_str()), 0);
    ASSERT_EQ(symlink("loop.kvb", (dir.path + "/loop.kvb").c_str()), 0);
    // Only root makes device files (and a container may forbid even that).
    const bool device =
        geteuid() == 0 && mknod((dir.path + "/nulldev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const auto identity = [](const std::string& path) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) return std::string("missing");
        return std::to_string(info.st_ino) + "/" + std::to_string(info.st_mode) + "/" +
               std::to_string(info.st_rdev) + "/" + std::to_string(info.st_size);
    };
    const auto hiddenInDev = [] {
        std::set<std::string> names;
        for (const std::string& name : DirectoryNames("/dev"))
            if (name.rfind(".null.", 0) == 0) names.insert(name);
        return names;
    };
    const std::set<std::string> files = dir.Files();
    const std::string devNull = identity("/dev/null");
    const std::set<std::string> devHidden = hiddenInDev();

    struct Case {
        std::string output;
        std::string message;
        bool deviceFile;
    };
    const Case cases[] = {
        {"nulldev", "nulldev: not a regular file", true},
        {"fifo.kvb", "fifo.kvb: not a regular file", false},
        // Only tried once a device and a FIFO of our own were refused: a
        // tool that replaced them would replace the system's /dev/null too.
        {"/dev/null", "/dev/null: not a regular file", false},
        {"folder", "folder: not a regular file", false},
        {"ro.kvb", "ro.kvb: read-only file", false},
        {"to-fifo.kvb", "to-fifo.kvb (a link to fifo.kvb): not a regular file", false},
        {"to-ro.kvb", "to-ro.kvb (a link to ro.kvb): read-only file", false},
        {"loop.kvb", "loop.kvb: " + std::string(std::strerror(ELOOP)), false},
    };
    for (const Case& c : cases) {
        if (c.deviceFile && !device) continue;
        if (c.output == "/dev/null" && HasFailure()) continue;
        for (const char* verb : {"from-pgn", "from-polyglot"}) {
            const std::string input = std::string(verb) == "from-pgn" ? "games.pgn" : "book.bin";
            if (input == "book.bin") dir.Put("book.bin", StartPolyglotEntry);
            const std::string path = c.output[0] == '/' ? c.output : dir.path + "/" + c.output;
            const std::string before = identity(path);
            const ToolRun run = dir.Run({verb, input, "-o", c.output}, 30);
            EXPECT_EQ(run.exitCode, 1) << verb << " " << c.output << (run.exitCode == 124 ? ": blocked" : "");
            EXPECT_EQ(run.err, "korvalent-book: " + c.message + "; nothing written\n") << verb;
            EXPECT_EQ(run.out, "") << verb << " " << c.output;
            EXPECT_EQ(identity(path), before) << verb << " " << c.output;
            if (input == "book.bin") unlink((dir.path + "/book.bin").c_str());
        }
    }
    EXPECT_EQ(ReadTestFile(dir.path + "/ro.kvb"), oldBook);
    EXPECT_EQ(dir.Files(), files);
    EXPECT_EQ(identity("/dev/null"), devNull);
    EXPECT_EQ(hiddenInDev(), devHidden);
}

// A book kept as a symbolic link (to a shared book, through a chain of
// links, or to one not made yet) is written where the links lead, with the
// mode it had; the links stay links, and no temporary file is left in
// either directory.
TEST(BookTool, OutputThroughALinkWritesWhereItLeads) {
    ToolDirectory dir;
    dir.Put("games.pgn", RoundTripPgn);
    const std::string shared = dir.root + "/shared";
    mkdir(shared.c_str(), 0755);
    const std::string oldBook = TestBookBytes(GoldenVersion1Book());
    ASSERT_TRUE(WriteTestFile(shared + "/Book.kvb", oldBook));
    chmod((shared + "/Book.kvb").c_str(), 0640);
    ASSERT_EQ(symlink("../shared/Book.kvb", (dir.path + "/Book.kvb").c_str()), 0);
    ASSERT_EQ(symlink("Book.kvb", (dir.path + "/chain.kvb").c_str()), 0);
    ASSERT_EQ(symlink((shared + "/new.kvb").c_str(), (dir.path + "/new.kvb").c_str()), 0);
    const std::set<std::string> files = dir.Files();

    const ToolRun alone = dir.Run({"from-pgn", "games.pgn", "-o", dir.root + "/alone.kvb"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const std::string made = ReadTestFile(dir.root + "/alone.kvb");
    ASSERT_NE(made, oldBook);

    struct Case {
        const char* output;
        const char* written;  // in the shared directory
    };
    const Case cases[] = {{"Book.kvb", "Book.kvb"}, {"chain.kvb", "Book.kvb"}, {"new.kvb", "new.kvb"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTestFile(shared + "/Book.kvb", oldBook));
        const ToolRun run = dir.Run({"from-pgn", "games.pgn", "-o", c.output});
        EXPECT_EQ(run.exitCode, 0) << c.output << ": " << run.err;
        EXPECT_EQ(ReadTestFile(shared + "/" + c.written), made) << c.output;
        EXPECT_EQ(dir.Files(), files) << c.output;
        struct stat info;
        for (const char* link : {"Book.kvb", "chain.kvb", "new.kvb"}) {
            ASSERT_EQ(lstat((dir.path + "/" + link).c_str(), &info), 0);
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.output << ": " << link << " is no longer a link";
        }
        ASSERT_EQ(stat((shared + "/Book.kvb").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u) << c.output;
    }
    EXPECT_EQ(DirectoryNames(shared), (std::set<std::string>{"Book.kvb", "new.kvb"}));
    EXPECT_EQ(EngineListings(dir.path + "/new.kvb", {"d2d4"})[0], "1 moves from current pos in book:\nd7d5 ?\n");
}

// Starts korvalent-book in dir as RunTool does, without waiting for it,
// asked to stop itself once the new book is whole in its temporary file;
// `ignored` (0 for none) is ignored as nohup ignores SIGHUP, and the other
// signals the tool cleans up after have their default action.
pid_t StartToolStoppingBeforeRename(const std::string& dir, const std::vector<std::string>& args,
                                    int ignored) {
    std::vector<std::string> words = {KORVALENT_BOOK_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = dir + "/../tool.out", err = dir + "/../tool.err";
    const pid_t pid = fork();
    if (pid != 0) return pid;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        signal(signalNumber, signalNumber == ignored ? SIG_IGN : SIG_DFL);
    setenv("KORVALENT_BOOK_STOP_BEFORE_RENAME", "1", 1);
    if (chdir(dir.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
        _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
}

// SIGINT, SIGTERM or SIGHUP while the new book sits in its temporary file
// (the run holds there by itself, so the signal lands in that window on a
// machine however loaded): the temporary file goes, the run ends by that
// signal as it would have, and the old book stays as it was, also where the
// book is written through a link into another directory. A signal the tool
// was started to ignore stays ignored: that run goes on and replaces the book.
TEST(BookTool, SignalWhileWritingLeavesNoTemporaryFile) {
    ToolDirectory dir;
    dir.Put("games.pgn", RoundTripPgn);
    const std::string shared = dir.root + "/shared";
    mkdir(shared.c_str(), 0755);
    ASSERT_EQ(symlink("../shared/Book.kvb", (dir.path + "/link.kvb").c_str()), 0);
    const std::string oldBook = TestBookBytes(GoldenVersion1Book());
    const auto hidden = [](const std::string& where) {
        std::set<std::string> names;
        for (const std::string& name : DirectoryNames(where))
            if (name[0] == '.') names.insert(name);
        return names;
    };

    struct Case {
        int signalNumber;
        const char* output;
        bool ignored;
    };
    const Case cases[] = {
        {SIGINT, "Book.kvb", false},  {SIGTERM, "Book.kvb", false}, {SIGHUP, "Book.kvb", false},
        {SIGTERM, "link.kvb", false}, {SIGHUP, "Book.kvb", true},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(strsignal(c.signalNumber)) + " -o " + c.output +
                                  (c.ignored ? " (ignored)" : "");
        const std::string book = std::string(c.output) == "link.kvb" ? shared + "/Book.kvb" : dir.path + "/Book.kvb";
        const std::string bookDir = book.substr(0, book.rfind('/'));
        ASSERT_TRUE(WriteTestFile(book, oldBook));
        const std::set<std::string> files = dir.Files();
        const pid_t pid = StartToolStoppingBeforeRename(dir.path, {"from-pgn", "games.pgn", "-o", c.output},
                                                        c.ignored ? c.signalNumber : 0);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << label << ": the run did not stop before the rename";
        // The new book is there, under its temporary name.
        const std::set<std::string> temporary = hidden(bookDir);
        ASSERT_EQ(temporary.size(), 1u) << label;
        EXPECT_EQ(temporary.begin()->rfind(".Book.kvb.", 0), 0u) << label;

        kill(pid, c.signalNumber);
        kill(pid, SIGCONT);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ": status " << status;
            EXPECT_NE(ReadTestFile(book), oldBook) << label;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signalNumber) << label << ": status " << status;
            EXPECT_EQ(ReadTestFile(book), oldBook) << label;
        }
        EXPECT_EQ(hidden(bookDir), std::set<std::string>()) << label;
        EXPECT_EQ(dir.Files(), files) << label;
    }
}

// A book cut short is no book for "show" either: one line names the file
// and the first list that does not fit, and nothing is listed.
TEST(BookTool, ShowRefusesABookCutShort) {
    // 103 bytes: lists at 72 (2 moves), 81 (4) and 98 (1).
    const std::string golden = TestBookBytes(GoldenVersion1Book());
    ASSERT_EQ(golden.size(), 103u);
    struct Case {
        size_t length;
        const char* fault;
    };
    const Case cases[] = {
        {102, "the move list at byte 98 (1 moves) runs past the end of the file (102 bytes)"},
        {90, "the move list at byte 81 (4 moves) runs past the end of the file (90 bytes)"},
        {72, "a move list at byte 72 lies past the end of the file (72 bytes)"},
        {69, "its index of 3 positions runs past the end of the file (69 bytes)"},
    };
    ToolDirectory dir;
    for (const Case& c : cases) {
        dir.Put("cut.kvb", golden.substr(0, c.length));
        const ToolRun run = dir.Run({"show", "cut.kvb"});
        EXPECT_EQ(run.exitCode, 1) << c.length;
        EXPECT_EQ(run.err, std::string("korvalent-book: cut.kvb: ") + c.fault + "\n");
        EXPECT_EQ(run.out, "") << c.length;
    }
}

// Only the king castles. In a game set up with the king off e1 (a Chess960
// position, as the "rk2r3/8/8/8/8/8/8/RK2R3 w AEae" has it), O-O-O
// is an illegal move that ends the game with a warning, never the rook's
// move from e1 to c1; a king on e1 castles as always.
TEST(BookTool, CastlingIsOnlyTheKingsMove) {
    ToolDirectory dir;
    const char* chess960 = "rk2r3/8/8/8/8/8/8/RK2R3 w - - 0 1";
    dir.Put("games.pgn",
            "[Event \"960\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n[FEN \"rk2r3/8/8/8/8/8/8/RK2R3 w AEae - 0 1\"]\n\n"
            "1. O-O-O 1-0\n\n"
            "[Event \"castled\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n[FEN \"r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1\"]\n\n"
            "1. O-O-O 1-0\n");
    const auto before = DirectoryDigest(dir.path);
    const ToolRun made = dir.Run({"from-pgn", "games.pgn", "-o", "Book.kvb"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "korvalent-book: games.pgn: game 1: illegal move 1.O-O-O; the rest of the game is left out\n");
    EXPECT_EQ(made.out, "Book.kvb: 1 positions, 1 moves, from 2 games up to ply 30, 1 cut short at a faulty move\n");

    const ToolRun rook = dir.Run({"show", "Book.kvb", chess960});
    EXPECT_NE(rook.out.find("No moves from current pos in book\n"), std::string::npos) << rook.out;
    const ToolRun king = dir.Run({"show", "Book.kvb", "r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1"});
    EXPECT_NE(king.out.find("1 moves from current pos in book:\ne1c1 "), std::string::npos) << king.out;
    auto after = DirectoryDigest(dir.path);
    after.erase("Book.kvb");
    EXPECT_EQ(after, before);
}

// A run killed outright (SIGKILL, which no program can catch) leaves its
// temporary file, named for the book and the run's process: the next run
// that writes that book removes it and says so. A temporary name of a run
// still going, another book's and a link are left alone.
TEST(BookTool, ATemporaryFileOfAKilledRunIsRemovedByTheNextRun) {
    ToolDirectory dir;
    dir.Put("games.pgn", RoundTripPgn);
    const pid_t pid = StartToolStoppingBeforeRename(dir.path, {"from-pgn", "games.pgn", "-o", "Book.kvb"}, 0);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::set<std::string> left = dir.Files();
    left.erase("games.pgn");
    ASSERT_EQ(left.size(), 1u);
    const std::string stale = *left.begin();
    EXPECT_EQ(stale.rfind(".Book.kvb.tmp-" + std::to_string(pid) + "-", 0), 0u) << stale;

    const std::string living = ".Book.kvb.tmp-" + std::to_string(getpid()) + "-abcdef";
    const std::string otherBook = ".Other.kvb.tmp-" + std::to_string(pid) + "-abcdef";
    const std::string linked = ".Book.kvb.tmp-" + std::to_string(pid) + "-linked";
    dir.Put(living.c_str(), "a run still going");
    dir.Put(otherBook.c_str(), "another book's");
    ASSERT_EQ(symlink("games.pgn", (dir.path + "/" + linked).c_str()), 0);
    auto before = DirectoryDigest(dir.path);

    const ToolRun run = dir.Run({"from-pgn", "games.pgn", "-o", "Book.kvb"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "korvalent-book: removed " + stale + ", left by a run that was killed while it wrote Book.kvb\n");
    auto after = DirectoryDigest(dir.path);
    EXPECT_EQ(after.count("Book.kvb"), 1u);
    after.erase("Book.kvb");
    before.erase(stale);
    EXPECT_EQ(after, before);
}

// A Polyglot entry: key, move from-to in coordinates, weight (big-endian, as
// the format has it; the learn field 0).
std::string PolyglotEntryBytes(u64 key, const char* move, u16 weight) {
    const u16 word = u16(TestSquare(move + 2) | TestSquare(move) << 6);
    std::string bytes;
    for (i32 shift = 56; shift >= 0; shift -= 8) bytes += char((key >> shift) & 0xFF);
    for (const u16 half : {word, weight}) {
        bytes += char(half >> 8);
        bytes += char(half & 0xFF);
    }
    return bytes + std::string(4, '\0');
}

// Six plies of a Polyglot book, 1.e4 d5 2.e5 f5 3.Ke2 Kf7, under the keys
// published with the format for these positions.
std::string PublishedLinePolyglotBook() {
    return PolyglotEntryBytes(0x463B96181691FC9Cull, "e2e4", 10) +
           PolyglotEntryBytes(0x823C9B50FD114196ull, "d7d5", 10) +
           PolyglotEntryBytes(0x0756B94461C50FB0ull, "e4e5", 10) +
           PolyglotEntryBytes(0x662FAFB965DB29D4ull, "f7f5", 10) +
           PolyglotEntryBytes(0x22A48B5A8E47FF78ull, "e1e2", 10) +
           PolyglotEntryBytes(0x652A607CA3F242C1ull, "e8f7", 10);
}

// A disk that fills up (a file-size limit smaller than the new book): the
// run says so and fails (exit 1) rather than being killed by SIGXFSZ, the
// temporary file is gone and the old book and the inputs are as they were.
TEST(BookTool, AFullDiskIsSaidAndLeavesEveryFileAsItWas) {
    ToolDirectory dir;
    dir.Put("games.pgn", RoundTripPgn);
    dir.Put("book.bin", PublishedLinePolyglotBook());
    dir.Put("Book.kvb", TestBookBytes(GoldenVersion1Book()));

    // Without a limit: the two books are larger than the limit below (and
    // the tool's one line on standard error is not).
    constexpr rlim_t Limit = 120;
    for (const char* input : {"games.pgn", "book.bin"}) {
        ToolDirectory free;
        free.Put(input, ReadTestFile(dir.path + "/" + input));
        const ToolRun made = free.Run({input == std::string("book.bin") ? "from-polyglot" : "from-pgn", input,
                                       "-o", "Book.kvb"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        ASSERT_GT(ReadTestFile(free.path + "/Book.kvb").size(), Limit) << input;
    }

    for (const char* verb : {"from-pgn", "from-polyglot"}) {
        const std::string input = verb == std::string("from-pgn") ? "games.pgn" : "book.bin";
        const auto before = DirectoryDigest(dir.path);
        ToolRun run;
        {
            const FileSizeLimit limit(Limit);
            run = dir.Run({verb, input, "-o", "Book.kvb"});
        }
        EXPECT_EQ(run.exitCode, 1) << verb << ": " << run.err;
        EXPECT_EQ(run.err, "korvalent-book: cannot write Book.kvb: File too large; nothing written\n") << verb;
        EXPECT_EQ(run.out, "") << verb;
        EXPECT_EQ(DirectoryDigest(dir.path), before) << verb;
    }
}

// A Polyglot book is read into memory: one too large for this machine is
// refused with its size (here a sparse file of a tebibyte, which takes no
// room on disk), instead of the run ending in an allocation failure.
TEST(BookTool, APolyglotBookTooLargeForMemoryIsRefusedWithItsSize) {
    ToolDirectory dir;
    const std::string path = dir.Put("huge.bin", StartPolyglotEntry);
    constexpr off_t Size = off_t(1) << 40;
    if (truncate(path.c_str(), Size) != 0) GTEST_SKIP() << "no sparse file of 1 TiB here: " << std::strerror(errno);
    const ToolRun run = dir.Run({"from-polyglot", "huge.bin", "-o", "Book.kvb"});
    struct stat info;
    const bool kept = stat(path.c_str(), &info) == 0 && info.st_size == Size;
    // A failed test keeps its directory: not with a file of that size in it.
    unlink(path.c_str());
    EXPECT_TRUE(kept);
    EXPECT_EQ(dir.Files(), std::set<std::string>());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.rfind("korvalent-book: huge.bin: 1099511627776 bytes is too large: the book is read into "
                            "memory, and this machine takes at most ",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find(" bytes (a quarter of its memory); nothing written\n"), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
}

}  // namespace
