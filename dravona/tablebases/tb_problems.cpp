/*
 * Keeps at most one fault message per endgame and hands each to a sink at most once.
 * tb_problem_note writes "tablebase file <name>: " and the formatted text into the endgame's slot,
 * then marks it NOTED with a release store. tb_problems_tell moves NOTED slots to TOLD by
 * compare-exchange, so with several callers each text goes out once. tb_problems_reset returns
 * every slot to NONE.
 */
#include "tablebases/tb_problems.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "tablebases/egkey.h"
#include "tablebases/tb_files.h"

namespace dravona {

namespace {

enum : int { NONE = 0, NOTED = 1, TOLD = 2 };

std::atomic<int> State[EGKEY_COUNT];
char Text[EGKEY_COUNT][TB_NAME_SIZE + 160];   // written before State becomes NOTED

void to_stderr(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

std::atomic<tb_problem_sink> Sink{to_stderr};

}  // namespace

void tb_problem_note(i32 id, const char* fmt, ...) {
    if (id < 0 || id >= EGKEY_COUNT || State[id].load(std::memory_order_acquire) != NONE) return;
    char name[TB_NAME_SIZE];
    if (!tb_file_name_of(id, name, sizeof name)) std::snprintf(name, sizeof name, "%s", egkey[id].name);
    int n = std::snprintf(Text[id], sizeof Text[id], "tablebase file %s: ", name);
    // When the prefix fails or fills the slot, the message is written from the start over it.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof Text[id]) n = 0;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(Text[id] + n, sizeof Text[id] - static_cast<std::size_t>(n), fmt, ap);
    va_end(ap);
    State[id].store(NOTED, std::memory_order_release);
}

void tb_problems_tell() {
    for (i32 id = 0; id < EGKEY_COUNT; ++id) {
        int noted = NOTED;
        // The relaxed load skips untouched slots cheaply; the acquire side of the exchange makes
        // the text written before NOTED visible to the sink.
        if (State[id].load(std::memory_order_relaxed) == NOTED &&
            State[id].compare_exchange_strong(noted, TOLD, std::memory_order_acq_rel))
            Sink.load()(Text[id]);
    }
}

void tb_problems_reset() {
    for (auto& s : State) s.store(NONE, std::memory_order_relaxed);
}

void tb_problems_set_sink(tb_problem_sink sink) { Sink.store(sink ? sink : to_stderr); }

}  // namespace dravona
