// Position learning. The learning file is not held in memory: every lookup
// and update seeks to an explicit offset and reads little-endian 32-bit
// words, or writes a whole record or link, through the one open handle;
// only the start-up mend reads it in blocks of 256 KiB.
#include "book/learning.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/modes.h"
#include "book/book_io.h"
#include "platform/platform.h"

i32 UseLearning = 0;
i32 UseLearningData = 0;
i32 LogLearningIntoFile = 0;
i32 LearnQueueCount = 0;
i32 LearnLogLineCount = 0;
FILE* LearnFileHandle = nullptr;

namespace {

constexpr char LearnFileName[] = "Learn.kv1";
constexpr char LearnLogName[] = "learn.log";
constexpr char LearnFileHeader[] = "Korvalent learning file";
static_assert(sizeof LearnFileHeader - 1 == LearnHeaderBytes);

constexpr i32 QueueFenBytes = 128;
// A log line: its number, tag and scores, and the FEN with the move.
constexpr i32 LearnLogLineBytes = QueueFenBytes + 128;

struct LearnQueueRecord {
    u32 key1;
    u32 key2;
    i32 depth;
    i32 oldScore;
    i32 newScore;
    u32 move;
    char fen[QueueFenBytes];
};

LearnQueueRecord LearnQueue[LearnQueueSize];

// A link is a 32-bit file offset: no record can be linked past this one,
// though the file itself is measured in 64 bits.
constexpr i64 LastLinkableOffset = i64(UINT32_MAX);

// Set by the first write that fails: nothing more is written this session.
bool LearnWritesStopped = false;

bool SeekLearnFile(i64 offset) { return SeekBookFile(LearnFileHandle, offset); }

// A word read past the end of the file reads as 0, the end of a chain.
u32 ReadLearnU32() {
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (std::fread(bytes, 1, 4, LearnFileHandle) != 4) return 0;
    return LittleEndian32(bytes);
}

// Writes the bytes where the file stands and flushes them: false, with
// errno saying why (the write's own failure before the flush's), when any
// of them did not reach the file.
bool WriteFlushed(FILE* file, const void* bytes, size_t size) {
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    const int error = errno;
    if (std::fflush(file) != 0 || !written) {
        if (!written) errno = error;
        return false;
    }
    return true;
}

// Writes the bytes at offset: false, with errno saying why, when any of
// them did not reach the file.
bool WriteLearnBytes(i64 offset, const u8* bytes, size_t size) {
    if (!SeekLearnFile(offset)) return false;
    if (WriteFlushed(LearnFileHandle, bytes, size)) return true;
    std::clearerr(LearnFileHandle);
    return false;
}

// The file's length with every earlier write included, in 64 bits: a file
// of 4 GiB or more is measured whole.
i64 LearnFileLength() {
    std::fflush(LearnFileHandle);
    return BookFileLength(LearnFileHandle);
}

i64 ChainHeadOffset(u32 chain) { return LearnHeaderBytes + 4 * i64(chain & 0xFFFF); }

// A link of a damaged file ends its chain: it must point at a whole record
// on the record grid.
bool IsRecordLink(u32 link, i64 length) {
    return link >= LearnRecordsStart && i64(link) + LearnRecordBytes <= length &&
           (link - LearnRecordsStart) % LearnRecordBytes == 0;
}

// A walk never visits more records than the file holds, so a chain that
// loops back on itself ends too.
u64 MaxChainSteps(i64 length) {
    return length < i64(LearnRecordsStart) ? 1 : u64(length - LearnRecordsStart) / LearnRecordBytes + 1;
}

// The offset of the zero link that ends the chain (a head word or a
// record's next word); 0 when the chain ends in a bad link instead.
i64 FindLearnChainEnd(u32 key1) {
    const i64 length = LearnFileLength();
    i64 linkAt = ChainHeadOffset(key1);
    for (u64 step = 0; step < MaxChainSteps(length); step++) {
        SeekLearnFile(linkAt);
        const u32 link = ReadLearnU32();
        if (link == 0) return linkAt;
        if (!IsRecordLink(link, length)) return 0;
        linkAt = i64(link) + LearnNextField;
    }
    return 0;
}

// Depth, score, move and the two keys as a record holds them.
void PutRecordFields(u8* at, u32 key1, u32 key2, i32 depth, i32 score, u32 move) {
    PutLittleEndian32(at, u32(depth));
    PutLittleEndian32(at + 4, u32(score));
    PutLittleEndian32(at + 8, move);
    PutLittleEndian32(at + 12, key1);
    PutLittleEndian32(at + 16, key2);
}

// The header text and 65536 empty chains at the start of file; false,
// with errno saying why, when they do not all reach it.
bool WriteEmptyTable(FILE* file) {
    static const unsigned char emptyHeads[4 * LearnChainCount] = {};
    return WriteFlushed(file, LearnFileHeader, LearnHeaderBytes) &&
           WriteFlushed(file, emptyHeads, sizeof emptyHeads);
}

// Builds the empty table under a temporary name beside the file and links
// it into place only while no file has the name: a disk that fills up on
// the way leaves nothing behind, and of two engines that start in one
// folder at once, the second finds the first one's file (*existed) and
// opens that one. False, with the reason in *error, when it cannot be
// built.
bool CreateLearnFile(const std::string& path, std::string* error, bool* existed) {
    *existed = false;
    AtomicFileWriter writer;
    if (!writer.Open(path, error)) return false;
    if (!WriteEmptyTable(writer.File())) {
        *error = std::strerror(errno);
        return false;
    }
    // Test-only: the new table complete but not yet in place, so that a
    // test can start another engine in this very moment.
    StopWhenAsked("KORVALENT_LEARN_STOP_BEFORE_LINK");
    return writer.CommitIfAbsent(error, existed);
}

// A line about the learning file, seen at once; during a UCI game as an
// "info string", which the interface shows instead of a line it cannot
// read.
void PrintLearnNotice(const std::string& line) {
    std::printf("%s%s\n", UciMode ? "info string " : "", line.c_str());
    std::fflush(stdout);
}

// The file could not be made, for the reason given (the system's words or
// ours), worded for an engine line.
void SayCannotCreate(const std::string& reason) {
    PrintLearnNotice(std::string("Error opening \"") + LearnFileName + "\"! (cannot create it: " +
                     EngineLineReason(reason) + ")");
}

// The first failed write ends learning for the session, said once: the
// file is left with whole records only, and what is in it stays usable.
void StopLearningWrites(const std::string& reason) {
    if (LearnWritesStopped) return;
    LearnWritesStopped = true;
    UseLearning = 0;
    LearnQueueCount = 0;
    PrintLearnNotice(std::string("Error writing \"") + LearnFileName + "\" (" + reason + "); learning is off");
}

// A failed write: errno says why.
void StopLearningWritesAfterError() { StopLearningWrites(SystemErrorText(errno)); }

// Why an existing file is no learning file, or "" when it is one: its
// header must be the header text (as much of it as the file holds), and the
// chain heads must follow it whole.
std::string LearnFileFault(FILE* file, i64 length) {
    char header[LearnHeaderBytes];
    const size_t read = ReadBookAt(file, 0, header, sizeof header);
    if (read == 0 && length != 0) return "read error";
    if (std::memcmp(header, LearnFileHeader, read) != 0) return "no learning file header";
    if (length < i64(LearnRecordsStart))
        return "shorter than its table of chains (" + std::to_string(length) + " bytes of " +
               std::to_string(LearnRecordsStart) + ")";
    return "";
}

// While one lives, no other engine sharing the file changes it between
// two steps of ours (finding a chain's end and linking a new record to it,
// say). Nested holders share the one lock.
class LearnFileLock {
public:
    LearnFileLock() {
        if (depth++ == 0) locked = LearnFileHandle != nullptr && LockFile(LearnFileHandle);
    }
    ~LearnFileLock() {
        if (--depth == 0 && locked && LearnFileHandle != nullptr) UnlockFile(LearnFileHandle);
    }
    LearnFileLock(const LearnFileLock&) = delete;
    LearnFileLock& operator=(const LearnFileLock&) = delete;

private:
    static inline i32 depth = 0;
    static inline bool locked = false;
};

// What the mend did with the links that lead to no whole record: cut, or
// left because the file could not be written (lookups end a chain at such
// a link all the same).
struct BadLinks {
    i32 cut = 0;
    i32 left = 0;
};

// Zeroes the link at linkAt when it leads to no whole record of a file of
// length bytes: its chain ends there.
void CutBadLink(u32 link, i64 linkAt, i64 length, BadLinks* links) {
    if (link == 0 || IsRecordLink(link, length)) return;
    const u8 zero[4] = {0, 0, 0, 0};
    if (!LearnWritesStopped) {
        if (WriteLearnBytes(linkAt, zero, sizeof zero)) {
            links->cut += 1;
            return;
        }
        StopLearningWritesAfterError();
    }
    links->left += 1;
}

std::string LinkCount(i32 count) { return std::to_string(count) + (count == 1 ? " link" : " links"); }

// Bytes read at once by the mending walk: the chain heads, or as many
// whole records as fit.
constexpr size_t MendBlockBytes = 4 * LearnChainCount;
constexpr i64 MendBlockRecords = i64(MendBlockBytes / LearnRecordBytes);

// Makes every link of the file lead to a whole record or end its chain: a
// torn record at the end (a write cut short by a crash or a full disk) is
// cut off, and links that lead outside the file or between records are
// cut; a later append can then never land where an old link already
// points. Each repair is said in one line.
void MendLearnFile(i64 length) {
    const i64 torn = (length - LearnRecordsStart) % LearnRecordBytes;
    if (torn != 0) {
        length -= torn;
        // A cut that failed is said as the failed write it is, not as done.
        if (!CutFile(LearnFileHandle, length)) {
            StopLearningWritesAfterError();
        } else {
            PrintLearnNotice(std::string("Learning file \"") + LearnFileName + "\": a torn record of " +
                             std::to_string(torn) + " bytes at its end cut off");
        }
    }
    BadLinks links;
    std::vector<u8> block(MendBlockBytes);
    if (ReadBookAt(LearnFileHandle, LearnHeaderBytes, block.data(), MendBlockBytes) == MendBlockBytes) {
        for (u32 chain = 0; chain < LearnChainCount; chain++)
            CutBadLink(LittleEndian32(&block[4 * chain]), ChainHeadOffset(chain), length, &links);
    }
    // The records' links, block by block; holes of a sparse file hold only
    // zero links and are skipped.
    for (i64 at = LearnRecordsStart; at < length;) {
        const i64 data = NextDataOffset(LearnFileHandle, at);
        if (data >= length) break;
        at = std::max(at, data - (data - LearnRecordsStart) % LearnRecordBytes);
        const i64 records = std::min(MendBlockRecords, (length - at) / LearnRecordBytes);
        const size_t bytes = size_t(records * LearnRecordBytes);
        if (ReadBookAt(LearnFileHandle, at, block.data(), bytes) != bytes) break;
        for (i64 r = 0; r < records; r++) {
            const i64 nextAt = r * LearnRecordBytes + LearnNextField;
            CutBadLink(LittleEndian32(&block[size_t(nextAt)]), at + nextAt, length, &links);
        }
        at += records * LearnRecordBytes;
    }
    // Said as done: a link the file would not take is said as left.
    const std::string fileText = std::string("Learning file \"") + LearnFileName + "\": ";
    if (links.cut != 0)
        PrintLearnNotice(fileText + LinkCount(links.cut) + " to no whole record cut; the chains end there");
    if (links.left != 0)
        PrintLearnNotice(fileText + LinkCount(links.left) +
                         " to no whole record left uncut (the file cannot be written); lookups end the "
                         "chains there");
    // A record past 4 GiB could not be linked: the file takes no more.
    if (UseLearning && length > LastLinkableOffset) {
        UseLearning = 0;
        PrintLearnNotice(std::string("Learning file \"") + LearnFileName +
                         "\" is full (no record past 4 GiB can be linked); learning is off");
    }
}

// Under the lock: an empty file is given the empty table (cut back to
// nothing when that fails), then it must be a learning file, which is
// mended. A file that may only be read is taken as it is: lookups end a
// chain at a link to no whole record all the same. False, with the line
// printed, when it cannot be used.
bool PrepareLearnFile(bool readOnly) {
    i64 length = LearnFileLength();
    if (length == 0 && !readOnly) {
        if (!SeekLearnFile(0) || !WriteEmptyTable(LearnFileHandle)) {
            const std::string reason = SystemErrorText(errno);
            CutFile(LearnFileHandle, 0);
            SayCannotCreate(reason);
            return false;
        }
        length = LearnFileLength();
    }
    const std::string fault = LearnFileFault(LearnFileHandle, length);
    if (!fault.empty()) {
        PrintLearnNotice(std::string("Invalid learning file format (\"") + LearnFileName + "\": " + fault + ")");
        return false;
    }
    if (!readOnly) MendLearnFile(length);
    return true;
}

void SwitchLearningOff() {
    UseLearning = 0;
    UseLearningData = 0;
    if (LearnFileHandle) std::fclose(LearnFileHandle);
    LearnFileHandle = nullptr;
}

// The learning log is given up for the session at its first failure, said
// once: a line is never torn, and none is glued onto the end of another.
void StopLearnLog(const std::string& failure) {
    LogLearningIntoFile = 0;
    PrintLearnNotice(failure + "; the learning log is off");
}

// One line at the end of the log, whole or not at all: a write that fails
// (a full disk, a file-size limit) is taken back to the log's last line.
void AppendLearnLog(const char* tag, i32 depth, i32 oldScore, i32 newScore, const char* fen) {
    char line[LearnLogLineBytes];
    std::snprintf(line, sizeof line, "%d%c%s Depth = %d%cOldEvaluation = %d%cEvaluaton = %d%cFEN = %s\n",
                  LearnLogLineCount, '\t', tag, depth, '\t', oldScore, '\t', newScore, '\t', fen);
    // A log that is no regular file is not written: appending to a FIFO
    // would wait for a reader.
    const OpenedFile opened = OpenRegularFile(LearnLogName, "a");
    if (opened.file == nullptr) {
        const std::string reason = opened.failure == OpenFailure::NotRegular ? "not a regular file"
                                                                             : SystemErrorText(opened.errorNumber);
        return StopLearnLog(std::string("Error opening \"") + LearnLogName + "\"! (" + reason + ")");
    }
    const std::string problem = AppendWhole(opened.file, line);
    std::fclose(opened.file);
    if (!problem.empty())
        return StopLearnLog(std::string("Error writing \"") + LearnLogName + "\" (" + EngineLineReason(problem) + ")");
    LearnLogLineCount += 1;
}

// One queued position into the file: refreshed in place when its key pair
// got a record meanwhile, added otherwise. The log line follows the
// record, so a record that could not be written is not logged. Locked
// throughout: another engine cannot add the same position in between.
void StoreLearnRecord(const LearnQueueRecord& record) {
    LearnFileLock lock;
    i32 depth = 0, score = 0;
    u32 move = 0, offset = 0;
    FindLearnRecord(record.key1, record.key2, &depth, &score, &move, &offset);
    if (offset != 0)
        WriteLearnRecordAt(record.key1, record.key2, record.depth, record.newScore, record.move, offset);
    else
        AppendLearnRecord(record.key1, record.key2, record.depth, record.newScore, record.move);
    if (LogLearningIntoFile && !LearnWritesStopped)
        AppendLearnLog(offset != 0 ? "Refresh:" : "Add:", record.depth, record.oldScore, record.newScore,
                       record.fen);
}

}  // namespace

void QueueLearnPosition(u32 key1, u32 key2, u32 move, i32 oldScore, i32 newScore, i32 depth) {
    LearnQueueRecord& record = LearnQueue[LearnQueueCount];
    record = {key1, key2, depth, oldScore, newScore, move, {}};
    WriteFen(move);
    const size_t length = std::min(std::strlen(FenText), size_t(QueueFenBytes - 1));
    std::memcpy(record.fen, FenText, length);
    record.fen[length] = '\0';
    LearnQueueCount += 1;
}

void OpenLearningFile() {
    LearnWritesStopped = false;
    // Only a regular file: a FIFO of that name would make every lookup wait.
    // Created only when it does not exist: an existing file that cannot be
    // opened is never replaced. Another engine may create it at the same
    // moment: whichever file is linked in first, both open that one.
    OpenedFile opened;
    for (i32 attempt = 0; attempt < 2; attempt++) {
        opened = OpenRegularFile(LearnFileName, "rb+");
        if (opened.failure != OpenFailure::Missing) break;
        std::string error;
        bool existed = false;
        if (!CreateLearnFile(opened.path, &error, &existed) && !existed) {
            SayCannotCreate(error);
            return SwitchLearningOff();
        }
    }
    // A file the user may only read is still looked up, as a read-only
    // book is still played from; nothing is learnt into it.
    bool readOnly = false;
    if (opened.failure == OpenFailure::CannotOpen) {
        const OpenedFile reading = OpenRegularFile(LearnFileName, "rb");
        if (reading.file != nullptr) {
            opened = reading;
            readOnly = true;
        }
    }
    LearnFileHandle = opened.file;
    if (LearnFileHandle == nullptr) {
        PrintLearnNotice(std::string("Error opening \"") + LearnFileName + "\"!" + OpenFailureText(opened));
        return SwitchLearningOff();
    }
    // No buffer: every read sees what another engine sharing the file
    // wrote last, and every write reaches the file (or fails) at once.
    std::setvbuf(LearnFileHandle, nullptr, _IONBF, 0);
    bool usable;
    {
        LearnFileLock lock;
        usable = PrepareLearnFile(readOnly);
    }
    // A file of another kind under this name is never written into.
    if (!usable) return SwitchLearningOff();
    if (readOnly) {
        LearnWritesStopped = true;
        UseLearning = 0;
        PrintLearnNotice(std::string("Learning file \"") + LearnFileName +
                         "\" is read-only: its positions are used, nothing will be learned");
    }
}

void CloseLearningFile() {
    if (LearnFileHandle) std::fclose(LearnFileHandle);
    LearnFileHandle = nullptr;
}

void FindLearnRecord(u32 key1, u32 key2, i32* depth, i32* score, u32* move, u32* offset) {
    *offset = 0;
    if (LearnFileHandle == nullptr) return;
    const i64 length = LearnFileLength();
    SeekLearnFile(ChainHeadOffset(key1));
    u32 link = ReadLearnU32();
    for (u64 step = 0; step < MaxChainSteps(length); step++) {
        if (!IsRecordLink(link, length)) return;
        u8 bytes[LearnRecordBytes];
        if (ReadBookAt(LearnFileHandle, link, bytes, sizeof bytes) != sizeof bytes) return;
        *depth = i32(LittleEndian32(bytes));
        *score = i32(LittleEndian32(bytes + 4));
        *move = LittleEndian32(bytes + 8);
        if (LittleEndian32(bytes + 12) == key1 && LittleEndian32(bytes + 16) == key2) {
            *offset = link;
            return;
        }
        link = LittleEndian32(bytes + LearnNextField);
    }
}

void WriteLearnRecordAt(u32 key1, u32 key2, i32 depth, i32 score, u32 move, u32 offset) {
    if (LearnFileHandle == nullptr || LearnWritesStopped) return;
    u8 fields[LearnNextField];
    PutRecordFields(fields, key1, key2, depth, score, move);
    if (!WriteLearnBytes(offset, fields, sizeof fields)) StopLearningWritesAfterError();
}

void AppendLearnRecord(u32 key1, u32 key2, i32 depth, i32 score, u32 move) {
    if (LearnFileHandle == nullptr || LearnWritesStopped) return;
    // From finding the chain's end to linking the record, no other engine
    // appends: two records at one offset, or two links into one zero word,
    // cannot happen.
    LearnFileLock lock;
    const i64 linkAt = FindLearnChainEnd(key1);
    if (linkAt == 0) return;
    // A torn record at the end (a write cut short by a crash) is written
    // over: no link leads to it, since links are written to whole records
    // only.
    const i64 length = LearnFileLength();
    const i64 recordAt = length - (length - LearnRecordsStart) % LearnRecordBytes;
    if (recordAt > LastLinkableOffset) return StopLearningWrites("full: no record past 4 GiB can be linked");
    // Test-only: the end found and the file locked, so that a test can let
    // another engine try to append in this very moment.
    StopWhenAsked("KORVALENT_LEARN_STOP_BEFORE_APPEND");
    // The record first, then its link: a record that is not whole is cut
    // off again and never linked.
    u8 record[LearnRecordBytes];
    PutRecordFields(record, key1, key2, depth, score, move);
    PutLittleEndian32(record + LearnNextField, 0);
    u8 link[4];
    PutLittleEndian32(link, u32(recordAt));
    if (!WriteLearnBytes(recordAt, record, sizeof record) || !WriteLearnBytes(linkAt, link, sizeof link)) {
        const int error = errno;
        CutFile(LearnFileHandle, recordAt);
        errno = error;
        StopLearningWritesAfterError();
    }
}

void FlushLearnQueue() {
    for (i32 i = 0; i < LearnQueueCount; i++) StoreLearnRecord(LearnQueue[i]);
    LearnQueueCount = 0;
}
