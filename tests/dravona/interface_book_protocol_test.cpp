// The book seen from a GUI: "bk" and book moves played without a search.
#include <cstdio>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "interface/book.h"
#include "board/notation.h"
#include "interface_session.h"
#include "test_util.h"

namespace dravona::test {
namespace {

// A one-move book for the start position: 1.e4, three wins and a draw.
void write_book(const std::filesystem::path& path) {
    Record r;
    ASSERT_TRUE(load(&r.pos, START_FEN));
    // The book key joins the keys before and after e2e4, so the start key is kept before the move
    // is made.
    const u64 before = r.pos.key;
    const u32 m = findmove_fromstr(&r.pos, "e2e4");
    ASSERT_TRUE(makemove_verify(&r.pos, m));
    const u64 key = bksig_get(before, r.pos.key);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A single record for that key: the BOOK_GOOD flag with 3 wins, 1 draw and 0 losses.
    fwrite_be(f, book_entry{key, be_info(BOOK_GOOD, 3, 1, 0)});
    std::fclose(f);
}

TEST_F(DravonaProcess, BookTableAndBookMoveWithoutSearch) {
    WorkDir dir;
    write_book(dir / "book.bin");
    // The settings file in the work directory turns the book on and names the file written above.
    write_file(dir / "dravona.ini.txt", "book = on\nbook_file = \"book.bin\"\n");
    {
        EngineProcess& e = start({}, dir.path.string());
        e.send("xboard");
        e.send("bk");
        std::vector<std::string> lines;
        // The book's name line comes after the table, so waiting for it collects the header and
        // the e4 row in lines.
        ASSERT_TRUE(e.waitExact("\t(main book)", kWait, Stream::Out, &lines));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "\tmove    L!?     W     D     L     %"), 1);
        // The L!? column shows '!' alone for BOOK_GOOD, and e4, the only book move, gets 100
        // percent.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "\te4      -!-     3     1     0  100.0"), 1);
        e.send("force");
        e.send("e2e4");
        // Once e2e4 has been played in force mode, the book holds nothing for the new position.
        e.send("bk");
        ASSERT_TRUE(e.waitExact(" No information available", kWait));
        quit(e);
    }
    {
        // A second session on the same work directory and book, this time in UCI.
        EngineProcess& e = start_uci(dir.path.string());
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", kWait));
        e.send("position startpos");
        e.send("go wtime 1000 btime 1000");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.waitExact("bestmove e2e4", kWait, Stream::Out, &lines));
        // The info string marks the answer as a book move, given once before bestmove.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "info string book move: e4 "), 1);
        quit(e);
    }
}

TEST_F(DravonaProcess, MissingBookIsReported) {
    WorkDir dir;
    // The book is switched on but names a file that is not there.
    write_file(dir / "dravona.ini.txt", "book = on\nbook_file = \"nothere.bin\"\n");
    EngineProcess& e = start({}, dir.path.string());
    // The report arrives at startup as a tellusererror line, before any command after the start.
    ASSERT_TRUE(e.waitExact("tellusererror dravona book set to \"on\" but file was not found: check dravona.ini.txt",
                            kWait));
    quit(e);
}

}  // namespace
}  // namespace dravona::test
