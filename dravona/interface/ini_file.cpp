/*
 * Reads the engine's ini file. Each line is a key, then '=' or '~' and a value, matched against a
 * table whose rows give a reader that parses the value into a global variable. inifile_init opens
 * the file once. inifile_process picks the echo streams (stdout in console mode, the log when it
 * is open) and hands the file to finifile_process. inifile_done closes it. The readers share
 * helpers for integers, memory sizes, on/off words and quoted text, and each works on a copy of at
 * most 255 characters. parameters_default sets built-in values that the file then overrides, and
 * ponder_style maps a ponder number onto two switches.
 */
#include "interface/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/gui_output.h"
#include "interface/book.h"
#include "base/log.h"
#include "base/program_info.h"
#include "base/settings.h"
#include "base/text_util.h"
#include "search/iterate.h"
#include "search/time_control.h"
#include "tablebases/tb_settings.h"

namespace dravona {

namespace {

constexpr std::size_t VALUE_SIZE = 256;   // readers look at 255 characters
constexpr std::size_t LINE_CHARS = 1023;  // characters kept of a line

// The one open ini file. It is null when closed, so init opens it only once and done may be called
// again safely.
std::FILE* Inifile = nullptr;

// The value text cut to what a reader looks at.
void value_copy(char* out, const char* value) { std::snprintf(out, VALUE_SIZE, "%s", value); }

// A leading integer within the range; what follows it is not read.
template <class T, int LO = INT_MIN, int HI = INT_MAX>
int ini_int(const char* value, void* var) {
    char v[VALUE_SIZE];
    value_copy(v, value);
    int n;
    // A non-numeric or out-of-range value is refused and leaves the variable untouched; for
    // example "cores = 20" fails the 1..16 range of that row.
    if (!leading_int(v, LO, HI, &n)) return 0;
    *static_cast<T*>(var) = n;
    return 1;
}

// A number and a unit word: G, M or K by the unit's first letter, else bytes.
// A negative size is refused: it would ask for tables beyond any memory.
template <class T>
int ini_mem(const char* value, void* var) {
    char v[VALUE_SIZE];
    value_copy(v, value);
    const char* s = skipblanks(v);
    char* end;
    // errno is cleared so that an ERANGE from this strtol call can be told apart from one left by
    // an earlier call.
    errno = 0;
    const long n = std::strtol(s, &end, 10);
    // The number must also fit an int. A value with no digits, one beyond the long range, or a
    // negative one is refused.
    if (end == s || errno == ERANGE || n < 0 || n > INT_MAX) return 0;
    const char* unit = skipblanks(end);
    // A bare number with no unit word is refused, so "hashmem = 64" fails, while "64 MB" gives 64
    // << 20 = 67108864 bytes.
    if (!*unit) return 0;
    u64 scale = 1;
    switch (*unit) {
    case 'G': case 'g': scale = u64{1} << 30; break;
    case 'M': case 'm': scale = u64{1} << 20; break;
    case 'K': case 'k': scale = u64{1} << 10; break;
    // Any other unit word, such as "bytes", keeps scale 1, and the number is taken as bytes.
    default: break;
    }
    *static_cast<T*>(var) = static_cast<u64>(n) * scale;
    return 1;
}

// "on" or "off" as the first word; any other word turns the setting off.
template <class T>
int ini_onoff(const char* value, void* var) {
    char v[VALUE_SIZE], word[VALUE_SIZE];
    value_copy(v, value);
    parsetoken(v, word, sizeof word);
    const bool on = std::strcmp(word, "on") == 0;
    *static_cast<T*>(var) = on ? 1 : 0;
    // A word other than on or off returns 0, so the line is reported as an error even though the
    // variable has already been set to 0.
    return on || std::strcmp(word, "off") == 0;
}

// A double-quoted text, closed by a quote or by the end of the line.
template <std::size_t N>
int ini_cstr(const char* value, void* var) {
    char v[VALUE_SIZE];
    value_copy(v, value);
    const char* s = skipblanks(v);
    // The value must begin with a quote after any blanks; unquoted text is refused.
    if (*s != '"') return 0;
    ++s;
    std::size_t n = 0;
    while (s[n] && s[n] != '"' && s[n] != '\n' && s[n] != '\r') ++n;
    char* out = static_cast<char*>(var);
    // Longer text is cut so that it fits the N-byte target with its terminator; for example, N =
    // 16 keeps 15 characters.
    if (n > N - 1) n = N - 1;
    std::memcpy(out, s, n);
    out[n] = 0;
    return 1;
}

using AI = std::atomic<int>;
using A32 = std::atomic<i32>;
using A64 = std::atomic<u64>;
constexpr std::size_t TEXT = FILENAME_SIZE;

}  // namespace

// Lookup is by exact, case-sensitive name, so keys such as "SAN" and "Match_report" must be
// written with that capitalisation. The template arguments of a reader fix the variable's type
// and, for cores, its 1..16 range. The array holds INI_KEYS = 47 rows plus the null row that ends
// the search.
const ini_entry cmdlist[INI_KEYS + 1] = {
    {"name", Program_name, ini_cstr<PROGRAM_NAME_SIZE>, "Error in initialization of the Program Name", 0},
    {"book_file", Book_file1, ini_cstr<TEXT>, "Error in book name at initialization", 0},
    {"book_file2", Book_file2, ini_cstr<TEXT>, "Error in book name at initialization", 0},
    {"script_file", Input_filename, ini_cstr<TEXT>, "Error in input filename at initialization", 0},
    {"learn_file", Learn_filename, ini_cstr<TEXT>, "Error in Learn File Name at initialization", 0},
    {"param_file", Param_filename, ini_cstr<TEXT>, "Error in Parameters File at initialization", 0},
    {"ponder", &PONDER_STYLE, ini_int<int>, "Error with ponder initialization", 0},
    {"log", &LOG_ON, ini_onoff<AI>, "Error in log initialization", 0},
    {"log_path", LOGPATH, ini_cstr<LOGPATH_SIZE>, "Error in log path initialization", 0},
    {"kibitz", &KIBITZ_ON, ini_onoff<AI>, "Error in kibitz initialization", 0},
    {"tb_long_output", &TB_long_output, ini_onoff<AI>, "Error in TB_long_output initialization", 0},
    {"consider_lag", &CONSIDER_LAG, ini_onoff<AI>, "Error in consider_lag initialization", 0},
    {"book", &BOOK_ON, ini_onoff<AI>, "Book init error", 0},
    {"book_learn", &Book_learn, ini_onoff<AI>, "Book learn error", 0},
    {"use_learned", &USE_LEARNED, ini_onoff<AI>, "Use learn error", 0},
    {"learn", &Learn, ini_onoff<AI>, "Learn error", 0},
    {"allow_memory_override_by_gui", &Allow_memory_override, ini_onoff<int>, "Allow_mem_override error", 0},
    {"hashmem", &Tr_table_mem, ini_mem<u64>, "Error in hash initialization", 0},
    {"learn_table", &Learn_table_mem, ini_mem<u64>, "Error in learn_table init", 0},
    {"pawn_table", &Pawn_table_mem, ini_mem<u64>, "Error in pawn_table init", 0},
    {"material_table", &Material_table_mem, ini_mem<u64>, "Error in material_table init", 0},
    {"eval_table", &Eval_table_mem, ini_mem<u64>, "Error in eval_table init", 0},
    {"max_logs", &Max_logs, ini_int<int>, "Error in maxlogs", 0},
    {"mute_plies", &Mutelevel, ini_int<AI>, "Error in mute_plies", 0},
    {"terse_plies", &Quietlevel, ini_int<AI>, "Error in terse_plies", 0},
    {"root_updates", &Rootupdates, ini_onoff<AI>, "Error in root updates", 0},
    {"alert_nps", &ALERT_NPS, ini_int<AI>, "Error in ALERT_NPS", 0},
    {"resign_mode", &RESIGN_ON, ini_onoff<AI>, "Error in resign_mode", 0},
    {"SAN", &SAN_mode, ini_onoff<int>, "Error in SAN mode", 0},
    {"use_tablebase", &TB_on, ini_onoff<A32>, "Error in tablebase mode (use_tablebase)", 0},
    {"tb_probing_hard_depth", &TB_probing_hard_depth, ini_int<A32>, "Error in tb probing hard depth", 0},
    {"tb_probing_soft_depth", &TB_probing_soft_depth, ini_int<A32>, "Error in tb probing soft depth", 0},
    {"tb_decoding_scheme", &TB_decoding_scheme, ini_int<A32>, "Error in tb_decoding_scheme", 0},
    {"tb_cache", &TB_cache_on, ini_onoff<A32>, "Error in cache mode (tb_cache_on)", 0},
    {"tb_cache_size", &TB_cache_size, ini_mem<A64>, "Error in tablebase cache size (tb_cache_size)", 0},
    {"tb_path_1", tb_path_A, ini_cstr<TB_PATH_SIZE>, "Error in tb_path_1 at initialization", 0},
    {"tb_path_2", tb_path_B, ini_cstr<TB_PATH_SIZE>, "Error in tb_path_2 at initialization", 0},
    {"tb_path_3", tb_path_C, ini_cstr<TB_PATH_SIZE>, "Error in tb_path_3 at initialization", 0},
    {"tb_path_4", tb_path_D, ini_cstr<TB_PATH_SIZE>, "Error in tb_path_4 at initialization", 0},
    {"tb_pouncing_mode", &TB_pouncing_mode, ini_onoff<AI>, "Error in pouncing mode", 0},
    {"cores", &CPU_USAGE, ini_int<A32, 1, 16>, "Wrong number of cores or out of range", 0},
    {"bt_threshold", &BT_threshold, ini_int<int>, "Error bt_threshold", 0},
    {"bt_length", &BT_length, ini_int<int>, "Error bt_bt_length", 0},
    {"forced_sn", &FORCED_SN, ini_int<AI>, "Error forced_sn", 0},
    {"Match_report", &Match_report_on, ini_onoff<int>, "Error in Match_report", 0},
    {"smp_width", &SMP_WIDTH_MIN, ini_int<AI>, "Error smp_width", 0},
    {"smp_depth", &SMP_DEPTH_MIN, ini_int<AI>, "Error smp_depth", 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

// Only these settings get defaults here. Hash gets 8 MiB, the material table 512 KiB and the other
// tables 1 MiB. Log and book switches are off, and the ponder pair matches what ponder_style(2)
// sets.
void parameters_default() {
    Tr_table_mem = u64{8} << 20;
    Material_table_mem = u64{512} << 10;
    Pawn_table_mem = u64{1} << 20;
    Learn_table_mem = u64{1} << 20;
    Eval_table_mem = u64{1} << 20;
    Max_logs = 10;
    LOG_ON = 0;
    BOOK_ON = 0;
    BOOK_LOADED = 0;
    BOOK_LOADED2 = 0;
    USE_LEARNED = 0;
    Quietlevel = 1;
    Ponder = 0;
    Hard_easy = 1;
}

int inifile_init(const char* name) {
    // A second call while a file is open keeps the first file and reports success.
    if (Inifile) return 1;
    Inifile = std::fopen(name, "rt");
    return Inifile != nullptr;
}

void inifile_done() {
    if (Inifile) std::fclose(Inifile);
    Inifile = nullptr;
}

int inifile_process(ini_entry* table) {
    if (!Inifile) return 0;
    std::FILE* echo[3] = {nullptr, nullptr, nullptr};
    int k = 0;
    // The echo list holds at most two streams plus the null that ends it.
    if (GUI_mode == MODE_CONSOLE) echo[k++] = stdout;
    if (LOG_ON && log_initialized) echo[k++] = stdlog;
    return finifile_process(Inifile, table, echo);
}

namespace {

// The echo of an accepted line; the screen's copy goes out under the output
// lock like every line to the GUI.
void echo_setting(std::FILE* const* echo, const char* word, char sign, const char* value) {
    for (std::FILE* const* s = echo; *s; ++s) {
        if (*s == stdout) xbsnd_printf("  %s%c %s", word, sign, value);
        else std::fprintf(*s, "  %s%c %s", word, sign, value);
    }
}

ini_entry* find_key(ini_entry* table, const char* word) {
    for (ini_entry* e = table; e->key; ++e)
        if (std::strcmp(e->key, word) == 0) return e;
    return nullptr;
}

}  // namespace

int finifile_process(std::FILE* f, ini_entry* table, std::FILE* const* echo) {
    // Flags are reset first, so after a run a flag of 1 marks only the keys this file set with
    // '~'.
    for (ini_entry* e = table; e->key; ++e) e->flag = 0;
    bool all_ok = true;
    // The rest of an over-long line is passed over, so that it never counts
    // as a line of its own.
    char line[LINE_CHARS + 2];
    bool cut = false;
    while (read_bounded_line(f, line, LINE_CHARS, &cut)) {
        char word[LINE_CHARS + 1];
        parsetoken(line, word, sizeof word);
        // Blank lines, and lines whose first word starts with ';', are comments.
        if (!word[0] || word[0] == ';') continue;
        const char* value = nullptr;
        int flag = 0;
        // '=' is searched for first anywhere in the line, so '~' is used only when the line has no
        // '='. The pair is echoed before the key or the value is checked, so rejected lines also
        // appear in the echo.
        if (const char* eq = std::strchr(line, '=')) {
            value = eq + 1;
            echo_setting(echo, word, ':', value);
        } else if (const char* tilde = std::strchr(line, '~')) {
            value = tilde + 1;
            flag = 1;
            echo_setting(echo, word, '~', value);
        }
        ini_entry* e = find_key(table, word);
        // An unknown key is reported and reading goes on with the next line; the final result
        // becomes 0.
        if (!e) {
            xbsnd_printf("tellusererror %s: %s\n", word, "Command not recognized in ini file");
            all_ok = false;
            continue;
        }
        // A known key with neither '=' nor '~' fails in the same way as a refused value. The
        // variable keeps its earlier value unless the reader wrote it before refusing, as
        // ini_onoff does.
        if (!value || !e->reader(value, e->variable)) {
            xbsnd_printf("tellusererror Error in %s --> command: %s --> %s\n", INI_FILENAME, word,
                        e->error_text);
            all_ok = false;
            continue;
        }
        // A key given twice ends with the flag of its last accepted line.
        e->flag = flag;
    }
    return all_ok ? 1 : 0;
}

// Style 0 turns both switches off, 1 sets Ponder, and 2 sets Hard_easy. Any other value falls back
// to the settings of style 2 but returns 0.
int ponder_style(int style) {
    switch (style) {
    case 0: Ponder = 0; Hard_easy = 0; return 1;
    case 1: Ponder = 1; Hard_easy = 0; return 1;
    case 2: Ponder = 0; Hard_easy = 1; return 1;
    default: Ponder = 0; Hard_easy = 1; return 0;
    }
}

}  // namespace dravona
