// The long form of the stopped-search test: many searches with every core
// count from 1 to 16, each stopped at a random moment, through the engine
// process as a GUI drives it. Prints how many were answered and how long the
// answers took after "stop"; exit status 1 at the first search that hangs,
// answers with an illegal move or answers twice.
//
//   dravona-smpstress [--engine PATH] [--searches N] [--seed S] [--max-pause MS]
//
// Run it against a ThreadSanitizer build of the engine to look for races
// (--engine build-tsan/bin/dravona); a sanitizer report also fails the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/startup.h"
#include "search_stop_stress.h"

int main(int argc, char** argv) {
    std::string engine = DRAVONA_BIN;
    int searches = 1000;
    unsigned seed = 1;
    int max_pause = 50;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--engine") && i + 1 < argc) engine = argv[++i];
        else if (!std::strcmp(argv[i], "--searches") && i + 1 < argc) searches = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--max-pause") && i + 1 < argc) max_pause = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: dravona-smpstress [--engine PATH] [--searches N] [--seed S] [--max-pause MS]\n");
            return 2;
        }
    }
    if (searches < 1) searches = 1;
    if (max_pause < 0) max_pause = 0;
    using namespace dravona;
    constant_tables_init();   // the legality check of the answers uses the board's tables

    const int rounds = (searches + test::STRESS_MAX_CORES - 1) / test::STRESS_MAX_CORES;
    testsupport::EngineProcess e(engine, {"-u"});
    e.send("uci");
    if (!e.waitExact("uciok", std::chrono::seconds(60))) {
        std::printf("%s: no uciok\n", engine.c_str());
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const test::stop_stress_figures f = test::stop_stress_run(e, rounds, seed, max_pause, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    e.send("quit");
    e.waitExit(std::chrono::seconds(30));

    std::printf("engine %s\n", engine.c_str());
    std::printf("%d searches (%d rounds over cores 1..%d), stop after 0..%d ms: %d answered in %.1f s\n", f.searches,
                rounds, test::STRESS_MAX_CORES, max_pause, f.answered, seconds);
    if (f.answered > 0)
        std::printf("answer after stop: mean %.2f ms, worst %.2f ms (%d cores)\n", f.total_answer_ms / f.answered,
                    f.worst_answer_ms, f.worst_cores);
    std::printf("worst answer by cores (ms):");
    for (int c = 1; c <= test::STRESS_MAX_CORES; ++c) std::printf(" %d:%.1f", c, f.worst_by_cores[c]);
    std::printf("\n");
    const std::string report = e.sanitizerReport();
    if (!report.empty()) std::printf("sanitizer report:\n%s\n", report.c_str());
    if (!f.failure.empty()) std::printf("FAILED: %s\n", f.failure.c_str());
    return f.failure.empty() && report.empty() ? 0 : 1;
}
