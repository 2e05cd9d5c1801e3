// Test support for the tools that write files: a full disk without a file
// system to fill, and a record of what a directory holds, so that a test can
// show that nothing a user had was lost or changed.
#pragma once

#include <sys/resource.h>

#include <map>
#include <string>
#include <vector>

#include "support/engine_process.h"

// While one lives, files this process and the programs it starts write
// cannot grow beyond the limit: a write past it fails with EFBIG ("File too
// large") where the program ignores SIGXFSZ, and SIGXFSZ ends it otherwise.
// 0: no limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    bool active = false;
};

// For EnginePipe's inChild: file modes bind the engine as they bind an
// ordinary user, also where the tests run as root (root's power to pass
// over them is dropped from what the program started may hold). Ends the
// process with code 125, before the engine starts, where it cannot.
void BindEngineToFileModes();

// Every entry of a directory (not its sub-directories' entries) with what it
// is: a regular file's length, mode and a 64-bit FNV-1a digest of its bytes,
// a link's target, "directory" or "other".
std::map<std::string, std::string> DirectoryDigest(const std::string& dir);

// RunEngine with the engine's output on a pipe (no file the limit could cut)
// and its files limited to fileSizeLimit bytes (0: no limit).
EngineRun RunEngineWithFileSizeLimit(const std::string& input, const std::string& dir, rlim_t fileSizeLimit,
                                     int seconds = 30);

// Text as other editors and systems save it, from text whose lines end in
// LF.
// ASCII text as Windows Notepad saves "Unicode": UTF-16 with its mark
// (withMark false: without it, as .NET's Encoding.Unicode writes it).
std::string Utf16Text(const std::string& ascii, bool bigEndian, bool withMark = true);
// The text with each line feed replaced by another line end (CR, CR LF).
std::string WithLineEnds(std::string text, const std::string& end);

// The forms a user's text file comes in: LF (the text itself), CR alone,
// CR LF, CR LF after a UTF-8 byte-order mark, CR LF and a Ctrl-Z last (as
// old DOS editors end a file), and UTF-16 either way round, with its mark
// and without it (as .NET writes it). A reader takes the first five alike
// and refuses the UTF-16 forms.
struct TextForm {
    const char* name;
    std::string bytes;
    bool utf16;
};
std::vector<TextForm> TextFormsOf(const std::string& text);
