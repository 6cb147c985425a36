#include "tablebases/bettarr.h"

namespace dravona {

u8 bettarr[2][8][8];

void init_bettarr() {
    constexpr u8 F = BETTER_FIRST, S = BETTER_SECOND, SM = BETTER_SMALLER, L = BETTER_LARGER;
    // White to move: own mate beats a draw beats Black's mate; of two White
    // mates the shorter, of two Black mates the longer; forbidden never wins.
    constexpr u8 white[4][4] = {{F, S, F, F}, {F, SM, F, F}, {S, S, L, F}, {S, S, S, S}};
    constexpr u8 black[4][4] = {{F, F, S, F}, {S, L, S, F}, {F, F, SM, F}, {S, S, S, S}};
    for (u32 a = 0; a < 8; ++a)
        for (u32 b = 0; b < 8; ++b) {
            bettarr[0][a][b] = (a < 4 && b < 4) ? white[a][b] : F;
            bettarr[1][a][b] = (a < 4 && b < 4) ? black[a][b] : F;
        }
}

}  // namespace dravona
