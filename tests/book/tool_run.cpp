/*
 * Test helpers that run the book tool and the engine as child processes and inspect what they
 * produce. A ToolDirectory makes a scratch root with a work folder; Put stages input files there
 * and Files lists its contents. RunTool runs the tool inside that folder through the shell under a
 * timeout, saving stdout and stderr one level up. EngineListings sends each move line to the
 * engine as its own game and splits the output into one listing per line.
 */
#include "book/tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "book/test_book.h"
#include "support/engine_process.h"

namespace {

// Wraps the word in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ToolRun RunTool(const std::string& dir, const std::vector<std::string>& args, int seconds) {
    std::string command = "cd " + Quoted(dir) + " && timeout -k 5 " + std::to_string(seconds) + " " +
                          Quoted(KORVALENT_BOOK_TOOL);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    // Captured output is written to the parent of dir, which keeps it out of the names Files
    // returns for the work folder.
    command += " > ../tool.out 2> ../tool.err";
    const int status = std::system(command.c_str());
    ToolRun run;
    // exitCode is -1 when the shell did not exit normally, for example when it was ended by a
    // signal.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadTestFile(dir + "/../tool.out");
    run.err = ReadTestFile(dir + "/../tool.err");
    return run;
}

ToolDirectory::ToolDirectory() : root(MakeScratchDir()), path(root + "/work") {
    mkdir(path.c_str(), 0755);
}

std::string ToolDirectory::Put(const char* name, const std::string& bytes) const {
    EXPECT_TRUE(WriteTestFile(path + "/" + name, bytes));
    return path + "/" + name;
}

std::set<std::string> DirectoryNames(const std::string& path) {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
        closedir(dir);
    }
    // readdir also reports the . and .. entries, so they are removed; a path that cannot be opened
    // gives an empty set.
    names.erase(".");
    names.erase("..");
    return names;
}

std::set<std::string> ToolDirectory::Files() const { return DirectoryNames(path); }

size_t Lines(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

std::vector<std::string> EngineListings(const std::string& book,
                                        const std::vector<std::string>& lines) {
    const std::string dir = MakeScratchDir();
    EXPECT_TRUE(WriteTestFile(dir + "/Book.kvb", ReadTestFile(book)));
    EXPECT_TRUE(WriteTestFile(dir + "/Korvalent.ini", "UseBookLearning = off\n"));
    std::string input;
    for (const std::string& moves : lines) {
        // Each line becomes a separate game: new and force, then one command per
        // whitespace-separated move, then bkm.
        input += "new\nforce\n";
        std::istringstream words(moves);
        for (std::string move; words >> move;) input += move + "\n";
        input += "bkm\n";
    }
    const EngineRun run = RunEngine(input + "quit\n", 60, dir);
    // Each listing runs from its "Current nhash1" line to the next.
    std::vector<std::string> listings;
    size_t at = run.output.find("Current nhash1");
    while (at != std::string::npos) {
        // The body starts after the header line and ends at the next header, or at the end of the
        // output for the last listing.
        const size_t body = run.output.find('\n', at) + 1;
        const size_t next = run.output.find("Current nhash1", body);
        listings.push_back(run.output.substr(body, next == std::string::npos ? std::string::npos : next - body));
        at = next;
    }
    // A count mismatch fails the test and prints the whole engine output.
    EXPECT_EQ(listings.size(), lines.size()) << run.output;
    return listings;
}

bool ContinuousIntegrationRun() {
    const char* ci = std::getenv("CI");
    // Only the exact value true counts; an unset variable or any other value gives false.
    return ci != nullptr && std::string(ci) == "true";
}
