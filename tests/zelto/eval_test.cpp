// The evaluation: draw and scaling rules, pawn structure, shelter, patterns,
// pawn races, the cache, and colour symmetry over positions from random play.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <sstream>

#include "eval.h"
#include "zelto_test_util.h"

using namespace zelto;
using zelto_test::boardFrom;

namespace {

struct Evaluated {
    std::unique_ptr<Board> board;
    std::unique_ptr<Eval> eval;
    explicit Evaluated(const std::string& fen) : board(boardFrom(fen)), eval(std::make_unique<Eval>(board.get())) {
        eval->pawnHash().resize(1024);
    }
    int score() { return eval->evaluate(); }
    // The sum of the terms before the draw and scaling rules and the tempo.
    int raw() {
        int t = eval->material() + eval->patterns() + eval->pawns();
        t += eval->kingSafety(WHITE) - eval->kingSafety(BLACK);
        t += eval->pieces(WHITE) - eval->pieces(BLACK);
        return t + eval->endgame();
    }
};

int scoreOf(const std::string& fen) { return Evaluated(fen).score(); }

TEST(Eval, DrawRules) {
    EXPECT_EQ(scoreOf("4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1"), 4);
    EXPECT_EQ(scoreOf("4k3/8/8/8/8/8/8/2N1KN2 b - - 0 1"), 4);
    // Dark-squared bishop and a-pawn: the wrong colour for a8.
    EXPECT_EQ(scoreOf("k7/8/8/P7/8/8/8/2B1K3 w - - 0 1"), 4);
    EXPECT_EQ(scoreOf("k7/8/8/P7/8/8/8/2B1K3 b - - 0 1"), 4);
    EXPECT_NE(scoreOf("k7/8/8/P7/8/8/8/3BK3 w - - 0 1"), 4);
}

TEST(Eval, ScalingRules) {
    Evaluated rr("4k3/8/8/8/8/8/8/R3K2r w - - 0 1");
    EXPECT_EQ(rr.score(), rr.raw() / 16 + 4);
    Evaluated rb("4k3/8/8/8/8/8/8/R3K2b w - - 0 1");
    EXPECT_EQ(rb.score(), rb.raw() / 4 + 4);
    Evaluated ocb("4k3/1p3b2/8/8/8/8/1P6/2B1K3 w - - 0 1");
    EXPECT_EQ(ocb.score(), ocb.raw() / 4 + 4);
}

TEST(Eval, PawnStructureFigures) {
    Evaluated lone("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
    PawnHash::Entry e{};
    lone.eval->pawnStructure(WHITE, e);
    EXPECT_EQ(e.whiteMg, 24 + 4);
    EXPECT_EQ(e.whiteEg, 2 + 20);
    Evaluated doubled("4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1");
    PawnHash::Entry d{};
    doubled.eval->pawnStructure(WHITE, d);
    // e2: 12/0 + passed 0/8; e3: 20/1 + passed 0/8, doubled -8/-24 (the front pawn only).
    EXPECT_EQ(d.whiteMg, 12 + 20 - 8);
    EXPECT_EQ(d.whiteEg, 0 + 8 + 1 + 8 - 24);
}

TEST(Eval, ShelterAndPatterns) {
    Evaluated king("4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1");
    EXPECT_EQ(king.eval->kingShelter(WHITE, 6), -16 + 3 + 6 + 6);
    EXPECT_EQ(Evaluated("N6k/2p5/8/8/8/8/8/4K3 w - - 0 1").eval->patterns(), -250);
    EXPECT_EQ(Evaluated("N3k2N/2p2p2/8/8/8/8/8/4K3 w - - 0 1").eval->patterns(), -500);
    EXPECT_EQ(Evaluated("4k3/8/8/8/8/8/2P5/n3K3 w - - 0 1").eval->patterns(), 250);
}

TEST(Eval, PawnRaces) {
    for (const char* fen : {"8/8/8/k7/7P/8/8/K7 w - - 0 1", "8/8/8/k7/7P/8/8/K7 b - - 0 1"}) {
        Evaluated race(fen);
        race.eval->pawns();
        EXPECT_EQ(race.eval->endgame(), 500 - 10 * (7 - 3)) << fen;
    }
    // A queen on h8 would give check along the long diagonal: one move less.
    Evaluated check("8/8/8/8/7P/8/8/k1K5 w - - 0 1");
    check.eval->pawns();
    EXPECT_EQ(check.eval->endgame(), 500 - 10 * (7 - 3 - 1));
    // Passers that need the same number of moves: no verdict for either side to move.
    for (const char* fen : {"1K6/8/8/7p/P7/8/8/6k1 w - - 0 1", "1K6/8/8/7p/P7/8/8/6k1 b - - 0 1"}) {
        Evaluated both(fen);
        both.eval->pawns();
        EXPECT_EQ(both.eval->endgame(), 0) << fen;
    }
    // A piece on the defending side switches the race off.
    Evaluated piece("8/8/8/k7/7P/8/8/K5n1 w - - 0 1");
    piece.eval->pawns();
    EXPECT_EQ(piece.eval->endgame(), 0);
}

TEST(Eval, CacheAnswersTheSecondCall) {
    Evaluated start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const int first = start.score();
    EXPECT_EQ(start.score(), first);
    EXPECT_EQ(start.eval->evaluations(), 2u);
}

std::string mirrored(const std::string& fen) {
    std::istringstream in(fen);
    std::string boardText, side, castling, ep;
    in >> boardText >> side >> castling >> ep;
    std::vector<std::string> ranks;
    std::string rank;
    for (char c : boardText + "/") {
        if (c == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                : static_cast<char>(std::toupper(c));
        }
    }
    std::string out;
    for (int i = static_cast<int>(ranks.size()) - 1; i >= 0; --i) out += ranks[i] + (i ? "/" : "");
    std::string rights;
    for (char c : castling) rights += c == '-' ? '-' : std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    if (ep != "-") ep[1] = static_cast<char>('1' + '8' - ep[1]);
    return out + (side == "w" ? " b " : " w ") + rights + " " + ep + " 0 1";
}

TEST(Eval, ColourSymmetricOverRandomPlay) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/pp4pp/8/8/8/8/PP4PP/4K3 w - - 0 1",
    };
    u64 seed = 99;
    int compared = 0;
    // One board and evaluator for each side of the mirror: set up afresh for
    // every position (the caches only ever answer for the same position).
    Evaluated a("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), m("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (const char* fen : starts) {
        for (int game = 0; game < 12; ++game) {
            auto b = boardFrom(fen);
            for (int ply = 0; ply < 120; ++ply) {
                const auto moves = zelto_test::legalMoves(*b);
                if (moves.empty()) break;
                const std::string text = b->getFen().c_str();
                ASSERT_EQ(a.board->setFen(text.c_str()), 1) << text;
                ASSERT_EQ(m.board->setFen(mirrored(text).c_str()), 1) << mirrored(text);
                ASSERT_EQ(a.score(), m.score()) << text << "\n" << mirrored(text);
                ++compared;
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                b->makeMove(moves[(seed >> 33) % moves.size()]);
                b->updateAttacks();
            }
        }
    }
    EXPECT_GT(compared, 2000);
}

}  // namespace
