// The book-building and PGN commands as a user or GUI drives them: books
// built from PGN files read back with the counts the games imply, failures
// keep the old files, a rebuilt loaded book is read again, learning writes
// the second book, and "enddups" splits a file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/makemove.h"
#include "interface/book.h"
#include "board/move_text.h"
#include "board/notation.h"
#include "interface_session.h"
#include "test_util.h"

namespace dravona::test {
namespace {

namespace fs = std::filesystem;

// True only when some element equals the whole line exactly; a line that merely contains the text
// does not count.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The book's moves in a position reached by coordinate moves from the start,
// as "move w/d/l" texts in coordinate notation, sorted.
std::vector<std::string> book_moves(const fs::path& book, const std::vector<const char*>& line) {
    // Each move is looked up in the current position and played with a check, so a line that is
    // illegal from the start fails here instead of querying a wrong position.
    Record r;
    EXPECT_TRUE(load(&r.pos, START_FEN));
    for (const char* m : line) EXPECT_TRUE(makemove_verify(&r.pos, findmove_fromstr(&r.pos, m))) << m;
    book_handle b;
    // bookinit must return 1; the handle is closed again before the list is formatted, since each
    // filled choice already holds its move, key and info.
    EXPECT_EQ(bookinit(&b, book.c_str()), 1) << book;
    book_choice list[BOOK_LIST_MAX];
    const u32 n = bookchoices(&r.pos, &b, BOOK_LIST_MAX, list);
    bookdone(&b);
    std::vector<std::string> out;
    for (u32 i = 0; i < n; ++i) {
        char mv[16];
        // The counts are decoded from the info field, so a book_entry is rebuilt from the choice's
        // key and info for be_wins, be_draws and be_losses to read.
        const book_entry e{list[i].key, list[i].info};
        out.push_back(std::string(move_strcoor(mv, list[i].move)) + " " + std::to_string(be_wins(e)) + "/" +
                      std::to_string(be_draws(e)) + "/" + std::to_string(be_losses(e)));
    }
    // Sorted so the comparison does not depend on the order the book returns; "d2d4 0/1/0" sorts
    // before "e2e4 1/0/1".
    std::sort(out.begin(), out.end());
    return out;
}

// Whole 15-byte records, none of them the key-0 end record.
void expect_plain_records(const fs::path& book, std::size_t records) {
    const std::string bytes = read_file(book);
    // Six records must be exactly 90 bytes; a partial record or one extra record changes the size.
    ASSERT_EQ(bytes.size(), 15 * records) << book;
    // Each record's first eight bytes are compared with eight zero bytes.
    for (std::size_t at = 0; at < bytes.size(); at += 15)
        EXPECT_NE(bytes.substr(at, 8), std::string(8, '\0')) << "record " << at / 15;
}

// Counts are seen from the side that moves: 1.e4 occurs twice, once won by White and once lost, so
// the start position gets e2e4 1/0/1, while 1...c5 from Black's win is 1/0/0 and 1...e5 0/0/1. The
// moves e4, d4, c5, e5, Nf3 and d5 make six distinct records.
const char* const GAMES =
    "[Event \"one\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n"
    "[Event \"two\"]\n[Result \"0-1\"]\n\n1. e4 c5 {Sicilian} 0-1\n\n"
    "[Event \"three\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 1/2-1/2\n";

TEST_F(DravonaProcess, BookpgnBuildsWhatTheGamesImplyAndFailuresKeepTheOldBook) {
    WorkDir dir;
    // The engine starts with the book switched off, so book.bin is written only by the commands
    // below.
    write_file(dir / "dravona.ini.txt", "book = off\n");
    write_file(dir / "games.pgn", GAMES);
    write_file(dir / "empty.pgn", "{ no games here }\n");
    write_file(dir / "white.pgn", "1. e4 e5 2. Nf3 *\n");
    write_file(dir / "black.pgn", "1. d4 Nf6 2. c4 *\n");
    EngineProcess& e = start({}, dir.path.string());

    // A ply limit of 10 covers every ply of the three games.
    std::vector<std::string> lines = answer(e, "bookpgn 10 games.pgn book.bin");
    ASSERT_TRUE(has(lines, "done.")) << ::testing::PrintToString(lines);
    expect_plain_records(dir / "book.bin", 6);
    EXPECT_EQ(book_moves(dir / "book.bin", {}), (std::vector<std::string>{"d2d4 0/1/0", "e2e4 1/0/1"}));
    EXPECT_EQ(book_moves(dir / "book.bin", {"e2e4"}), (std::vector<std::string>{"c7c5 1/0/0", "e7e5 0/0/1"}));
    EXPECT_EQ(book_moves(dir / "book.bin", {"e2e4", "e7e5"}), (std::vector<std::string>{"g1f3 1/0/0"}));
    EXPECT_EQ(book_moves(dir / "book.bin", {"d2d4"}), (std::vector<std::string>{"d7d5 0/1/0"}));
    // The build's working files under these names must be gone after a successful build.
    EXPECT_FALSE(fs::exists(dir / "try_bkhash.fbe"));
    EXPECT_FALSE(fs::exists(dir / "tryit_process.bin"));

    // Kept to show that no failing command below changes the old book or the input.
    const std::string book = read_file(dir / "book.bin"), games = read_file(dir / "games.pgn");
    struct Case {
        const char* command;
        std::vector<std::string> lines;
    } failures[] = {
        {"bookpgn 10 empty.pgn book.bin", {"Error when trying to build a book"}},
        {"bookpgn 10 missing.pgn book.bin", {"Error when trying to build a book"}},
        {"bookpgn 10 games.pgn games.pgn", {"cannot create file: games.pgn", "Error when trying to build a book"}},
        {"bookpgn 10 games.pgn ./games.pgn", {"cannot create file: ./games.pgn", "Error when trying to build a book"}},
        {"bookpgn 10 try_bkhash.fbe book.bin", {"Error when trying to build a book"}},
        {"bookpgn 10 games.pgn .", {"Error when trying to build a book"}},
        {"bookpgn 10 games.pgn nodir/book.bin", {"cannot create file: nodir/book.bin", "Error when trying to build a book"}},
        {"bookpgn 10 games.pgn", {"Wrong parameters"}},
        {"bookpgnwb 10 white.pgn book.bin", {"Wrong parameters"}},
        {"bookpopmin 30001", {"Error (Invalid parameter): ", "Valid range is 1 or bigger up to 30000"}},
        {"bookpopmin 0", {"Error (Invalid parameter): ", "Valid range is 1 or bigger up to 30000"}},
    };
    // Each expected line must appear whole and "done." must not; the cases cover an empty and a
    // missing input, output equal to input in two spellings, a directory as output, a missing
    // directory, a missing argument and bookpopmin values just outside 1 to 30000.
    for (const Case& c : failures) {
        lines = answer(e, c.command);
        for (const std::string& want : c.lines) EXPECT_TRUE(has(lines, want)) << c.command << ": " << want;
        EXPECT_FALSE(has(lines, "done.")) << c.command;
    }
    EXPECT_EQ(read_file(dir / "book.bin"), book);
    EXPECT_EQ(read_file(dir / "games.pgn"), games);
    // No failing build may create the missing directory either.
    EXPECT_TRUE(fs::is_directory(dir / "nodir") == false);

    // One-game moves go; only 1.e4 was played twice.
    answer(e, "bookpopmin 2");
    // With bookpopmin 2 only moves seen in at least two games stay: 1.e4 alone, one record with
    // its merged 1/0/1.
    ASSERT_TRUE(has(answer(e, "bookpgn 10 games.pgn popular.bin"), "done."));
    expect_plain_records(dir / "popular.bin", 1);
    EXPECT_EQ(book_moves(dir / "popular.bin", {}), (std::vector<std::string>{"e2e4 1/0/1"}));
    // The minimum stays in force for later commands of the same process, so it is set back to 1.
    answer(e, "bookpopmin 1");

    // White's moves from the first file, Black's from the second.
    lines = answer(e, "bookpgnwb 30 white.pgn black.pgn rep.bin");
    // bookpgnwb takes White's moves from white.pgn (e4, Nf3) and Black's from black.pgn (Nf6 after
    // d4): three records, each a draw because both games end with "*". No d2d4 appears at the
    // start because White's moves of black.pgn are left out.
    ASSERT_TRUE(has(lines, "done.")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has(lines, "processing entries..."));
    EXPECT_FALSE(fs::exists(dir / "try_process.bin"));
    expect_plain_records(dir / "rep.bin", 3);
    EXPECT_EQ(book_moves(dir / "rep.bin", {}), (std::vector<std::string>{"e2e4 0/1/0"}));
    EXPECT_EQ(book_moves(dir / "rep.bin", {"e2e4", "e7e5"}), (std::vector<std::string>{"g1f3 0/1/0"}));
    EXPECT_EQ(book_moves(dir / "rep.bin", {"d2d4"}), (std::vector<std::string>{"g8f6 0/1/0"}));
    quit(e);
}

TEST_F(DravonaProcess, RebuildingTheLoadedBookLoadsItAgain) {
    WorkDir dir;
    write_file(dir / "e4.pgn", "1. e4 *\n");
    write_file(dir / "d4.pgn", "1. d4 *\n");
    {
        EngineProcess& e = start({}, dir.path.string());
        // Ply limit 0 books only the first ply, so the book holds just 1.e4.
        ASSERT_TRUE(has(answer(e, "bookpgn 0 e4.pgn book.bin"), "done."));
        quit(e);
    }
    // The second process opens book.bin at start from the ini file.
    write_file(dir / "dravona.ini.txt", "book = on\nbook_file = \"book.bin\"\n");
    EngineProcess& e = start({}, dir.path.string());
    e.send("xboard");
    // The bk listing shows e4 as the only move, with the draw from "*" and 100.0 in the last
    // column.
    EXPECT_TRUE(has(answer(e, "bk"), "\te4      ---     0     1     0  100.0"));
    // Rebuilding the very file the engine has open must still succeed.
    ASSERT_TRUE(has(answer(e, "bookpgn 0 d4.pgn book.bin"), "done."));
    const std::vector<std::string> lines = answer(e, "bk");
    // Seeing d4 now shows the engine read the new file instead of keeping the old contents.
    EXPECT_TRUE(has(lines, "\td4      ---     0     1     0  100.0")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has(lines, "\t(main book)"));
    quit(e);
}

TEST_F(DravonaProcess, LearningWritesTheResultIntoTheSecondBook) {
    WorkDir dir;
    write_file(dir / "e4.pgn", "1. e4 *\n");
    {
        EngineProcess& e = start({}, dir.path.string());
        ASSERT_TRUE(has(answer(e, "bookpgn 0 e4.pgn learn.bin"), "done."));
        quit(e);
    }
    // The "*" game counts as a draw: 0/1/0.
    EXPECT_EQ(book_moves(dir / "learn.bin", {}), (std::vector<std::string>{"e2e4 0/1/0"}));
    // Both book slots name the same file, so whatever learning writes to the second book shows in
    // the file read back here.
    write_file(dir / "dravona.ini.txt",
               "book = on\nbook_file = \"learn.bin\"\nbook_file2 = \"learn.bin\"\nbook_learn = on\n");
    EngineProcess& e = start({}, dir.path.string());
    e.send("xboard");
    e.send("new");
    // With White to move from the start, the only book move is e2e4, which the engine must play.
    e.send("go");
    ASSERT_TRUE(e.waitExact("move e2e4", kWait));
    // The White win is added to e2e4's counts, making 1/1/0.
    answer(e, "result 1-0 {White wins}");
    EXPECT_EQ(book_moves(dir / "learn.bin", {}), (std::vector<std::string>{"e2e4 1/1/0"}));
    // A result word that decides nothing teaches nothing.
    answer(e, "result *");
    EXPECT_EQ(book_moves(dir / "learn.bin", {}), (std::vector<std::string>{"e2e4 1/1/0"}));
    quit(e);
}

// The build takes the hash tables' memory: a pondering search has to end
// first, and the engine plays on with the tables given back.
TEST_F(DravonaProcess, BookpgnWhilePonderingStopsThePonderingFirst) {
    if (!engine_searches()) GTEST_SKIP() << "the engine does not search yet";
    WorkDir dir;
    // Pondering on, so after its move the engine searches on the opponent's time.
    write_file(dir / "dravona.ini.txt", "book = off\nponder = 1\n");
    write_file(dir / "games.pgn", GAMES);
    EngineProcess& e = start({}, dir.path.string());
    e.send("xboard");
    e.send("new");
    e.send("level 40 0:10 0");
    e.send("go");
    ASSERT_TRUE(e.waitPrefix("move ", kWait));
    // The ponder search starts just after the move is sent: ask until it runs.
    bool pondering = false;
    // Up to 100 tries 20 ms apart, about two seconds; "fen" is refused while a search runs, which
    // marks the ponder search as started.
    for (int i = 0; i < 100 && !pondering; ++i) {
        pondering = has(answer(e, "fen"), "Cannot execute command when engine is not idle");
        if (!pondering) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(pondering);
    // The build must end the ponder search itself and still report done.
    ASSERT_TRUE(has(answer(e, "bookpgn 10 games.pgn book.bin"), "done."));
    // Afterwards the engine is idle again and answers "fen".
    EXPECT_FALSE(has(answer(e, "fen"), "Cannot execute command when engine is not idle"));
    // The book built while pondering is the full six-record one.
    expect_plain_records(dir / "book.bin", 6);
    e.send("force");
    e.send("new");
    e.send("go");
    // A new game still gets a move, so searching works again after the build.
    ASSERT_TRUE(e.waitPrefix("move ", kWait));
    quit(e);
}

TEST_F(DravonaProcess, EnddupsSplitsAndRefusesToOverwriteItsInput) {
    WorkDir dir;
    // The last game reaches the position of the one before by another order.
    const std::string pgn = std::string(GAMES) + "\n1. Nf3 d5 2. d4 Nf6 *\n1. d4 Nf6 2. Nf3 d5 *\n";
    write_file(dir / "games.pgn", pgn);
    EngineProcess& e = start({}, dir.path.string());
    // Reads off the greeting so that later answers hold only each command's output.
    answer(e, "");   // the greeting
    const std::vector<std::string> header = {"Command to process a pgn file and remove duplicates",
                                             "fr: missing.pgn", "to: new.pgn"};
    // A missing input prints only the three header lines and creates neither output file.
    EXPECT_EQ(answer(e, "enddups missing.pgn new.pgn dup.pgn 1"), header);
    EXPECT_FALSE(fs::exists(dir / "new.pgn"));
    EXPECT_FALSE(fs::exists(dir / "dup.pgn"));
    // The input named as the kept output, then one name for both outputs: each is refused,
    // games.pgn stays unchanged and new.pgn is not made.
    answer(e, "enddups games.pgn games.pgn dup.pgn 1");
    answer(e, "enddups games.pgn new.pgn new.pgn 1");
    EXPECT_EQ(read_file(dir / "games.pgn"), pgn);
    EXPECT_FALSE(fs::exists(dir / "new.pgn"));
    // A last argument of zero, a very large number, none or a non-number gets only the error line.
    for (const char* bad : {"enddups games.pgn new.pgn dup.pgn 0", "enddups games.pgn new.pgn dup.pgn 8796093022208",
                            "enddups games.pgn new.pgn dup.pgn", "enddups games.pgn new.pgn dup.pgn x"})
        EXPECT_EQ(answer(e, bad), (std::vector<std::string>{"Error (Invalid parameter): "})) << bad;

    const std::vector<std::string> lines = answer(e, "enddups games.pgn new.pgn dup.pgn 1");
    EXPECT_TRUE(has(lines, "sEntries reserved in hashcatalog = 131072"));
    // The three games of GAMES and the two added ones.
    EXPECT_TRUE(has(lines, "total games:       5 "));
    const std::string kept = read_file(dir / "new.pgn"), dups = read_file(dir / "dup.pgn");
    // Counts the "PGN Starts here" marker that begins each game in an output; stepping one past
    // each match moves the search on.
    auto games = [](const std::string& s) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = s.find("PGN Starts here", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    // Five games split into four kept and one duplicate.
    EXPECT_EQ(games(kept), 4u);
    EXPECT_EQ(games(dups), 1u);
    // In the duplicate file d4 comes before Nf3, so the game moved there is the later one, 1. d4
    // Nf6 2. Nf3 d5.
    EXPECT_LT(dups.find(" d4   "), dups.find(" Nf3   "));
    quit(e);
}

}  // namespace
}  // namespace dravona::test
