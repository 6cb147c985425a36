// The game record: plies, repetitions, take-backs, book bookkeeping, the
// learning trigger and the report lines; and the time budget of a search.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "board/makemove.h"
#include "base/sysport.h"
#include "base/settings.h"
#include "search/iterate.h"
#include "search/node_common.h"
#include "search/root_list.h"
#include "search/score_sheet.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::load;
using test::Record;

constexpr u32 W = WHITE_BIT;
constexpr u32 B = BLACK_BIT;
const u32 Nf3 = make_move(G1, F3, MV_NORMAL, W, KNIGHT);
const u32 Ng1 = make_move(F3, G1, MV_NORMAL, W, KNIGHT);
const u32 Nf6 = make_move(G8, F6, MV_NORMAL, B, KNIGHT);
const u32 Ng8 = make_move(F6, G8, MV_NORMAL, B, KNIGHT);

struct Sheet : ::testing::Test {
    static void SetUpTestSuite() { sheet_system_init(); }
    Record r;
    std::unique_ptr<score_sheet> s = std::make_unique<score_sheet>();
    void SetUp() override {
        ASSERT_TRUE(load(&r.pos, test::START_FEN));
        sheet_clear(s.get(), nullptr);
    }
    void play(u32 m, u32 book = 0) { ASSERT_TRUE(playthemove(&r.pos, s.get(), m, {0, -1, 0}, book)); }
};

TEST_F(Sheet, KnightsOutAndBackRepeatTheStart) {
    const u64 start = r.pos.key;
    play(Nf3);
    play(Nf6);
    play(Ng1);
    EXPECT_EQ(sheet_findrep(s.get(), start), 0);
    play(Ng8);
    EXPECT_EQ(r.pos.key, start);
    EXPECT_EQ(sheet_findrep(s.get(), start), 1);
    EXPECT_EQ(sheet_happenedbefore(s.get(), start), 1);
    EXPECT_EQ(s->repeated_count, 1);
    EXPECT_EQ(sheet_pliesplayed(s.get()), 4);
    EXPECT_EQ(r.pos.undo_top, 0);
    EXPECT_EQ(current_undo(r.pos).rev_count, 4u);

    // Taking back the move that made the repetition removes it from the ring
    // and restores the position as it was.
    Record before;
    ASSERT_TRUE(load(&before.pos, "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 2"));
    ASSERT_EQ(takebackthemove(&r.pos, s.get()), 1);
    EXPECT_EQ(s->repeated_count, 0);
    EXPECT_EQ(sheet_findrep(s.get(), start), 0);
    EXPECT_EQ(r.pos.key, before.pos.key);
    EXPECT_EQ(r.pos.pawn_key, before.pos.pawn_key);
    EXPECT_EQ(r.pos.material_sig, before.pos.material_sig);
    EXPECT_EQ(std::memcmp(r.pos.board, before.pos.board, 64), 0);
    EXPECT_EQ(r.pos.white_to_move, 0u);
    EXPECT_EQ(current_undo(r.pos).castling, 15u);
    EXPECT_EQ(current_undo(r.pos).rev_count, 3u);
    EXPECT_EQ(current_undo(r.pos).last_move, Ng1);
    while (takebackthemove(&r.pos, s.get())) {}
    EXPECT_EQ(r.pos.key, start);
    EXPECT_EQ(takebackthemove(&r.pos, s.get()), 0);   // empty record: nothing happens
    EXPECT_EQ(r.pos.key, start);
}

TEST_F(Sheet, CastlingAndEnPassantThroughTheRecord) {
    ASSERT_TRUE(load(&r.pos, "r3k2r/8/8/8/4p3/8/3P4/R3K2R w KQkq - 0 1"));
    sheet_clear(s.get(), "r3k2r/8/8/8/4p3/8/3P4/R3K2R w KQkq - 0 1");
    const u64 start = r.pos.key;
    play(make_move(D2, D4, MV_NORMAL, W, PAWN));
    EXPECT_EQ(current_undo(r.pos).ep_sq, D3);
    play(make_move(E4, D3, MV_EP, B, PAWN, 0, PAWN));
    play(CASTLE_MOVE_WK);
    EXPECT_EQ(current_undo(r.pos).castling, CASTLE_BK | CASTLE_BQ);
    Record fresh;
    ASSERT_TRUE(load(&fresh.pos, "r3k2r/8/8/8/8/3p4/8/R4RK1 b kq - 1 2"));
    EXPECT_EQ(r.pos.key, fresh.pos.key);
    EXPECT_EQ(r.pos.pawn_key, fresh.pos.pawn_key);
    while (takebackthemove(&r.pos, s.get())) {}
    EXPECT_EQ(r.pos.key, start);
    EXPECT_EQ(r.pos.board[D2], W | PAWN);
    EXPECT_EQ(r.pos.board[E4], B | PAWN);
    EXPECT_EQ(current_undo(r.pos).castling, 15u);
}

TEST_F(Sheet, BlackToMoveStartCountsOnePly) {
    sheet_clear(s.get(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(s->start_offset, 1);
    EXPECT_EQ(sheet_pliesplayed(s.get()), 1);
    sheet_clear(s.get(), "8/8/8/8");   // no side field
    EXPECT_EQ(s->start_offset, 1);
    const std::string long_fen(200, 'x');
    sheet_clear(s.get(), long_fen.c_str());
    EXPECT_EQ(std::strlen(s->start_fen), SHEET_TEXT - 1);
}

TEST_F(Sheet, TheRingKeepsTheLatestHundredKeys) {
    for (u64 k = 1; k <= 101; ++k) sheet_add_rep(s.get(), k);
    EXPECT_EQ(sheet_findrep(s.get(), 1), 0);
    EXPECT_EQ(sheet_findrep(s.get(), 2), 1);
    EXPECT_EQ(sheet_findrep(s.get(), 101), 1);
    EXPECT_EQ(s->repeated_count, 100);
}

TEST_F(Sheet, BookEndFollowsTheLastBookPly) {
    play(Nf3, 1);
    play(Nf6, 0);
    EXPECT_EQ(s->end_of_book, 1);
    play(Ng1, 1);
    EXPECT_EQ(s->end_of_book, 3);
    EXPECT_EQ(takebackthemove(&r.pos, s.get()), 1);
    EXPECT_EQ(s->end_of_book, 1);
    // Twenty plies after the last book move the game is out of book.
    const u32 shuffle[4] = {Ng1, Ng8, Nf3, Nf6};
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(sheet_outofbook(s.get(), 20), 0) << i;
        play(shuffle[i % 4]);
    }
    EXPECT_EQ(s->plies, 21);
    EXPECT_EQ(sheet_outofbook(s.get(), 20), 1);
}

TEST_F(Sheet, ALongGameGoesOnPastTheRecordsEnd) {
    const u32 cycle[4] = {Nf3, Nf6, Ng1, Ng8};
    const u64 start = r.pos.key;
    int played = 0;
    for (int i = 0; i < SHEET_PLIES + 20; ++i)
        played += playthemove(&r.pos, s.get(), cycle[i % 4], {0, -1, 0}, 0);
    // Every move is played; the record keeps its first 1000 plies.
    EXPECT_EQ(played, SHEET_PLIES + 20);
    EXPECT_EQ(s->plies, SHEET_PLIES);
    EXPECT_EQ(sheet_pliesplayed(s.get()), SHEET_PLIES + 20);
    EXPECT_EQ(r.pos.key, start);
    EXPECT_TRUE(r.pos.white_to_move);
    EXPECT_EQ(current_undo(r.pos).rev_count, static_cast<u32>(SHEET_PLIES + 20));

    // Past the end a pawn move still resets the fifty-move count, and the
    // positions after it repeat although the record never held them.
    const u32 e2e4 = make_move(E2, E4, MV_NORMAL, W, PAWN);
    play(e2e4);
    EXPECT_EQ(current_undo(r.pos).rev_count, 0u);
    const u64 after_e4 = r.pos.key;
    EXPECT_EQ(sheet_happenedbefore(s.get(), after_e4), 0);
    play(Nf6);
    play(Nf3);
    play(Ng8);
    EXPECT_EQ(current_undo(r.pos).rev_count, 3u);
    play(Ng1);
    EXPECT_EQ(r.pos.key, after_e4);
    EXPECT_EQ(sheet_happenedbefore(s.get(), after_e4), 1);
    EXPECT_EQ(sheet_findrep(s.get(), after_e4), 1);
    EXPECT_EQ(r.pos.board[E4], static_cast<u32>(W | PAWN));
    EXPECT_FALSE(r.pos.white_to_move);

    // Plies past the record's end are taken back like any other, across
    // its end too: back to the position before e2e4, and two plies further.
    EXPECT_EQ(sheet_retractable(s.get()), SHEET_PLIES + 25);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(takebackthemove(&r.pos, s.get()), 1) << i;
    EXPECT_EQ(r.pos.key, start);
    EXPECT_EQ(r.pos.board[E2], static_cast<u32>(W | PAWN));
    EXPECT_EQ(current_undo(r.pos).rev_count, static_cast<u32>(SHEET_PLIES + 20));
    EXPECT_EQ(sheet_happenedbefore(s.get(), after_e4), 0);
    for (int i = 0; i < 22; ++i) ASSERT_EQ(takebackthemove(&r.pos, s.get()), 1) << i;
    EXPECT_EQ(s->plies, SHEET_PLIES - 2);
    EXPECT_EQ(sheet_pliesplayed(s.get()), SHEET_PLIES - 2);
    // After 998 plies of the cycle both knights stand on f3 and f6 again.
    EXPECT_EQ(r.pos.board[F3], static_cast<u32>(W | KNIGHT));
    EXPECT_EQ(r.pos.board[F6], static_cast<u32>(B | KNIGHT));
    EXPECT_TRUE(r.pos.white_to_move);
    EXPECT_EQ(current_undo(r.pos).rev_count, static_cast<u32>(SHEET_PLIES - 2));
    // The game goes on from there, past the end again, with its repetitions.
    for (int i = 0; i < 6; ++i) play(cycle[(SHEET_PLIES - 2 + i) % 4]);
    EXPECT_EQ(sheet_pliesplayed(s.get()), SHEET_PLIES + 4);
    EXPECT_EQ(r.pos.key, start);
    EXPECT_EQ(sheet_findrep(s.get(), start), 1);

    for (int i = 0; i < SHEET_LAGS + 5; ++i) sheet_lag_add(s.get(), i);
    EXPECT_EQ(s->lag_count, SHEET_LAGS);
    EXPECT_EQ(s->lag[SHEET_LAGS - 1], SHEET_LAGS + 4);
    std::FILE* out = std::tmpfile();
    sheet_print_game(out, s.get(), "W", "B");
    std::fclose(out);

    // A new game starts recording again.
    sheet_clear(s.get(), nullptr);
    EXPECT_EQ(sheet_pliesplayed(s.get()), 0);
    EXPECT_EQ(sheet_happenedbefore(s.get(), after_e4), 0);
}

// A game past twice the record's length keeps only the latest plies past
// its end: those are taken back, and the first one it lost is refused with
// the position left as it is.
TEST_F(Sheet, TakeBackStopsWhereTheKeptPliesEnd) {
    const u32 cycle[4] = {Nf3, Nf6, Ng1, Ng8};
    const int total = SHEET_PLIES + SHEET_TAIL + 6;
    for (int i = 0; i < total; ++i) ASSERT_TRUE(playthemove(&r.pos, s.get(), cycle[i % 4], {0, -1, 0}, 0));
    EXPECT_EQ(sheet_pliesplayed(s.get()), total);
    EXPECT_EQ(sheet_retractable(s.get()), SHEET_TAIL);
    for (int i = 0; i < SHEET_TAIL; ++i) ASSERT_EQ(takebackthemove(&r.pos, s.get()), 1) << i;
    const u64 kept = r.pos.key;
    EXPECT_EQ(sheet_retractable(s.get()), 0);
    EXPECT_EQ(takebackthemove(&r.pos, s.get()), 0);
    EXPECT_EQ(r.pos.key, kept);
    EXPECT_EQ(sheet_pliesplayed(s.get()), SHEET_PLIES + 6);
    EXPECT_EQ(current_undo(r.pos).rev_count, static_cast<u32>(SHEET_PLIES + 6));
    // 1006 plies of the cycle: the knights stand on f3 and f6.
    EXPECT_EQ(r.pos.board[F3], static_cast<u32>(W | KNIGHT));
    EXPECT_EQ(r.pos.board[F6], static_cast<u32>(B | KNIGHT));
}

TEST_F(Sheet, ScoreDropWithinTwentyPliesIsLearned) {
    ASSERT_TRUE(lrn_init(6));
    const std::string file = ::testing::TempDir() + "dravona_sheet_learn.epd";
    std::remove(file.c_str());
    char saved_name[FILENAME_SIZE];
    std::memcpy(saved_name, Learn_filename, sizeof saved_name);
    std::snprintf(Learn_filename, sizeof Learn_filename, "%s", file.c_str());
    Learn = 1;
    ASSERT_TRUE(playthemove(&r.pos, s.get(), Nf3, {200, 8, 1}, 0));
    play(Nf6);
    // Equal score: nothing learned. A failed-high drop: nothing either.
    ASSERT_TRUE(playthemove(&r.pos, s.get(), Ng1, {200, 8, 1}, 0));
    play(Ng8);
    i32 sc, d;
    u32 b, m;
    EXPECT_FALSE(lrn_retrieve(&r.pos, &sc, &d, &b, &m));
    ASSERT_TRUE(playthemove(&r.pos, s.get(), Nf3, {100, 8, 2}, 0));
    play(Nf6);
    EXPECT_FALSE(lrn_retrieve(&r.pos, &sc, &d, &b, &m));
    // An exact score 66 below the previous one (a quarter pawn is 65).
    const u64 key_before = r.pos.key;
    ASSERT_TRUE(playthemove(&r.pos, s.get(), Ng1, {34, 9, 1}, 0));
    ASSERT_EQ(takebackthemove(&r.pos, s.get()), 1);
    ASSERT_EQ(r.pos.key, key_before);
    ASSERT_TRUE(lrn_retrieve(&r.pos, &sc, &d, &b, &m));
    EXPECT_EQ(sc, 34);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(m, Ng1);
    std::FILE* f = std::fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_NE(std::strstr(line, " acd 9 ; bm f3g1 ; ce 13;\n"), nullptr) << line;
    const char* epd = "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -";
    EXPECT_EQ(std::strncmp(line, epd, std::strlen(epd)), 0) << line;
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);   // one line only
    std::fclose(f);
    std::remove(file.c_str());
    Learn = 0;
    std::memcpy(Learn_filename, saved_name, sizeof saved_name);
    lrn_done();
}

TEST_F(Sheet, MatchReportLines) {
    struct Case { i32 side; const char* result; const char* expected; } cases[] = {
        {2, "1-0", "\"B\",\"Opp\",\"0.0\",\"msg\",\n"},
        {1, "1-0", "\"W\",\"Opp\",\"1.0\",\"msg\",\n"},
        {2, "0-1", "\"B\",\"Opp\",\"1.0\",\"msg\",\n"},
        {1, "1/2-1/2", "\"W\",\"Opp\",\"0.5\",\"msg\",\n"},
        {2, "*", "\"B\",\"Opp\",\"0.5\",\"msg\",\n"},
    };
    char line[256];
    for (const Case& c : cases) {
        match_report_line(line, sizeof line, s.get(), "Opp", c.side, c.result, "msg");
        EXPECT_STREQ(line, c.expected);
    }
    // Quotes inside a field are doubled, line breaks become blanks; the
    // low-speed mark closes the line.
    s->low_nps = 1;
    match_report_line(line, sizeof line, s.get(), "Big \"Q\"\nEngine", 1, "0-1", "a,b");
    EXPECT_STREQ(line, "\"W\",\"Big \"\"Q\"\" Engine\",\"0.0\",\"a,b\",\"Low nps\"\n");
}

TEST_F(Sheet, PgnTagsEscapeNames) {
    play(Nf3);
    sheet_set_result_str(s.get(), "1-0");
    sheet_set_result_msg(s.get(), "{White wins}");
    std::FILE* f = std::tmpfile();
    sheet_print_game(f, s.get(), "Joe \"The\" \\Engine", "Other");
    std::rewind(f);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    std::fclose(f);
    EXPECT_NE(text.find("[White \"Joe \\\"The\\\" \\\\Engine\"]\n"), std::string::npos) << text;
    char tags[256];
    std::snprintf(tags, sizeof tags, "[Black \"Other\"]\n[Result \"1-0\"]\n[FEN \"%s\"]\n", test::START_FEN);
    EXPECT_NE(text.find(tags), std::string::npos);
    EXPECT_NE(text.find(" 1-0 {White wins}\n"), std::string::npos);
    const std::string tail = "\n{**** PGN Finishes here ****}\n\n";
    EXPECT_EQ(text.rfind(tail), text.size() - tail.size());
    // A record whose start does not load prints nothing.
    std::strcpy(s->start_fen, "garbage");
    f = std::tmpfile();
    sheet_print_game(f, s.get(), "a", "b");
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

// --- Time control ------------------------------------------------------------

struct Clock : Sheet {
    search_param p = param_default;
    void SetUp() override {
        Sheet::SetUp();
        Ponder = 0;
        FORCED_SN = 0;
        TC_waslast = 0;
    }
    // Target and last limit in seconds, as iterative deepening sets them.
    void limits(double* target, double* last, i32* depth = nullptr) {
        double R = 0;
        i32 d = 0;
        get_time_limits(&p, s.get(), &R, target, &d);
        *last = p.mode == TC_MODE_TIME ? *target : std::max(*target, 0.5 * R);
        if (depth) *depth = d;
    }
};

TEST_F(Clock, LevelExample) {
    setparam_level(&p, 40, 300, 0);
    remaining_time = 20000;
    correct_stolen_time();
    // Twenty plies: the engine's own searched, the opponent's not.
    for (int i = 0; i < 20; ++i) {
        undo_entry u{};
        sheet_addmove(s.get(), 0, Nf3, 0, i % 2 ? -1 : 10, 1, 0, &u);
    }
    double t, last;
    limits(&t, &last);
    EXPECT_NEAR(t, 5.067, 0.0005);
    EXPECT_NEAR(last, 95.0, 1e-9);
    Ponder = 1;   // pondering raises the target by half
    limits(&t, &last);
    EXPECT_NEAR(t, 7.6, 0.0005);
}

TEST_F(Clock, UciClocksExample) {
    setparam_remmv_cs(&p, 0, 6000, 0);
    correct_stolen_time();
    double t, last;
    limits(&t, &last);
    EXPECT_NEAR(t, 1.198, 0.0005);
    EXPECT_NEAR(last, 29.95, 1e-9);
    // movestogo 2: the remaining time cut to 78.125 % and split without the factor.
    setparam_remmv_cs(&p, 2, 6000, 0);
    limits(&t, &last);
    EXPECT_NEAR(t, 5990 * 0.78125 / 2 / 100, 1e-9);
}

TEST_F(Clock, FixedLimits) {
    double t, last;
    i32 d;
    setparam_st(&p, 5);
    EXPECT_EQ(remaining_time.load(), 1500);
    limits(&t, &last);
    EXPECT_DOUBLE_EQ(t, 5.0);
    EXPECT_DOUBLE_EQ(last, 5.0);
    setparam_st_cs(&p, 500);
    EXPECT_EQ(remaining_time.load(), 500);
    setparam_sd(&p, 80);
    limits(&t, &last, &d);
    EXPECT_EQ(d, 64);
    EXPECT_DOUBLE_EQ(t, 1000000.0);
    setparam_sd(&p, 10);
    limits(&t, &last, &d);
    EXPECT_EQ(d, 10);
    setparam_sn(&p, 100000);
    limits(&t, &last, &d);
    EXPECT_EQ(Clocktest.node_mode, 1);
    EXPECT_EQ(Clocktest.last, 100000u);
    EXPECT_EQ(Clocktest.first, 100000u);
    setparam_infinite(&p);
    EXPECT_EQ(p.infinite, 1);
    EXPECT_EQ(p.max_time, 1000000000);
}

// "level" and "st" figures beyond any game are held at a billion seconds instead of
// overflowing when turned into centiseconds.
TEST_F(Clock, HugeLevelAndMoveTimeFiguresAreHeld) {
    const i64 huge = std::numeric_limits<i64>::max();
    EXPECT_EQ(setparam_level(&p, 0, huge, huge), 100'000'000'000);
    EXPECT_EQ(p.base_time, 100'000'000'000);
    EXPECT_EQ(remaining_time.load(), 100'000'000'000);
    setparam_level(&p, 0, 2'147'483'647LL * 61, 0);   // the largest "mm:ss" text
    EXPECT_EQ(p.base_time, 100'000'000'000);
    EXPECT_EQ(setparam_level(&p, 40, 300, 2), 200);  // ordinary figures are untouched
    EXPECT_EQ(p.base_time, 30000);
    setparam_st(&p, huge);
    EXPECT_EQ(p.max_time, 100'000'000'000);
    EXPECT_EQ(remaining_time.load(), 300'000'000'000);
}

// With 10 ms to 100 ms on the clock, whatever the increment and moves to go,
// neither limit lies beyond what the clock holds.
TEST_F(Clock, TinyClocksNeverRunPastTheFlag) {
    for (i64 cs = 1; cs <= 10; ++cs)
        for (i64 inc : {0, 1, 10, 100, 1000})
            for (i32 mtg : {0, 1, 2, 3, 5, 40})
                for (i32 plies : {0, 1, 20, 79, 80}) {
                    s->plies = plies;
                    for (i32 level = 0; level < 2; ++level) {
                        if (level) setparam_level(&p, mtg, 300, inc / 100);
                        else setparam_remmv_cs(&p, mtg, cs, inc);
                        remaining_time = cs;
                        correct_stolen_time();
                        double t, last;
                        limits(&t, &last);
                        const double clock = static_cast<double>(cs) / 100;
                        ASSERT_LE(t, clock) << cs << " cs, inc " << inc << ", mtg " << mtg << ", level " << level;
                        ASSERT_LE(last, clock) << cs << " cs, inc " << inc << ", mtg " << mtg << ", level " << level;
                    }
                }
    s->plies = 0;
}

TEST_F(Clock, LagAverage) {
    CONSIDER_LAG = 1;
    setparam_remmv_cs(&p, 0, 6000, 0);
    correct_stolen_time();
    sheet_lag_add(s.get(), 1000);   // 19 * 1000 / 190 = 100 ms = 10 cs off the target
    double t, last;
    limits(&t, &last);
    EXPECT_NEAR(t, 1.098, 0.0005);
    // The lag measurement: the engine's clock against the GUI's.
    TC_time = 60.0;
    remaining_time = 5950;
    report_stolen_time(s.get());
    EXPECT_NEAR(s->lag[s->lag_count - 1], 500, 1);
    TC_waslast = 1;
    report_stolen_time(s.get());
    EXPECT_EQ(s->lag_count, 2);
}

TEST_F(Clock, BetweenTheLimitsTheRootDecides) {
    root_list rl{};
    r.pos.rootlist = &rl;
    p = param_default;
    Limits.infinite = 0;
    Clocktest.node_mode = 0;
    const i64 now = myclock();
    auto arm = [&] {
        Limits.first = now - 1000;
        Limits.last = now + 100000;
        Limits.max_depth = 64;
        TIMER_RANG = 0;
    };
    arm();
    rl.moves_searched = 2;
    rl.plies_completed = 6;
    EXPECT_EQ(time_is_up(&r.pos), 0);   // one to three moves searched: go on
    EXPECT_EQ(Limits.first, Limits.last);
    EXPECT_EQ(Limits.max_depth, 7);
    arm();
    rl.moves_searched = 5;
    rl.alpha = 10;
    rl.best = 40;   // a move raised alpha: stop at once
    EXPECT_EQ(time_is_up(&r.pos), 1);
    EXPECT_EQ(TIMER_RANG.load(), 1);
    arm();
    rl.fail_low = 1;
    EXPECT_EQ(time_is_up(&r.pos), 0);
    arm();
    rl.moves_searched = 0;
    rl.fail_low = 0;
    r.pos.current_ev = 5;   // below alpha: still looking for a move
    EXPECT_EQ(time_is_up(&r.pos), 0);
    arm();
    r.pos.current_ev = -32161;
    EXPECT_EQ(time_is_up(&r.pos), 1);
    Limits.last = now - 1;
    EXPECT_EQ(time_is_up(&r.pos), 1);
    Limits.infinite = 1;
    EXPECT_EQ(time_is_up(&r.pos), 0);
    Limits.infinite = 0;
    r.pos.rootlist = nullptr;
    TIMER_RANG = 0;
}

// In the first two iterations the nodes look at the clock only for the last
// limit, once every 256 nodes. Long past it, the first iteration of the root
// list goes on (it has no move yet); the second stops at its next look, and
// so does a search outside a root list.
TEST_F(Clock, TheLastLimitSparesOnlyTheFirstIteration) {
    root_list rl{};
    Limits.infinite = 0;
    Clocktest.node_mode = 0;
    Limits.last = myclock() - 5000;
    Hard_deadline_armed = 1;
    TIMER_ALLOW_CHECK = 0;
    TIMER_RANG = 0;
    struct Case {
        const char* what;
        bool in_root_list;
        i32 plies_completed;
        bool stops;
    };
    const Case cases[] = {
        {"first iteration", true, 0, false},
        {"second iteration", true, 1, true},
        {"no root list", false, 0, true},
    };
    for (const Case& c : cases) {
        rl.plies_completed = c.plies_completed;
        r.pos.rootlist = c.in_root_list ? &rl : nullptr;
        bool stopped = false;
        for (int n = 0; n < static_cast<int>(NODE_CLOCK_BATCH) && !stopped; ++n) {
            i32 stop = 0;
            stopped = node_stop_test(&r.pos, &stop);
        }
        EXPECT_EQ(stopped, c.stops) << c.what;
    }
    Hard_deadline_armed = 0;
    r.pos.rootlist = nullptr;
}

}  // namespace
}  // namespace dravona
