#include "tablebases/tb_probe.h"

namespace dravona {

bool tb_probe_hard(u32, u32, u32, const u32*, const u32*, const u8*, const u8*,
                   tb_info_code* info, u32* plies) {
    *info = TBI_FORBIDDEN;
    *plies = 0;
    return false;
}
bool tb_probe_WDL_hard(u32, u32, u32, const u32*, const u32*, const u8*, const u8*,
                       tb_info_code* info) {
    *info = TBI_FORBIDDEN;
    return false;
}
bool tb_probe_WDL_soft(u32, u32, u32, const u32*, const u32*, const u8*, const u8*,
                       tb_info_code* info) {
    *info = TBI_FORBIDDEN;
    return false;
}
dtm_value adjust_up(dtm_value v) { return v; }
dtm_value inv_dtm(dtm_value v) { return v; }
u32 inv_wdl(u32 code) { return code; }
dtm_value bestx(u32, dtm_value a, dtm_value) { return a; }

}  // namespace dravona
