// The thin Linux layer: the clock, standard input, signals and the
// translation of the Windows-style paths found in settings and defaults.
// Nothing else in the engine calls the operating system directly.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/int_types.h"

// Milliseconds on a monotonic clock; only differences mean anything.
i64 NowMs();

// Milliseconds of processor time this process has used: beside the wall
// clock it tells time spent searching from time spent waiting for a core.
i64 ProcessCpuMs();

// Seconds since the epoch, for seeding the random choices.
i64 WallTimeSeconds();

// 1 when a read of standard input would not block (data, end of input or a
// hang-up), 0 when nothing came within timeoutMs (0: do not wait, -1: wait
// for ever).
i32 StdinHasData(i32 timeoutMs);

// Reads up to size bytes from standard input, retrying when interrupted by a
// signal: the number of bytes read, 0 at end of input, -1 on error.
i64 ReadStdin(char* buffer, i64 size);

// A zeroed block for a large table that is read at random (the hash
// tables), or nullptr when memory is short; freed with std::free. A block of
// a huge page or more starts on a huge-page boundary, and the kernel is
// asked to back it with huge pages where it can: a probe of such a table
// then seldom misses the address-translation cache as well. The advice may
// be refused, which changes nothing but the speed.
void* AllocateTableBlock(u64 bytes);

// A GUI may send SIGINT (xboard does) and may close its end of the pipe
// before the engine has written its last line; neither should kill us, and
// nor should a write beyond a file-size limit (IgnoreFileSizeSignal).
void IgnoreSignals();

// A write beyond the file-size limit (ulimit -f) then fails with EFBIG, which
// the writer reports, instead of SIGXFSZ ending the process without a word
// and leaving its temporary file behind.
void IgnoreFileSizeSignal();

// The machine's physical memory in bytes, 0 when the system does not say.
u64 PhysicalMemoryBytes();

// "c:\tablebases\" -> "tablebases/", ".\book.kvb" -> "./book.kvb":
// backslashes become slashes and a drive prefix is dropped, so the path is
// taken relative to the working directory.
std::string TranslatePath(const char* windowsPath);

// The existing file whose name matches path with each component compared
// without regard to case (an exact match wins), or "" when there is none.
std::string FindFileCaseInsensitive(const std::string& path);

// While one of these lives, the case-insensitive search lists each
// directory once and answers later look-ups from that listing (a scan of the
// tablebase path tries thousands of names in a few directories). Nested
// caches share the outermost one.
class DirectoryListingCache {
public:
    DirectoryListingCache();
    ~DirectoryListingCache();
    DirectoryListingCache(const DirectoryListingCache&) = delete;
    DirectoryListingCache& operator=(const DirectoryListingCache&) = delete;

private:
    bool owner = false;
};

// fopen of the translated path; a read or update mode that fails on the exact
// name retries with the case-insensitive match, since names written for a
// Windows file system often differ in case from the files on disk.
FILE* OpenFileTranslated(const char* path, const char* mode);

// OpenFileTranslated of the name as given and, when that fails, of the name
// without its trailing blanks: a file name read to the end of a settings or
// protocol line keeps the blanks that followed it, and a GUI's carriage
// return arrives as one.
FILE* OpenFileTrimmingBlanks(const char* path, const char* mode);

// 1 when the translated path names a directory (its components matched
// without regard to case); "" is the working directory.
bool IsDirectoryTranslated(const char* path);

// The name without its trailing blanks (blanks, tabs, CR, LF).
std::string TrimTrailingBlanks(const char* text);

// 1 when the open stream is a regular file (not a directory or a device).
bool IsRegularFile(FILE* file);

// How a text file begins. Windows editors start UTF-8 text with a
// byte-order mark (EF BB BF) and save "Unicode" text as UTF-16, which
// starts with its own mark (FF FE or FE FF); .NET programs write UTF-16
// without the mark. The line reader (text_lines.h) tells it.
enum class TextStart { Plain, Utf8Mark, Utf16 };

// Where a file written under path lands, and whether it may be replaced.
// Symbolic links are followed to the file they lead to (which need not
// exist yet; a relative link is read from the link's directory) into
// *resolved, so that a book kept as a link to a shared one updates that
// one and the link stays. "" when the file may be written, else why not:
// "not a regular file" for an existing device, FIFO, directory or socket
// (none of them is ever replaced), "read-only file" for one without write
// permission, or the system's reason (a link loop, a file of another user).
std::string ReplaceableFileProblem(const std::string& path, std::string* resolved);

// With the environment variable of that name set, the process stops itself
// (SIGSTOP) here until it is sent SIGCONT: a test can then act at a point
// of the run it could otherwise only hit by chance.
void StopWhenAsked(const char* variable);

// A file written whole or not at all: the bytes go to a temporary file in the
// directory of the target (through links, of the file they lead to), which
// replaces the target only when Commit succeeds. Destroying it without a
// commit removes the temporary file, and so does SIGINT, SIGTERM or SIGHUP
// while it exists (a signal the process ignores stays ignored; the others
// end the process as they would have), so a failed or interrupted writer
// never leaves a half-written file behind.
//
// The temporary file is ".<name>.tmp-<pid>-XXXXXX" beside the target, made
// new by mkstemp (a file or link planted under any name is never written
// through) and locked while it is written. Only SIGKILL or a crash can leave
// one behind; Open removes those of its target: regular files of this user
// whose process has ended and that nobody holds locked.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file for target; false, with the reason in
    // *error, when the directory cannot take it or the target may not be
    // replaced (ReplaceableFileProblem).
    bool Open(const std::string& target, std::string* error);
    // The open temporary file, null before Open.
    FILE* File() const { return file; }
    // The temporary files of earlier, killed writers that Open removed.
    const std::vector<std::string>& StaleFilesRemoved() const { return staleRemoved; }
    // Closes the temporary file and renames it to the target (its mode that
    // of the file it replaces, else of a newly created file); false, with
    // the reason, when a write failed on the way, the target may no longer
    // be replaced or the rename fails, and then nothing of it is left.
    bool Commit(std::string* error);
    // Commit that never replaces a file: the temporary file is linked in
    // under the target's name only while nothing has that name, so two
    // programs creating the same file at once both end up with the one
    // that got there first. With *existed set, a file of that name was
    // already there (made meanwhile by another) and this one is dropped.
    // Where the file system has no hard links the file is renamed into
    // place once nothing is found under the name.
    bool CommitIfAbsent(std::string* error, bool* existed);

private:
    bool FinishWriting(std::string* error);
    void Discard();
    FILE* file = nullptr;
    std::string target, temporary;
    std::vector<std::string> staleRemoved;
    i32 signalSlot = -1;  // its place among the files a signal removes
};

// The system's reason for errorNumber, as a message line shows it. xboard
// takes any line from the engine holding "Permission denied" or "No such
// file" for the engine failing to start: those reasons are said in other
// words.
std::string SystemErrorText(i32 errorNumber);
// A reason given in the system's own words (the file writer's and the file
// checks' texts), worded for an engine line as SystemErrorText words it.
std::string EngineLineReason(const std::string& reason);

// Holds an exclusive lock (flock) on the open file, waiting for another
// process that holds one: programs sharing the file take turns at the
// updates that must not interleave. False where the file cannot be locked
// (a stream without a descriptor, a file system without locks); the
// caller then goes on without.
bool LockFile(FILE* file);
void UnlockFile(FILE* file);

// Cuts the open file back to length bytes (its buffered writes dropped
// first); false, with errno set, when it cannot.
bool CutFile(FILE* file, i64 length);

// Why OpenRegularFile gave no stream.
enum class OpenFailure { None, Missing, NotRegular, CannotOpen };

struct OpenedFile {
    FILE* file = nullptr;
    OpenFailure failure = OpenFailure::None;
    // The path opened or refused, as the file system has it: translated,
    // and the case-insensitive match where that is what exists.
    std::string path;
    // The errno of a failed open (0 for a file that is not regular).
    i32 errorNumber = 0;
};

// Opens a file as OpenFileTranslated does, but only a regular file: a FIFO,
// device or directory of that name is refused before it is opened (a FIFO
// without a writer would block the open, and reading one would wait for
// ever), and the open itself does not wait, so a FIFO put in its place
// meanwhile is refused too. Modes "r", "r+", "w", "w+", "a", "a+" with "b"
// and "x" as fopen takes them. Names are matched without regard to case as
// Windows matches them: a read or an append opens the file that is there
// (ResolvePathTranslated); a write ("w") creates the name as given, in the
// directory matched so.
OpenedFile OpenRegularFile(const char* path, const char* mode);

// OpenRegularFile of the name as given and, when nothing of that name
// exists, of the name without its trailing blanks.
OpenedFile OpenRegularFileTrimmingBlanks(const char* path, const char* mode);

// OpenRegularFile of a Linux path exactly as given (a command-line
// argument): no translation and no search without regard to case.
OpenedFile OpenRegularFileAsNamed(const std::string& path, const char* mode);

// The path the file system has for a Windows-style path: the translated
// path when it exists, else its case-insensitive match; for a file not yet
// there, its name as given in the directory matched without regard to case
// (c:\work\my_eval.csv lands in an existing Work/); else the translated path
// as it is.
std::string ResolvePathTranslated(const char* path);

// Device and inode: two paths that name the same directory have the same.
struct FileIdentity {
    u64 device = 0;
    u64 inode = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// The identity of the directory a Windows-style path names (its components
// matched without regard to case); false when it names none.
bool DirectoryIdentity(const char* path, FileIdentity* identity);

// The identity of the file a Linux path names, through any symbolic links;
// false when it names none. Two names of one file (another path to it, a
// link) have the same identity.
bool PathIdentity(const std::string& path, FileIdentity* identity);

// Appends text to the open file whole or not at all: when a write fails (a
// full disk, a file-size limit), the file is cut back to the length it had,
// so that no torn line is left at its end. "" when written, else the
// system's reason.
std::string AppendWhole(FILE* file, const std::string& text);

// True when the stream is a terminal (a person typing or watching), false
// for a file, a pipe or a closed descriptor (a GUI or a script).
bool IsTerminal(FILE* stream);

// The first offset at or after from where the open file holds data, the
// file's length when only a hole follows, and from itself where the file
// system cannot tell: the bytes in between are a hole and read as zeros.
i64 NextDataOffset(FILE* file, i64 from);
