// Score texts of the protocol, the console and the trace rows.
#include <string>

#include "pelmoth_test_util.h"
#include "base/score_text.h"

namespace pelmoth_test {
namespace {

TEST(ScoreText, ProtocolAndConsoleForms) {
    // Each row pairs a score with its protocol text and its console text.
    struct Row {
        int score;
        const char* uci;
        const char* console;
    };
    // A pawn is 256 units: 256 gives cp 100, and -100 gives -39 after truncation. Above 32000 a
    // score counts plies to mate from 32767: 32001 leaves 766 plies, or mate 383.
    const Row rows[] = {
        {32001, "mate 383", "+M383"}, {32000, "cp 12500", "+125.00"}, {-1, "cp 0", "+0.00"},
        {256, "cp 100", "+1.00"},     {32766, "mate 1", "+M1"},        {-32765, "mate -1", "-M1"},
        {-32000, "cp -12500", "-125.00"}, {-32001, "mate -383", "-M383"}, {-100, "cp -39", "-0.39"},
        {32767, "mate 0", "+M0"},     {32768, "mate 0", "#INF"},       {-32768, "mate -0", "-#INF"},
        {0, "cp 0", "+0.00"},
    };
    for (const Row& r : rows) {
        char a[SCORE_TEXT_SIZE], b[SCORE_TEXT_SIZE];
        EXPECT_STREQ(format_score_uci(r.score, a), r.uci) << r.score;
        EXPECT_STREQ(format_score_console(r.score, b), r.console) << r.score;
    }
}

TEST(ScoreText, TraceRowsBlendByPhase) {
    // Flushes stdout so that earlier buffered output does not end up in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    // Phase 128 counts only the first half: +1.00 for white and -0.50 for black, +0.50 together.
    print_trace_row(128, "knight", make_score(256, 512), make_score(-128, -64));
    // Phase 0 counts only the second half: +2.00 for white and -0.25 for black, +1.75 together.
    print_trace_row(0, "knight", make_score(256, 512), make_score(-128, -64));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "      knight | +0.50 | +1.00  +1.00  +2.00 | -0.50  -0.50  -0.25\n"
              "      knight | +1.75 | +2.00  +1.00  +2.00 | -0.25  -0.50  -0.25\n");
}

}  // namespace
}  // namespace pelmoth_test
