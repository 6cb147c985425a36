// The EPD perft runner and the EPD file lookup.
#include <memory>

#include "book_test_util.h"
#include "interface/epd_runner.h"
#include "board/perft.h"

namespace pelmoth_test {
namespace {

// Runs the EPD perft runner on the file up to the given depth, using the library perft counter,
// and returns all it printed so the tests can match on text.
std::string run_perft(const std::string& file, int depth, Position& root) {
    return printed([&] { run_epd_perft(file.c_str(), depth, perft, root); });
}

// Counts hits of word in text, overlapping ones included, because each search resumes one
// character past the last hit.
int count_of(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(EpdPerft, DataFilePassesEveryDepthUpToFour) {
    auto root = board("8/8/8/8/8/8/8/K6k w - - 0 1");
    const std::string text = run_perft(std::string(PROJECT_DATA_DIR) + "/perft.epd", 4, *root);
    EXPECT_EQ(count_of(text, "FAILED"), 0) << text;
    EXPECT_NE(text.find("**** Summary ****\nPassed: 24/24, Failed 0/24, Total time: "), std::string::npos) << text;
    EXPECT_NE(text.find("Total nodes: "), std::string::npos);
    // The root began as a bare-kings position, so this shows the runner leaves the root it was
    // given on the start position.
    EXPECT_EQ(fen_of(*root), fen_of(*board(START_FEN)));
}

// Chess960 positions with Shredder-FEN castling letters: castling with the
// king and rooks on other files, through the same runner.
TEST(EpdPerft, Chess960FilePassesEveryDepthUpToThree) {
    auto root = board(START_FEN);
    const std::string text = run_perft(std::string(PROJECT_DATA_DIR) + "/perft960.epd", 3, *root);
    EXPECT_EQ(count_of(text, "FAILED"), 0) << text;
    // The file's comment line fails to parse, is reported once as an illegal FEN, and is left out
    // of the 24 in the summary.
    EXPECT_EQ(count_of(text, "illegal FEN"), 1) << text;  // the comment line
    EXPECT_NE(text.find("**** Summary ****\nPassed: 24/24, Failed 0/24, Total time: "), std::string::npos) << text;
}

TEST(EpdPerft, DepthLimitsBadLinesAndCounts) {
    TempFile file("epd");
    write_text(file.str(),
               "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 400\n"
               "not a fen ;D1 20\n"
               "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D1 5 ;D5 99 ;D1 5\n"
               "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D1 6 ;D0 1\n" +
                   std::string(5000, 'x') + "\n");
    auto root = board(START_FEN);
    const std::string one = run_perft(file.str(), 1, *root);
    EXPECT_NE(one.find("#1 FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 \n"
                       "PASSED - Depth: 1 Nodes: 20, Expected: 20 ("),
              std::string::npos)
        << one;
    // At depth 1 the D2 operation of the first line lies beyond the limit, so it is neither run
    // nor printed.
    EXPECT_EQ(one.find("Expected: 400"), std::string::npos);
    EXPECT_NE(one.find("#2 illegal FEN\n"), std::string::npos);
    EXPECT_NE(one.find("FAILED - Depth: 1 Nodes: 5, Expected: 6"), std::string::npos);
    EXPECT_NE(one.find("#5 illegal FEN\n"), std::string::npos);
    // One rule for each of the three lines that parsed as positions; the two illegal lines,
    // numbered #2 and #5, print none.
    EXPECT_EQ(count_of(one, std::string(64, '-') + "\n"), 3);
    // The depth-5 operation ends its line: the later D1 is not run.
    EXPECT_NE(one.find("Passed: 2/3, Failed 1/3"), std::string::npos) << one;
    EXPECT_NE(run_perft(file.str(), 2, *root).find("Passed: 3/4, Failed 1/4"), std::string::npos);
}

TEST(EpdPerft, FileLookup) {
    auto root = board(START_FEN);
    const std::string missing = ::testing::TempDir() + "pelmoth_none";
    // A missing file gives exactly one line naming it and nothing else.
    EXPECT_EQ(run_perft(missing, 4, *root), "file \"" + missing + "\" not found\n");
    TempFile file("suite");
    const std::string withExtension = file.str() + ".epd";
    write_text(withExtension, "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D1 5\n");
    // The suite is named without its extension, and the runner finds the ".epd" file written
    // above.
    EXPECT_NE(run_perft(file.str(), 4, *root).find("Passed: 1/1"), std::string::npos);
    std::remove(withExtension.c_str());
}

}  // namespace
}  // namespace pelmoth_test
