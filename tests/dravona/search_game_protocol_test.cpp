// A game as a GUI sends it, longer than the engine's game record holds.
#include "interface_session.h"

namespace dravona::test {
namespace {

using GameProtocol = DravonaProcess;

// 1001 plies of knights going out and back, one move a line: the position is
// the start with Nf3 played and Black to move, so the engine must answer with
// a Black move, and no move may be refused.
TEST_F(GameProtocol, MovesPastTheRecordsEndAreStillPlayed) {
    auto& e = start();
    e.send("xboard");
    answer(e, "protover 2");
    answer(e, "new");
    answer(e, "force");
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<std::string> seen;
    for (int i = 0; i < 1001; ++i) e.send(std::string("usermove ") + cycle[i % 4]);
    for (const auto& l : answer(e, "sd 2")) seen.push_back(l);
    for (const auto& l : seen) EXPECT_EQ(l.find("llegal"), std::string::npos) << l;
    e.send("go");
    const auto move = e.waitPrefix("move ", kWait);
    ASSERT_TRUE(move);
    ASSERT_GE(move->size(), 9u) << *move;
    EXPECT_TRUE((*move)[6] == '7' || (*move)[6] == '8') << *move;
    quit(e);
}

}  // namespace
}  // namespace dravona::test
