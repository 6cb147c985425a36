// Make and unmake: incremental keys, sums and lists against fresh set-ups on
// random walks, the draw test and the edge cases of captures and castling.
#include <algorithm>
#include <cstring>
#include <deque>

#include "pelmoth_test_util.h"
#include "board/tables.h"

namespace pelmoth_test {
namespace {

const char* const kWalkFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
};

// Reads the piece list from `list_base(code)` up to the first negative entry, stopping after 11
// entries so a missing end marker cannot run the loop on. The group is sorted because list order
// is free, while the bitboard loop yields squares in ascending order.
std::vector<int> list_group(const Position& pos, u32 code) {
    std::vector<int> g;
    for (int i = list_base(code); pos.pieceList[i] >= 0 && g.size() < 11; ++i) g.push_back(pos.pieceList[i]);
    std::sort(g.begin(), g.end());
    return g;
}

// Lists hold exactly the pieces of their code, and listIndex finds each.
void expect_lists_consistent(const Position& pos) {
    // Each code from `WHITE_KNIGHT` to `BLACK_QUEEN` is checked three ways: its list against the
    // bitboard squares, `listIndex` back to the same square, and `count` against the number of
    // squares.
    for (u32 code = WHITE_KNIGHT; code <= BLACK_QUEEN; ++code) {
        std::vector<int> onBoard;
        for (Bitboard b = pos.pieces[code]; b; b = pop_lsb(b)) onBoard.push_back(lsb(b));
        ASSERT_EQ(list_group(pos, code), onBoard) << "code " << code;
        for (int s : onBoard) ASSERT_EQ(pos.pieceList[pos.listIndex[s]], s);
        ASSERT_EQ(static_cast<int>(onBoard.size()), pos.count[code]);
    }
}

// Raw arrays are compared byte for byte, so any stray entry fails. Lists are compared as sorted
// groups, since unmaking may leave their order changed.
void expect_same_board(const Position& a, const Position& b) {
    ASSERT_EQ(0, std::memcmp(a.board, b.board, sizeof a.board));
    ASSERT_EQ(0, std::memcmp(a.pieces, b.pieces, sizeof a.pieces));
    ASSERT_EQ(0, std::memcmp(a.count, b.count, sizeof a.count));
    ASSERT_EQ(a.kingSquare[0], b.kingSquare[0]);
    ASSERT_EQ(a.kingSquare[1], b.kingSquare[1]);
    ASSERT_EQ(a.sideToMove, b.sideToMove);
    ASSERT_EQ(a.otherSide, b.otherSide);
    for (u32 code = WHITE_KNIGHT; code <= BLACK_QUEEN; ++code) ASSERT_EQ(list_group(a, code), list_group(b, code));
}

// The incremental state of `pos` equals a fresh set-up of its FEN.
void expect_matches_fresh(const Position& pos) {
    // The fresh position knows only the FEN, so no key history. Repetition flags are therefore not
    // compared. The key is also checked against `compute_key`, built from nothing.
    Position fresh;
    ASSERT_TRUE(set_position_from_fen(fresh, fen_of(pos).c_str())) << fen_of(pos);
    const PositionState& a = *pos.state;
    const PositionState& b = *fresh.state;
    ASSERT_EQ(a.key, b.key) << fen_of(pos);
    ASSERT_EQ(a.key, compute_key(pos));
    ASSERT_EQ(a.pawnKey, b.pawnKey);
    ASSERT_EQ(a.materialKey, b.materialKey);
    ASSERT_EQ(a.material[0], b.material[0]);
    ASSERT_EQ(a.material[1], b.material[1]);
    ASSERT_EQ(a.psq, b.psq);
    ASSERT_EQ(a.castling, b.castling);
    ASSERT_EQ(a.bishopColours, b.bishopColours);
    ASSERT_EQ(a.epSquare, b.epSquare);
    ASSERT_EQ(a.phaseWeight, b.phaseWeight);
    ASSERT_EQ(a.checkers, b.checkers);
    ASSERT_EQ(a.blockers[0], b.blockers[0]);
    ASSERT_EQ(a.blockers[1], b.blockers[1]);
    ASSERT_EQ(a.attacked[0], b.attacked[0]);
    ASSERT_EQ(a.attacked[1], b.attacked[1]);
    // `sliderBehind` is compared only at squares that are blockers. Entries elsewhere are not
    // required to match.
    for (u32 c = 0; c < 2; ++c)
        for (Bitboard x = a.blockers[c]; x; x = pop_lsb(x)) ASSERT_EQ(a.sliderBehind[c][lsb(x)], b.sliderBehind[c][lsb(x)]);
    expect_same_board(pos, fresh);
    expect_lists_consistent(pos);
}

// Seven FENs, six walks each, up to 80 plies a walk. Each ply copies the position, plays a random
// move, and compares the result with a fresh set-up. It then undoes the move, checks that the
// state pointer, ply and board are restored, and replays the move so the walk goes on.
TEST(MakeUnmake, RandomWalksMatchFreshSetUpsAndUndoRestores) {
    u64 seed = 0x2545F4914F6CDD1DULL;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    for (const char* fen : kWalkFens)
        for (int walk = 0; walk < 6; ++walk) {
            auto pos = board(fen);
            std::deque<PositionState> states;
            for (int plyCount = 0; plyCount < 80; ++plyCount) {
                const std::vector<Move> moves = legal_moves(*pos);
                if (moves.empty()) break;
                const Move m = moves[next() % moves.size()];
                Position before;
                PositionState beforeState;
                // `beforeState` receives the copied state record, so `before` stays valid after
                // `pos` changes.
                position_copy(before, *pos, &beforeState);
                PositionState* const beforeRecord = pos->state;
                const int ply = pos->ply;
                states.emplace_back();
                do_move(*pos, m, states.back());
                update_check_info(*pos);
                ASSERT_NO_FATAL_FAILURE(expect_matches_fresh(*pos)) << move_text(m);
                undo_move(*pos, m);
                ASSERT_EQ(pos->state, beforeRecord);
                ASSERT_EQ(pos->ply, ply);
                ASSERT_NO_FATAL_FAILURE(expect_same_board(*pos, before)) << move_text(m);
                ASSERT_NO_FATAL_FAILURE(expect_lists_consistent(*pos));
                // The same move goes into the same deque record that the undo just gave back.
                do_move(*pos, m, states.back());
                update_check_info(*pos);
                // About one ply in eight, and only when not in check, a null move is tried. It
                // must leave no checkers and an `epSquare` of 64. Undoing it must restore the key.
                if (next() % 8 == 0 && !in_check(*pos)) {
                    PositionState nullState;
                    const u64 key = pos->state->key;
                    do_null_move(*pos, nullState);
                    ASSERT_EQ(pos->state->checkers, 0u);
                    ASSERT_EQ(pos->state->epSquare, 64u);
                    undo_null_move(*pos);
                    ASSERT_EQ(pos->state->key, key);
                }
            }
        }
}

// After e2e4 no black pawn stands beside e4, so `epSquare` stays 64. After f7f5 the white pawn on
// e5 is beside f5, so f6 is set; f6 is square 5 + 8·5 = 45.
TEST(MakeUnmake, DoublePushSetsEnPassantOnlyBesideAnEnemyPawn) {
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    play(*pos, states, {"e2e4"});
    EXPECT_EQ(pos->state->epSquare, 64u);
    EXPECT_EQ(pos->state->key, compute_key(*pos));
    play(*pos, states, {"d7d5", "e4e5", "f7f5"});
    EXPECT_EQ(pos->state->epSquare, static_cast<u32>(sq("f6")));
    EXPECT_EQ(pos->state->key, compute_key(*pos));
}

// From the rows, the castling bits are 1 for h1, 2 for h8, 4 for a1 and 8 for a8. For example,
// `e1f1` drops 1 and 4, leaving 2|8. Also `h8h1` drops both 2 (the rook leaving h8) and 1 (the
// rook taken on h1).
TEST(MakeUnmake, RightsFollowRookCapturesAndKingMoves) {
    struct Row {
        const char* fen;
        const char* move;
        u32 rights;
    };
    const Row rows[] = {
        {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", "g2h1", 2 | 4 | 8},   // bishop takes h1
        {"r3k2r/1B6/8/8/8/8/8/R3K2R w KQkq - 0 1", "b7a8", 1 | 2 | 4},   // bishop takes a8
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 2 | 8},         // king move
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 4 | 8},         // rook takes rook
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 1 | 2},
    };
    for (const Row& r : rows) {
        auto pos = board(r.fen);
        std::deque<PositionState> states;
        play(*pos, states, {r.move});
        EXPECT_EQ(pos->state->castling, r.rights) << r.fen << " " << r.move;
        EXPECT_EQ(pos->state->key, compute_key(*pos));
        EXPECT_EQ(pos->state->pawnKey, compute_pawn_key(*pos));
    }
}

TEST(MakeUnmake, CapturingTheLastDarkBishopClearsOnlyTheDarkBit) {
    // Black bishops on c8 (light) and f4 (dark); the knight takes f4.
    auto pos = board("2b1k3/8/8/8/5b2/3N4/8/4K3 w - - 0 1");
    // Before the capture both black bits are set. After it only 4 (c8, light) remains, so 8 is
    // black's dark-square bit.
    EXPECT_EQ(pos->state->bishopColours, 4u | 8u);
    std::deque<PositionState> states;
    play(*pos, states, {"d3f4"});
    EXPECT_EQ(pos->state->bishopColours, 4u);
}

// `draw_value` is global, so it is reset at the end for later tests. After f6g8 the start position
// recurs. The flags then carry both 0x60 bits, and the stored eval is -7 for a white draw value of
// 7.
TEST(DrawTest, KnightShuffleRepeats) {
    auto pos = board(START_FEN);
    draw_value[WHITE] = 7;
    std::deque<PositionState> states;
    play(*pos, states, {"g1f3", "g8f6", "f3g1"});
    // Three plies in, no position has recurred yet.
    EXPECT_EQ(pos->state->flags & 0x60, 0u);
    play(*pos, states, {"f6g8"});
    EXPECT_EQ(pos->state->flags, 0x60u);
    EXPECT_EQ(pos->state->eval, -7);
    EXPECT_TRUE(is_draw(*pos));
    draw_value[WHITE] = 0;
}

// A quiet move from a counter of 99 reaches 100 and sets the draw flags. A null move from the same
// position sets them too, so null moves also advance the counter.
TEST(DrawTest, FiftyMoveRule) {
    auto pos = board("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    EXPECT_FALSE(is_draw(*pos));
    std::deque<PositionState> states;
    play(*pos, states, {"a1a2"});
    EXPECT_EQ(pos->state->rule50, 100);
    EXPECT_EQ(pos->state->flags, 0x60u);
    PositionState st;
    auto other = board("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    do_null_move(*other, st);
    EXPECT_EQ(other->state->flags & 0x60, 0x60u);
}

// A FEN set-up never lets keys of an earlier game fake a repetition.
TEST(DrawTest, SetUpForgetsEarlierKeys) {
    // The FEN's counter of 4 would let the draw test look four plies back. The earlier game's
    // knight shuffle must not be among the keys it finds.
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    play(*pos, states, {"g1f3", "g8f6", "f3g1"});
    ASSERT_TRUE(set_position_from_fen(*pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 1"));
    std::deque<PositionState> more;
    play(*pos, more, {"g1f3", "g8f6"});
    EXPECT_EQ(pos->state->flags & 0x60, 0u);
    EXPECT_FALSE(is_draw(*pos));
}

// Hundreds of reversible plies stay inside the key history; a repetition is
// still found at the end.
TEST(DrawTest, LongReversibleLinesStayInBounds) {
    // 160 rounds of 4 plies is 640 plies, with no capture or pawn move, so `rule50` reaches 640 as
    // well.
    auto pos = board("4k3/8/8/8/8/8/8/RN2K3 w - - 0 1");
    std::deque<PositionState> states;
    for (int i = 0; i < 160; ++i) play(*pos, states, {"b1c3", "e8d8", "c3b1", "d8e8"});
    EXPECT_EQ(pos->ply, 640);
    EXPECT_EQ(pos->state->rule50, 640);
    EXPECT_TRUE(is_draw(*pos));
    EXPECT_EQ(pos->state->key, compute_key(*pos));
}

TEST(NullMove, ClearsEnPassant) {
    // Black to move with an a3 en-passant square. The null move clears it, records move 0 and
    // hands the move to White. Undoing it restores both the key and Black to move.
    auto pos = board("4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1");
    const u64 before = pos->state->key;
    PositionState st;
    do_null_move(*pos, st);
    EXPECT_EQ(pos->state->epSquare, 64u);
    EXPECT_EQ(pos->state->key, ~before ^ zobrist_ep[0]);
    EXPECT_EQ(pos->state->move, 0u);
    EXPECT_EQ(pos->sideToMove, WHITE);
    undo_null_move(*pos);
    EXPECT_EQ(pos->state->key, before);
    EXPECT_EQ(pos->sideToMove, BLACK);
}

// `kingFile` 6 is g and `rookFileKingSide` 7 is h. Castling is encoded as the king taking its own
// rook, g1 to h1, with `MOVE_CASTLE`. The king never leaves g1, so undo must keep `kingSquare` on
// g1 while moving the rook back from f1.
TEST(Castling, KingThatStaysOnItsSquare) {
    // X-FEN H: king g1, rook h1; castling leaves the king on g1 and puts the rook on f1.
    auto pos = board("k7/8/8/8/8/8/8/6KR w H - 0 1");
    EXPECT_EQ(pos->kingFile, 6u);
    EXPECT_EQ(pos->rookFileKingSide, 7u);
    const Move castle = make_move(sq("g1"), sq("h1"), WHITE_KING, 0, 0, MOVE_CASTLE);
    ASSERT_TRUE(move_is_possible(*pos, castle));
    std::vector<Move> legal = legal_moves(*pos);
    EXPECT_NE(std::find(legal.begin(), legal.end(), castle), legal.end());
    PositionState st;
    do_move(*pos, castle, st);
    update_check_info(*pos);
    EXPECT_EQ(pos->board[sq("g1")], WHITE_KING);
    EXPECT_EQ(pos->board[sq("f1")], WHITE_ROOK);
    EXPECT_EQ(pos->board[sq("h1")], 0u);
    ASSERT_NO_FATAL_FAILURE(expect_matches_fresh(*pos));
    undo_move(*pos, castle);
    EXPECT_EQ(pos->board[sq("g1")], WHITE_KING);
    EXPECT_EQ(pos->board[sq("h1")], WHITE_ROOK);
    EXPECT_EQ(pos->board[sq("f1")], 0u);
    EXPECT_EQ(pos->kingSquare[WHITE], static_cast<u32>(sq("g1")));
    expect_lists_consistent(*pos);
}

// The copy keeps the source line's key history. Returning both knights repeats the start position,
// which is found only through keys played before the copy.
TEST(PositionCopy, DetectsRepetitionsOfTheSourceLine) {
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    play(*pos, states, {"g1f3", "g8f6"});
    Position copy;
    PositionState buffer;
    position_copy(copy, *pos, &buffer);
    std::deque<PositionState> more;
    play(copy, more, {"f3g1"});
    EXPECT_EQ(copy.state->flags & 0x60, 0u);
    play(copy, more, {"f6g8"});
    EXPECT_EQ(copy.state->flags, 0x60u);
}

// After rewinding, the current record becomes the base and links back to itself. The ply restarts
// at 0, while the key of the current position is kept.
TEST(PositionRewind, StartsTheRecordAgain) {
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    play(*pos, states, {"e2e4", "e7e5"});
    const u64 key = pos->state->key;
    position_rewind(*pos);
    EXPECT_EQ(pos->state, pos->stateBase);
    EXPECT_EQ(pos->state->previous, pos->stateBase);
    EXPECT_EQ(pos->ply, 0);
    EXPECT_EQ(pos->state->key, key);
}

}  // namespace
}  // namespace pelmoth_test
