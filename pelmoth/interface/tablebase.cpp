/*
 * Holds the tablebase settings; with tablebases never present, the defaults disable usage and a
 * refresh returns at once.
 */
#include "interface/tablebase.h"

namespace pelmoth {

TablebaseSettings tb_settings;

void tb_set_defaults() {
    tb_settings = TablebaseSettings{};
    tb_settings.usage = tablebases_present() ? TB_USAGE_ROOT : TB_USAGE_DISABLE;
}

void tb_refresh_if_changed() {
    if (!tablebases_present() || !tb_settings.changed) return;
    tb_settings.changed = false;
}

void tb_shutdown() {}

}  // namespace pelmoth
