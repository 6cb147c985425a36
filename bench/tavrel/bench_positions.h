// The positions the Tavrel benchmarks share: openings, middlegames, endings
// and a few tactical ones.
#pragma once

namespace tavrel_bench {

// Twenty six-field FENs, including several with Black to move. The evaluation benchmark sets each
// one up, refreshes its piece-square sum and phase, and exits with status 1 if any entry is
// rejected. The search benchmark sends each one to a fresh engine process and adds up the nodes.
// Changing any entry changes the total that --expect compares against.
inline constexpr const char* POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b1k2r/ppq2ppp/2n1pn2/3p4/1bPP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 0 1",
    "2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 b - - 0 1",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 1",
    "6k1/5p2/6p1/8/7P/6P1/5PK1/3b1B2 w - - 0 1",
    "8/pp4k1/2p3p1/3p4/3P1P2/2P3K1/PP6/8 w - - 0 1",
    "4rrk1/1b3ppp/p7/1p1Pq3/4P3/1B3Q2/PP3PPP/3RR1K1 b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 8",
    "3r1rk1/pp3pp1/2p1bq1p/4p3/2P1P3/1P3NP1/P4PBP/R2Q1RK1 w - - 0 17",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5k2/8/3R4/8/8/3r4/4K3 w - - 0 1",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP2PPP/R1B1KB1R w KQ - 0 9",
    "6k1/pp3pp1/2p4p/8/2P1Q3/1P4P1/P4P1P/4q1K1 w - - 0 30",
};
// Derived from the array size; it sizes the evaluation benchmark's static position array and
// bounds every loop over the list.
inline constexpr int COUNT = sizeof POSITIONS / sizeof POSITIONS[0];

}  // namespace tavrel_bench
