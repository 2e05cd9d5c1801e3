// The UCI size options in-process: the table size a value asks for, seen
// before any memory is taken (the allocation is refused by the test hook),
// so that sizes beyond the option's range are checked without a 1 GB table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/init_tables.h"
#include "board/modes.h"
#include "driver/command_loop.h"
#include "eval/pawn_hash.h"
#include "platform/input_reader.h"
#include "search/hash_tables.h"
#include "search/trans_table.h"

namespace {

void Execute(const char* line) {
    std::strncpy(InputLine, line, InputLineSize - 1);
    ExecuteCommand();
}

// The largest size the option declares asks for the largest table; a size
// beyond the range, or below it, is refused before any table is asked for.
TEST(UciOptions, HashSizesBeyondTheRangeAreRefused) {
    InitEngineTables();
    const i32 savedConsole = ConsoleMode, savedUci = UciMode;
    ConsoleMode = 0;
    UciMode = 1;
    TransEntries = TransEntriesForMegabytes(1);
    PawnEntries = PawnEntriesForMegabytes(1);
    AllocateHashTables();
    const u64 largestTrans = u64(TransEntriesForMegabytes(MaxHashMegabytes)) + TransSpareEntries;
    const u64 largestPawn = u64(PawnEntriesForMegabytes(MaxHashMegabytes)) + PawnSpareEntries;
    struct Case {
        const char* line;
        u64 records;  // asked for; 0 when the value is refused
    };
    const Case cases[] = {
        {"setoption name Hash value 1024", largestTrans},
        {"setoption name Hash value 100000", 0},
        // A 32-bit byte count would wrap to 1 MB.
        {"setoption name Hash value 4097", 0},
        // Beyond 32 bits as a number.
        {"setoption name Hash value 4294967297", 0},
        {"setoption name Hash value 99999999999999999999", 0},
        {"setoption name Hash value -3", 0},
        {"setoption name PawnHash value 1024", largestPawn},
        {"setoption name PawnHash value 4096", 0},
        {"setoption name PawnHash value 4294967297", 0},
        {"setoption name PawnHash value -4096", 0},
    };
    for (const Case& c : cases) {
        FailNextHashAllocations(c.records ? 1 : 0);
        const u64 before = LastRefusedHashRecords();
        testing::internal::CaptureStdout();
        Execute(c.line);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (c.records) {
            EXPECT_EQ(printed, "An error occured while memory allocation!\n") << c.line;
        } else {
            EXPECT_EQ(printed.rfind("info string ", 0), 0u) << c.line << ": " << printed;
            EXPECT_NE(printed.find(" is out of range 0 to 1024; kept 1\n"), std::string::npos) << printed;
        }
        EXPECT_EQ(LastRefusedHashRecords(), c.records ? c.records : before) << c.line;
        // The table keeps its size.
        EXPECT_EQ(TransEntries, TransEntriesForMegabytes(1)) << c.line;
        EXPECT_EQ(PawnEntries, PawnEntriesForMegabytes(1)) << c.line;
    }
    FailNextHashAllocations(0);
    TransEntries = DefaultTransEntries;
    PawnEntries = DefaultPawnEntries;
    AllocateHashTables();
    ConsoleMode = savedConsole;
    UciMode = savedUci;
}

}  // namespace
