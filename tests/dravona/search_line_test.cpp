// The line a transposition cut hands up: the hash move, then the cut mark;
// the mark alone when the entry holds no move (a bound only).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/makemove.h"
#include "search/absearch.h"
#include "search/iterate.h"
#include "search/node_common.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "search_setup.h"
#include "tablebases/tb_settings.h"
#include "test_util.h"

namespace dravona {
namespace {

TEST(SearchLines, TableCutEndsTheLineWithTheHashMoveAndItsMark) {
    test::search_tables_setup();
    test::search_tables_fresh();
    const int tb_was = TB_on;
    TB_on = 0;
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, fen));
    auto sheet = std::make_unique<score_sheet>();
    sheet_clear(sheet.get(), fen);
    Search_sheet = sheet.get();
    TIMER_RANG = 0;
    TIMER_ALLOW_CHECK = 0;
    const u32 bb5 = make_move(F1, B5, MV_NORMAL, WHITE_BIT, BISHOP);
    struct Case {
        u32 stored;
        std::vector<u32> line;   // first move first
    } cases[] = {
        {bb5, {bb5, LINE_END_TT}},
        {0, {LINE_END_TT}},
    };
    for (const Case& c : cases) {
        transref_clear();
        // An upper bound of -100 from 20 plies: it cuts a null window at 0.
        transref_store(&r.pos, -100, 20 * 64, PEA_UPPER, c.stored);
        variation line{};
        i32 stop = 0, draw = 0;
        EXPECT_EQ(absearch(&r.pos, 4 * 64, 3, 0, 1, &line, nullptr, &stop, &draw, 0, 1, 0), -100);
        std::vector<u32> got;
        for (u32 i = line.n; i > 0; --i) got.push_back(line.move[i - 1]);
        EXPECT_EQ(got, c.line) << "stored move " << c.stored;
    }
    TB_on = tb_was;
}

}  // namespace
}  // namespace dravona
