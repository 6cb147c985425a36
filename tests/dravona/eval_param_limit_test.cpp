#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "eval/derived_tables.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "eval/param_limit.h"
#include "eval_test_util.h"
#include "scratch_cwd.h"

namespace dravona {
namespace {

using ParamLimit = test::EvalTest;

// The text paths ("set", parameter files, "_parload") share the one reader:
// values within the limit are taken, the rest refused like a non-number.
TEST_F(ParamLimit, ReaderTakesValuesUpToTheLimitOnly) {
    struct Case {
        const char* text;
        int accepted;
        i32 value;
    };
    const Case cases[] = {
        {"100000", 1, 100000}, {"-100000", 1, -100000}, {" +99999", 1, 99999}, {"0", 1, 0},
        {"100001", 0, 27},     {"-100001", 0, 27},      {"2147483647", 0, 27}, {"-2147483648", 0, 27},
        {"99999999999", 0, 27},
    };
    for (const Case& c : cases) {
        EV_side_bonus = 27;
        EXPECT_EQ(set_parameter_value("EV_side_bonus", c.text), c.accepted) << c.text;
        EXPECT_EQ(EV_side_bonus, c.value) << c.text;
    }

    // A file line beyond the limit is reported with the parameter's error
    // text; the load fails and the value stays.
    test::ScratchCwd dir;
    std::FILE* f = std::fopen("params.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("PAWN_VALUE = 100000\nEV_side_bonus ~ -100001\n", f);
    std::fclose(f);
    EV_side_bonus = 27;
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadevp_var("params.txt"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tellusererror Error in params.txt --> command: EV_side_bonus --> Error in (EV_side_bonus)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(EV_side_bonus, 27);
    EXPECT_EQ(PAWN_VALUE, 100000);
}

// The fit writes its vector through one call; values beyond the limit come
// back clamped, in the vector as in the parameters.
TEST_F(ParamLimit, VectorIsClampedToTheLimit) {
    paramlist[0].flag = 1;                  // EV_DIC_PENALTY_ope
    for (param_row* r = paramlist; r->name; ++r)
        if (r->variable == &EV_side_bonus) r->flag = 1;
    ASSERT_EQ(evp_var2vector(), 2);
    Evp[0] = INT_MIN;
    Evp[1] = 100001;
    EXPECT_EQ(evp_vector2var(), 2);
    EXPECT_EQ(EV_DIC_PENALTY_ope, -100000);
    EXPECT_EQ(EV_side_bonus, 100000);
    EXPECT_EQ(Evp[0], -100000);
    EXPECT_EQ(Evp[1], 100000);
    Evp[1] = -5;
    evp_vector2var();
    EXPECT_EQ(EV_side_bonus, -5);
}

// Scores that extreme parameters push into the mate band are held below it;
// the mate of a bare king keeps its mate score.
TEST_F(ParamLimit, ScoresStayBelowTheMateBand) {
    test::Record r;
    struct Case {
        const char* fen;
        i32 side_bonus;
        ev_score score;
    };
    const Case cases[] = {
        {test::START_FEN, 100000, 31700},
        {test::START_FEN, -100000, -31700},
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 27, -32100},
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 100000, -32100},
    };
    for (const Case& c : cases) {
        EV_side_bonus = c.side_bonus;
        post_loading_init();
        ASSERT_TRUE(test::load(&r.pos, c.fen));
        EXPECT_EQ(evaluation_calc(&r.pos, -EV_INFINITY, EV_INFINITY, 0), c.score) << c.fen << " " << c.side_bonus;
    }
}

// Positions for every branch of the evaluation: full boards, castling and
// king attacks, passers and tandems on the seventh rank, opposite bishops, a
// lone rook against passers, many queens on both sides, few-men endings and
// bare kings.
const char* const Limit_positions[] = {
    test::START_FEN,
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pp6/8/3N4/2B5/8/5PPP/R2Q1RK1 w - - 0 1",
    "rnbqqqqk/rnbqqqqq/8/8/8/8/RNBQQQQQ/RNBQQQQK w - - 0 1",
    "nnnnnnnk/nnn5/8/8/8/8/NNN5/NNNNNNNK w - - 0 1",
    "7k/PPPP4/8/8/8/8/4pppp/K7 w - - 0 1",
    "6k1/8/1PP5/8/8/8/8/K6r w - - 0 1",
    "4k3/5p2/2b5/8/8/3B4/PP6/4K3 w - - 0 1",
    "7k/8/8/8/8/8/8/QQQQQQQK b - - 0 1",
    "8/8/8/4k3/8/8/8/2BNK3 w - - 0 1",
    "k7/8/8/8/8/8/1r6/KQ6 w - - 0 1",
    "8/8/8/8/8/2K5/1p6/k1Q5 b - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    "7k/P6p/8/8/8/8/p6P/K7 w - - 0 1",
};

struct table_span {
    const i32* values;
    std::size_t count;
    const char* name;
};

#define SPAN(t) table_span{reinterpret_cast<const i32*>(t), sizeof(t) / sizeof(i32), #t}
const table_span Derived_tables[] = {
    SPAN(mat_value),          SPAN(synergy),        SPAN(pawn_trade_factor),
    SPAN(N_location_key),     SPAN(B_location_key), SPAN(N_mobility_score),
    SPAN(B_mobility_score),   SPAN(R_mobility_score), SPAN(Q_mobility_score_ownside_ope),
    SPAN(Q_mobility_score_oppside_ope), SPAN(Q_mobility_score_end), SPAN(unsafety),
    SPAN(Psq),                SPAN(Psq_end),        SPAN(Knight_PST),
    SPAN(Passed_pst_o),       SPAN(Passed_pst_e),   SPAN(Candid_pst_o),
    SPAN(Candid_pst_e),       SPAN(Helper_pst_o),   SPAN(Helper_pst_e),
    SPAN(K_centertropism),    SPAN(Distance_passer_score), SPAN(Distance_weaker_score),
};
#undef SPAN

// Rebuilds the tables under the current parameters and evaluates every
// position and its colour mirror from fresh records and empty caches. An
// overflow anywhere stops the sanitizer builds; the checks catch a table or a
// score that left its range.
void check_current_parameters(const std::string& setting) {
    post_loading_init();
    for (const table_span& t : Derived_tables)
        for (std::size_t i = 0; i < t.count; ++i)
            ASSERT_LE(std::llabs(t.values[i]), 2 * i64{PARAM_LIMIT}) << t.name << "[" << i << "] " << setting;
    pawntab_clear();
    mat_tab_clear();
    test::Record r, m;
    for (const char* fen : Limit_positions) {
        ASSERT_TRUE(test::load(&r.pos, fen));
        test::mirror_into(r.pos, &m.pos);
        const ev_score a = evaluation_calc(&r.pos, -EV_INFINITY, EV_INFINITY, 0);
        const ev_score b = evaluation_calc(&m.pos, -EV_INFINITY, EV_INFINITY, 0);
        ASSERT_TRUE(std::abs(a) <= EV_STATIC_MAX || a == -EV_MATE) << a << " " << fen << " " << setting;
        ASSERT_EQ(a, b) << fen << " " << setting;
    }
}

void set_all(i32 value) {
    for (param_row* p = paramlist; p->name; ++p) *p->variable = value;
}

TEST_F(ParamLimit, EvaluationHoldsWithEveryParameterAtEitherLimit) {
    check_current_parameters("defaults");
    for (param_row* p = paramlist; p->name; ++p)
        for (i32 v : {-PARAM_LIMIT, PARAM_LIMIT}) {
            evp_default();
            *p->variable = v;
            check_current_parameters(std::string(p->name) + " " + std::to_string(v));
        }
    for (i32 v : {-PARAM_LIMIT, PARAM_LIMIT}) {
        set_all(v);
        check_current_parameters("all " + std::to_string(v));
    }
    // Mixes of the two limits, and of the limits with small values, where
    // products of parameters change sign.
    std::mt19937 rng(2026);
    for (int mix = 0; mix < 48; ++mix) {
        for (param_row* p = paramlist; p->name; ++p) {
            const u32 pick = rng() % 4;
            *p->variable = pick == 0 ? -PARAM_LIMIT : pick == 1 ? PARAM_LIMIT : static_cast<i32>(rng() % 2001) - 1000;
        }
        check_current_parameters("mix " + std::to_string(mix));
    }
}

}  // namespace
}  // namespace dravona
