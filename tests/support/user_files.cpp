/*
 * Serves tests of file-writing tools: a scoped file size limit that a started engine inherits, a
 * per-entry listing of a directory to compare before and after a run, and the byte forms of a
 * user's text file. RunEngineWithFileSizeLimit holds the limit only while the engine starts, then
 * sends the input, ends it and collects the exit code and transcript.
 */
#include "support/user_files.h"

#include <dirent.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "support/engine_pipe.h"

// Only the soft limit changes; a value above the hard limit makes setrlimit fail, so active stays
// false and no limit applies, as with 0.
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    if (bytes == 0) return;
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (active) setrlimit(RLIMIT_FSIZE, &saved);
}

void BindEngineToFileModes() {
    if (geteuid() != 0) return;
    // A program root starts holds only the capabilities of the bounding set.
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
        _exit(125);
}

namespace {

std::string FileDigest(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // FNV-1a, one byte at a time; a file that cannot be opened reads as 0 bytes with the starting
    // digest.
    uint64_t digest = 14695981039346656037ull;
    uint64_t length = 0;
    for (char c; file.get(c); length++) {
        digest ^= uint8_t(c);
        digest *= 1099511628211ull;
    }
    return std::to_string(length) + " bytes, digest " + std::to_string(digest);
}

}  // namespace

std::map<std::string, std::string> DirectoryDigest(const std::string& dir) {
    std::map<std::string, std::string> entries;
    DIR* stream = opendir(dir.c_str());
    if (!stream) return entries;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat info;
        // lstat, so a link is described rather than followed; an entry removed since readdir reads
        // as gone.
        if (lstat(path.c_str(), &info) != 0) {
            entries[name] = "gone";
        } else if (S_ISLNK(info.st_mode)) {
            std::vector<char> target(4096);
            const ssize_t length = readlink(path.c_str(), target.data(), target.size());
            // readlink does not end the text with a zero, so its returned length bounds it; a
            // failure gives an empty target.
            entries[name] = "link to " + std::string(target.data(), length > 0 ? size_t(length) : 0);
        } else if (S_ISREG(info.st_mode)) {
            entries[name] = FileDigest(path) + ", mode " + std::to_string(info.st_mode & 07777);
        } else {
            entries[name] = S_ISDIR(info.st_mode) ? "directory" : "other";
        }
    }
    closedir(stream);
    return entries;
}

EngineRun RunEngineWithFileSizeLimit(const std::string& input, const std::string& dir, rlim_t fileSizeLimit,
                                     int seconds) {
    // Held by pointer so the engine outlives the block whose end restores this process's own
    // limit.
    std::unique_ptr<EnginePipe> engine;
    {
        // The engine inherits the limit as it starts; this process keeps it
        // no longer than that.
        const FileSizeLimit limit(fileSizeLimit);
        engine = std::make_unique<EnginePipe>(dir);
    }
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) engine->Send(line);
    // Closing the input lets the engine see end of file and exit, which WaitExit waits for.
    engine->CloseInput();
    EngineRun run;
    run.exitCode = engine->WaitExit(seconds * 1000);
    run.output = engine->Transcript();
    return run;
}

std::string Utf16Text(const std::string& ascii, bool bigEndian, bool withMark) {
    std::string text = !withMark ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Each byte gets a zero byte beside it: "A" big-endian with its mark becomes FE FF 00 41.
    for (char c : ascii) text += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return text;
}

std::string WithLineEnds(std::string text, const std::string& end) {
    // Stepping past the inserted end keeps a CR LF end from finding its own line feed again:
    // "a\nb" becomes "a\r\nb" and the search resumes at index 3.
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += end.size()) text.replace(at, 1, end);
    return text;
}

std::vector<TextForm> TextFormsOf(const std::string& text) {
    return {{"LF ends", text, false},
            {"CR ends", WithLineEnds(text, "\r"), false},
            {"CR LF ends", WithLineEnds(text, "\r\n"), false},
            {"a byte-order mark and CR LF ends", "\xEF\xBB\xBF" + WithLineEnds(text, "\r\n"), false},
            {"CR LF ends and a DOS end mark", WithLineEnds(text, "\r\n") + "\x1A", false},
            {"UTF-16 as Notepad saves Unicode", Utf16Text(WithLineEnds(text, "\r\n"), false), true},
            {"UTF-16, big-endian", Utf16Text(text, true), true},
            {"UTF-16 without a mark, as .NET writes it", Utf16Text(WithLineEnds(text, "\r\n"), false, false), true},
            {"UTF-16 without a mark, big-endian", Utf16Text(text, true, false), true}};
}
