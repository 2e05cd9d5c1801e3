// Position learning: the learning file "Learn.kv1" (a hash table on disk of
// positions whose score fell, with the depth that found it), its text log
// "learn.log" and the queue of suspects gathered during a game.
#pragma once

#include <cstdio>

#include "board/types.h"

extern i32 UseLearning;
extern i32 UseLearningData;
extern i32 LogLearningIntoFile;
extern i32 LearnQueueCount;
extern i32 LearnLogLineCount;
extern FILE* LearnFileHandle;

// File layout: the header text, 65536 chain heads (file offsets, 0 for an
// empty chain), then 24-byte records appended at the end.
constexpr u32 LearnHeaderBytes = 23;
constexpr u32 LearnChainCount = 65536;
constexpr u32 LearnRecordsStart = LearnHeaderBytes + 4 * LearnChainCount;  // 262167
constexpr u32 LearnRecordBytes = 24;
constexpr u32 LearnNextField = 20;  // the record's link to the next of its chain
constexpr i32 LearnQueueSize = 3;

// The two keys under which the file keeps a position: the low 32 bits of
// its piece key (HashKey) and bits 16..47.
struct LearnKeys {
    u32 key1, key2;
};
constexpr LearnKeys LearnKeysOf(u64 hashKey) { return {u32(hashKey), u32(hashKey >> 16)}; }

// Which positions are learnt (position learning, the engine to move) and
// which the search looks up (at the engine's own nodes): middlegames with
// most pieces still on the board, early in the game and far from the
// fifty-move rule. A position qualifies with at least the units (knight 3
// .. queen 9) on each side, below the game ply and below the fifty-move
// count.
constexpr i32 LearnStoreMinUnits = 14;
constexpr i32 LearnStoreMaxGamePly = 100;
constexpr i32 LearnMaxFiftyMoveCounter = 70;
// The lookup's limits are not the store's, and no reason for that is
// known; what it does: the lookup reaches 20 plies further into a game (a
// position learnt by ply 100 is still found when another game comes to it
// later), and it asks one unit more of each side (15 against 14), so a
// position learnt with exactly 14 units on a side is kept in the file but
// never looked up. Both stay as they are: they decide which learnt
// positions the engine plays from, in the files already written too.
constexpr i32 LearnProbeMinUnits = 15;
constexpr i32 LearnProbeMaxGamePly = 120;
// Each lookup reads the file, so only nodes with more than this depth left
// (six plies: few nodes, near the root) ask.
constexpr i32 LearnProbeMinDepth = 360;

// Opens "Learn.kv1", creating it when it does not exist: the new table is
// written under a temporary name and linked into place only while the name
// is free, so a creation that fails (a full disk) leaves no file behind,
// and an engine starting beside another in the same folder opens the file
// the other made. An empty file is given the table in place. A file that
// cannot be opened or created, one whose header is not the learning
// file's or one too short to hold the chain heads switches learning and its
// use off, with a line naming the file and the cause; such a file is never
// written into. A file that may only be read is used for lookups as it is
// (not mended): "Learning file "Learn.kv1" is read-only: its positions are
// used, nothing will be learned", and learning is switched off. A file that is taken is mended first, each repair said in a
// line: a torn record at its end is cut off and links that lead to no whole
// record are cut; a file too long to link another record switches learning
// off. Other engines sharing the file wait (a file lock) while this runs,
// and while any of them finds a chain's end and links a record to it.
//
// Every write is checked: the first that fails says "Error writing
// "Learn.kv1" (reason); learning is off", leaves the file with whole,
// linked records only, and ends learning for the session (what the file
// holds is still looked up).
void OpenLearningFile();
void CloseLearningFile();
// key1: low 32 bits of the position key, key2: bits 16..47. *offset is the
// record's offset in the file, 0 when the position was never learnt; the
// other outputs are valid only when it is not 0.
void FindLearnRecord(u32 key1, u32 key2, i32* depth, i32* score, u32* move, u32* offset);
// Overwrites depth, score, move and keys of the record at offset; its link
// stays.
void WriteLearnRecordAt(u32 key1, u32 key2, i32 depth, i32 score, u32 move, u32 offset);
// Adds a record behind the last one and links it at the end of its chain.
void AppendLearnRecord(u32 key1, u32 key2, i32 depth, i32 score, u32 move);

// Queues the current position (its keys, the move the engine chose in it,
// the root scores before and after the fall and the depth) with its FEN;
// the caller checks that the queue has room.
void QueueLearnPosition(u32 key1, u32 key2, u32 move, i32 oldScore, i32 newScore, i32 depth);
// Writes every queued position into the learning file and empties the
// queue. With LogLearningIntoFile each record written also gets its line in
// "learn.log", whole or not at all; the first line that cannot be written
// (or a log that cannot be opened) is said once, "Error writing
// "learn.log" (reason); the learning log is off", and the log is given up
// for the session while learning goes on.
void FlushLearnQueue();
