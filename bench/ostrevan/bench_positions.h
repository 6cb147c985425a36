// Positions the Ostrevan benchmarks share: openings, middlegames with play on
// both wings, tactical positions and endings.
#pragma once

namespace ostrevan_bench {

// Each entry is a complete six-field FEN, and most have White to move. The evaluation benchmark
// plays up to 40 random plies from every entry, with one seed shared across all entries in order.
// Adding, removing or reordering entries therefore changes every walk after that point and the
// printed checksum. It also changes the search benchmark's node signature.
inline constexpr const char* POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 0 5",
    "r1bq1rk1/ppp1bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 4 7",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P1BPN2/PBPN1PPP/R2Q1RK1 w - - 2 11",
    "r2qr1k1/1p1b1pp1/p1np1n1p/2p1p3/2P1P3/2NP1NP1/PP3PBP/R2QR1K1 w - - 0 14",
    "3rr1k1/pp3pp1/1qp2n1p/4b3/4P3/1BP2Q1P/PP3PP1/R3R1K1 b - - 1 21",
    "6k1/5ppp/p1r5/1p6/8/P3R3/1P3PPP/6K1 w - - 0 30",
    "8/5pk1/6p1/3P3p/7P/5KP1/8/8 w - - 0 45",
    "8/8/3k4/8/2PK4/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "6k1/6p1/8/8/8/8/1Q6/6K1 w - - 0 1",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP1Q1PP/2KR3R w - - 0 13",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
};
// The element count comes from the array itself, so it follows any edit to the list; the list
// holds 16 entries.
inline constexpr int COUNT = sizeof POSITIONS / sizeof POSITIONS[0];

}  // namespace ostrevan_bench
