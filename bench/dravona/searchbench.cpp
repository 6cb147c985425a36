// Searches fixed positions to a fixed depth and prints, per position, the
// best move, the score and the nodes, then the node total (on one core the
// search's signature), the time and the speed.
//
//   dravona-searchbench [--depth N] [--cores N[,N...]] [--repeat R] [--smp-depth N] [--side-by-side N]
//                       [--expect NODES] [--help]
//
// With a list of core counts or repeats it prints one line per run and, per
// core count, the median time and speed, the speed-up against the first
// count, and how many cores the process really got (CPU time over wall
// time; on a shared machine that is the figure to read the others by).
// Each run also gives the nodes per thread per second: nodes over the
// program's user time, what a thread searches while it runs. It should not
// fall as cores are added; unlike the wall time it leaves out the time other
// programs hold the cores (not what they do to the caches).
// With more than one core it also prints what the parallel search did over
// all runs of that count: splits, moves handed out per split, how many
// helpers searched at once, the time spent waiting on each lock and
// semaphore, and how long a woken helper takes to arrive.
// --smp-depth sets the least remaining depth of a split (the "smpdepth"
// setting, 4 unless given).
// --side-by-side N first runs N separate one-core searches at the same time,
// each in a process of its own, R times. What one of them searches per second
// of its user time is what the same cores give a thread that shares nothing:
// on a virtual machine whose cores are shared with other guests, a core can
// be a third slower than another for minutes, and one thread alone tells
// nothing of the rest. The per-thread speed of every core count is then also
// given as a share of theirs.
// With --expect the exit status is 1 when a one-core node total differs.
// An argument it does not know, a value out of its range, or an --expect
// that no one-core run would check is refused (exit status 2).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/move_text.h"
#include "base/settings.h"
#include "interface/startup.h"
#include "interface/engine.h"
#include "search/history.h"
#include "search/iterate.h"
#include "search/parallel.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/transposition.h"

namespace {

using namespace dravona;

const char* const Usage =
    "usage: dravona-searchbench [--depth N] [--cores N[,N...]] [--repeat R] [--smp-depth N] [--side-by-side N] "
    "[--expect NODES] [--help]\n";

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

struct run_figures {
    u64 nodes = 0;
    double seconds = 0;        // wall time in the searches
    double cpu_seconds = 0;    // CPU time of all the process's threads meanwhile
    double user_seconds = 0;   // ... of it in the program itself
    double system_seconds = 0; // ... and in the system on its behalf
    long switches = 0;         // times a thread gave up its core to wait
    // Nodes per second of CPU time spent in the program: what one thread
    // searches while it runs, however many run.
    double thread_nps() const { return user_seconds > 0 ? static_cast<double>(nodes) / user_seconds : 0.0; }
    // The same as microseconds of user time a node.
    double user_us_per_node() const { return nodes ? 1e6 * user_seconds / static_cast<double>(nodes) : 0.0; }
};

struct process_times {
    double user = 0, system = 0;
    long switches = 0;
};

process_times process_now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {sec(u.ru_utime), sec(u.ru_stime), u.ru_nvcsw};
}

std::string load_average() {
    char text[64] = "?";
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f)) std::snprintf(text, sizeof text, "?");
        std::fclose(f);
    }
    text[std::strcspn(text, "\n")] = 0;
    return text;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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

// Searches every bench position once with the tables cleared before each.
run_figures run_positions(int depth, bool print_lines) {
    run_figures f;
    position_record pos;
    position_init(&pos, 0);
    auto sheet = std::make_unique<score_sheet>();
    for (const char* fen : Positions) {
        fresh_tables();
        position_clear(&pos);
        int error = 0;
        if (!position_load_FEN(fen, &pos, &error)) {
            std::printf("%s\n  refused (error %d)\n", fen, error);
            std::exit(2);
        }
        build_allinfo(&pos);
        position_setcheckinfo(&pos);
        sheet_clear(sheet.get(), fen);
        search_param limits = param_default;
        setparam_sd(&limits, depth);
        limits.post = 0;
        variation pv{};
        search_effort effort{};
        const process_times p0 = process_now();
        const auto t0 = std::chrono::steady_clock::now();
        const id_result r = iterative_deepening(&pos, sheet.get(), &pv, &effort, 0, limits);
        f.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const process_times p1 = process_now();
        f.user_seconds += p1.user - p0.user;
        f.system_seconds += p1.system - p0.system;
        f.cpu_seconds = f.user_seconds + f.system_seconds;
        f.switches += p1.switches - p0.switches;
        f.nodes += effort.nodes;
        if (print_lines) {
            char mv[16] = "none";
            if (pv.n) move_strcoor(mv, variation_firstmove(&pv));
            std::printf("%-75s %-6s %6d %12llu\n", fen, mv, r.score, static_cast<unsigned long long>(effort.nodes));
        }
    }
    position_done(&pos);
    return f;
}

// What the parallel search did over the runs of one core count.
void print_smp_figures(double wall_seconds) {
    const smp_figures f = smp_figures_get();
    const double splits = f.splits ? static_cast<double>(f.splits) : 1.0;
    std::printf("  splits %llu (%llu without a free slot), per split: %.1f moves listed, %.1f searched, "
                "%.1f helper arrivals; %.1f%% ended by a fail-high\n",
                static_cast<unsigned long long>(f.splits), static_cast<unsigned long long>(f.no_slot),
                static_cast<double>(f.moves_listed) / splits, static_cast<double>(f.moves_searched) / splits,
                static_cast<double>(f.joins) / splits, 100.0 * static_cast<double>(f.fail_highs) / splits);
    std::printf("  helper arrivals %llu, %llu finding nothing left, %llu passed on to a deeper split\n",
                static_cast<unsigned long long>(f.joins), static_cast<unsigned long long>(f.empty_joins),
                static_cast<unsigned long long>(f.passed_on));
    std::printf("  helpers searching at once on average: %.2f (%.3f s of helper search in %.3f s)\n",
                wall_seconds > 0 ? f.helper_busy / wall_seconds : 0.0, f.helper_busy, wall_seconds);
    std::printf("  thread seconds: owners waiting %.3f, owners listing %.3f, helpers idle %.3f, helpers arriving %.3f\n",
                f.owner_wait, f.listing, f.idle_wait, f.handover);
    std::printf("  lock waits (s): slot lock %.4f, reservation lock %.4f, killer lock %.4f\n", f.queue_wait,
                f.reserve_wait, f.killer_wait);
    const double arrivals = f.joins ? static_cast<double>(f.joins) : 1.0;
    std::printf("  helpers arrive %.1f us after their split opened, on average\n", 1e6 * f.arrival_delay / arrivals);
}

// Runs n one-core searches of the bench positions at once, each in a child
// process, and gives back what each did. The children are forked before this
// process has started any search thread, so each is a whole copy of it.
std::vector<run_figures> run_side_by_side(int n, int depth) {
    std::vector<run_figures> out;
    std::vector<pid_t> children;
    std::vector<int> pipes;
    std::fflush(stdout);
    for (int i = 0; i < n; ++i) {
        int fd[2];
        if (pipe(fd) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fd[0]);
            Request.cpus = 1;
            const run_figures f = run_positions(depth, false);
            const bool sent = write(fd[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
            _exit(sent ? 0 : 1);
        }
        close(fd[1]);
        if (pid < 0) {
            close(fd[0]);
            break;
        }
        children.push_back(pid);
        pipes.push_back(fd[0]);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        run_figures f;
        if (read(pipes[i], &f, sizeof f) == static_cast<ssize_t>(sizeof f)) out.push_back(f);
        close(pipes[i]);
        waitpid(children[i], nullptr, 0);
    }
    if (static_cast<int>(out.size()) != n) {
        std::printf("side by side: only %zu of %d searches ran\n", out.size(), n);
        std::exit(2);
    }
    return out;
}

// The per-thread speed of n one-core searches run side by side, R times: the
// median over all of them, after a line per round.
double side_by_side_speed(int n, int depth, int repeat) {
    std::vector<double> speeds;
    for (int r = 0; r < repeat; ++r) {
        std::printf("%d one-core searches side by side, per thread nodes/s (us of user time a node):", n);
        for (const run_figures& f : run_side_by_side(n, depth)) {
            std::printf(" %.0f (%.3f)", f.thread_nps(), f.user_us_per_node());
            speeds.push_back(f.thread_nps());
        }
        std::printf("\n");
    }
    return median(speeds);
}

// What the command line asks for.
struct bench_options {
    int depth = 8;
    long long expect = -1;
    int repeat = 1;
    int smp_depth = -1;
    int side_by_side = 0;
    std::vector<int> cores_list;
};

// A whole decimal number from least to most, nothing after it; false for
// anything else (a sign, letters, an empty text, a number out of range).
bool read_number(const char* text, long long least, long long most, long long* value) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < least || v > most) return false;
    *value = v;
    return true;
}

// A list of core counts from 1 to 16, separated by commas.
bool read_cores(const char* text, std::vector<int>* cores) {
    std::string list = text ? text : "";
    if (list.empty() || list.back() == ',') return false;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        long long n = 0;
        if (!read_number(list.substr(at, comma - at).c_str(), 1, 16, &n)) return false;
        cores->push_back(static_cast<int>(n));
        at = comma + 1;
    }
    return true;
}

// False, after saying what, for a word it does not know, an option without a
// fitting value, or an expected total that no run would check. The depth
// stops below the search's 64-ply stack.
bool read_options(int argc, char** argv, bench_options* o, bool* help) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long long n = 0;
        bool taken = true;
        if (!std::strcmp(arg, "--help")) {
            *help = true;
            continue;
        } else if (!std::strcmp(arg, "--depth")) {
            taken = read_number(value, 1, 63, &n);
            o->depth = static_cast<int>(n);
        } else if (!std::strcmp(arg, "--expect")) {
            taken = read_number(value, 0, LLONG_MAX, &n);
            o->expect = n;
        } else if (!std::strcmp(arg, "--repeat")) {
            taken = read_number(value, 1, 1000, &n);
            o->repeat = static_cast<int>(n);
        } else if (!std::strcmp(arg, "--smp-depth")) {
            taken = read_number(value, 0, 64, &n);
            o->smp_depth = static_cast<int>(n);
        } else if (!std::strcmp(arg, "--side-by-side")) {
            taken = read_number(value, 1, 16, &n);
            o->side_by_side = static_cast<int>(n);
        } else if (!std::strcmp(arg, "--cores")) {
            o->cores_list.clear();
            taken = read_cores(value, &o->cores_list);
        } else {
            std::fprintf(stderr, "dravona-searchbench: unknown argument %s\n", arg);
            return false;
        }
        if (!taken) {
            std::fprintf(stderr, "dravona-searchbench: cannot use %s %s\n", arg, value ? value : "without a value");
            return false;
        }
        ++i;
    }
    if (o->cores_list.empty()) o->cores_list.push_back(1);
    if (o->expect >= 0 && std::find(o->cores_list.begin(), o->cores_list.end(), 1) == o->cores_list.end()) {
        std::fprintf(stderr, "dravona-searchbench: --expect checks one-core runs, and no run is on one core\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench_options opt;
    bool help = false;
    if (!read_options(argc, argv, &opt, &help)) {
        std::fprintf(stderr, "%s", Usage);
        return 2;
    }
    if (help) {
        std::printf("%s", Usage);
        return 0;
    }
    const int depth = opt.depth;
    const long long expect = opt.expect;
    const int repeat = opt.repeat;
    const int smp_depth = opt.smp_depth;
    const std::vector<int> cores_list = opt.cores_list;
    const int side_by_side = opt.side_by_side;
    dravona_initialization();
    histheur_table_init();
    redukt_init();
    variation_manager_init();
    sheet_system_init();
    if (!NC_tab) NC_init();
    if (!TR.pods) RAM_alloc(&RAM_size, RAM);
    if (smp_depth >= 0) SMP_DEPTH_MIN = smp_depth;
    GUI_mode = MODE_UCI;
    Rootupdates = 0;
    Ponder = 0;

    const bool single = cores_list.size() == 1 && repeat == 1 && side_by_side == 0;
    if (!single) std::printf("load average before: %s; smp depth %d\n", load_average().c_str(), SMP_DEPTH_MIN.load());
    // Before any search, while this process has no thread but its own.
    const double alone_speed = side_by_side > 0 ? side_by_side_speed(side_by_side, depth, repeat) : 0.0;
    bool mismatch = false;
    double first_median = 0, first_thread_speed = 0;
    std::vector<std::string> summary;
    for (int cores : cores_list) {
        Request.cpus = cores;
        smp_figures_clear();
        std::vector<double> times, speeds, used, thread_speeds;
        for (int r = 0; r < repeat; ++r) {
            const run_figures f = run_positions(depth, single);
            const double nps = f.seconds > 0 ? static_cast<double>(f.nodes) / f.seconds : 0.0;
            const double got = f.seconds > 0 ? f.cpu_seconds / f.seconds : 0.0;
            std::printf("cores %d, depth %d: %llu nodes in %.3f s, %.0f nodes/s, %.2f cores busy; per thread %.0f "
                        "nodes/s (%.3f us of user time a node), %.3f s system time, %ld waits\n",
                        cores, depth, static_cast<unsigned long long>(f.nodes), f.seconds, nps, got, f.thread_nps(),
                        f.user_us_per_node(),
                        f.system_seconds, f.switches);
            thread_speeds.push_back(f.thread_nps());
            times.push_back(f.seconds);
            speeds.push_back(nps);
            used.push_back(got);
            if (expect >= 0 && cores == 1 && static_cast<u64>(expect) != f.nodes) {
                std::printf("node total %llu differs from the expected %lld\n", static_cast<unsigned long long>(f.nodes),
                            expect);
                mismatch = true;
            }
        }
        const double t = median(times);
        if (first_median == 0) first_median = t;
        const double thread_speed = median(thread_speeds);
        if (first_thread_speed == 0) first_thread_speed = thread_speed;
        if (cores > 1) {
            double wall = 0;
            for (double x : times) wall += x;
            print_smp_figures(wall);
        }
        char line[260];
        const int at = std::snprintf(
            line, sizeof line,
            "cores %2d: median %.3f s, %.0f nodes/s, speed-up %.2f, %.2f cores busy, per thread %.0f nodes/s "
            "(%.2f of the first",
            cores, t, median(speeds), t > 0 ? first_median / t : 0.0, median(used), thread_speed,
            first_thread_speed > 0 ? thread_speed / first_thread_speed : 0.0);
        if (alone_speed > 0)
            std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), ", %.2f of %d side by side)",
                          thread_speed / alone_speed, side_by_side);
        else
            std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), ")");
        summary.push_back(line);
    }
    if (!single) {
        std::printf("medians of %d runs at depth %d:\n", repeat, depth);
        if (alone_speed > 0)
            std::printf("%d one-core searches side by side: per thread %.0f nodes/s\n", side_by_side, alone_speed);
        for (const std::string& l : summary) std::printf("%s\n", l.c_str());
        std::printf("load average after: %s\n", load_average().c_str());
    }
    return mismatch ? 1 : 0;
}
