/*
 * Checks the platform layer. It covers turning Windows-style paths into POSIX ones, opening files
 * whose names differ only in case or carry trailing blanks, and refusing anything but regular
 * files. It also covers directory identity, both clocks, polling and reading standard input,
 * terminal detection, ignored signals and the wording of system errors. File tests work in a
 * scratch directory that mkdtemp makes under the working directory and that is removed when the
 * test ends, so case-insensitive lookups see only the files each test creates. Expected paths are
 * spelled as the file system has them, which shows the lookup resolved the case.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "support/piped_stdin.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Platform, TranslatePathTurnsWindowsPathsIntoRelativeOnes) {
    struct Case {
        const char* windowsPath;
        const char* expected;
    };
    // A drive letter and the root after it are dropped, so "C:\work\source.pgn" becomes
    // "work/source.pgn". A bare drive or drive root becomes "./". Paths without a drive keep their
    // form, with backslashes turned into slashes.
    const Case cases[] = {
        {"c:\\tablebases\\", "tablebases/"},
        {".\\book.kvb", "./book.kvb"},
        {"C:\\work\\source.pgn", "work/source.pgn"},
        {"D:tb\\six", "tb/six"},
        {"e:/tb", "tb"},
        {"c:\\", "./"},
        {"c:", "./"},
        {"Book.kvb", "Book.kvb"},
        {"..\\tb\\", "../tb/"},
        {"tb\\sub\\kqk.nbw", "tb/sub/kqk.nbw"},
        {"/var/tb/", "/var/tb/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslatePath(c.windowsPath), c.expected) << c.windowsPath;
    }
}

// A fresh directory under the working directory, removed again at the end.
struct ScratchDirectory {
    std::string name;
    ScratchDirectory() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array
        // rather than a string literal.
        char pattern[] = "platform_test_XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        name = pattern;
    }
    // remove_all also deletes the files, FIFOs and subdirectories the test left inside.
    ~ScratchDirectory() { std::filesystem::remove_all(name); }
};

void WriteFile(const std::string& path, const char* text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(text, file);
    fclose(file);
}

std::string ReadAll(FILE* file) {
    std::string text;
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) text += char(c);
    return text;
}

TEST(Platform, OpenFileTranslatedFindsNamesRegardlessOfCase) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.name + "/TableBases");
    WriteFile(scratch.name + "/TableBases/KQK.nbw", "kqk");
    WriteFile(scratch.name + "/book.kvb", "book");

    struct Case {
        std::string path;
        const char* mode;
        const char* expected;  // nullptr: must not open
    };
    // Prefixing "c:\" gives a Windows spelling that translates back to the relative scratch
    // directory.
    const std::string windowsDir = "c:\\" + scratch.name;
    // Every spelling that differs from the stored name only in case opens the same file, in read
    // and update modes alike. A missing file or missing directory yields nullptr.
    const Case cases[] = {
        {windowsDir + "\\TableBases\\KQK.nbw", "rb", "kqk"},
        {windowsDir + "\\tablebases\\kqk.NBW", "rb", "kqk"},
        {windowsDir + "\\TABLEBASES\\kqk.nbw", "r+b", "kqk"},
        {scratch.name + "/tablebases/Kqk.nbw", "r", "kqk"},
        {windowsDir + "\\BOOK.KVB", "rb", "book"},
        {windowsDir + "\\tablebases\\krk.nbw", "rb", nullptr},
        {windowsDir + "\\nowhere\\kqk.nbw", "rb", nullptr},
    };
    for (const Case& c : cases) {
        FILE* file = OpenFileTranslated(c.path.c_str(), c.mode);
        // A file opened where none was expected is closed, so the loop leaks no stream.
        if (!c.expected) {
            EXPECT_EQ(file, nullptr) << c.path;
            if (file) fclose(file);
            continue;
        }
        ASSERT_NE(file, nullptr) << c.path << " " << c.mode;
        EXPECT_EQ(ReadAll(file), c.expected) << c.path;
        fclose(file);
    }

    // A write creates the name exactly as given, beside the existing file.
    FILE* created = OpenFileTranslated((windowsDir + "\\Book.kvb").c_str(), "wb");
    ASSERT_NE(created, nullptr);
    fclose(created);
    EXPECT_TRUE(std::filesystem::exists(scratch.name + "/Book.kvb"));
    EXPECT_TRUE(std::filesystem::exists(scratch.name + "/book.kvb"));
}

TEST(Platform, OpenFileTrimmingBlanksTriesTheNameAsGivenFirst) {
    ScratchDirectory scratch;
    WriteFile(scratch.name + "/book.kvb", "book");
    WriteFile(scratch.name + "/blank.kvb ", "with blank");
    WriteFile(scratch.name + "/blank.kvb", "without blank");
    struct Case {
        std::string path;
        const char* expected;  // nullptr: must not open
    };
    // Trailing blanks, tabs, CR and LF are stripped only when the name as given fails. "blank.kvb
    // " exists and opens as it stands, but "blank.kvb  " with two blanks does not, so it falls
    // back to "blank.kvb". Leading blanks are kept, and a name of blanks alone opens nothing.
    const Case cases[] = {
        {scratch.name + "/book.kvb", "book"},
        {scratch.name + "/book.kvb ", "book"},
        {scratch.name + "/book.kvb \t\r\n", "book"},
        {"c:\\" + scratch.name + "\\BOOK.KVB  ", "book"},
        {scratch.name + "/blank.kvb ", "with blank"},
        {scratch.name + "/blank.kvb  ", "without blank"},
        {scratch.name + "/ book.kvb", nullptr},
        {scratch.name + "/missing.kvb ", nullptr},
        {"   ", nullptr},
    };
    for (const Case& c : cases) {
        FILE* file = OpenFileTrimmingBlanks(c.path.c_str(), "rb");
        if (!c.expected) {
            EXPECT_EQ(file, nullptr) << c.path;
            if (file) fclose(file);
            continue;
        }
        ASSERT_NE(file, nullptr) << c.path;
        EXPECT_EQ(ReadAll(file), c.expected) << c.path;
        fclose(file);
    }
}

// Only regular files are opened, and the open never waits: a FIFO without
// a writer would block fopen itself, and reads from one would wait for ever.
TEST(Platform, OpenRegularFileRefusesFifosDevicesAndDirectories) {
    ScratchDirectory scratch;
    const std::string dir = scratch.name;
    WriteFile(dir + "/Book.kvb", "book");
    // One FIFO has an upper-case name, so a lower-case request must find it through the case
    // lookup before refusing it.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir + "/LEARN.KV1").c_str(), 0644), 0);
    // A directory with a file-like name shows that a matching name alone is not enough to open.
    std::filesystem::create_directory(dir + "/kqk.nbw");
    std::filesystem::create_directory(dir + "/Work");
    struct Case {
        std::string path;
        const char* mode;
        OpenFailure failure;
        std::string openedPath;  // the path as the file system has it
    };
    // openedPath is the case-resolved path even when opening fails, as "learn.kv1" gives
    // "LEARN.KV1". A name that is not there keeps the spelling given.
    const Case cases[] = {
        {"c:\\" + dir + "\\BOOK.KVB", "rb", OpenFailure::None, dir + "/Book.kvb"},
        {dir + "/Book.kvb", "r+b", OpenFailure::None, dir + "/Book.kvb"},
        {dir + "/fifo", "rb", OpenFailure::NotRegular, dir + "/fifo"},
        {dir + "/fifo", "r+b", OpenFailure::NotRegular, dir + "/fifo"},
        {dir + "/fifo", "a", OpenFailure::NotRegular, dir + "/fifo"},
        {dir + "/fifo", "wb", OpenFailure::NotRegular, dir + "/fifo"},
        {dir + "/learn.kv1", "rb+", OpenFailure::NotRegular, dir + "/LEARN.KV1"},
        {dir + "/kqk.nbw", "rb", OpenFailure::NotRegular, dir + "/kqk.nbw"},
        {"/dev/null", "rb", OpenFailure::NotRegular, "/dev/null"},
        {dir + "/missing", "rb", OpenFailure::Missing, dir + "/missing"},
        {dir + "/missing/deeper", "wb", OpenFailure::Missing, dir + "/missing/deeper"},
        // Writes create the name as given; "x" only a name not yet there.
        {dir + "/new.log", "a", OpenFailure::None, dir + "/new.log"},
        {dir + "/Book.kvb", "wbx", OpenFailure::CannotOpen, dir + "/Book.kvb"},
        {dir + "/created", "wbx", OpenFailure::None, dir + "/created"},
        // An append goes to the file that is there, in any case; a new file
        // into the folder that is there, in any case.
        {"c:\\" + dir + "\\BOOK.KVB", "a", OpenFailure::None, dir + "/Book.kvb"},
        {"c:\\" + dir + "\\WORK\\new.csv", "a", OpenFailure::None, dir + "/Work/new.csv"},
        {dir + "/work/NEW.CSV", "a", OpenFailure::None, dir + "/Work/new.csv"},
        {dir + "/work/made", "wbx", OpenFailure::None, dir + "/Work/made"},
        {dir + "/work/MADE", "wb", OpenFailure::None, dir + "/Work/MADE"},
        {dir + "/nowhere/made", "a", OpenFailure::Missing, dir + "/nowhere/made"},
    };
    for (const Case& c : cases) {
        const OpenedFile opened = OpenRegularFile(c.path.c_str(), c.mode);
        EXPECT_EQ(opened.failure, c.failure) << c.path << " " << c.mode;
        // A stream comes back exactly when the failure is None.
        EXPECT_EQ(opened.file != nullptr, c.failure == OpenFailure::None) << c.path << " " << c.mode;
        EXPECT_EQ(opened.path, c.openedPath) << c.path << " " << c.mode;
        if (opened.file) fclose(opened.file);
    }
    // The stream of a regular file works as fopen's: reads, and writes in place.
    OpenedFile book = OpenRegularFile((dir + "/Book.kvb").c_str(), "r+b");
    ASSERT_NE(book.file, nullptr);
    EXPECT_EQ(ReadAll(book.file), "book");
    // C requires a positioning call between reading and writing on an update stream. Writing "BO"
    // over the first two bytes without truncating leaves "BOok".
    fseek(book.file, 0, SEEK_SET);
    fputs("BO", book.file);
    fclose(book.file);
    book = OpenRegularFile((dir + "/Book.kvb").c_str(), "rb");
    EXPECT_EQ(ReadAll(book.file), "BOok");
    fclose(book.file);
    // Trailing blanks are dropped only when the name as given is missing.
    EXPECT_EQ(OpenRegularFileTrimmingBlanks((dir + "/fifo  ").c_str(), "rb").failure, OpenFailure::NotRegular);
    // The CR counts as a trailing blank, and the returned path is the trimmed one.
    OpenedFile trimmed = OpenRegularFileTrimmingBlanks((dir + "/Book.kvb \r").c_str(), "rb");
    ASSERT_NE(trimmed.file, nullptr);
    EXPECT_EQ(trimmed.path, dir + "/Book.kvb");
    fclose(trimmed.file);
}

TEST(Platform, DirectoryIdentityIsTheSameForEverySpelling) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.name + "/Tables");
    FileIdentity first, other;
    ASSERT_TRUE(DirectoryIdentity((scratch.name + "/Tables").c_str(), &first));
    for (const std::string& path : {scratch.name + "/tables/", "c:\\" + scratch.name + "\\TABLES",
                                    "./" + scratch.name + "/./Tables"}) {
        ASSERT_TRUE(DirectoryIdentity(path.c_str(), &other)) << path;
        EXPECT_EQ(other, first) << path;
    }
    // An empty path still yields an identity, one that differs from the scratch subdirectory's.
    ASSERT_TRUE(DirectoryIdentity("", &other));
    EXPECT_FALSE(other == first);
    // A missing name fails, and so does a regular file, since only directories have a directory
    // identity.
    EXPECT_FALSE(DirectoryIdentity((scratch.name + "/missing").c_str(), &other));
    WriteFile(scratch.name + "/file", "");
    EXPECT_FALSE(DirectoryIdentity((scratch.name + "/file").c_str(), &other));
}

TEST(Platform, FindFileCaseInsensitivePrefersTheExactName) {
    ScratchDirectory scratch;
    WriteFile(scratch.name + "/values.txt", "");
    WriteFile(scratch.name + "/VALUES.TXT", "");
    std::filesystem::create_directory(scratch.name + "/Tables");
    WriteFile(scratch.name + "/Tables/kqk.nbw", "");
    // The same answers with the listings kept (as during a tablebase scan)
    // as with each name looked up by itself.
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "listings kept" : "no listings kept");
        std::optional<DirectoryListingCache> listings;
        // The cache is only constructed here and never passed, so any effect it has on the lookups
        // comes from its lifetime in this scope.
        if (kept) listings.emplace();
        // Both spellings exist on disk, so each exact name must win over the other.
        EXPECT_EQ(FindFileCaseInsensitive(scratch.name + "/VALUES.TXT"), scratch.name + "/VALUES.TXT");
        EXPECT_EQ(FindFileCaseInsensitive(scratch.name + "/values.txt"), scratch.name + "/values.txt");
        // Of several inexact matches the choice is stable: the lexically first.
        EXPECT_EQ(FindFileCaseInsensitive(scratch.name + "/Values.txt"), scratch.name + "/VALUES.TXT");
        EXPECT_EQ(FindFileCaseInsensitive(scratch.name + "/tables/KQK.NBW"), scratch.name + "/Tables/kqk.nbw");
        // A path with "." and ".." segments comes back unchanged when it already matches exactly.
        EXPECT_EQ(FindFileCaseInsensitive("./" + scratch.name + "/../" + scratch.name + "/Tables/./kqk.nbw"),
                  "./" + scratch.name + "/../" + scratch.name + "/Tables/./kqk.nbw");
        EXPECT_EQ(FindFileCaseInsensitive(scratch.name + "/missing.txt"), "");
        // A regular file used as a directory gives no match, and an empty path gives none either.
        EXPECT_EQ(FindFileCaseInsensitive(scratch.name + "/values.txt/deeper"), "");
        EXPECT_EQ(FindFileCaseInsensitive(""), "");
        EXPECT_EQ(OpenRegularFile((scratch.name + "/tables/kqk.NBW").c_str(), "rb").path,
                  scratch.name + "/Tables/kqk.nbw");
        EXPECT_EQ(OpenRegularFile((scratch.name + "/Tables/krk.nbw").c_str(), "rb").failure, OpenFailure::Missing);
        fclose(OpenRegularFile((scratch.name + "/Tables/kqk.nbw").c_str(), "rb").file);
    }
}

TEST(Platform, NowMsIsMonotonicMilliseconds) {
    const i64 start = NowMs();
    i64 previous = start;
    // A thousand back-to-back calls must never go backwards.
    for (i32 i = 0; i < 1000; i++) {
        const i64 now = NowMs();
        EXPECT_GE(now, previous);
        previous = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const i64 elapsed = NowMs() - start;
    EXPECT_GE(elapsed, 30);
    // The upper bound is loose, so a slow or loaded machine still passes while a wrong unit would
    // fail.
    EXPECT_LT(elapsed, 5000);
}

TEST(Platform, WallTimeSecondsIsTheCurrentTime) {
    const i64 expected = i64(time(nullptr));
    // The two-second tolerance covers a second boundary crossed between the two readings.
    EXPECT_NEAR(double(WallTimeSeconds()), double(expected), 2.0);
}

TEST(Platform, StdinHasDataSeesLinesAndEndOfInput) {
    PipedStdin input;
    EXPECT_EQ(StdinHasData(0), 0);

    const i64 start = NowMs();
    // With nothing written, a 50 ms timeout must really wait; 45 leaves room for timer
    // granularity.
    EXPECT_EQ(StdinHasData(50), 0);
    EXPECT_GE(NowMs() - start, 45);

    ASSERT_EQ(write(input.writeEnd, "stop\n", 5), 5);
    EXPECT_EQ(StdinHasData(0), 1);
    // Zero and -1 timeouts both report ready data; -1 is tried only here, where something is
    // ready.
    EXPECT_EQ(StdinHasData(-1), 1);
    char buffer[16];
    EXPECT_EQ(ReadStdin(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "stop\n");
    // Draining the five bytes leaves nothing, so the poll is back to 0.
    EXPECT_EQ(StdinHasData(0), 0);

    // The GUI going away must wake the poll so the engine can see it.
    input.CloseWriteEnd();
    EXPECT_EQ(StdinHasData(0), 1);
    EXPECT_EQ(StdinHasData(-1), 1);
    // ReadStdin returns 0 at end of input, which is how the closed pipe shows up once the poll has
    // woken.
    EXPECT_EQ(ReadStdin(buffer, sizeof(buffer)), 0);
}

TEST(Platform, StdinIsTerminalOnlyForATerminal) {
    {
        PipedStdin input;
        // While the pipe stands in for standard input, stdin is no terminal.
        EXPECT_FALSE(IsTerminal(stdin));
    }
    // A file, a device that is no terminal, and a pseudo-terminal, each in
    // turn put in place of standard input.
    int master = -1, terminal = -1;
    // openpty gives a connected pair, and the terminal end is the one expected to count as a
    // terminal.
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    struct Case {
        const char* what;
        int descriptor;
        bool isTerminal;
    };
    const Case cases[] = {
        {"file", open(KORVALENT_SOURCE_DIR "/values.txt", O_RDONLY), false},
        {"/dev/null", open("/dev/null", O_RDONLY), false},
        {"pseudo-terminal", terminal, true},
    };
    // Standard input is saved with dup so dup2 can restore it after the loop.
    const int savedStdin = dup(0);
    ASSERT_GE(savedStdin, 0);
    for (const Case& c : cases) {
        // Standard input is put back after the loop, whatever fails here.
        const bool inPlace = c.descriptor >= 0 && dup2(c.descriptor, 0) == 0;
        EXPECT_TRUE(inPlace) << c.what;
        if (inPlace) {
            EXPECT_EQ(IsTerminal(stdin), c.isTerminal) << c.what;
        }
        // Descriptor 0 keeps its own reference after dup2, so the case's descriptor can be closed
        // here; this also closes the terminal end of the pair.
        if (c.descriptor >= 0) close(c.descriptor);
    }
    dup2(savedStdin, 0);
    close(savedStdin);
    close(master);
}

TEST(Platform, IgnoreSignalsIgnoresInterruptAndBrokenPipe) {
    struct sigaction oldInterrupt, oldPipe;
    // The old dispositions are saved and restored at the end, so later tests in this process keep
    // their previous handling.
    sigaction(SIGINT, nullptr, &oldInterrupt);
    sigaction(SIGPIPE, nullptr, &oldPipe);

    IgnoreSignals();
    for (int signalNumber : {SIGINT, SIGPIPE}) {
        struct sigaction current;
        sigaction(signalNumber, nullptr, &current);
        EXPECT_EQ(current.sa_handler, SIG_IGN) << signalNumber;
    }
    // Still alive after both arrive.
    raise(SIGINT);
    raise(SIGPIPE);

    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
}


// The reasons a message may give: the system's words, except those that
// xboard reads as the engine failing to start ("Permission denied", "No
// such file"), which would make it refuse the engine for a settings or
// learning file it cannot read.
TEST(Platform, SystemErrorTextAvoidsWhatXboardTakesForAFailedStart) {
    // EACCES and ENOENT get replacement words. The other three expect the system's strerror
    // wording unchanged.
    const std::pair<int, const char*> cases[] = {
        {EACCES, "no permission"},
        {ENOENT, "missing"},
        {ENOSPC, "No space left on device"},
        {EFBIG, "File too large"},
        {ELOOP, "Too many levels of symbolic links"},
    };
    for (const auto& [errorNumber, text] : cases) EXPECT_EQ(SystemErrorText(errorNumber), text) << errorNumber;
    // The same causes in the system's own words, as the file writer gives them.
    for (const auto& [errorNumber, text] : cases)
        EXPECT_EQ(EngineLineReason(std::strerror(errorNumber)), text) << errorNumber;
    EXPECT_EQ(EngineLineReason("not a regular file"), "not a regular file");
}

}  // namespace
