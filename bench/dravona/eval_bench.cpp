// Speed of Dravona's static evaluation over a fixed set of positions.
//
//   dravona-evalbench [ROUNDS]
//
// The set is every position of seeded random games from a few varied starts.
// Each round evaluates every position once without the evaluation cache (the
// pawn and material tables stay warm, as in a search); the program prints
// the number of positions, the evaluations per second and a checksum of the
// scores, which changes only when the evaluation does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/derived_tables.h"
#include "eval/endgame.h"
#include "eval/evaluation.h"
#include "eval/params.h"
#include "interface/startup.h"
#include "search/table_memory.h"

namespace {

using namespace dravona;

const char* const Starts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1b1k2r/1p3ppp/p1n1pn2/q7/1bBP4/2N2N2/PP3PPP/R2QK2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/B4PPP/6K1 w - - 0 1",
};

std::vector<minipos> build_set() {
    std::vector<minipos> set;
    std::mt19937 rng(12345);
    position_record pos;
    position_init(&pos, 0);
    for (const char* fen : Starts)
        for (int game = 0; game < 20; ++game) {
            position_clear(&pos);
            int error = 0;
            if (!position_load_FEN(fen, &pos, &error)) continue;
            build_allinfo(&pos);
            position_setcheckinfo(&pos);
            for (int ply = 0; ply < 60; ++ply) {
                minipos m{};
                for (u32 sq = 0; sq < 64; ++sq) m.board[sq] = pos.board[sq];
                m.white_to_move = pos.white_to_move;
                m.castling = current_undo(pos).castling;
                m.ep_sq = current_undo(pos).ep_sq;
                set.push_back(m);
                u32 moves[GEN_MOVES_MAX];
                u32* end = generate_plain(moves, &pos);
                std::vector<u32> legal;
                for (u32* p = moves; p < end; ++p)
                    if (makemovepseudo_verify(&pos, *p)) {
                        legal.push_back(*p);
                        lazy_unmakemove(&pos, *p);
                    }
                if (legal.empty() || !makemove_verify(&pos, legal[rng() % legal.size()])) break;
            }
        }
    position_done(&pos);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: dravona-evalbench [ROUNDS]\n");
        return 2;
    }
    dravona_initialization();
    evp_default();
    post_loading_init();
    center_tropic_init();
    h1a8_tropic_init();
    kpk_build_bbt();
    u64 bytes = 0;
    if (!pawntab) pawntab_init(16, &bytes);
    if (!Mat_tab) mat_tab_init(14, &bytes);
    const std::vector<minipos> set = build_set();
    std::vector<position_record> records(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
        position_init(&records[i], 0);
        position_import_mini(&set[i], &records[i]);
        build_allinfo(&records[i]);
        position_setcheckinfo(&records[i]);
    }
    i64 checksum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
        for (position_record& r : records) {
            r.threat_valid = 0;   // the attack sets are part of the work
            checksum += evaluation_calc(&r, -EV_INFINITY, EV_INFINITY, 0);
        }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double evals = static_cast<double>(set.size()) * rounds;
    std::printf("positions %zu  rounds %d  evaluations %.0f  time %.3f s  evals/s %.0f  checksum %lld\n",
                set.size(), rounds, evals, secs, secs > 0 ? evals / secs : 0.0, static_cast<long long>(checksum / rounds));
    for (position_record& r : records) position_done(&r);
    dravona_done();
    return 0;
}
