#include <gtest/gtest.h>

#include <string>

#include "board/sysport.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_build.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_settings.h"
#include "tablebases/tb_validate.h"
#include "test_util.h"
#include "tb_test_util.h"

namespace dravona {
namespace {

// Builds the 3-man endgames and KQKR, then checks the longest KQKR mate, the
// validator's verdict and a few probes of the new table.
TEST(TbBuildHeavy, QueenAgainstRook) {
    test::ScratchDir dir;
    mystrncpy(tb_path_main, dir.path.c_str(), TB_PATH_SIZE);
    TB_on.store(1);
    dtb_begin();
    static_TB_cpu_usage.store(2);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(tb_set_build(3));
    i32 id = egtb_id_of_name("kqkr");
    ASSERT_TRUE(egtb_build(id));
    ASSERT_TRUE(egtb_save(id));
    egtb_freemem(id);
    dtb_begin();
    bool valid = tb_individual_validate("kqkr");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(valid) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);

    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, "8/8/8/8/2r5/8/2k5/K6Q w - - 0 1"));
    tb_piece_lists l;
    position_export_list(&r.pos, &l);
    tb_info_code info;
    u32 plies;
    ASSERT_TRUE(tb_probe_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info, &plies));
    EXPECT_EQ(info, TBI_WMATE);
    EXPECT_EQ(plies, 2u * 35 - 1);
    dtb_end();
    TB_on.store(0);
    tb_path_main[0] = '\0';
}

}  // namespace
}  // namespace dravona
