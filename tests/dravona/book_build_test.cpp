// Book building after the reader: the external sort (tiny runs force many
// run files and merges), adding up equal keys, the rare-move cut, and the
// duplicate split of PGN files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "interface/book_build.h"
#include "interface/pgn_dups.h"

namespace dravona {
namespace {

// Rewinds first, because callers pass a file that a writer has just left at its end, then reads
// records until fread_be fails; this leaves the position at end of file.
std::vector<book_entry> read_all(std::FILE* f) {
    std::rewind(f);
    std::vector<book_entry> v;
    for (book_entry e; fread_be(f, &e);) v.push_back(e);
    return v;
}

// The rewind lets the function under test read from the first record without seeking itself.
std::FILE* file_of(const std::vector<book_entry>& records) {
    std::FILE* f = std::tmpfile();
    for (const book_entry& e : records) fwrite_be(f, e);
    std::rewind(f);
    return f;
}

// One game each, as the reader writes them; few distinct keys, so equal keys
// land in many different runs. Key bits spread over the whole range.
std::vector<book_entry> raw_records(std::size_t n, unsigned seed) {
    // The seed fixes the sequence, so a failure repeats on every run.
    std::mt19937_64 rng(seed);
    std::vector<book_entry> v;
    for (std::size_t i = 0; i < n; ++i) {
        // rng() % 97 + 1 gives at most 97 multipliers of one constant, so keys repeat often; the
        // final | 1 makes every key odd and so never 0.
        const u64 key = (rng() % 97 + 1) * 0x0123456789ABCDEFull | 1;
        // Each record counts exactly one game: kind 0 is a win, 1 a draw and 2 a loss. About one
        // record in five also carries BOOK_GOOD, so the flag merge is exercised.
        const u32 kind = static_cast<u32>(rng() % 3);
        v.push_back({key, be_info(rng() % 5 == 0 ? u32{BOOK_GOOD} : 0u, kind == 0, kind == 1, kind == 2)});
    }
    return v;
}

TEST(BookBuild, SortGivesEveryRecordInKeyOrderForAnyRunSize) {
    // Capacities of 1 to 3 make each run tiny and force many run files and merges; 100000 fits the
    // whole input in a single run.
    for (u64 capacity : {1ull, 2ull, 3ull, 1000ull, 100000ull}) {
        // 5000 runs of one record fill all run files, forcing merges of
        // unequal runs as well.
        const std::vector<book_entry> raw = raw_records(capacity == 1 ? 5000 : 700, 7);
        std::FILE* in = file_of(raw);
        std::FILE* out = std::tmpfile();
        // Capturing stdout keeps sort_records' progress output out of the test log; the captured
        // text is discarded.
        testing::internal::CaptureStdout();
        ASSERT_EQ(sort_records(in, out, capacity), 1) << capacity;
        testing::internal::GetCapturedStdout();
        const std::vector<book_entry> sorted = read_all(out);
        ASSERT_EQ(sorted.size(), raw.size()) << capacity;
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const book_entry& a, const book_entry& b) { return a.key < b.key; }));
        // Multisets of (key, info) pairs show that no record is lost or doubled and that info
        // stays with its key, whatever order equal keys end up in.
        std::multiset<std::pair<u64, u64>> want, got;
        for (const auto& e : raw) want.insert({e.key, e.info});
        for (const auto& e : sorted) got.insert({e.key, e.info});
        EXPECT_EQ(got, want) << capacity;
        std::fclose(in);
        std::fclose(out);
    }
}

TEST(BookBuild, EqualKeysAddUpAcrossRuns) {
    const std::vector<book_entry> raw = raw_records(600, 11);
    std::FILE* in = file_of(raw);
    std::FILE* sorted = std::tmpfile();
    std::FILE* book = std::tmpfile();
    testing::internal::CaptureStdout();
    // A capacity of 3 over 600 records spreads each key across many runs, so the sums must be
    // formed across merges.
    ASSERT_EQ(sort_records(in, sorted, 3), 1);
    testing::internal::GetCapturedStdout();
    // BOOKPOPMIN is a global; 1 keeps every key, so the book must hold exactly one entry per
    // distinct key.
    BOOKPOPMIN = 1;
    ASSERT_EQ(bookshrink(sorted, book), 1);
    std::map<u64, std::vector<u32>> want;   // wins, draws, losses, flags
    for (const auto& e : raw) {
        // emplace leaves an existing entry untouched, so the counts of repeated keys add up. Flags
        // are ORed, not summed.
        auto& w = want.emplace(e.key, std::vector<u32>(4, 0)).first->second;
        w[0] += be_wins(e);
        w[1] += be_draws(e);
        w[2] += be_losses(e);
        w[3] |= be_flags(e);
    }
    const std::vector<book_entry> got = read_all(book);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& e : got)
        EXPECT_EQ(want[e.key], (std::vector<u32>{be_wins(e), be_draws(e), be_losses(e), be_flags(e)}));
    for (std::FILE* f : {in, sorted, book}) std::fclose(f);
}

TEST(BookBuild, RareMovesAreCutAtBothEnds) {
    const u64 last = ~u64{0};
    const std::vector<book_entry> sorted_records = {
        {5, be_info(0, 1, 0, 0)},                                  // one game: cut
        {6, be_info(0, 1, 0, 0)}, {6, be_info(BOOK_BAD, 0, 0, 1)},   // two games: kept
        {last, be_info(BOOK_GOOD, 0, 1, 0)},                       // one game, largest key: cut
    };
    struct Case {
        int popmin;
        std::vector<u64> keys;
    } cases[] = {{1, {5, 6, last}}, {2, {6}}, {3, {}}};
    for (const Case& c : cases) {
        std::FILE* sorted = file_of(sorted_records);
        std::FILE* book = std::tmpfile();
        BOOKPOPMIN = c.popmin;
        EXPECT_EQ(bookshrink(sorted, book), 1);
        std::vector<u64> keys;
        for (const auto& e : read_all(book)) keys.push_back(e.key);
        EXPECT_EQ(keys, c.keys) << c.popmin;
        // No key-0 end record: the file is whole records of the kept keys.
        EXPECT_EQ(std::ftell(book), static_cast<long>(15 * c.keys.size()));
        std::fclose(sorted);
        std::fclose(book);
    }
    // Resets the global so the empty-input case is not affected by the last popmin. A sorted file
    // with no records makes bookshrink return 0.
    BOOKPOPMIN = 1;
    std::FILE* empty = std::tmpfile();
    std::FILE* book = std::tmpfile();
    EXPECT_EQ(bookshrink(empty, book), 0);
    std::fclose(empty);
    std::fclose(book);
}

TEST(BookBuild, CountersPastTheirRangeAreHalved) {
    // Wins sit at 65535. Adding one more win passes that range, so all three counters are halved:
    // 65536 becomes 32768, 101 becomes 50 and 7 becomes 3. The flags are ORed.
    const book_entry full{9, be_info(BOOK_LEARNED, 65535, 101, 7)};
    const book_entry win{9, be_info(BOOK_GOOD, 1, 0, 0)}, loss{9, be_info(0, 0, 0, 1)};
    const book_entry a = be_combine(full, win);
    EXPECT_EQ(be_wins(a), 32768u);
    EXPECT_EQ(be_draws(a), 50u);
    EXPECT_EQ(be_losses(a), 3u);
    EXPECT_EQ(be_flags(a), u32{BOOK_LEARNED | BOOK_GOOD});
    // Losses only rise from 7 to 8 and wins stay at 65535, because no counter went past its range.
    const book_entry b = be_combine(full, loss);   // no counter passes: nothing halves
    EXPECT_EQ(be_wins(b), 65535u);
    EXPECT_EQ(be_losses(b), 8u);
}

TEST(BookBuild, CatalogHoldsWhatFitsAndNoMore) {
    hashcatalog c;
    ASSERT_TRUE(hashcatalog_init(&c, 4));
    // The keys include 0, all ones, and two keys that differ only in the top bit. With a capacity
    // of 4 they fill the catalog exactly.
    const u64 keys[] = {0, 42, 42 + (u64{1} << 63), ~u64{0}};
    for (u64 k : keys) {
        EXPECT_FALSE(hashcatalog_present(&c, k));
        EXPECT_TRUE(hashcatalog_store(&c, k));
        EXPECT_TRUE(hashcatalog_present(&c, k));
    }
    // A fifth store fails and leaves 7 absent, while all four stored keys stay present.
    EXPECT_FALSE(hashcatalog_store(&c, 7));   // full
    EXPECT_FALSE(hashcatalog_present(&c, 7));
    for (u64 k : keys) EXPECT_TRUE(hashcatalog_present(&c, k));
    hashcatalog_reset(&c);
    for (u64 k : keys) EXPECT_FALSE(hashcatalog_present(&c, k));
    hashcatalog_done(&c);
    // A capacity of 0 makes init fail.
    EXPECT_FALSE(hashcatalog_init(&c, 0));
}

std::string text_of(std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

std::size_t games_in(const std::string& s) {
    std::size_t n = 0;
    // ++at moves past each match, so every marker is counted once.
    for (std::size_t at = 0; (at = s.find("PGN Starts here", at)) != std::string::npos; ++at) ++n;
    return n;
}

TEST(BookBuild, SecondGameReachingAPositionIsADuplicate) {
    std::FILE* in = std::tmpfile();
    // The third game reaches game one's final position in a different move order, and the fourth
    // repeats game one. That gives two fresh games and two duplicates.
    const std::string pgn = "1. e4 e5 2. Nf3 Nc6 *\n1. d4 d5 1/2-1/2\n1. Nf3 Nc6 2. e4 e5 1-0\n1. e4 e5 2. Nf3 Nc6 *\n";
    std::fputs(pgn.c_str(), in);
    std::rewind(in);
    std::FILE* fresh = std::tmpfile();
    std::FILE* dups = std::tmpfile();
    testing::internal::CaptureStdout();
    EXPECT_EQ(pgn_scan(in, fresh, dups, 1), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("sEntries reserved in hashcatalog = 131072"), std::string::npos) << out;
    EXPECT_NE(out.find("total games:       4 "), std::string::npos) << out;
    const std::string kept = text_of(fresh), copies = text_of(dups);
    EXPECT_EQ(games_in(kept), 2u);
    EXPECT_EQ(games_in(copies), 2u);
    // The transposed game is among the duplicates, with its own result.
    EXPECT_NE(copies.find("[Result \"1-0\"]"), std::string::npos) << copies;
    // The duplicate keeps its own move order, so Nf3 comes before e4 in its text.
    EXPECT_LT(copies.find(" Nf3   "), copies.find(" e4   "));
    EXPECT_NE(kept.find("[Result \"1/2-1/2\"]"), std::string::npos);
    for (std::FILE* f : {in, fresh, dups}) std::fclose(f);

    testing::internal::CaptureStdout();
    // Null files with a size of 0 mean the catalog cannot be set up, so pgn_scan prints an error
    // and returns 0.
    EXPECT_EQ(pgn_scan(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("sError, cannot initialize hashcatalog"), std::string::npos);
}

}  // namespace
}  // namespace dravona
