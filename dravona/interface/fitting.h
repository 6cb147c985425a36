// Fitting the flagged evaluation parameters to a set of positions with known
// results: the reference set, its loading and saving, the deviation computed
// by worker threads, the probing descent, and the console commands' work.
#pragma once

#include <cstddef>

#include "board/position.h"

namespace dravona {

constexpr i64 REFERENCE_CAPACITY = 12000000;

// Positions with their results (0..1, side to move's view), in one block
// allocated uninitialised: only the pages of loaded positions get touched.
struct reference_set {
    minipos* positions = nullptr;
    double* results = nullptr;
    i64 count = 0;
    i64 capacity = 0;

    explicit reference_set(i64 capacity = REFERENCE_CAPACITY);
    ~reference_set();
    reference_set(const reference_set&) = delete;
    reference_set& operator=(const reference_set&) = delete;

    bool allocated() const { return block_ != nullptr; }
    // Bytes of the block: positions, results and the count.
    static u64 bytes_for(i64 capacity);

private:
    void* block_ = nullptr;
};

// The allocator of reference sets and its release (tests put in one that
// fails); the default maps fresh pages.
extern void* (*reference_set_allocator)(std::size_t bytes);
extern void (*reference_set_releaser)(void* block, std::size_t bytes);

extern i32 DAMPING_START;

double eval_to_probability(i32 e);
int minipos_mencount(const minipos* mini);
void rm_newline(char* line);

i64 load_references(const char* file, reference_set* set);
void save_references(const reference_set* set, const char* file);

// Root mean square of 100 (P(e) - result) over the positions of 6 or more
// men, computed by CPU_USAGE workers; *counted receives their number (the
// deviation is 0 when there is none).
double fitness_deviation(const reference_set* set, i64* counted = nullptr);
void process_chunk(const reference_set* set, i64 start, i64 end, i64 offset, i64 stride, double* sum,
                   i64* counted);

void calc_initial_steps(i32 damping, int n, const i32* vector, i32* steps);
bool is_zero_direction(const i64* directions, int n);
void out_header(int iteration, u32 damping);
void dofit(reference_set* set);
void fill_with_searched_score(reference_set* set);

// The work of the console commands "_parfit", "_pardev", "_evalfens" and
// "_damping" once their arguments are read and the engine is idle.
void parfit_command(const char* file);
void pardev_command(const char* file);
void evalfens_command(const char* input, const char* output);
void damping_command(i32 value);

}  // namespace dravona
