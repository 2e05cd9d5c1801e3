#include "platform/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr i32 StdinFd = 0;

i64 NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return i64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

i64 ProcessCpuMs() {
    timespec used;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return i64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

i64 WallTimeSeconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return i64(now.tv_sec);
}

i32 StdinHasData(i32 timeoutMs) {
    const i64 deadline = NowMs() + timeoutMs;
    i32 waitMs = timeoutMs;
    for (;;) {
        pollfd input = {StdinFd, POLLIN, 0};
        const i32 ready = poll(&input, 1, waitMs);
        // An error or a closed descriptor also counts as "ready": the read
        // that follows reports it instead of the caller polling for ever.
        if (ready > 0) return (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (ready == 0) return 0;
        if (errno != EINTR) return 1;
        // Interrupted by a signal: wait out the rest of the time.
        if (timeoutMs > 0) {
            const i64 remaining = deadline - NowMs();
            waitMs = remaining > 0 ? i32(remaining) : 0;
        }
    }
}

i64 ReadStdin(char* buffer, i64 size) {
    for (;;) {
        const ssize_t count = read(StdinFd, buffer, size_t(size));
        if (count >= 0) return i64(count);
        if (errno != EINTR) return -1;
    }
}

void* AllocateTableBlock(u64 bytes) {
    // The size of the huge pages of x86 Linux; where they are larger or
    // missing, the alignment is merely generous.
    constexpr u64 HugePageBytes = u64(2) << 20;
    if (bytes < HugePageBytes) return std::calloc(1, size_t(bytes));
    if (bytes > u64(SIZE_MAX) - HugePageBytes) return nullptr;
    const u64 rounded = (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1);
    void* block = std::aligned_alloc(size_t(HugePageBytes), size_t(rounded));
    if (block == nullptr) return nullptr;
#ifdef MADV_HUGEPAGE
    // Before the first write, so that the pages are huge from the start.
    madvise(block, size_t(rounded), MADV_HUGEPAGE);
#endif
    std::memset(block, 0, size_t(rounded));
    return block;
}

void IgnoreSignals() {
    struct sigaction ignore;
    memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);
    IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal() {
    struct sigaction ignore;
    memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

u64 PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? u64(pages) * u64(pageSize) : 0;
}

static bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string TranslatePath(const char* windowsPath) {
    const char* rest = windowsPath;
    bool hadDrive = false;
    // "c:\dir" and "c:dir" both become "dir": the working directory stands
    // in for the drive.
    if (IsDriveLetter(rest[0]) && rest[1] == ':') {
        rest += 2;
        hadDrive = true;
        while (*rest == '\\' || *rest == '/') rest++;
    }
    std::string path;
    for (; *rest; rest++) path += *rest == '\\' ? '/' : *rest;
    // The bare root of a drive is the working directory itself.
    if (hadDrive && path.empty()) path = "./";
    return path;
}

static bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// One directory's entries: their names, and for each name folded to lower
// case the entry a case-insensitive look-up takes (the lexically first).
struct DirectoryListing {
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byFoldedName;
};

// What a DirectoryListingCache keeps: the listings of the directories names
// were looked up in, and each directory part of a path as asked for with
// the path it was found under (or none).
struct KeptListings {
    std::map<std::string, DirectoryListing> listings;
    std::map<std::string, std::pair<bool, std::string>> directories;
};

// Kept while a DirectoryListingCache lives, so that a scan looking up many
// names in a few directories lists and finds each directory once and then
// answers from the listings, without a system call per name.
static KeptListings* ListingCache = nullptr;

DirectoryListingCache::DirectoryListingCache() {
    if (ListingCache == nullptr) {
        ListingCache = new KeptListings;
        owner = true;
    }
}

DirectoryListingCache::~DirectoryListingCache() {
    if (!owner) return;
    delete ListingCache;
    ListingCache = nullptr;
}

static std::string Folded(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// The listing of directory ("" is the working directory), null when it
// cannot be listed; from the cache while one is kept.
static const DirectoryListing* ListDirectory(const std::string& directory) {
    static DirectoryListing uncached;
    if (ListingCache) {
        const auto found = ListingCache->listings.find(directory);
        if (found != ListingCache->listings.end()) return &found->second;
    }
    DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
    if (!stream) return nullptr;
    DirectoryListing listing;
    while (dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        listing.names.insert(name);
        const auto [match, added] = listing.byFoldedName.emplace(Folded(name), name);
        if (!added && name < match->second) match->second = name;
    }
    closedir(stream);
    if (ListingCache) return &(ListingCache->listings[directory] = std::move(listing));
    uncached = std::move(listing);
    return &uncached;
}

// The entry of a listing whose name equals name but for case; the exact
// name when it is there, the lexically first of several matches otherwise.
static std::string MatchInListing(const DirectoryListing& listing, const std::string& name) {
    if (listing.names.count(name)) return name;
    const auto match = listing.byFoldedName.find(Folded(name));
    return match == listing.byFoldedName.end() ? "" : match->second;
}

// The same for an entry of directory: the exact name when it exists.
static std::string MatchInDirectory(const std::string& directory, const std::string& name) {
    const std::string exact = directory.empty() ? name : directory + name;
    if (PathExists(exact)) return name;
    const DirectoryListing* listing = ListDirectory(directory);
    return listing ? MatchInListing(*listing, name) : "";
}

// Walks the path one component at a time; found holds the part matched so
// far, always ending in '/' unless it is empty (the working directory).
static std::string WalkCaseInsensitive(const std::string& path) {
    std::string found;
    size_t start = 0;
    if (path[0] == '/') {
        found = "/";
        start = 1;
    }
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") {
            found += component;
        } else {
            const std::string match = MatchInDirectory(found, component);
            if (match.empty()) return "";
            found += match;
        }
        if (end < path.size()) found += '/';
        start = end + 1;
    }
    return PathExists(found) ? found : "";
}

// With listings kept: the directory part found once, the name looked up in
// that directory's listing.
static std::string FindInKeptListings(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(directory.size());
    const auto [kept, added] = ListingCache->directories.emplace(directory, std::make_pair(true, ""));
    if (added && !directory.empty()) {
        const std::string found = PathExists(directory) ? directory : WalkCaseInsensitive(directory);
        kept->second = {!found.empty(), found};
    }
    const auto& [directoryFound, foundDirectory] = kept->second;
    if (!directoryFound) return "";
    if (name.empty() || name == "." || name == "..") {
        const std::string whole = foundDirectory + name;
        return PathExists(whole.empty() ? "." : whole) ? whole : "";
    }
    const DirectoryListing* listing = ListDirectory(foundDirectory);
    // A directory that may be searched but not listed still has its names.
    if (!listing) return PathExists(foundDirectory + name) ? foundDirectory + name : "";
    const std::string match = MatchInListing(*listing, name);
    return match.empty() ? "" : foundDirectory + match;
}

std::string FindFileCaseInsensitive(const std::string& path) {
    if (path.empty()) return "";
    if (ListingCache) return FindInKeptListings(path);
    if (PathExists(path)) return path;
    return WalkCaseInsensitive(path);
}

FILE* OpenFileTranslated(const char* path, const char* mode) {
    const std::string translated = TranslatePath(path);
    FILE* file = fopen(translated.c_str(), mode);
    if (file || mode[0] != 'r') return file;
    // Only a file that must already exist is looked for in other cases; a
    // write creates the name as given.
    const std::string match = FindFileCaseInsensitive(translated);
    if (match.empty() || match == translated) return nullptr;
    return fopen(match.c_str(), mode);
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string TrimTrailingBlanks(const char* text) {
    std::string trimmed = text;
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.pop_back();
    return trimmed;
}

FILE* OpenFileTrimmingBlanks(const char* path, const char* mode) {
    if (FILE* file = OpenFileTranslated(path, mode)) return file;
    const std::string trimmed = TrimTrailingBlanks(path);
    if (trimmed.size() == std::strlen(path)) return nullptr;
    return OpenFileTranslated(trimmed.c_str(), mode);
}

bool IsDirectoryTranslated(const char* path) {
    FileIdentity identity;
    return DirectoryIdentity(path, &identity);
}

bool IsRegularFile(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

// The translated path with its directory part matched without regard to
// case, the name kept as given: where a new file of that name goes.
static std::string InMatchedDirectory(const std::string& translated) {
    const size_t slash = translated.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return translated;
    const std::string directory = FindFileCaseInsensitive(translated.substr(0, slash));
    return directory.empty() ? translated : directory + translated.substr(slash);
}

std::string ResolvePathTranslated(const char* path) {
    const std::string translated = TranslatePath(path);
    const std::string match = FindFileCaseInsensitive(translated);
    return match.empty() ? InMatchedDirectory(translated) : match;
}

// The open(2) flags of an fopen mode, and the mode fdopen takes for them.
static bool OpenFlagsOfMode(const char* mode, int* flags, std::string* streamMode) {
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r': *flags = update ? O_RDWR : O_RDONLY; break;
        case 'w': *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
        case 'a': *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
        default: return false;
    }
    if (std::strchr(mode, 'x')) *flags |= O_EXCL;
    streamMode->clear();
    for (const char* c = mode; *c; c++)
        if (*c != 'x') *streamMode += *c;
    return true;
}

// The failure of an open, with the errno that says why.
static OpenedFile OpenFailed(OpenedFile opened, OpenFailure failure, int error) {
    opened.failure = failure;
    opened.errorNumber = i32(error);
    return opened;
}

// Opens opened.path as it is, only when it is a regular file.
static OpenedFile OpenRegularPath(OpenedFile opened, const char* mode) {
    int flags = 0;
    std::string streamMode;
    if (!OpenFlagsOfMode(mode, &flags, &streamMode)) return OpenFailed(opened, OpenFailure::CannotOpen, EINVAL);
    const bool mustExist = mode[0] == 'r';
    struct stat info;
    if (stat(opened.path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return OpenFailed(opened, OpenFailure::NotRegular, 0);
    } else if (mustExist) {
        const int error = errno;
        return OpenFailed(opened, error == ENOENT || error == ENOTDIR ? OpenFailure::Missing : OpenFailure::CannotOpen,
                          error);
    }
    const int fd = open(opened.path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int error = errno;
        return OpenFailed(opened, error == ENOENT ? OpenFailure::Missing : OpenFailure::CannotOpen, error);
    }
    // What was opened is what counts: the name may have changed meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return OpenFailed(opened, OpenFailure::NotRegular, 0);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.file = fdopen(fd, streamMode.c_str());
    if (opened.file == nullptr) {
        const int error = errno;
        close(fd);
        return OpenFailed(opened, OpenFailure::CannotOpen, error);
    }
    return opened;
}

OpenedFile OpenRegularFile(const char* path, const char* mode) {
    OpenedFile opened;
    const std::string translated = TranslatePath(path);
    if (mode[0] == 'a') {
        // Lines go to the end of the file that is there, whatever the case
        // of its name or its folder's.
        opened.path = ResolvePathTranslated(path);
        return OpenRegularPath(opened, mode);
    }
    if (mode[0] == 'w') {
        // A write creates the name as given, in the folder that is there.
        opened.path = InMatchedDirectory(translated);
        return OpenRegularPath(opened, mode);
    }
    // A read opens the file that is there.
    const std::string found = FindFileCaseInsensitive(translated);
    opened.path = found.empty() ? translated : found;
    // A kept listing has answered already: no call to learn it again.
    if (found.empty() && ListingCache) return OpenFailed(opened, OpenFailure::Missing, ENOENT);
    return OpenRegularPath(opened, mode);
}

OpenedFile OpenRegularFileAsNamed(const std::string& path, const char* mode) {
    OpenedFile opened;
    opened.path = path;
    return OpenRegularPath(opened, mode);
}

OpenedFile OpenRegularFileTrimmingBlanks(const char* path, const char* mode) {
    OpenedFile opened = OpenRegularFile(path, mode);
    if (opened.failure != OpenFailure::Missing) return opened;
    const std::string trimmed = TrimTrailingBlanks(path);
    if (trimmed.size() == std::strlen(path)) return opened;
    OpenedFile trimmedOpen = OpenRegularFile(trimmed.c_str(), mode);
    return trimmedOpen.failure == OpenFailure::Missing ? opened : trimmedOpen;
}

bool DirectoryIdentity(const char* path, FileIdentity* identity) {
    const std::string translated = TranslatePath(path);
    const std::string found = translated.empty() ? "." : FindFileCaseInsensitive(translated);
    struct stat info;
    if (found.empty() || stat(found.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    identity->device = u64(info.st_dev);
    identity->inode = u64(info.st_ino);
    return true;
}

bool PathIdentity(const std::string& path, FileIdentity* identity) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    identity->device = u64(info.st_dev);
    identity->inode = u64(info.st_ino);
    return true;
}

std::string AppendWhole(FILE* file, const std::string& text) {
    // Past the stream's buffer, so that no byte of a failed line waits there
    // to reach the file later.
    const int fd = fileno(file);
    struct stat info;
    if (std::fflush(file) != 0 || fstat(fd, &info) != 0) return std::strerror(errno);
    for (size_t done = 0; done < text.size();) {
        const ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count > 0) {
            done += size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        const int error = count < 0 ? errno : EIO;
        // The part that did reach the file is taken back. Should that fail
        // too, the write's reason is still the one to tell.
        const int cutBack = ftruncate(fd, info.st_size);
        (void)cutBack;
        return std::strerror(error);
    }
    return "";
}

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

i64 NextDataOffset(FILE* file, i64 from) {
#ifdef SEEK_DATA
    const int fd = fileno(file);
    // The stream keeps its own idea of where the descriptor stands: put it
    // back where it was.
    const off_t was = lseek(fd, 0, SEEK_CUR);
    if (was < 0) return from;
    const off_t data = lseek(fd, off_t(from), SEEK_DATA);
    const int error = errno;
    lseek(fd, was, SEEK_SET);
    if (data >= 0) return i64(data);
    // No data at or after from: a hole to the end, or from is past the end.
    struct stat info;
    if (error == ENXIO && fstat(fd, &info) == 0) return std::max(from, i64(info.st_size));
#else
    (void)file;
#endif
    return from;
}

std::string SystemErrorText(i32 errorNumber) {
    if (errorNumber == EACCES) return "no permission";
    if (errorNumber == ENOENT) return "missing";
    return std::strerror(errorNumber);
}

std::string EngineLineReason(const std::string& reason) {
    for (const i32 errorNumber : {EACCES, ENOENT})
        if (reason == std::strerror(errorNumber)) return SystemErrorText(errorNumber);
    return reason;
}

bool LockFile(FILE* file) {
    const int fd = fileno(file);
    if (fd < 0) return false;
    int result;
    while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

void UnlockFile(FILE* file) {
    const int fd = fileno(file);
    if (fd >= 0) flock(fd, LOCK_UN);
}

bool CutFile(FILE* file, i64 length) {
    std::fflush(file);
    const int fd = fileno(file);
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return ftruncate(fd, off_t(length)) == 0;
}

// A link chain longer than this is taken for a loop, as the kernel does.
constexpr i32 MaxLinkHops = 40;

static std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string ReplaceableFileProblem(const std::string& path, std::string* resolved) {
    *resolved = path;
    struct stat info;
    for (i32 hops = 0;; hops++) {
        if (lstat(resolved->c_str(), &info) != 0) {
            // Nothing of that name: the file will be created.
            if (errno == ENOENT) return "";
            return std::strerror(errno);
        }
        if (!S_ISLNK(info.st_mode)) break;
        if (hops == MaxLinkHops) return std::strerror(ELOOP);
        std::vector<char> target(size_t(info.st_size > 0 ? info.st_size : 4095) + 1);
        const ssize_t length = readlink(resolved->c_str(), target.data(), target.size());
        if (length < 0) return std::strerror(errno);
        if (size_t(length) >= target.size()) return std::strerror(ENAMETOOLONG);
        const std::string next(target.data(), size_t(length));
        *resolved = next[0] == '/' ? next : DirectoryOf(*resolved) + next;
    }
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    // The rename only needs the directory's permission; a file its owner
    // made read-only (or that this user may not write) is not ours to replace.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "read-only file";
    if (access(resolved->c_str(), W_OK) != 0) return std::strerror(errno);
    return "";
}

void StopWhenAsked(const char* variable) {
    if (std::getenv(variable) != nullptr) raise(SIGSTOP);
}

// The temporary files of the writers at work, for the signal handler: fixed
// buffers, since a handler may neither allocate nor take a lock.
namespace {

constexpr i32 MaxPendingFiles = 4;
char PendingFiles[MaxPendingFiles][PATH_MAX];
volatile sig_atomic_t PendingFileSet[MaxPendingFiles];
i32 PendingFileCount = 0;

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr i32 CleanupSignalCount = i32(sizeof CleanupSignals / sizeof CleanupSignals[0]);
struct sigaction SavedActions[CleanupSignalCount];
bool HandlerInstalled[CleanupSignalCount];

// Removes the files, then lets the signal do what it does by default (end
// the process), so that the parent sees the run ended by that signal.
extern "C" void RemovePendingFilesAndDie(int signalNumber) {
    for (i32 i = 0; i < MaxPendingFiles; i++)
        if (PendingFileSet[i]) unlink(PendingFiles[i]);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);  // delivered as the handler returns
}

// The cleanup signals held back while a temporary file is created or
// renamed, so that the handler's table always says which files exist.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signalNumber : CleanupSignals) sigaddset(&held, signalNumber);
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~CleanupSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t before;
};

// Puts the file into the table, installing the handler for the first one
// (not for a signal the process ignores): its slot, -1 when it does not fit.
i32 RemoveOnSignal(const char* path) {
    if (std::strlen(path) >= PATH_MAX) return -1;
    i32 slot = 0;
    while (slot < MaxPendingFiles && PendingFileSet[slot]) slot++;
    if (slot == MaxPendingFiles) return -1;
    std::strcpy(PendingFiles[slot], path);
    PendingFileSet[slot] = 1;
    if (PendingFileCount++ == 0) {
        struct sigaction cleanup;
        std::memset(&cleanup, 0, sizeof cleanup);
        cleanup.sa_handler = RemovePendingFilesAndDie;
        sigemptyset(&cleanup.sa_mask);
        for (const int signalNumber : CleanupSignals) sigaddset(&cleanup.sa_mask, signalNumber);
        for (i32 i = 0; i < CleanupSignalCount; i++) {
            HandlerInstalled[i] = sigaction(CleanupSignals[i], nullptr, &SavedActions[i]) == 0 &&
                                  SavedActions[i].sa_handler != SIG_IGN &&
                                  sigaction(CleanupSignals[i], &cleanup, nullptr) == 0;
        }
    }
    return slot;
}

// Takes the file out of the table, and the handler away after the last.
void KeepOnSignal(i32 slot) {
    if (slot < 0) return;
    PendingFileSet[slot] = 0;
    if (--PendingFileCount > 0) return;
    for (i32 i = 0; i < CleanupSignalCount; i++)
        if (HandlerInstalled[i]) sigaction(CleanupSignals[i], &SavedActions[i], nullptr);
}

}  // namespace

// The start of the temporary files' names for a target named name; the
// writer's process number and mkstemp's six characters follow.
static std::string TemporaryPrefix(const std::string& name) { return "." + name + ".tmp-"; }

// The process number in a temporary file's name (prefix, digits, "-", six
// characters), or 0 when the name is not one of the writer's.
static pid_t WriterOfTemporary(const std::string& entry, const std::string& prefix) {
    constexpr size_t UniqueLength = 6;  // mkstemp's XXXXXX
    if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
    const size_t dash = entry.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || dash > prefix.size() + 9 ||
        entry.size() != dash + 1 + UniqueLength)
        return 0;
    pid_t pid = 0;
    for (size_t i = prefix.size(); i < dash; i++) {
        if (entry[i] < '0' || entry[i] > '9') return 0;
        pid = pid * 10 + (entry[i] - '0');
    }
    return pid;
}

// Removes a temporary file left behind: a regular file of this user (never
// a link, nor another user's file), whose writer no longer runs (a process
// of that number on this machine still may be it) and that nobody holds
// locked (a writer in another process space on this file system would).
static bool RemoveIfStale(const std::string& path, pid_t writer) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) return false;
    if (kill(writer, 0) == 0 || errno != ESRCH) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool removed = flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

// Removes the temporary files of dir whose names start with prefix that
// earlier writers, killed on the way, left behind: their paths.
static std::vector<std::string> RemoveStaleTemporaries(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> removed;
    DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
    if (!stream) return removed;
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(stream))
        if (WriterOfTemporary(entry->d_name, prefix) > 0) candidates.push_back(entry->d_name);
    closedir(stream);
    for (const std::string& entry : candidates) {
        const std::string path = dir + entry;
        if (RemoveIfStale(path, WriterOfTemporary(entry, prefix))) removed.push_back(path);
    }
    return removed;
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() {
    if (file) std::fclose(file);
    file = nullptr;
    CleanupSignalsHeld held;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
    KeepOnSignal(signalSlot);
    signalSlot = -1;
}

bool AtomicFileWriter::Open(const std::string& targetPath, std::string* error) {
    Discard();
    const std::string refused = ReplaceableFileProblem(targetPath, &target);
    if (!refused.empty()) {
        *error = refused;
        return false;
    }
    // Beside the file written, so the rename stays within one file system.
    const std::string dir = DirectoryOf(target);
    const std::string prefix = TemporaryPrefix(target.substr(dir.size()));
    staleRemoved = RemoveStaleTemporaries(dir, prefix);
    const std::string name = dir + prefix + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    int fd;
    {
        CleanupSignalsHeld held;
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            *error = std::strerror(errno);
            return false;
        }
        temporary = pattern.data();
        signalSlot = RemoveOnSignal(pattern.data());
    }
    // Held until the file is closed: while it is, no other writer takes the
    // file for one left behind.
    flock(fd, LOCK_EX | LOCK_NB);
    // mkstemp makes the file private (0600); the new file keeps the mode of
    // the one it replaces, or gets the mode a plain create would give it: a
    // book is an ordinary file that other users and programs may read.
    struct stat replaced;
    if (stat(target.c_str(), &replaced) == 0) {
        fchmod(fd, replaced.st_mode & 0777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    file = fdopen(fd, "wb");
    if (!file) {
        *error = std::strerror(errno);
        close(fd);
        Discard();
        return false;
    }
    return true;
}

// The bytes on disk and the file closed; false, with the reason and
// nothing left, when a write failed on the way.
bool AtomicFileWriter::FinishWriting(std::string* error) {
    if (!file) {
        *error = "nothing was written";
        return false;
    }
    const bool written = !std::ferror(file) && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!written || !closed) {
        *error = std::strerror(written ? errno : writeErrno);
        Discard();
        return false;
    }
    return true;
}

bool AtomicFileWriter::CommitIfAbsent(std::string* error, bool* existed) {
    *existed = false;
    if (!FinishWriting(error)) return false;
    CleanupSignalsHeld held;
    if (link(temporary.c_str(), target.c_str()) != 0) {
        const int linkErrno = errno;
        struct stat info;
        // No hard links on this file system (EPERM on FAT, for one): the
        // rename, after a last look that the name is still free.
        const bool noHardLinks = linkErrno == EPERM || linkErrno == EOPNOTSUPP || linkErrno == ENOSYS;
        const bool free = noHardLinks && lstat(target.c_str(), &info) != 0 && errno == ENOENT;
        if (!free || std::rename(temporary.c_str(), target.c_str()) != 0) {
            *existed = linkErrno == EEXIST || (noHardLinks && !free);
            *error = std::strerror(free ? errno : linkErrno);
            Discard();
            return false;
        }
        temporary.clear();
    }
    Discard();
    return true;
}

bool AtomicFileWriter::Commit(std::string* error) {
    if (!FinishWriting(error)) return false;
    // What lies at the target now is what the rename replaces: a device or
    // FIFO put there meanwhile is still refused.
    std::string resolved;
    const std::string refused = ReplaceableFileProblem(target, &resolved);
    if (!refused.empty()) {
        *error = refused;
        Discard();
        return false;
    }
    CleanupSignalsHeld held;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        *error = std::strerror(errno);
        Discard();
        return false;
    }
    temporary.clear();
    KeepOnSignal(signalSlot);
    signalSlot = -1;
    return true;
}
