// The Polyglot key and table, the book probe on small books written here, and
// the game record written by pgn_write_game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "book.h"
#include "book_test_util.h"
#include "notation.h"
#include "random.h"
#include "frame.h"
#include "tavrel_test_util.h"
#include "uci.h"

using namespace tavrel;
using namespace tavrel_test;

namespace {

// The position after `moves` (blank-separated coordinate texts) from `fen`.
position after_moves(const char* fen, const std::string& moves) {
    std::vector<position> line(1, from_fen(fen));
    line.reserve(64);
    std::istringstream words(moves);
    for (std::string w; words >> w;) {
        position next;
        EXPECT_EQ(play_move_text(line.back(), next, w.c_str()), 1) << w;
        line.push_back(next);
    }
    position last = line.back();
    last.parent = nullptr;
    return last;
}

TEST(PolyglotTable, EqualsThePublishedDataFile) {
    std::ifstream in(std::string(PROJECT_DATA_DIR) + "/polyglot-random64.txt");
    ASSERT_TRUE(in.good());
    std::vector<u64> words;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        words.push_back(std::stoull(line, nullptr, 16));
    }
    ASSERT_EQ(words.size(), static_cast<size_t>(POLYGLOT_RANDOM_COUNT));
    for (int i = 0; i < POLYGLOT_RANDOM_COUNT; ++i) EXPECT_EQ(polyglot_random[i], words[i]) << "entry " << i;
}

TEST(PolyglotKey, PublishedKeysReachedByMovesAndByFen) {
    const struct {
        const char* moves;
        const char* fen;
        u64 key;
    } cases[] = {
        {"", START_FEN, 0x463B96181691FC9CULL},
        // An en-passant target that no pawn can take on is not part of the key.
        {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL},
        {"e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ULL},
        {"e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662FAFB965DB29D4ULL},
        // White can take on f6 en passant.
        {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         0x22A48B5A8E47FF78ULL},
        // White has lost both castling rights, Black keeps both.
        {"e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
         0x652A607CA3F242C1ULL},
        {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
         0x00FDD303C946BDD9ULL},
        // Black can take on c3 en passant.
        {"a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
         0x3C8123EA7B067637ULL},
        // White keeps the king-side right only.
        {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4",
         0x5C3F9B829B279560ULL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(polyglot_key(after_moves(START_FEN, c.moves)), c.key) << c.moves;
        EXPECT_EQ(polyglot_key(from_fen(c.fen)), c.key) << c.fen;
    }
}

TEST(BookBytes, ReverseBytesReversesInPlace) {
    unsigned char b[5] = {1, 2, 3, 4, 5};
    reverse_bytes(b, 5);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 5), (std::vector<unsigned char>{5, 4, 3, 2, 1}));
    reverse_bytes(b, 2);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 5), (std::vector<unsigned char>{4, 5, 3, 2, 1}));
    reverse_bytes(b, 1);
    reverse_bytes(b, 0);
    EXPECT_EQ(b[0], 4);
}

// A book file in a temporary directory, opened as the engine opens it.
class Book : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        saved_ = settings;
        mt_seed(20240611);
        settings.own_book = 1;
        settings.best_line = 0;
    }
    void TearDown() override {
        settings.own_book = 0;
        book_open();   // closes the test's book
        settings = saved_;
    }
    void open_bytes(const std::string& bytes) {
        write_file(path_, bytes);
        std::snprintf(settings.book_file_name, sizeof settings.book_file_name, "%s", path_.c_str());
        book_open();
    }
    void open_book(const std::vector<book_entry>& entries) { open_bytes(book_bytes(entries)); }

    std::string probe_text(position pos) {
        const move m = book_probe(pos);
        return m ? text(m) : "";
    }
    // How often each answer comes in `n` probes ("" for no book move).
    std::map<std::string, int> answers(const position& pos, int n) {
        std::map<std::string, int> seen;
        for (int i = 0; i < n; ++i) ++seen[probe_text(pos)];
        return seen;
    }

    TempDir dir_;
    std::string path_ = dir_.file("book.bin");
    settings_block saved_;
};

TEST_F(Book, OneRecordIsPlayedAndOtherKeysAreNot) {
    const position start = from_fen(START_FEN);
    open_book({{polyglot_key(start), "e2e4", 1}});
    EXPECT_EQ(probe_text(start), "e2e4");
    EXPECT_EQ(probe_text(after_moves(START_FEN, "e2e4")), "");
}

TEST_F(Book, BinarySearchFindsTheFirstRecordOfAKeyAnywhereInTheFile) {
    const position start = from_fen(START_FEN);
    const u64 key = polyglot_key(start);
    // The key's three records among 200 of other keys, sorted. With Best Line
    // the record of weight 9 must come out, which needs the search to go back to
    // the key's first record whichever of the three it lands on.
    std::mt19937_64 rng(7);
    std::vector<book_entry> all;
    for (int i = 0; i < 200; ++i) {
        const u64 other = rng();
        all.push_back({other == key ? other + 1 : other, "a2a3", 1});
    }
    all.push_back({key, "g1f3", 9});
    all.push_back({key, "d2d4", 2});
    all.push_back({key, "e2e4", 2});
    std::stable_sort(all.begin(), all.end(), [](const book_entry& a, const book_entry& b) { return a.key < b.key; });
    std::vector<book_entry> at_front, at_end;
    for (const book_entry& e : all) {
        if (e.key >= key) at_front.push_back(e);
        if (e.key <= key) at_end.push_back(e);
    }
    for (const auto* book : {&all, &at_front, &at_end}) {
        open_book(*book);
        settings.best_line = 1;
        EXPECT_EQ(probe_text(start), "g1f3") << book->size() << " records";
        settings.best_line = 0;
        const auto seen = answers(start, 300);
        EXPECT_EQ(seen.size(), 3u) << book->size() << " records";
        EXPECT_GT(seen.count("g1f3") ? seen.at("g1f3") : 0, 150) << book->size() << " records";
    }
}

TEST_F(Book, WeightZeroRecordsAreNeverPlayed) {
    const position start = from_fen(START_FEN);
    const u64 key = polyglot_key(start);
    open_book({{key, "e2e4", 0}, {key, "d2d4", 5}, {key, "c2c4", 0}});
    EXPECT_EQ(answers(start, 100), (std::map<std::string, int>{{"d2d4", 100}}));
    // A record of weight 0 is not checked either: an illegal one does not break the book.
    open_book({{key, "e2e5", 0}, {key, "g1f3", 3}});
    EXPECT_EQ(probe_text(start), "g1f3");
    open_book({{key, "e2e4", 0}, {key, "d2d4", 0}});
    EXPECT_EQ(probe_text(start), "");
}

TEST_F(Book, BestLineChoosesOnlyAmongTheHighestWeights) {
    const position start = from_fen(START_FEN);
    const u64 key = polyglot_key(start);
    open_book({{key, "c2c4", 5}, {key, "e2e4", 10}, {key, "g1f3", 1}, {key, "d2d4", 10}});
    settings.best_line = 1;
    const auto best = answers(start, 400);
    EXPECT_EQ(best.size(), 2u);
    EXPECT_GT(best.count("e2e4") ? best.at("e2e4") : 0, 120);
    EXPECT_GT(best.count("d2d4") ? best.at("d2d4") : 0, 120);
    settings.best_line = 0;
    const auto all = answers(start, 400);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_GT(all.count("c2c4") ? all.at("c2c4") : 0, 40);   // 5 of 26: about 77 of 400
}

TEST_F(Book, CastlingWrittenAsKingTakesRookIsPlayedAsCastling) {
    const struct {
        const char* fen;
        const char* record;
        const char* played;   // "" when the book is broken for that position
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
        // The king's own two-square move in a record also means castling.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
        // No right: the record names no legal move.
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", ""},
        // The king is not on e1: "e1h1" stays what it says, a move of no piece.
        {"r3k2r/8/8/8/8/8/8/R2K3R w kq - 0 1", "e1h1", ""},
    };
    for (const auto& c : cases) {
        const position pos = from_fen(c.fen);
        open_book({{polyglot_key(pos), c.record, 1}});
        position root = pos;
        const move m = book_probe(root);
        EXPECT_EQ(m ? text(m) : "", c.played) << c.fen << " " << c.record;
        if (c.played[0]) {
            EXPECT_EQ(move_kind(m), MK_CASTLING) << c.fen << " " << c.record;
        }
    }
}

TEST_F(Book, PromotionsTheLegalListHoldsArePlayed) {
    const position pos = from_fen("8/P6k/8/8/8/8/8/K7 w - - 0 1");
    const struct {
        const char* record;
        const char* played;
    } cases[] = {
        {"a7a8q", "a7a8q"},
        {"a7a8n", "a7a8n"},
        // The legal list comes from the search's picker, which has no rook or
        // bishop promotions: such a record counts as broken.
        {"a7a8r", ""},
        {"a7a8b", ""},
        {"a7a8", ""},
        {"a7a8x", ""},   // promotion field 7 is no piece
    };
    for (const auto& c : cases) {
        open_book({{polyglot_key(pos), c.record, 1}});
        EXPECT_EQ(probe_text(pos), c.played) << c.record;
    }
}

TEST_F(Book, ABrokenRecordGivesNoBookMove) {
    const position start = from_fen(START_FEN);
    const u64 key = polyglot_key(start);
    for (const char* bad : {"e2e5", "e7e5", "e1g1", "a1a1", "g1f3q"}) {
        open_book({{key, "e2e4", 100}, {key, bad, 1}, {key, "d2d4", 100}});
        EXPECT_EQ(answers(start, 20), (std::map<std::string, int>{{"", 20}})) << bad;
    }
}

TEST_F(Book, NoBookWhenOffMissingOrEmpty) {
    const position start = from_fen(START_FEN);
    write_file(path_, book_bytes({{polyglot_key(start), "e2e4", 1}}));
    std::snprintf(settings.book_file_name, sizeof settings.book_file_name, "%s", path_.c_str());
    settings.own_book = 0;
    book_open();
    EXPECT_EQ(probe_text(start), "");
    settings.own_book = 1;
    book_open();
    EXPECT_EQ(probe_text(start), "e2e4");
    std::snprintf(settings.book_file_name, sizeof settings.book_file_name, "%s", dir_.file("missing.bin").c_str());
    book_open();
    EXPECT_EQ(probe_text(start), "");
    open_bytes("");
    EXPECT_EQ(probe_text(start), "");
    std::snprintf(settings.book_file_name, sizeof settings.book_file_name, "%s", dir_.path().c_str());
    book_open();   // a directory opens for reading but has no records
    EXPECT_EQ(probe_text(start), "");
}

TEST_F(Book, TruncatedFilesUseOnlyWholeRecords) {
    const position start = from_fen(START_FEN);
    const std::string one = book_bytes({{polyglot_key(start), "e2e4", 1}});
    open_bytes(one.substr(0, 15));
    EXPECT_EQ(probe_text(start), "");
    open_bytes(one + one.substr(0, 7));
    EXPECT_EQ(probe_text(start), "e2e4");
    // The book shrinks under the open file: the probe reads nothing past its end.
    open_bytes(one + one);
    write_file(path_, one.substr(0, 9));
    EXPECT_EQ(probe_text(start), "");
}

// Files of random records, unsorted, with the root's key scattered among them
// and moves of any kind: the probe answers 0 or a legal move, and nothing else.
TEST_F(Book, DamagedBooksGiveOnlyLegalMovesOrNone) {
    const char* fens[] = {
        START_FEN,
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/P6k/8/8/8/8/8/K7 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2R b K - 0 1",
    };
    std::mt19937_64 rng(99);
    int played = 0;
    for (const char* fen : fens) {
        const position pos = from_fen(fen);
        const u64 key = polyglot_key(pos);
        const std::vector<std::string> listed = legal_texts(pos);
        const std::set<std::string> legal(listed.begin(), listed.end());
        for (int round = 0; round < 40; ++round) {
            std::string bytes;
            const int records = static_cast<int>(rng() % 64);
            for (int i = 0; i < records; ++i) {
                const u64 k = (rng() % 3 == 0) ? key : rng();
                const unsigned weight = (rng() % 4 == 0) ? 0 : static_cast<unsigned>(rng() % 65536);
                // Mostly moves of the position, so that some probes succeed.
                std::string mv;
                if (rng() % 4 != 0 && !legal.empty()) {
                    auto it = legal.begin();
                    std::advance(it, static_cast<long>(rng() % legal.size()));
                    mv = *it;
                }
                const unsigned field = mv.empty() ? static_cast<unsigned>(rng() & 0xffff) : encode_move(mv);
                bytes += record_bytes(k, field, weight, static_cast<std::uint32_t>(rng()));
            }
            bytes += std::string(static_cast<size_t>(rng() % 16), '\xff');
            if (round % 2) {
                // Half of the books sorted, as the format asks.
                std::vector<std::string> recs;
                for (size_t i = 0; i + 16 <= bytes.size(); i += 16) recs.push_back(bytes.substr(i, 16));
                std::sort(recs.begin(), recs.end(), [](const std::string& a, const std::string& b) {
                    return std::memcmp(a.data(), b.data(), 8) < 0;   // big-endian keys sort as bytes
                });
                std::string sorted;
                for (auto& r : recs) sorted += r;
                bytes = sorted;
            }
            open_bytes(bytes);
            for (const bool best : {false, true}) {
                settings.best_line = best;
                const std::string answer = probe_text(pos);
                if (!answer.empty()) {
                    ++played;
                    EXPECT_TRUE(legal.count(answer)) << fen << ": " << answer;
                }
            }
        }
    }
    EXPECT_GT(played, 0);   // the books were not all rejected
}

// ---- the game record ----

// Runs each test in a temporary working directory, as the engine's.
class GameRecord : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        pgn_flag = 1;
    }
    void TearDown() override {
        pgn_flag = 0;
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    }
    std::string record() const { return read_file(dir_.file("tavrel.pgn")); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }
    // The names in the directory: the record alone once a write is done.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& f : std::filesystem::directory_iterator(dir_.path()))
            out.push_back(f.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The temporary file of this process.
    static std::string temporary() { return "tavrel.pgn." + std::to_string(getpid()) + ".tmp"; }

    TempDir dir_;
    std::string old_cwd_;
};

TEST_F(GameRecord, ShortGameByteForByte) {
    pgn_write_game("position startpos moves e2e4 e7e5", "");
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 \n*\n");
    pgn_write_game("", "g1f3");
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 2. g1f3 \n*\n");
    EXPECT_EQ(names(), std::vector<std::string>{"tavrel.pgn"});
    // The next answer replaces the last one: the record holds the kept line and one answer.
    pgn_write_game("", "b1c3");
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 2. b1c3 \n*\n");
}

TEST_F(GameRecord, NumberingLineBreaksAndLinesWithoutMoves) {
    const struct {
        const char* line;
        const char* best;
        const char* moves;   // what follows the tags and the blank line
    } cases[] = {
        {"position startpos", "", "\n*\n"},
        {"position startpos moves", "", "\n*\n"},
        {"position startpos", "e2e4", "\n1. e2e4 \n*\n"},
        {"position fen 8/8/8/8/8/8/8/K6k b - - 0 1 moves h1g1", "a1b1", "\n1. h1g1 a1b1 \n*\n"},
        {"position startpos moves  a b\tc d e f g h i j k", "l",
         "\n1. a b 2. c d 3. e f 4. g h 5. i j \n6. k l \n*\n"},
        {"position startpos moves a b c d e f g h i j k l m n o p q r s t u", "",
         "\n1. a b 2. c d 3. e f 4. g h 5. i j \n6. k l 7. m n 8. o p 9. q r 10. s t \n11. u \n*\n"},
    };
    for (const auto& c : cases) {
        pgn_write_game(c.line, c.best);
        EXPECT_EQ(record(), std::string(pgn_head()) + c.moves) << c.line;
    }
}

// Noting a game costs no file work; the next write puts the last game noted
// in place once, and then there is nothing left to write.
TEST_F(GameRecord, NotedGamesAreWrittenOnceAndOnlyTheLast) {
    pgn_note_game("position startpos moves e2e4", "");
    pgn_note_game("", "e7e5");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    pgn_write_pending();
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 \n*\n");
    std::filesystem::remove(dir_.file("tavrel.pgn"));
    pgn_write_pending();
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    // The record in place is replaced whole, and no temporary file is left.
    write_file(dir_.file("tavrel.pgn"), std::string(5000, 'x'));
    pgn_note_game("position startpos moves d2d4", "");
    pgn_write_pending();
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. d2d4 \n*\n");
    EXPECT_EQ(names(), std::vector<std::string>{"tavrel.pgn"});
}

// Whatever stands under the process's temporary name (a file left by a
// process gone with the same number, or a link to some other file) is
// replaced by a fresh file, never written through.
TEST_F(GameRecord, WhatStandsUnderTheTemporaryNameIsReplacedNotWrittenThrough) {
    write_file(dir_.file("victim.txt"), "keep me");
    for (const bool link : {false, true}) {
        if (link)
            std::filesystem::create_symlink("victim.txt", dir_.file(temporary()));
        else
            write_file(dir_.file(temporary()), std::string(100, 'x'));
        pgn_write_game("position startpos moves e2e4", link ? "c7c5" : "e7e5");
        EXPECT_EQ(record(), std::string(pgn_head()) + (link ? "\n1. e2e4 c7c5 \n*\n" : "\n1. e2e4 e7e5 \n*\n"));
        EXPECT_EQ(names(), (std::vector<std::string>{"tavrel.pgn", "victim.txt"}));
        EXPECT_FALSE(std::filesystem::is_symlink(dir_.file("tavrel.pgn")));
    }
    EXPECT_EQ(read_file(dir_.file("victim.txt")), "keep me");
}

TEST_F(GameRecord, NothingIsWrittenWithoutTheSwitch) {
    pgn_flag = 0;
    pgn_write_game("position startpos moves e2e4", "");
    pgn_write_game("", "e7e5");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    // Nor is the line kept: with the switch on, an answer alone has no moves before it.
    pgn_flag = 1;
    pgn_write_game("position startpos", "");
    pgn_flag = 0;
    pgn_write_game("position startpos moves e2e4", "");
    pgn_flag = 1;
    pgn_write_game("", "d2d4");
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. d2d4 \n*\n");
}

TEST_F(GameRecord, LongLinesAndMoveListsAreBounded) {
    // 1,100 move words: the record keeps the first 1,024, and the answer follows them.
    std::string line = "position startpos moves";
    for (int i = 0; i < 1100; ++i) line += " m" + std::to_string(i);
    pgn_write_game(line.c_str(), "best");
    std::string body = record().substr(std::strlen(pgn_head()));
    EXPECT_NE(body.find("m1023 "), std::string::npos);
    EXPECT_EQ(body.find("m1024"), std::string::npos);
    EXPECT_NE(body.find("m1023 513. best \n*\n"), std::string::npos);

    // A line past 29,999 characters is cut there.
    std::string huge = "position startpos moves ";
    while (huge.size() < 40000) huge += "e2e4 ";
    pgn_write_game(huge.c_str(), "");
    body = record().substr(std::strlen(pgn_head()));
    int words = 0;
    for (size_t p = body.find("e2e4"); p != std::string::npos; p = body.find("e2e4", p + 1)) ++words;
    EXPECT_EQ(words, 1024);
    huge.assign(40000, 'x');
    huge.replace(100, 6, "moves ");
    pgn_write_game(huge.c_str(), "");
    body = record().substr(std::strlen(pgn_head()));
    EXPECT_EQ(body, "\n1. " + std::string(29999 - 106, 'x') + " \n*\n");
}

// Failures go to the error stream, naming the file concerned; standard
// output belongs to the GUI.
TEST_F(GameRecord, AFailedRenameIsReportedAndTheTemporaryFileStays) {
    // A file cannot take the place of a directory named like the record.
    std::filesystem::create_directories(dir_.file("tavrel.pgn/tavrel.pgn.tmp"));
    write_file(dir_.file("tavrel.pgn/tavrel.pgn.tmp/x"), "x");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    pgn_write_game("position startpos moves e2e4", "");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "could not rename game record " + temporary() + " to tavrel.pgn\n");
    EXPECT_EQ(read_file(dir_.file(temporary())), std::string(pgn_head()) + "\n1. e2e4 \n*\n");
    // The next game replaces the one kept there.
    testing::internal::CaptureStderr();
    pgn_write_game("", "e7e5");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(dir_.file(temporary())), std::string(pgn_head()) + "\n1. e2e4 e7e5 \n*\n");
}

TEST_F(GameRecord, ATemporaryFileThatCannotBeCreatedIsReported) {
    std::filesystem::create_directory(dir_.file(temporary()));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    pgn_write_game("position startpos moves e2e4", "");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "could not write game record " + temporary() + "\n");
    EXPECT_FALSE(exists("tavrel.pgn"));
    // Once the obstacle is gone the record is written again.
    std::filesystem::remove(dir_.file(temporary()));
    pgn_write_game("", "e7e5");
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 \n*\n");
}

}  // namespace
