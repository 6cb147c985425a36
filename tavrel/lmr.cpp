/*
 * Fills the two reduction tables from the settings. Each reduction grows with the log of the move
 * number, scaled by a factor that runs linearly from the low to the high stage setting across the
 * 25 phase rows.
 */
#include "lmr.h"

#include <cmath>

#include "settings.h"

namespace tavrel {

u8 lmr_pv_table[25][128];
u8 lmr_nonpv_table[25][128];

void lmr_tables_init() {
    const struct {
        u8 (*table)[128];
        double start, low, high;
    } kinds[2] = {
        {lmr_pv_table, settings.lmr_pv_start, settings.lmr_pv_low_stage, settings.lmr_pv_high_stage},
        {lmr_nonpv_table, settings.lmr_nonpv_start, settings.lmr_nonpv_low_stage, settings.lmr_nonpv_high_stage},
    };
    for (const auto& k : kinds) {
        for (int d = 0; d <= 24; ++d) {
            const double factor = k.low + d * (k.high - k.low) / 24.0;
            for (int m = 1; m < 128; ++m) {
                // Settings come from the GUI: keep the byte within its range.
                const double r = std::log10(static_cast<double>(m)) * factor + k.start;
                k.table[d][m] = static_cast<u8>(r <= 0.0 ? 0.0 : r >= 255.0 ? 255.0 : r);
            }
            // log10(0) is undefined, so move 0 copies move 1.
            k.table[d][0] = k.table[d][1];
        }
    }
}

}  // namespace tavrel
