// pelmoth-evalbench: full evaluations per second over positions of random
// walks from data/perft.epd (the evaluation cache entry is cleared before each
// call so every call runs the terms; the pawn hash stays warm). Prints figures.
//
//   pelmoth-evalbench [EPD FILE]
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/check_info.h"
#include "eval/evaluate.h"
#include "interface/init.h"
#include "board/movegen.h"
#include "board/setup.h"

using namespace pelmoth;

int main(int argc, char** argv) {
    init_engine_tables();
    // The default path is the data directory macro joined to "/perft.epd" at compile time.
    const char* path = argc > 1 ? argv[1] : PROJECT_DATA_DIR "/perft.epd";
    std::ifstream in(path);
    std::vector<std::string> fens;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') fens.push_back(line.substr(0, line.find(';')));
    // A file that cannot be opened reads as no lines and ends here with status 2.
    if (fens.empty()) {
        std::fprintf(stderr, "no positions in %s\n", path);
        return 2;
    }
    std::vector<std::string> sample;
    u64 seed = 1;
    for (const std::string& fen : fens)
        for (int walk = 0; walk < 40; ++walk) {
            auto pos = std::make_unique<Position>();
            set_position_from_fen(*pos, fen.c_str());
            // A deque is used because emplace_back on it keeps references to earlier elements
            // valid. do_move is handed a reference to the newest element on every ply.
            std::deque<PositionState> states;
            for (int ply = 0; ply < 30; ++ply) {
                MoveEntry list[MAX_MOVES];
                const int n = generate_legal(*pos, list);
                if (!n) break;
                seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
                states.emplace_back();
                do_move(*pos, list[seed % static_cast<u64>(n)].move, states.back());
                update_check_info(*pos);
                // Samples are saved as FEN text because each walk's Position and states are
                // dropped when the walk ends.
                if (!(pos->state->flags & 0x20)) sample.push_back(fen_of(*pos));
            }
        }
    std::vector<std::unique_ptr<Position>> positions;
    for (const std::string& f : sample) {
        positions.push_back(std::make_unique<Position>());
        // Rebuilding from the text gives every measured sample a Position of its own.
        set_position_from_fen(*positions.back(), f.c_str());
    }
    // Every call goes through the first evaluator only.
    Evaluator& ev = evaluators[0];
    long long calls = 0, checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 50; ++round)
        for (auto& p : positions) {
            // The evaluation cache entry for the key is cleared before each call, so the terms are
            // computed every time. The pawn hash is not cleared, so it is warm after the first
            // round.
            evaluator_clear_cache_entry(ev, p->state->key);
            checksum += evaluate(ev, *p, -32767, 32767);
            ++calls;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The rate divides 50 rounds times the sample count by the elapsed time.
    std::printf("%zu positions, %lld evaluations, %.3f s, %.0f evals/s (checksum %lld)\n", positions.size(), calls, seconds,
                calls / seconds, checksum);
    return 0;
}
