/*
 * Checks an engine's transcript after its start-up lines: the expected patterns must match whole
 * lines in order, other lines may come between them, and no line may match a forbidden pattern.
 */
#include "support/engine_lines.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

void ExpectLinesInOrder(const EnginePipe& engine, const std::vector<const char*>& expected,
                        const std::vector<const char*>& forbidden) {
    // The start-up lines end with the tablebase line.
    const int first = engine.Find("No EGTB files found") + 1;
    // With no tablebase line, Find gives -1, first is 0 and every line is checked.
    size_t next = 0;
    for (int i = first; i < int(engine.lines.size()); i++) {
        const std::string& line = engine.lines[i];
        if (next < expected.size() && std::regex_match(line, std::regex(expected[next]))) next++;
        for (const char* pattern : forbidden)
            EXPECT_FALSE(std::regex_match(line, std::regex(pattern))) << line << "\n" << engine.Transcript();
    }
    EXPECT_EQ(next, expected.size()) << "missing: " << (next < expected.size() ? expected[next] : "") << "\n"
                                     << engine.Transcript();
}
