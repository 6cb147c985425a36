// The endgame-tablebase settings. No prober is bound to this program, so the
// tablebases are never present: the settings are kept for "setoption" and
// nothing else acts on them.
#pragma once

#include <atomic>
#include <string>

namespace pelmoth {

constexpr int TB_PATH_SIZE = 1024;  // the path list keeps 1023 characters

enum : int { TB_USAGE_DISABLE = 0, TB_USAGE_ROOT = 2, TB_USAGE_EVERYWHERE = 3 };

struct TablebaseSettings {
    std::string path = "\\dtb";
    int cacheMb = 32;
    int compression = 4;  // 0 uncompressed, 1..4 cp1..cp4
    int usage = TB_USAGE_DISABLE;
    bool changed = false;
};

extern TablebaseSettings tb_settings;

// Nothing ever sets it: no prober is bound.
inline bool tablebases_present() { return false; }

void tb_set_defaults();
// The re-initialisation of "isready", "ucinewgame", "setboard" and "go": only
// with tablebases present and their settings changed.
void tb_refresh_if_changed();
void tb_shutdown();

}  // namespace pelmoth
