/*
 * Fits the evaluation parameters to reference positions that each carry a result, and measures how
 * far the evaluation lies from those results. A reference_set holds the positions and their
 * results in one block got through reference_set_allocator. load_references fills it from EPD
 * lines carrying a "c0" value, fill_with_searched_score can replace each result with a depth
 * FIT_DEPTH search score, and save_references writes the set back out. fitness_deviation evaluates
 * every position of at least MIN_MEN men on worker threads and returns the root mean square gap,
 * in percent, between predicted probability and result. dofit moves the values in Evp to lower
 * that gap, and the command functions allocate a set and load it, then measure, fit, or fill and
 * save.
 */
#include "interface/fitting.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/mman.h>

#include "base/gui_output.h"
#include "base/staged_file.h"
#include "base/sysport.h"
#include "eval/evaluation.h"
#include "eval/param_limit.h"
#include "eval/params.h"
#include "board/notation.h"
#include "base/text_util.h"
#include "interface/engine.h"
#include "search/iterate.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/variation.h"

namespace dravona {

namespace {
// The block is mapped rather than taken from the heap: its pages stay
// untouched until a position is stored, and no allocator fills or poisons the
// whole gigabyte first.
void* map_block(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
void unmap_block(void* block, std::size_t bytes) { munmap(block, bytes); }
}  // namespace

// These hooks are used by every reference_set to get and give back its block; the releaser gets
// the same byte count the allocator was asked for.
void* (*reference_set_allocator)(std::size_t bytes) = map_block;
void (*reference_set_releaser)(void* block, std::size_t bytes) = unmap_block;
// The starting damping of each fit. dofit clamps it to 0..31, and each unit of damping shifts the
// parameter steps one bit further right.
i32 DAMPING_START = 4;

namespace {
constexpr int MAX_WORKERS = 16;
constexpr int MAX_ITERATIONS = 100;
constexpr int REFERENCE_LINE = 1024;
constexpr int FIT_DEPTH = 4;
constexpr int MIN_MEN = 6;

// The position array is rounded up to a multiple of 8 bytes, so the doubles placed after it start
// at a multiple of 8 from the block's start.
u64 positions_bytes(i64 capacity) {
    const u64 raw = static_cast<u64>(capacity) * sizeof(minipos);
    return (raw + 7) & ~u64{7};
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

reference_set::reference_set(i64 cap) {
    // A negative capacity is taken as 0.
    if (cap < 0) cap = 0;
    block_ = reference_set_allocator(bytes_for(cap));
    // On a failed allocation capacity, positions and results keep their initial values.
    if (!block_) return;
    capacity = cap;
    positions = static_cast<minipos*>(block_);
    // The results follow the positions in the same block, one double per position.
    results = reinterpret_cast<double*>(static_cast<char*>(block_) + positions_bytes(cap));
}

reference_set::~reference_set() {
    // Only a block that was got is released, with its size computed from the same capacity.
    if (block_) reference_set_releaser(block_, bytes_for(capacity));
}

// The rounded position array, one double per position, and 8 more bytes.
u64 reference_set::bytes_for(i64 cap) { return positions_bytes(cap) + static_cast<u64>(cap) * sizeof(double) + 8; }

// A base-10 logistic curve on a scale of 1024: 0 gives 0.5, 1024 gives 1/1.1 = 0.909, and -1024
// gives 0.091.
double eval_to_probability(i32 e) { return 1.0 / (1.0 + std::pow(10.0, -e / 1024.0)); }

int minipos_mencount(const minipos* mini) {
    int n = 0;
    // Every nonzero square is a man, whatever its colour or kind.
    for (u8 sq : mini->board) n += sq != 0;
    return n;
}

void rm_newline(char* line) {
    const std::size_t n = std::strlen(line);
    // Removes one trailing newline only.
    if (n && line[n - 1] == '\n') line[n - 1] = '\0';
}

namespace {
bool parse_reference(const char* line, minipos* mini, double* result) {
    char ops[EPD_REST_SIZE];
    int error = 0;
    if (!minipos_parse_EPD(line, mini, ops, sizeof ops, &error)) return false;
    // "c0" is looked for anywhere in the operations and must be followed by a number, or else the
    // line is refused. The value passes through a float on its way to the double.
    const char* c0 = std::strstr(ops, "c0");
    float value = 0;
    if (!c0 || std::sscanf(c0, "c0 %f", &value) != 1) return false;
    *result = value;
    return true;
}
}  // namespace

i64 load_references(const char* file, reference_set* set) {
    // The set is refilled from index 0, overwriting what it held.
    set->count = 0;
    struct stat st;
    // A folder opens like a file but reads as nothing.
    std::FILE* f = ::stat(file, &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(file, "r") : nullptr;
    if (!f) {
        xbsnd_printf("Error in handling file %s\n", file);
        return 0;
    }
    static char line[REFERENCE_LINE + 2];
    bool too_long = false, problems = false;
    // Reading stops at capacity, so a longer file is loaded only in part, without being marked as
    // a problem.
    while (set->count < set->capacity && read_bounded_line(f, line, REFERENCE_LINE, &too_long)) {
        if (isemptyline(line)) continue;
        rm_newline(line);
        const i64 k = set->count;
        // A line longer than REFERENCE_LINE, or one that does not parse, ends the load. The
        // positions before it stay, and the partly written slot k is not counted.
        if (too_long || !parse_reference(line, &set->positions[k], &set->results[k])) {
            xbsnd_printf("Error reading:\n%s\n", line);
            problems = true;
            break;
        }
        set->count = k + 1;
        // A mark is printed for the first position and then for every 100000th.
        if (k % 100000 == 0) {
            xbsnd_printf("~");
        }
    }
    xbsnd_printf("\nLoading epd positions from %s: %s N = %ld\n", file, problems ? "(with problems)" : "DONE.",
                static_cast<long>(set->count));
    std::fclose(f);
    // The count stored, the same value as set->count.
    return set->count;
}

void save_references(const reference_set* set, const char* file) {
    const auto t0 = std::chrono::steady_clock::now();
    xbsnd_printf("Saving %ld references\n", static_cast<long>(set->count));
    staged_file out;
    if (!out.open(file)) {
        std::fprintf(stderr, "Could not open %s for writing.\n", file);
        return;
    }
    std::FILE* f = out.stream();
    char epd[FEN_TEXT_SIZE];
    for (i64 i = 0; i < set->count; ++i) {
        // Positions of fewer than MIN_MEN men are left out, the same ones fitness_deviation passes
        // over, and each result is written with four decimals.
        if (minipos_mencount(&set->positions[i]) >= MIN_MEN)
            std::fprintf(f, "%s c0 %.4f\n", minipos_export_EPD(&set->positions[i], epd), set->results[i]);
        if (i % 100000 == 0) {
            xbsnd_printf("-");
        }
    }
    // A failed commit gets the same message as a failed open.
    if (!out.commit()) std::fprintf(stderr, "Could not open %s for writing.\n", file);
    xbsnd_printf("\nTime elapsed on saving: %.2f seconds\n", seconds_since(t0));
}

// This worker takes indices start+offset, start+offset+stride and so on below end, so with 4
// workers worker 1 takes 1, 5, 9. Each kept position is rebuilt from its minipos and evaluated
// with a full window. Its gap to the result is scaled to percent before squaring, so an evaluation
// of 0 against a result of 1.0 adds 2500.
void process_chunk(const reference_set* set, i64 start, i64 end, i64 offset, i64 stride, double* sum,
                   i64* counted) {
    position_record pos;
    position_init(&pos, static_cast<i32>(offset % MAX_WORKERS));
    double s = 0;
    i64 n = 0;
    for (i64 i = start + offset; i < end; i += stride) {
        if (minipos_mencount(&set->positions[i]) < MIN_MEN) continue;
        position_clear(&pos);
        position_import_mini(&set->positions[i], &pos);
        build_allinfo(&pos);
        position_setcheckinfo(&pos);
        const i32 e = evaluation_calc(&pos, -EV_INFINITY, EV_INFINITY, 0);
        const double err = 100.0 * (eval_to_probability(e) - set->results[i]);
        s += err * err;
        ++n;
    }
    position_done(&pos);
    *sum = s;
    *counted = n;
}

namespace {
// Holds one worker's inputs together with its sum and count; each worker writes only its own
// record.
struct chunk_record {
    const reference_set* set;
    i64 start, end, offset, stride;
    i64 counted;
    double sum;
};
// These records live at file scope and fitness_deviation both fills and reads them, so two calls
// must not overlap.
chunk_record Chunks[MAX_WORKERS];

void* process_chunk_caller(void* arg) {
    chunk_record* c = static_cast<chunk_record*>(arg);
    process_chunk(c->set, c->start, c->end, c->offset, c->stride, &c->sum, &c->counted);
    return nullptr;
}
}  // namespace

double fitness_deviation(const reference_set* set, i64* counted_out) {
    // The worker count comes from CPU_USAGE, held to 1..MAX_WORKERS.
    const int n = std::clamp<int>(CPU_USAGE.load(std::memory_order_relaxed), 1, MAX_WORKERS);
    // The shared pawn and material tables hold entries of earlier parameters;
    // they are cleared here, before any worker reads them.
    pawntab_clear();
    mat_tab_clear();
    mythread_t threads[MAX_WORKERS];
    for (int k = 0; k < n; ++k) {
        // Every worker scans the whole set from 0 to count with stride n and its own offset, so
        // together they cover each index exactly once.
        Chunks[k] = {set, 0, set->count, k, n, 0, 0.0};
        int error = 0;
        if (!mythread_create(&threads[k], process_chunk_caller, &Chunks[k], &error)) {
            std::fprintf(stderr, "thread %d, fatal error at creating: %s\n", k, mythread_create_error(error));
            // A failure to start or join any worker ends the process.
            std::exit(1);
        }
    }
    double sum = 0;
    i64 counted = 0;
    for (int k = 0; k < n; ++k) {
        if (!mythread_join(threads[k])) {
            std::fprintf(stderr, "thread %d: fatal problems at joining\n", k);
            std::exit(1);
        }
        sum += Chunks[k].sum;
        counted += Chunks[k].counted;
    }
    if (counted_out) *counted_out = counted;
    // The root of the mean squared gap over the counted positions, or 0 when none was counted.
    return counted ? std::sqrt(sum / static_cast<double>(counted)) : 0.0;
}

// Each step is the largest power of two not above the value's magnitude, capped at 2^30, shifted
// right by the damping, and at least 1. With damping 4, a value of 100 gives 64 >> 4 = 4, a value
// of 10 gives 8 >> 4 = 0 and so 1, and a value of 0 gives 1.
void calc_initial_steps(i32 damping, int n, const i32* vector, i32* steps) {
    const int shift = std::clamp(damping, 0, 31);
    for (int i = 0; i < n; ++i) {
        const u64 a = static_cast<u64>(std::llabs(static_cast<i64>(vector[i])));
        u64 p = 1;
        while (p * 2 <= a && p < (u64{1} << 30)) p *= 2;   // a step always fits 32 bits
        const u64 s = a ? (p >> shift) : 0;
        steps[i] = s ? static_cast<i32>(s) : 1;
    }
}

// True when no parameter has a direction, that is, when no single step beat the start.
bool is_zero_direction(const i64* directions, int n) {
    for (int i = 0; i < n; ++i)
        if (directions[i]) return false;
    return true;
}

void out_header(int iteration, u32 damping) {
    xbsnd_printf("\n********************* ITERATION: %d\n\n", iteration);
    xbsnd_printf("\ndamping: %u\n\n", damping);
}

namespace {
// Deviation with the parameters set from the vector.
double deviation_of_vector(reference_set* set) {
    // Every measurement first copies the vector Evp into the parameters.
    evp_vector2var();
    return fitness_deviation(set);
}

// Deviation with one parameter at a probe value; a probe beyond the
// parameter limit counts as no better than the start.
double probe(reference_set* set, int i, i64 value, double y0) {
    // Returning y0 means the probe cannot win, since a direction needs a strictly lower deviation.
    if (!param_in_range(value)) return y0;
    const i32 keep = Evp[i];
    Evp[i] = static_cast<i32>(value);
    const double y = deviation_of_vector(set);
    // The parameter is put back, so each probe sees all other parameters at their start values.
    Evp[i] = keep;
    return y;
}
}  // namespace

void dofit(reference_set* set) {
    // d grows during the fit from the clamped starting damping.
    u32 d = static_cast<u32>(std::clamp(DAMPING_START, 0, 31));
    const int n = evp_var2vector();
    EV_N = n;
    xbsnd_printf("N: %d\n", n);
    // With no parameters there is nothing to fit.
    if (n == 0) return;
    static i32 start[EVP_MAX], remembered[EVP_MAX], step[EVP_MAX];
    static i64 direction[EVP_MAX];
    static double best[EVP_MAX];
    // start holds the vector at the start of each iteration, and the single-change fallback
    // returns to it.
    std::copy(Evp, Evp + n, start);
    for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
        evp_vector2var();
        // The parameters are written before each iteration, so the latest ones are on file if the
        // fit is cut short.
        saveevp_var("fitted-intermediates.txt");
        out_header(iteration, d);
        calc_initial_steps(static_cast<i32>(d), n, Evp, step);
        i64 counted = 0;
        const double y0 = fitness_deviation(set, &counted);
        if (counted == 0) break;   // nothing to fit against
        for (int i = 0; i < n; ++i) {
            const i32 v = Evp[i], s = step[i];
            const double ym = probe(set, i, static_cast<i64>(v) - s, y0);
            const double yp = probe(set, i, static_cast<i64>(v) + s, y0);
            best[i] = y0;
            direction[i] = 0;
            // A side wins only when it is strictly below y0 and no worse than the other side. When
            // both tie below y0, the second test runs last and sets the direction to +1.
            if (ym < y0 && ym <= yp) best[i] = ym, direction[i] = -1;
            if (yp < y0 && yp <= ym) best[i] = yp, direction[i] = 1;
            xbsnd_printf("%3d: %7d %7d %7ld %.3f (%.3f - %.3f)\n", i, v, s, static_cast<long>(direction[i]), best[i],
                        ym, yp);
        }
        // j is the parameter whose single step gave the lowest deviation, taking the first one on
        // a tie.
        int j = 0;
        for (int i = 1; i < n; ++i)
            if (best[i] < best[j]) j = i;
        xbsnd_printf("\nSteepest\n %d: %7d %7d %7ld %.3f \n--------\n\n", j, Evp[j], step[j],
                    static_cast<long>(direction[j]), best[j]);

        // Line move along every direction at once while it improves.
        double y = y0;
        bool improved = false;
        // Each round remembers the vector, then adds step times direction to every parameter. A
        // round that would leave a limit, or that does not strictly lower the deviation, ends the
        // move.
        for (int moves = 1;; ++moves) {
            std::copy(Evp, Evp + n, remembered);
            bool fits = true;
            for (int i = 0; i < n; ++i) fits = fits && param_in_range(Evp[i] + step[i] * direction[i]);
            if (!fits) break;
            for (int i = 0; i < n; ++i) Evp[i] = static_cast<i32>(Evp[i] + step[i] * direction[i]);
            const double y2 = deviation_of_vector(set);
            xbsnd_printf("%3d= %.3f \n", moves, y2);
            if (!(y2 < y)) break;
            y = y2;
            improved = true;
        }
        xbsnd_printf("\n");
        // remembered is the vector from before the last round tried, so this keeps the last
        // improving point, or the start when no round improved.
        std::copy(remembered, remembered + n, Evp);
        evp_vector2var();

        // When one step of parameter j alone beats the line move, the vector goes back to the
        // start and only that step is taken.
        if (best[j] < y) {
            std::copy(start, start + n, Evp);
            Evp[j] = static_cast<i32>(Evp[j] + step[j] * direction[j]);
            xbsnd_printf("Best was by single change: %f\n", best[j]);
            xbsnd_printf("Recalculated to make sure: %f\n", deviation_of_vector(set));
        }
        // Without progress the damping grows by one for the next steps. Once every step is already
        // 1 there is nothing finer to try, and the fit ends.
        if (!improved || is_zero_direction(direction, n)) {
            if (d < 31) ++d;
            if (std::all_of(step, step + n, [](i32 s) { return s == 1; })) break;
        }
        // This iteration's result becomes the next iteration's start.
        std::copy(Evp, Evp + n, start);
    }
    // The final vector is copied into the parameters before the tables are cleared.
    evp_vector2var();
    // Scores cached under earlier parameters must not outlive the fit.
    eval_tab_clear();
    pawntab_clear();
    mat_tab_clear();
}

void fill_with_searched_score(reference_set* set) {
    const auto t0 = std::chrono::steady_clock::now();
    search_param limits = param_default;
    // Default limits, with the search depth set to FIT_DEPTH.
    setparam_sd(&limits, FIT_DEPTH);
    position_record pos;
    position_init(&pos, 0);
    pawntab_clear();
    mat_tab_clear();
    static score_sheet sheet;
    static variation line;
    for (i64 i = 0; i < set->count; ++i) {
        position_clear(&pos);
        position_import_mini(&set->positions[i], &pos);
        build_allinfo(&pos);
        position_setcheckinfo(&pos);
        sheet_clear(&sheet, nullptr);
        reset_alarms();
        search_effort effort{};
        const id_result r = iterative_deepening(&pos, &sheet, &line, &effort, 0, limits);
        // The search score replaces the loaded result, on the same probability scale
        // fitness_deviation uses for evaluations.
        set->results[i] = eval_to_probability(r.score);
        if (i % 100 == 0) {
            xbsnd_printf("-");
            if (i % 1000 == 0) xbsnd_printf("|");
        }
    }
    position_done(&pos);
    xbsnd_printf("Time elapsed on searching: %.2f seconds\n", seconds_since(t0));
}

namespace {
// Prints the command's allocation line and allocates a full set; null, after
// "Memory could not be allocated", when that fails.
std::unique_ptr<reference_set> command_set(const char* format) {
    // The byte count printed is the one for REFERENCE_CAPACITY positions.
    xbsnd_printf(format, static_cast<long>(reference_set::bytes_for(REFERENCE_CAPACITY)));
    auto set = std::make_unique<reference_set>();
    // A set whose block could not be got is dropped here, so callers only ever see allocated sets.
    if (set->allocated()) return set;
    xbsnd_printf("Memory could not be allocated\n");
    return nullptr;
}
}  // namespace

void parfit_command(const char* file) {
    xbsnd_printf("Undocumented command to fit parameters to data: %s\n", file);
    const auto set = command_set("Allocate memory (%ld bytes)\n");
    if (!set) return;
    // The loaded count is not checked here; an empty set shows up below as nothing counted.
    load_references(file, set.get());
    i64 counted = 0;
    xbsnd_printf("Deviation = %.3f\n", fitness_deviation(set.get(), &counted));
    // With nothing to fit against, the fit and the parameter file are skipped.
    if (counted == 0) return;
    dofit(set.get());
    saveevp_var("fitted-parameters-named.txt");
}

void pardev_command(const char* file) {
    xbsnd_printf("Undocumented command, shows deviation with reference: %s\n", file);
    const auto set = command_set("Allocate memory (%ld bytes)\n");
    if (!set) return;
    load_references(file, set.get());
    // Only measures; the parameters are left as they are.
    xbsnd_printf("Deviation = %.3f\n", fitness_deviation(set.get()));
}

void evalfens_command(const char* input, const char* output) {
    xbsnd_printf("Undocumented command to evaluate an epd file to depth: %d\n", FIT_DEPTH);
    xbsnd_printf("fr: %s\n", input);
    xbsnd_printf("to: %s\n", output);
    const auto set = command_set("Allocating memory... (%ld bytes)\n");
    if (!set) return;
    load_references(input, set.get());
    xbsnd_printf("Filling scores...\n");
    fill_with_searched_score(set.get());
    xbsnd_printf("Filling scores: done\n");
    // Positions of fewer than MIN_MEN men are left out of the output.
    save_references(set.get(), output);
    xbsnd_printf("done!\n");
}

void damping_command(i32 value) {
    // Takes effect at the next fit, where a value outside 0..31 is clamped.
    DAMPING_START = value;
    xbsnd_printf("Damping start at = %d\n", value);
}

}  // namespace dravona
