// The text reports of the transposition table: one position's entry and the
// table's statistics.
#include <cstdio>

#include "board/move_text.h"
#include "search/thinking.h"
#include "search/transposition.h"

namespace dravona {

// Looks the position up through tra_retrieve and writes a short multi-line report into buffer,
// which it also returns; snprintf cuts the report to size bytes.
char* tra_show(char* buffer, std::size_t size, position_record* pos) {
    static const char* bound_names[4] = {"Empty entry", "Exact score", "Lower bound", "Upper bound"};
    char key[40];
    llu2str(pos->key, key);
    i32 score = 0, draft = 0;
    u32 bound = 0, move = 0;
    if (tra_retrieve(pos, &score, &draft, &bound, &move)) {
        char mv[16];
        // The bound is masked to two bits so it always indexes bound_names; the score is shown
        // divided by 256 and also raw, so 384 prints as +1.50 (+384).
        std::snprintf(buffer, size, "hkey: %s\ntype: %s\neval: %+.2f (%+ld)\ndrft: %d\nmove: %s\n", key,
                      bound_names[bound & 3], score / 256.0, static_cast<long>(score), draft,
                      move_convert(mv, move));
    } else {
        std::snprintf(buffer, size, "hkey: %s\n%s\n", key, "Not currently available in table");
    }
    return buffer;
}

void tra_statreport(std::FILE* out) {
    // Walks every pod: singles counts non-empty slots, quads_filled counts pods with all four
    // slots used, and quads_occupied counts pods whose first slot is non-empty.
    u64 quads_occupied = 0, quads_filled = 0, singles = 0;
    for (u64 i = 0; i < TR.count; ++i) {
        u32 here = 0;
        for (const pea& p : TR.pods[i].slot) here += !pea_isempty(pea_load(p));
        quads_occupied += !pea_isempty(pea_load(TR.pods[i].slot[0]));
        quads_filled += here == 4;
        singles += here;
    }
    const u64 tries = Pea_try_get(), over = Pea_overfilled_get(), same = Pea_same_get();
    char b[40];
    auto line = [&](const char* label, u64 v) { std::fprintf(out, "  %s%10s\n", label, llu2str(v, b)); };
    std::fprintf(out, "\nHASH TABLE STATS\n");
    line("Stores attempted  ", tries);
    line("Stores overfilled ", over);
    line("Stores same       ", same);
    // Stores that were neither overfilled nor the same are derived by subtraction from the
    // attempted count.
    line("Stores diff       ", tries - over - same);
    line("Quads filled      ", quads_filled);
    line("Quads occupied    ", quads_occupied);
    line("Quads maximum     ", TR.count);
    line("Singles occupied  ", singles);
    line("Singles maximum   ", 4 * TR.count);
    // Share of all slots in use: with 1000 pods and 3000 singles it prints 75.00, and an empty
    // table prints 0 rather than dividing by zero.
    const double filled = TR.count ? static_cast<double>(singles) * 100 / static_cast<double>(4 * TR.count) : 0.0;
    std::fprintf(out, "  Hash memory filled%10.2f %s\n", filled, "%");
    std::fprintf(out, "  Learning filled   %10.2f %s\n", lrnfull() * 100, "%");
    std::fprintf(out, "\n");
}

}  // namespace dravona
