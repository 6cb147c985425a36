/*
 * Prints the UCI option list and applies setoption. The command's words are joined into a name up
 * to "value" and a value after it. set_option matches the name case-insensitively and writes the
 * matching hash, book, thread, search or tablebase setting. Tablebase path, cache and compression
 * changes only set tb_settings.changed, for tb_refresh_if_changed to act on. Tablebase options are
 * announced only when tablebases_present is true.
 */
#include "interface/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "book/book.h"
#include "base/platform.h"
#include "interface/engine_control.h"
#include "search/search_signals.h"
#include "base/settings.h"
#include "interface/tablebase.h"
#include "search/tt.h"

namespace pelmoth {

namespace {

bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
bool is_true(const char* value) { return same(value, "true"); }

// An unknown name keeps the old compression but still marks the settings changed.
void set_tb_compression(const char* value) {
    static const char* const names[5] = {"uncompressed", "cp1", "cp2", "cp3", "cp4"};
    for (int i = 0; i < 5; ++i)
        if (same(value, names[i])) tb_settings.compression = i;
    tb_settings.changed = true;
}

// An unknown value keeps the old usage, and usage changes do not mark the settings changed.
void set_tb_usage(const char* value) {
    if (same(value, "Disable")) tb_settings.usage = TB_USAGE_DISABLE;
    else if (same(value, "Only At Root")) tb_settings.usage = TB_USAGE_ROOT;
    else if (same(value, "Everywhere")) tb_settings.usage = TB_USAGE_EVERYWHERE;
}

}  // namespace

void print_uci_options() {
    const char* const spin = "option name %s type spin default %d min %d max %d\n";
    const char* const check = "option name %s type check default %s\n";
    std::printf(spin, "Hash", 64, 16, 1024);
    std::printf(check, "Ponder", "false");
    std::printf(check, "OwnBook", "true");
    std::printf("option name %s type string default %s\n", "Book File", "book.pmo");
    std::printf(check, "UCI_Chess960", "false");
    std::printf(spin, "MultiPV", 1, 1, 100);
    std::printf(spin, "Threads", cpu_count(), 1, 16);
    std::printf(spin, "Minimum Split Depth", 6, 4, 10);
    if (tablebases_present()) {
        std::printf("option name %s type string default %s\n", "DravonaTbPath", "\\dtb");
        std::printf(spin, "DravonaTbCache", 32, 4, 256);
        std::printf("option name %s type combo default %s var %s\n", "DravonaTbCompression", "cp4",
                    "uncompressed var cp1 var cp2 var cp3 var cp4");
        std::printf("option name %s type combo default %s var %s\n", "Tablebase Usage", "Only At Root",
                    "Disable var Only At Root var Everywhere");
    }
}

void set_option(const char* name, const char* value) {
    // Clear Hash takes no value, so it is tested before the null check.
    if (same(name, "Clear Hash")) {
        tt_clear();
        return;
    }
    if (!value) return;
    // The number is parsed for every option but used only by the numeric ones. MultiPV below 2
    // becomes 1, and a split depth of 12 is clamped to 10. Names that match nothing are ignored.
    const i32 n = word_number(value);
    if (same(name, "Hash")) tt_resize(n);
    else if (same(name, "OwnBook")) own_book = is_true(value);
    else if (same(name, "Book File")) set_book_file(value);
    else if (same(name, "MultiPV")) engine.multiPV = n < 2 ? 1 : n;
    else if (same(name, "Threads")) set_threads(n);
    else if (same(name, "UCI_Chess960")) option_chess960 = is_true(value);
    else if (same(name, "Minimum Split Depth")) min_split_depth = std::clamp(n, 4, 10);
    else if (same(name, "DravonaTbPath")) {
        // The path is cut to TB_PATH_SIZE - 1 characters.
        tb_settings.path.assign(value, std::min<size_t>(std::strlen(value), TB_PATH_SIZE - 1));
        tb_settings.changed = true;
    } else if (same(name, "DravonaTbCache")) {
        tb_settings.cacheMb = std::clamp(n, 4, 256);
        tb_settings.changed = true;
    } else if (same(name, "DravonaTbCompression")) set_tb_compression(value);
    else if (same(name, "Tablebase Usage")) set_tb_usage(value);
    else if (same(name, "Ponder")) option_ponder = is_true(value);
}

// Words before "name" are skipped. "setoption name Book File value my book.pmo" gives the name
// "Book File" and the value "my book.pmo". Without "value", or with nothing after it, nothing is
// set, except Clear Hash.
void command_setoption(Tokenizer& t) {
    while (!tokenizer_done(t))
        if (same(next_token(t), "name")) break;
    if (tokenizer_done(t)) return;
    char name[OPTION_NAME_SIZE] = {};
    bool hasValue = false;
    while (!tokenizer_done(t)) {
        const char* word = next_token(t);
        if (same(word, "value")) {
            hasValue = true;
            break;
        }
        append_word(name, sizeof name, word);
    }
    if (same(name, "Clear Hash")) {
        set_option(name, nullptr);
        return;
    }
    if (!hasValue || tokenizer_done(t)) return;
    char value[OPTION_VALUE_SIZE] = {};
    while (!tokenizer_done(t)) append_word(value, sizeof value, next_token(t));
    set_option(name, value);
}

}  // namespace pelmoth
