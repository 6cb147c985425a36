// The "epdtest" runner driven by a scripted search: found times, totals,
// the early stop and partial credits.
#include "book_test_util.h"
#include "interface/epd_runner.h"

namespace pelmoth_test {
namespace {

// A search that reports one scripted best move per iteration, depth d at d
// seconds, and stops when the runner asks; each test position takes the next script.
struct ScriptedSearch {
    std::vector<std::vector<std::string>> scripts;
    size_t next = 0;
    int prepared = 0, newGames = 0;
    std::vector<int> lastDepth;

    EpdSearch engine() {
        EpdSearch e;
        e.prepare = [this](Position&) { ++prepared; };
        e.new_game = [this](Position& root) {
            ++newGames;
            set_start_position(root);
        };
        e.search = [this](Position& root, int ms) {
            const auto& script = scripts.at(next++);
            for (size_t d = 1; d <= script.size(); ++d) {
                lastDepth.push_back(static_cast<int>(d));
                if (epd_iteration(static_cast<int>(d), 0, find_move(root, script[d - 1]), static_cast<int>(d) * 1000))
                    return static_cast<int>(d) * 1000;
            }
            return ms;
        };
        return e;
    }
};

std::vector<std::string> moves(const std::string& first, int firstCount, const std::string& then, int thenCount) {
    std::vector<std::string> v(static_cast<size_t>(firstCount), first);
    v.insert(v.end(), static_cast<size_t>(thenCount), then);
    return v;
}

const char* const suite =
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8; id \"one\"; c0 \"Ra8=10, Ra7=4\";\n"
    "\n"
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8; id \"two\"; c0 \"Ra8=10, Ra7=4\";\n"
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - id \"no operation\";\n";

TEST(EpdTestRunner, FoundTimesTotalsAndCredits) {
    TempFile file("epd");
    write_text(file.str(), suite);
    auto root = board(START_FEN);
    ScriptedSearch s;
    // Right from depth 12 on: stops after the depth-15 line. Then right at
    // first and lost again: a position not solved searches its full time.
    s.scripts = {moves("a1a7", 11, "a1a8", 9), moves("a1a8", 3, "a1a7", 17)};
    const std::string text = printed([&] { run_epd_test(file.c_str(), 30000, false, *root, s.engine()); });
    ASSERT_EQ(s.lastDepth.size(), 15u + 20u);
    EXPECT_EQ(s.lastDepth[14], 15);
    EXPECT_EQ(s.lastDepth.back(), 20);
    EXPECT_NE(text.find("  1) id \"one\"; c0 \"Ra8=10, Ra7=4\";\n     FEN: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n Found in 00:12, Total time: 00:15, Rated time: 00:12, 1 of 1 matching\n"
                        " Partial credit: 10 (total 10 of 10)\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n Not found :(, Total time: 00:45, Rated time: 00:42, 1 of 2 matching\n"
                        " Partial credit:  4 (total 14 of 20)\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("  3)"), std::string::npos);
    EXPECT_EQ(s.prepared, 2);
    EXPECT_EQ(s.newGames, 1);
    EXPECT_EQ(fen_of(*root), fen_of(*board(START_FEN)));
}

TEST(EpdTestRunner, BangRunsTheFullTimeAndMissingFiles) {
    TempFile file("epd");
    write_text(file.str(), "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8;\n");
    auto root = board(START_FEN);
    ScriptedSearch s;
    s.scripts = {moves("a1a8", 20, "a1a8", 0)};
    const std::string text = printed([&] { run_epd_test(file.c_str(), 30000, true, *root, s.engine()); });
    EXPECT_EQ(s.lastDepth.size(), 20u);
    EXPECT_NE(text.find(" Found in 00:01, Total time: 00:30, Rated time: 00:01, 1 of 1 matching\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Partial credit"), std::string::npos);
    const std::string missing = ::testing::TempDir() + "pelmoth_no_suite";
    EXPECT_EQ(printed([&] { run_epd_test(missing.c_str(), 10, false, *root, s.engine()); }),
              "file \"" + missing + "\" not found\n");
}

}  // namespace
}  // namespace pelmoth_test
