// Searches fixed positions to a fixed depth on one thread and prints, per
// position, the best move, the score and the nodes, then the node total (the
// search's signature), the time and the speed.
//
//   dravona-searchbench [--depth N] [--expect NODES]
//
// With --expect the exit status is 1 when the node total differs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/position.h"
#include "interface/move_text.h"
#include "interface/settings.h"
#include "interface/startup.h"
#include "search/engine.h"
#include "search/history.h"
#include "search/iterate.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/transposition.h"

namespace {

using namespace dravona;

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/pp3ppp/2n5/3p4/3P4/2P2N2/P4PPP/2R3K1 w - - 0 25",
    "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
};

void fresh_tables() {
    transref_clear();
    lrn_clear();
    histheur_table_clear();
    killer_table_clear_all();
    eval_tab_clear();
    mat_tab_clear();
    pawntab_clear();
    Previous_position = 0;
    tr_srch_id = 0;
}

}  // namespace

int main(int argc, char** argv) {
    int depth = 8;
    long long expect = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--depth") && i + 1 < argc) depth = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--expect") && i + 1 < argc) expect = std::atoll(argv[++i]);
        else {
            std::fprintf(stderr, "usage: dravona-searchbench [--depth N] [--expect NODES]\n");
            return 2;
        }
    }
    if (depth < 1 || depth > 64) depth = 8;
    dravona_initialization();
    histheur_table_init();
    redukt_init();
    variation_manager_init();
    sheet_system_init();
    if (!NC_tab) NC_init();
    if (!TR.pods) RAM_alloc(&RAM_size, RAM);
    GUI_mode = MODE_UCI;
    Rootupdates = 0;
    Ponder = 0;

    position_record pos;
    position_init(&pos, 0);
    auto sheet = std::make_unique<score_sheet>();
    u64 total = 0;
    double seconds = 0;
    for (const char* fen : Positions) {
        fresh_tables();
        position_clear(&pos);
        int error = 0;
        if (!position_load_FEN(fen, &pos, &error)) {
            std::printf("%s\n  refused (error %d)\n", fen, error);
            return 2;
        }
        build_allinfo(&pos);
        position_setcheckinfo(&pos);
        sheet_clear(sheet.get(), fen);
        search_param limits = param_default;
        setparam_sd(&limits, depth);
        limits.post = 0;
        variation pv{};
        search_effort effort{};
        const auto t0 = std::chrono::steady_clock::now();
        const id_result r = iterative_deepening(&pos, sheet.get(), &pv, &effort, 0, limits);
        const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        char mv[16] = "none";
        if (pv.n) move_strcoor(mv, variation_firstmove(&pv));
        std::printf("%-75s %-6s %6d %12llu\n", fen, mv, r.score, static_cast<unsigned long long>(effort.nodes));
        total += effort.nodes;
        seconds += dt;
    }
    position_done(&pos);
    std::printf("depth %d: %llu nodes in %.3f s, %.0f nodes/s\n", depth, static_cast<unsigned long long>(total),
                seconds, seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
    if (expect >= 0 && static_cast<u64>(expect) != total) {
        std::printf("node total %llu differs from the expected %lld\n", static_cast<unsigned long long>(total), expect);
        return 1;
    }
    return 0;
}
