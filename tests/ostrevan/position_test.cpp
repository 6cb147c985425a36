// The position record: Polyglot keys, make and unmake, FEN in and out, move
// text, the draw tests and input that must not break the record.
#include "ostrevan_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "psqt.h"

namespace {

using namespace ostrevan_test;

// A full FEN with its counters. `write_fen` gives positions back without the counters, so every
// re-parse of written text below appends " 0 1".
const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";


// The published key sequence of the Polyglot book format.
TEST(Position, PolyglotKeysAlongPublishedLines) {
    // One published line: the moves played from the start position and the key expected after the
    // last one.
    struct line {
        std::vector<const char*> moves;
        u64 key;
    };
    const line lines[] = {
        {{}, 0x463B96181691FC9CULL},
        {{"e2e4"}, 0x823C9B50FD114196ULL},
        {{"e2e4", "d7d5"}, 0x0756B94461C50FB0ULL},
        {{"e2e4", "d7d5", "e4e5"}, 0x662FAFB965DB29D4ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22A48B5A8E47FF78ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652A607CA3F242C1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00FDD303C946BDD9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3C8123EA7B067637ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5C3F9B829B279560ULL},
    };
    // Each line is replayed from the start. The incremental key is then checked twice: against the
    // published value, and against the key and pawn key that `parse_fen` computes from scratch for
    // the same position.
    for (const line& l : lines) {
        position p = from_fen(kStart);
        for (const char* m : l.moves) play(p, {m});
        EXPECT_EQ(p.key, l.key) << l.moves.size() << " moves";
        position fresh = from_fen((std::string(write_fen(p)) + " 0 1").c_str());
        EXPECT_EQ(fresh.key, p.key) << write_fen(p);
        EXPECT_EQ(fresh.pawn_key, p.pawn_key);
    }
}

// An en-passant square is recorded only when an enemy pawn stands beside the pushed pawn. After
// e2e4 no black pawn can take, so `ep` stays -1. After f7f5 the white pawn on e5 can, so `ep`
// becomes f6, as the FEN shows.
TEST(Position, DoubleStepSetsEnPassantOnlyWhenCapturable) {
    position p = from_fen(kStart);
    play(p, {"e2e4"});
    EXPECT_EQ(p.ep, -1);
    play(p, {"d7d5", "e4e5", "f7f5"});
    EXPECT_EQ(p.ep, make_square(5, 5));
    EXPECT_EQ(std::string(write_fen(p)), "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6");
}

// The expected material for White is 8 + 18 + 54 + 162 + 243 = 485.
TEST(Position, StartFenWrittenWithoutCounters) {
    const position p = from_fen(kStart);
    EXPECT_STREQ(write_fen(p), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_STREQ(key_to_hex(p.key), "0x463B96181691FC9C");
    EXPECT_EQ(p.material[WHITE], 8 + 2 * 9 + 2 * 27 + 2 * 81 + 243);
}

// Random games: every make is undone exactly, and the incremental fields
// always equal those of the same position set up afresh.
TEST(Position, MakeUnmakeRestoresAndIncrementalFieldsAgree) {
    // A fixed seed makes every failing game reproducible.
    rng r(7);
    for (int game = 0; game < 40; ++game) {
        position p = from_fen(kStart);
        for (int ply = 0; ply < 120; ++ply) {
            move_list l;
            generate_legal_moves(p, l, true);
            if (l.count == 0) break;
            const packed_move m = l.moves[r.next() % l.count].move;
            position before;
            std::memcpy(&before, &p, sizeof p);
            undo_record u;
            make_move(p, u, m);
            unmake_move(p, u);
            // Only the bytes up to the used part of the key history are compared:
            // `offsetof(history)` plus `hist_index + 1` words. Entries past the current ply are
            // left out of the check.
            ASSERT_EQ(std::memcmp(&before, &p, offsetof(position, history) + sizeof(u64) * (p.hist_index + 1)), 0)
                << text(m) << " in " << write_fen(p);
            // The move is made again so the game goes on, and the position reached is then checked
            // against a fresh parse.
            make_move(p, u, m);
            position fresh = from_fen((std::string(write_fen(p)) + " 0 1").c_str());
            ASSERT_EQ(fresh.key, p.key) << write_fen(p);
            ASSERT_EQ(fresh.pawn_key, p.pawn_key);
            ASSERT_EQ(fresh.material[WHITE], p.material[WHITE]);
            ASSERT_EQ(fresh.material[BLACK], p.material[BLACK]);
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(fresh.psq_mid[c], p.psq_mid[c]);
                ASSERT_EQ(fresh.psq_end[c], p.psq_end[c]);
            }
        }
    }
}

// A promotion with no piece letter is read as a queen. Letters are accepted in either case and
// written back in lower case. Text for no legal move, too short, or off the board gives 0, and 0
// is written as "0000".
TEST(Position, MoveTextReadsBarePromotionAsQueen) {
    const position p = from_fen("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    EXPECT_EQ(move_promo(find_move(p, "e7e8")), QUEEN);
    EXPECT_EQ(move_promo(find_move(p, "e7e8N")), KNIGHT);
    EXPECT_EQ(move_promo(find_move(p, "e7e8r")), ROOK);
    EXPECT_EQ(text(find_move(p, "e7e8b")), "e7e8b");
    EXPECT_EQ(find_move(p, "e7e6"), 0u);
    EXPECT_EQ(find_move(p, "e7"), 0u);
    EXPECT_EQ(find_move(p, "z9e8"), 0u);
    EXPECT_EQ(std::string(move_to_text(0)), "0000");
}

// A counter of 100 counts as a draw through `position_is_repetition`, while 99 does not. A FEN
// counter above 100 is read as 0.
TEST(Position, FiftyMoveCounterFromFen) {
    const position p = from_fen("4k3/8/8/8/8/8/8/4K2R w K - 100 80");
    EXPECT_EQ(p.fifty, 100);
    EXPECT_TRUE(position_is_repetition(p));
    const position q = from_fen("4k3/8/8/8/8/8/8/4K2R w K - 99 80");
    EXPECT_FALSE(position_is_repetition(q));
    const position big = from_fen("4k3/8/8/8/8/8/8/4K2R w K - 101 80");
    EXPECT_EQ(big.fifty, 0);
}

// Four knight moves bring back the start position, so it is a repetition. `move_is_draw` is true
// for g1f3 because that move returns to the position after 1.Nf3. Moves to positions not seen
// before are not draws.
TEST(Position, RepetitionAndDrawingMoves) {
    position p = from_fen(kStart);
    play(p, {"g1f3", "g8f6", "f3g1"});
    EXPECT_FALSE(position_is_repetition(p));
    play(p, {"f6g8"});
    EXPECT_TRUE(position_is_repetition(p));
    EXPECT_TRUE(move_is_draw(find_move(p, "g1f3"), p));
    EXPECT_FALSE(move_is_draw(find_move(p, "b1c3"), p));
    EXPECT_FALSE(move_is_draw(find_move(p, "e2e4"), p));
}

// Every ply of 1200 reversible moves must keep `hist_index` below `KEY_HISTORY_SIZE`. The fifty
// counter grows to 1200 here even though a FEN value above 100 reads as 0. After a multiple of
// four plies the key is the start key again.
TEST(Position, LongGamesKeepTheKeyHistoryInside) {
    position p = from_fen(kStart);
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1200; ++i) {
        play(p, {cycle[i % 4]});
        ASSERT_LT(p.hist_index, KEY_HISTORY_SIZE);
    }
    EXPECT_EQ(p.fifty, 1200);
    EXPECT_TRUE(position_is_repetition(p));
    EXPECT_EQ(p.key, 0x463B96181691FC9CULL);
}

TEST(Position, MalformedFenIsRefusedWithoutHalfBuiltBoard) {
    init_tables();
    const char* bad[] = {
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // a rank of nine squares
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // nine pieces on a rank
        "8/8/8/8/8/8/8/8/8 w - - 0 1",                                 // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",              // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",     // side to move
        "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // unknown letter
        "8/8/8/8/8/8/8/8 w - - 0 1",                                   // no kings
        "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",                              // two white kings
        "4k3/8/8/8/8/8/8/4K2P w - - 0 1",                              // pawn on the first rank
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",                             // White to move could take the king
        "QQQQQQQQ/QQQQQQQQ/4k3/8/8/8/8/4K3 w - - 0 1",                 // unreachable material
        "",
    };
    // A fresh record for each text, so a refused parse must leave the occupancy word at 0, with no
    // pieces half placed.
    for (const char* fen : bad) {
        position p;
        EXPECT_FALSE(parse_fen(p, fen)) << fen;
        EXPECT_EQ(p.occ[2], 0u) << fen;
    }
}

// Rights are kept only where king and rook stand on their squares. Position a keeps White's
// queenside right alone (2), and b keeps both black rights (4 + 8 = 12). An en-passant square is
// kept only with a pawn on e5 and a white pawn beside it to take.
TEST(Position, CastlingRightsAndEnPassantNeedTheirPieces) {
    const position a = from_fen("4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1");
    EXPECT_EQ(a.castle, 2);
    const position b = from_fen("r3k2r/8/8/8/8/8/8/4K3 w KQkq - 0 1");
    EXPECT_EQ(b.castle, 12);
    const position c = from_fen("4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1");
    EXPECT_EQ(c.ep, -1);
    const position d = from_fen("4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1");
    EXPECT_EQ(d.ep, make_square(4, 5));
    const position e = from_fen("4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1");
    EXPECT_EQ(e.ep, -1);
}

}  // namespace

namespace {

// The compiled-in key table is the published one in data/, word for word.
TEST(Position, CompiledKeysMatchThePublishedTable) {
    // The included file supplies the 781 compiled words as this array's initializer.
    static const unsigned long long compiled[781] =
#include "polyglot_random.inc"
        ;
    FILE* f = std::fopen(PROJECT_DATA_DIR "/polyglot-random64.txt", "r");
    ASSERT_NE(f, nullptr);
    char line[128];
    int n = 0;
    while (std::fgets(line, sizeof line, f)) {
        // Comment lines and blank lines in the data file are not words.
        if (line[0] == '#' || line[0] == '\n') continue;
        // This check comes before the indexing, so a longer file fails the test instead of reading
        // past the array.
        ASSERT_LT(n, 781);
        EXPECT_EQ(std::strtoull(line, nullptr, 16), compiled[n]) << "word " << n;
        ++n;
    }
    std::fclose(f);
    EXPECT_EQ(n, 781);
    // Two spot checks tie the engine's accessors to the table: the white pawn key on square 0 is
    // word 64, and the side-to-move key is the last word, 780.
    EXPECT_EQ(ostrevan::piece_key(ostrevan::WHITE, ostrevan::PAWN, 0), compiled[64]);
    EXPECT_EQ(ostrevan::turn_key(), compiled[780]);
}

}  // namespace
