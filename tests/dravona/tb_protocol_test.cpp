// Tablebases through the engine process: the path command, the position
// report of "bk", a search that finds its mate in the tables, and the
// generator's files after the process was killed.
#include <string>
#include <vector>

#include "interface_session.h"
#include "tb_probe_check.h"

namespace dravona::test {
namespace {

class DravonaTablebases : public DravonaProcess {
protected:
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // The engine in xboard mode, given the tables of a folder when one is named.
    EngineProcess& start_xboard(const std::string& tables = "") {
        EngineProcess& e = start();
        e.send("xboard");
        answer(e, "protover 2");
        if (!tables.empty()) answer(e, "egtpath dravona " + tables);
        return e;
    }
};

TEST_F(DravonaTablebases, PathCommandThenPositionReport) {
    ScratchDir dir;   // KQK only
    ASSERT_TRUE(write_file(dir.file("kqk.dtb"), SolvedFiles::get().add("kqk")));
    EngineProcess& e = start_xboard(dir.path);
    answer(e, "setboard 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
    std::vector<std::string> report = answer(e, "bk");
    EXPECT_TRUE(contains(report, " White wins in   10 moves")) << (report.empty() ? "" : report[0]);
    EXPECT_TRUE(contains(report, " wins in  10 ( 19 plies)"));
    answer(e, "setboard 8/8/8/8/8/2k5/8/K5r1 w - - 0 1");
    report = answer(e, "bk");
    EXPECT_TRUE(contains(report, " No information available"));   // krk is not installed
    quit(e);
}

// Two cores and the smallest cache: the search threads probe at once while
// blocks are replaced, and the mate of the longest KQK position comes from
// the tables.
TEST_F(DravonaTablebases, SearchReportsTableHitsAndTheMate) {
    SolvedFiles& f = SolvedFiles::get();
    f.add("kqk");
    EngineProcess& e = start_uci();
    e.send("setoption name DravonaTbPath value " + f.dir.path);
    e.send("setoption name TB Endgame value Dravona");
    e.send("setoption name Cores value 2");
    e.send("setoption name DravonaTbCache value 1");
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait));
    e.send("position fen 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
    e.send("go depth 6");
    std::vector<std::string> lines;
    const auto best = e.waitPrefix("bestmove", kWait, Stream::Out, &lines);
    ASSERT_TRUE(best.has_value());
    bool hits = false, mate10 = false;
    for (const std::string& l : lines) {
        hits = hits || (l.rfind("info tbhits ", 0) == 0 && std::stol(l.substr(12)) > 0);
        mate10 = mate10 || l.find(" score mate 10 ") != std::string::npos;
    }
    EXPECT_TRUE(hits);
    EXPECT_TRUE(mate10);
    // The move played keeps the mate: Black is then mated in 18 plies.
    const std::string move = best->size() >= 13 ? best->substr(9, 4) : "";
    ASSERT_EQ(move.size(), 4u) << *best;
    int sq[3] = {0, 37, 9};   // White king a1, Black king f5, queen b2
    const int from = (move[1] - '1') * 8 + (move[0] - 'a'), to = (move[3] - '1') * 8 + (move[2] - 'a');
    for (int& s : sq)
        if (s == from) s = to;
    const auto& table = f.solver.solve(EndgameSolver::material("kqk"));
    EXPECT_EQ(table[EndgameSolver::state(sq, 3, 1)], -19) << *best;
    quit(e);
}

// The probe counts of "stats" are those of the session, as the bytes read
// beside them: a search does not set them back to 0.
TEST_F(DravonaTablebases, StatisticsOutliveASearch) {
    ScratchDir dir;
    ASSERT_TRUE(write_file(dir.file("kqk.dtb"), SolvedFiles::get().add("kqk")));
    EngineProcess& e = start_xboard(dir.path);
    answer(e, "setboard 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
    answer(e, "bk");   // hard distance probes of the position and its moves
    answer(e, "new");
    answer(e, "sd 2");
    e.send("go");
    ASSERT_TRUE(e.waitLine([](const std::string& l) { return l.rfind("move ", 0) == 0; }, kWait));
    std::vector<std::string> stats = answer(e, "stats");
    std::vector<long> hard;
    for (const std::string& l : stats)
        if (l.rfind("  hard probes:", 0) == 0) hard.push_back(std::stol(l.substr(14)));
    ASSERT_EQ(hard.size(), 2u);   // WDL, then DTM
    EXPECT_GT(hard[1], 0);
    quit(e);
}

// "tbgen 3" killed while it builds KNK: every file of a table name is whole,
// a second run builds what is missing, and a fresh process with the default
// settings finds and passes them.
TEST_F(DravonaTablebases, KilledGenerationLeavesOnlyWholeFiles) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    ScratchDir dir;
    auto same_as_solver = [&](const char* name) {
        return test::read_file(dir.file(std::string(name) + ".dtb")) == f.images[name];
    };
    for (const char* name : {"kqk", "krk", "kbk", "kpk"})   // the process builds KNK only
        ASSERT_TRUE(write_file(dir.file(std::string(name) + ".dtb"), f.images[name]));
    EngineProcess& killed = start_xboard(dir.path);
    killed.send("tbgen 3");
    ASSERT_TRUE(killed.waitLine([](const std::string& l) { return l == "     knk: generating..."; }, kWait));
    killed.kill();
    for (const char* name : THREE_MEN) {
        if (std::string(name) == "knk") EXPECT_TRUE(test::read_file(dir.file("knk.dtb")).empty());
        else EXPECT_TRUE(same_as_solver(name)) << name;
    }

    EngineProcess& rerun = start_xboard(dir.path);
    std::vector<std::string> out = answer_work(rerun, "tbgen 3");
    EXPECT_TRUE(contains(out, "     knk: --> not installed"));
    EXPECT_TRUE(contains(out, "     kpk: --> installed already"));
    quit(rerun);
    for (const char* name : THREE_MEN) EXPECT_TRUE(same_as_solver(name)) << name;

    EngineProcess& fresh = start_xboard(dir.path);
    out = answer(fresh, "tbtest 3");
    EXPECT_TRUE(contains(out, "  3 positions checked, wrong: 0, correct: 3"));
    EXPECT_TRUE(contains(out, "PASSED"));
    // The GUI's test button checks up to five men: with three-man tables only,
    // the three-man mates are right and it fails on the rest.
    out = answer(fresh, "option TB Test");
    bool reported = false;
    for (const std::string& l : out)
        reported = reported || l.rfind("telluser Tablebase Test = **FAILED**: <right: 3, wrong: ", 0) == 0;
    EXPECT_TRUE(reported) << (out.empty() ? std::string() : out.back());
    quit(fresh);
}

// Bad numbers, paths and names for the tools, and a file of the wrong size:
// messages only, and no file of a table name left behind.
TEST_F(DravonaTablebases, BadToolInputGivesMessagesOnly) {
    ScratchDir dir;
    EngineProcess& e = start_xboard();
    EXPECT_TRUE(contains(answer(e, "tbgen 3"), "No tablebase path is set"));
    for (const char* arg : {"0", "6", "-1", "abc", ""})
        EXPECT_TRUE(contains(answer(e, std::string("tbgen ") + arg), "Error (Invalid parameter)")) << arg;
    EXPECT_TRUE(contains(answer(e, "tbvali " + std::string(4000, 'k')), "Tablebase not found in list"));
    EXPECT_TRUE(contains(answer(e, "tbvali k/../k"), "Tablebase not found in list"));

    ASSERT_TRUE(write_file(dir.file("plain"), bytes{1, 2, 3}));
    for (const std::string& main : {dir.file("plain"), dir.file("missing")}) {
        answer(e, "egtpath dravona " + main);
        // KQK is built before its file fails to open.
        std::vector<std::string> out = answer_work(e, "tbgen 3");
        EXPECT_TRUE(contains(out, "Error opening " + main + "/kqk.dtb for writing")) << main;
        EXPECT_FALSE(contains(out, "saving")) << main;
        EXPECT_FALSE(contains(out, "krk")) << main;   // the run stops at the first failure
    }

    bytes cut = SolvedFiles::get().add("kqk");
    cut.resize(cut.size() - 1000);
    ASSERT_TRUE(write_file(dir.file("kqk.dtb"), cut));
    answer(e, "egtpath dravona " + dir.path);
    EXPECT_TRUE(contains(answer(e, "tbvali kqk"), "--> error opening it for reading or corrupted file"));
    answer(e, "setboard 8/8/8/8/8/2k5/8/K5Q1 b - - 0 1");   // its block is cut short
    EXPECT_TRUE(contains(answer(e, "bk"), " No information available"));
    quit(e);

    // The user hears which file is wrong, once, when the prober starts on it.
    EngineProcess& told = start_xboard();
    std::vector<std::string> out = answer(told, "egtpath dravona " + dir.path);
    answer(told, "setboard 8/8/8/8/8/2k5/8/K5Q1 b - - 0 1");
    std::vector<std::string> more = answer(told, "bk");
    out.insert(out.end(), more.begin(), more.end());
    const std::string warning = "telluser <tablebase file " + dir.file("kqk.dtb") + ": 58136 bytes where 59136 were expected>";
    int seen = 0;
    for (const std::string& l : out) seen += l == warning;
    EXPECT_EQ(seen, 1) << (out.empty() ? std::string() : out[0]);
    quit(told);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// In UCI the same fault reaches the user as one information line, however
// often the search meets the endgame; the search then goes on without it.
TEST_F(DravonaTablebases, UciHearsOfAFaultyFileOnce) {
    ScratchDir dir;
    bytes cut = SolvedFiles::get().add("kqk");
    cut.resize(cut.size() - 1000);
    ASSERT_TRUE(write_file(dir.file("kqk.dtb"), cut));
    EngineProcess& e = start_uci();
    e.send("setoption name DravonaTbPath value " + dir.path);
    e.send("setoption name TB Endgame value Dravona");
    e.send("isready");
    std::vector<std::string> out;
    ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &out));
    for (const char* fen : {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "8/8/8/8/8/2k5/8/K5Q1 b - - 0 1"}) {
        e.send(std::string("position fen ") + fen);
        e.send("go depth 6");
        ASSERT_TRUE(e.waitPrefix("bestmove", kWait, Stream::Out, &out)) << fen;
    }
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &out));
    const std::string warning =
        "info string tablebase file " + dir.file("kqk.dtb") + ": 58136 bytes where 59136 were expected";
    int seen = 0;
    for (const std::string& l : out) seen += l == warning;
    EXPECT_EQ(seen, 1);
    quit(e);
}

}  // namespace
}  // namespace dravona::test
