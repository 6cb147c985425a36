/*
 * Engine options offered to the GUI, in two tables: one for xboard and one for UCI. Each row names
 * an option and gives its setter, its GUI type, a tagged pointer to the variable it controls, and
 * its range or combo choices. option_process finds a row by name and runs its setter.
 * option_informGUI writes every row of the active table as a feature or option line with its
 * current value. option_savethem writes the xboard table's values to SAVED_INI, and
 * option_restorethem reads them back. Variables are reached only through var_get, var_set and
 * var_set_text, which cast according to the row's kind.
 */
#include "interface/options.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/book.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "base/program_info.h"
#include "base/settings.h"
#include "base/text_util.h"
#include "search/time_control.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_settings.h"

namespace dravona {

namespace {

constexpr std::size_t LINE_SIZE = 4096;
constexpr std::size_t TEXT = FILENAME_SIZE;

// Non-integer kinds read as 0, so a text or button row shows 0 wherever a number is printed.
int var_get(const opt_variable& v) {
    switch (v.kind) {
    case opt_variable::INT: return *static_cast<int*>(v.p);
    case opt_variable::ATOMIC_INT: return static_cast<std::atomic<int>*>(v.p)->load();
    default: return 0;
    }
}

// Text and NONE rows ignore integer writes without any report.
void var_set(const opt_variable& v, int n) {
    if (v.kind == opt_variable::INT) *static_cast<int*>(v.p) = n;
    else if (v.kind == opt_variable::ATOMIC_INT) static_cast<std::atomic<int>*>(v.p)->store(n);
}

const char* var_text(const opt_variable& v) {
    return v.kind == opt_variable::TEXT ? static_cast<const char*>(v.p) : nullptr;
}

// A text row keeps at most 255 characters, and never more than it holds. A
// longer text is refused rather than cut: a path or file name cut short
// names another file. False when the text was not taken.
bool var_set_text(const opt_variable& v, const char* text) {
    if (v.kind != opt_variable::TEXT) return false;
    // Both bounds count the terminator: with room R, a text of R-1 characters fits and one of R
    // characters is refused.
    const std::size_t room = v.size < TEXT ? v.size : TEXT;
    if (std::strlen(text) >= room) return false;
    // The length has already been checked, so the text is copied whole.
    std::snprintf(static_cast<char*>(v.p), room, "%s", text);
    return true;
}

// " %d": a leading integer within the int range.
bool scan_int(const char* text, int* out) { return leading_int(text, INT_MIN, INT_MAX, out); }

int fopt_str(const option_entry* row, const char* value) {
    // Returns OPTION_REFUSED rather than 0, so that option_process reports a refusal instead of an
    // unknown option.
    if (var_set_text(row->variable, value)) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "value longer than %d characters refused",
                  static_cast<int>((row->variable.size < TEXT ? row->variable.size : TEXT) - 1));
    warn_user(row->name, text);
    return OPTION_REFUSED;
}

// The value must equal one of the combo texts exactly, case included. The number stored is the
// matching entry of values; for example, "Always Off" stores 0 for Ponder.
int fopt_cmbint(const option_entry* row, const char* value) {
    for (int i = 0; i < row->range.count; ++i)
        if (std::strcmp(row->range.texts[i], value) == 0) {
            var_set(row->variable, row->range.values[i]);
            return 1;
        }
    // No match returns 0, which option_process reports as an option not recognized.
    return 0;
}

int fopt_check(const option_entry* row, const char* value) {
    // Only "0"/"false" and "1"/"true" are accepted; other spellings such as "on" are refused.
    if (!std::strcmp(value, "0") || !std::strcmp(value, "false")) var_set(row->variable, 0);
    else if (!std::strcmp(value, "1") || !std::strcmp(value, "true")) var_set(row->variable, 1);
    else return 0;
    return 1;
}

int fopt_int(const option_entry* row, const char* value) {
    int n;
    if (!scan_int(value, &n)) return 0;
    // Only the Cores row is clamped, to 1..16, so 32 becomes 16. Other integer rows store the
    // number as read, without their slider range.
    if (row->variable.p == &Request.cpus) n = n < 1 ? 1 : (n > 16 ? 16 : n);
    var_set(row->variable, n);
    return 1;
}

int fopt_initBK(const option_entry*, const char*) {
    // The value is ignored, and the book system restarts with whatever file names are set now.
    booksystem_start();
    return 1;
}

int fopt_initTB(const option_entry*, const char* value) {
    // Only an empty value is accepted, so a button press with no text restarts the tablebases.
    if (value[0]) return 0;
    dtb_glue_restart();
    return 1;
}

int fopt_checkTB(const option_entry*, const char* value) {
    if (value[0]) return 0;
    // With tablebases off, the test is reported as failed without probing, and the command still
    // counts as handled.
    if (!TB_on) {
        warn_user("Tablebase Test = **FAILED**", "Currently Deactivated");
        return 1;
    }
    // The longest mates of every endgame up to five men, read from the tables.
    int right = 0, wrong = 0;
    tb_test_longest(5, false, &right, &wrong);
    char counts[64];
    std::snprintf(counts, sizeof counts, "right: %d, wrong: %d", right, wrong);
    // The test passes only when no probe disagreed; both counts are shown either way.
    warn_user(wrong == 0 ? "Tablebase Test = PASSED" : "Tablebase Test = **FAILED**", counts);
    return 1;
}

int fopt_save(const option_entry*, const char* value) {
    // Accepts an empty value or one starting with '1'.
    if (value[0] && value[0] != '1') return 0;
    option_savethem();
    warn_user("", "Parameters saved");
    return 1;
}

// Memory options: stored and marked for the next "isready" only when the
// GUI may set the memory; otherwise accepted and ignored.
int set_memory_option(const option_entry* row, const char* value, const char* what) {
    // With override off, the value is discarded but 1 is returned, so the GUI sees no error.
    if (!Allow_memory_override) return 1;
    int n;
    const bool ok = scan_int(value, &n);
    if (ok) {
        // Held within the announced limits: the tables are sized from it.
        var_set(row->variable, std::clamp(n, row->range.min, row->range.max));
        UCI_initialization_pending = 1;
    }
    // Both outcomes are logged. A value that is not a number returns 0 and leaves the variable as
    // it was.
    log_string(ok ? "Success " : "Problems ");
    log_string(what);
    return ok ? 1 : 0;
}

int fopt_initHASH(const option_entry* row, const char* value) {
    return set_memory_option(row, value, "reading hash settings\n");
}

int fopt_TBcache(const option_entry* row, const char* value) {
    return set_memory_option(row, value, "reading TB Cache settings\n");
}

// Texts and values pair by index. For a variable value that no entry holds, the GUI is shown the
// first text.
const char* const PONDER_TEXTS[] = {"Set by GUI", "Always On", "Always Off"};
const int PONDER_VALUES[] = {2, 1, 0};
const char* const TBKIND_TEXTS[] = {"Dravona", "none"};
const int TBKIND_VALUES[] = {1, 0};
const char* const SCHEME_TEXTS[] = {"none", "cp1", "cp2", "cp3", "cp4"};
const int SCHEME_VALUES[] = {0, 1, 2, 3, 4};

// Sliders and spins use min and max; combos use a count with text and value arrays; the fields a
// row does not use are zero.
constexpr opt_range NO_RANGE{0, 0, 0, nullptr, nullptr};
constexpr opt_range span(int lo, int hi) { return {lo, hi, 0, nullptr, nullptr}; }
constexpr opt_range PONDER_COMBO{0, 0, 3, PONDER_TEXTS, PONDER_VALUES};
constexpr opt_range TBKIND_COMBO{0, 0, 2, TBKIND_TEXTS, TBKIND_VALUES};
constexpr opt_range SCHEME_COMBO{0, 0, 5, SCHEME_TEXTS, SCHEME_VALUES};

// These tag a pointer with the kind that var_get and var_set use to cast it; text rows also carry
// their buffer size.
opt_variable vi(int* p) { return {opt_variable::INT, p, 0}; }
opt_variable va(std::atomic<int>* p) { return {opt_variable::ATOMIC_INT, p, 0}; }
opt_variable vt(char* p, std::size_t n) { return {opt_variable::TEXT, p, n}; }
constexpr opt_variable NONE{opt_variable::NONE, nullptr, 0};

}  // namespace

// Rows for xboard. This is also the table that option_savethem writes and option_restorethem
// reads, whatever the GUI mode.
const option_entry opt_list[] = {
    {"Engine", fopt_str, OPT_STRING, vt(Program_name, PROGRAM_NAME_SIZE), NO_RANGE},
    {"Ponder", fopt_cmbint, OPT_COMBO, vi(&PONDER_STYLE), PONDER_COMBO},
    {"Nullmove", fopt_check, OPT_CHECK, va(&NULLMOVE_ON), NO_RANGE},
    {"Resign mode", fopt_check, OPT_CHECK, va(&RESIGN_ON), NO_RANGE},
    {"Own kibitz", fopt_check, OPT_CHECK, va(&KIBITZ_ON), NO_RANGE},
    {"TB long output", fopt_check, OPT_CHECK, va(&TB_long_output), NO_RANGE},
    {"Consider lag", fopt_check, OPT_CHECK, va(&CONSIDER_LAG), NO_RANGE},
    {"Mute plies", fopt_int, OPT_SLIDER, va(&Mutelevel), span(1, 64)},
    {"Terse plies", fopt_int, OPT_SLIDER, va(&Quietlevel), span(1, 64)},
    {"Book use", fopt_check, OPT_CHECK, va(&BOOK_ON), NO_RANGE},
    {"Book learning", fopt_check, OPT_CHECK, va(&Book_learn), NO_RANGE},
    {"Book file 1", fopt_str, OPT_FILE, vt(Book_file1, TEXT), NO_RANGE},
    {"Book file 2", fopt_str, OPT_FILE, vt(Book_file2, TEXT), NO_RANGE},
    {"Book Restart", fopt_initBK, OPT_BUTTON, NONE, NO_RANGE},
    {"Learn positions", fopt_check, OPT_CHECK, va(&Learn), NO_RANGE},
    {"Learn to file", fopt_str, OPT_FILE, vt(Learn_filename, TEXT), NO_RANGE},
    {"Learn usage", fopt_check, OPT_CHECK, va(&USE_LEARNED), NO_RANGE},
    {"Log", fopt_check, OPT_CHECK, vi(&Request.log), NO_RANGE},
    {"Log files Max", fopt_int, OPT_SLIDER, vi(&Max_logs), span(1, 100)},
    {"Log Path", fopt_str, OPT_PATH, vt(LOGPATH, LOGPATH_SIZE), NO_RANGE},
    {"SMP width min", fopt_int, OPT_SLIDER, va(&SMP_WIDTH_MIN), span(0, 5)},
    {"SMP depth min", fopt_int, OPT_SLIDER, va(&SMP_DEPTH_MIN), span(0, 10)},
    {"TB Endgame", fopt_cmbint, OPT_COMBO, va(&TB_on), TBKIND_COMBO},
    {"TB Compression", fopt_cmbint, OPT_COMBO, va(&TB_decoding_scheme), SCHEME_COMBO},
    {"TB probing hard depth", fopt_int, OPT_SPIN, va(&TB_probing_hard_depth), span(0, 10)},
    {"TB probing soft depth", fopt_int, OPT_SPIN, va(&TB_probing_soft_depth), span(0, 10)},
    {"TB path 1", fopt_str, OPT_PATH, vt(tb_path_A, TB_PATH_SIZE), NO_RANGE},
    {"TB path 2", fopt_str, OPT_PATH, vt(tb_path_B, TB_PATH_SIZE), NO_RANGE},
    {"TB path 3", fopt_str, OPT_PATH, vt(tb_path_C, TB_PATH_SIZE), NO_RANGE},
    {"TB path 4", fopt_str, OPT_PATH, vt(tb_path_D, TB_PATH_SIZE), NO_RANGE},
    {"TB Restart", fopt_initTB, OPT_SAVE, NONE, NO_RANGE},
    {"TB Test", fopt_checkTB, OPT_BUTTON, NONE, NO_RANGE},
    {"TB pouncing mode", fopt_check, OPT_CHECK, va(&TB_pouncing_mode), NO_RANGE},
    {"Save", fopt_save, OPT_SAVE, NONE, NO_RANGE},
    {nullptr, nullptr, 0, NONE, NO_RANGE},
};

// Rows for UCI. Hash and DravonaTbCache go through set_memory_option, which clamps them to their
// span.
const option_entry uci_opt_list[] = {
    {"Ponder", fopt_check, OPT_CHECK, va(&Ponder), NO_RANGE},
    {"OwnBook", fopt_check, OPT_CHECK, va(&BOOK_ON), NO_RANGE},
    {"Hash", fopt_initHASH, OPT_SPIN, va(&Total_allocation_mem), span(8, HASH_MB_MAX)},
    {"Cores", fopt_int, OPT_SPIN, va(&Request.cpus), span(1, 16)},
    {"Mute_plies", fopt_int, OPT_SLIDER, va(&Mutelevel), span(1, 64)},
    {"Terse_plies", fopt_int, OPT_SLIDER, va(&Quietlevel), span(1, 64)},
    {"Current move info", fopt_check, OPT_CHECK, va(&Rootupdates), NO_RANGE},
    {"Book use", fopt_check, OPT_CHECK, va(&BOOK_ON), NO_RANGE},
    {"Book file 1", fopt_str, OPT_FILE, vt(Book_file1, TEXT), NO_RANGE},
    {"Book file 2", fopt_str, OPT_FILE, vt(Book_file2, TEXT), NO_RANGE},
    {"Book Restart", fopt_initBK, OPT_BUTTON, NONE, NO_RANGE},
    {"Log", fopt_check, OPT_CHECK, vi(&Request.log), NO_RANGE},
    {"Log files (max)", fopt_int, OPT_SLIDER, vi(&Max_logs), span(1, 100)},
    {"Log Path", fopt_str, OPT_PATH, vt(LOGPATH, LOGPATH_SIZE), NO_RANGE},
    {"SMP width (min)", fopt_int, OPT_SLIDER, va(&SMP_WIDTH_MIN), span(0, 5)},
    {"SMP depth (min)", fopt_int, OPT_SLIDER, va(&SMP_DEPTH_MIN), span(0, 10)},
    {"Nullmove", fopt_check, OPT_CHECK, va(&NULLMOVE_ON), NO_RANGE},
    {"Consider lag", fopt_check, OPT_CHECK, va(&CONSIDER_LAG), NO_RANGE},
    {"DravonaTbPath", fopt_str, OPT_PATH, vt(tb_path_A, TB_PATH_SIZE), NO_RANGE},
    {"DravonaTbCache", fopt_TBcache, OPT_SPIN, vi(&TB_cache_size_MiB), span(1, 1024)},
    {"DravonaTbScheme", fopt_cmbint, OPT_COMBO, va(&TB_decoding_scheme), SCHEME_COMBO},
    {"TB Endgame", fopt_cmbint, OPT_COMBO, va(&TB_on), TBKIND_COMBO},
    {"TB probing hard depth", fopt_int, OPT_SPIN, va(&TB_probing_hard_depth), span(0, 10)},
    {"TB probing soft depth", fopt_int, OPT_SPIN, va(&TB_probing_soft_depth), span(0, 10)},
    {"TB Restart", fopt_initTB, OPT_BUTTON, NONE, NO_RANGE},
    {"TB pouncing mode", fopt_check, OPT_CHECK, va(&TB_pouncing_mode), NO_RANGE},
    {"TB long output", fopt_check, OPT_CHECK, va(&TB_long_output), NO_RANGE},
    {nullptr, nullptr, 0, NONE, NO_RANGE},
};

const option_entry* get_option_list(int gui_mode) {
    return gui_mode == MODE_UCI ? uci_opt_list : opt_list;
}

int option_process(const char* name, const char* value) {
    const bool uci = GUI_mode == MODE_UCI;
    for (const option_entry* row = get_option_list(GUI_mode); row->name; ++row) {
        // UCI names match regardless of case, while xboard names must match exactly.
        const bool match = uci ? strcmp_ci(row->name, name) == 0 : std::strcmp(row->name, name) == 0;
        if (!match) continue;
        const int done = row->setter(row, value);
        if (done == OPTION_REFUSED) {
            log_string(":=( Option value refused\n");
            return 0;
        }
        if (done) {
            log_string(":-) Option succesfully processed\n");
            return 1;
        }
        // The first row with the name decides. A setter that answers 0 ends the search, and the
        // option is then reported as not recognized.
        break;
    }
    warn_user(name, "Option Not Recognized");
    log_string(":=( Option not recognized properly\n");
    return 0;
}

namespace {

// UCI has no save, slider, file or path types, so these are sent as button, spin or string.
const char* type_word(int type, bool uci) {
    switch (type) {
    case OPT_BUTTON: return "button";
    case OPT_SAVE: return uci ? "button" : "save";
    case OPT_CHECK: return "check";
    case OPT_STRING: return "string";
    case OPT_SPIN: return "spin";
    case OPT_COMBO: return "combo";
    case OPT_SLIDER: return uci ? "spin" : "slider";
    case OPT_FILE: return uci ? "string" : "file";
    case OPT_PATH: return uci ? "string" : "path";
    default: return "";
    }
}

// The index of the combo text whose value the variable holds; the first
// when none does.
int combo_index(const option_entry* row) {
    const int v = var_get(row->variable);
    for (int i = 0; i < row->range.count; ++i)
        if (row->range.values[i] == v) return i;
    return 0;
}

// Appends to a bounded line buffer.
struct line_buf {
    char text[LINE_SIZE];
    std::size_t n = 0;
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

void line_buf::add(const char* fmt, ...) {
    // Once the buffer is full, further adds are dropped, and the text stays terminated.
    if (n >= sizeof text - 1) return;
    va_list ap;
    va_start(ap, fmt);
    const int k = std::vsnprintf(text + n, sizeof text - n, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it would have written, so after a cut n is capped at the last
    // byte.
    if (k > 0) n = std::min(n + static_cast<std::size_t>(k), sizeof text - 1);
}

void default_part(line_buf& b, const option_entry* row, bool uci) {
    const opt_variable& v = row->variable;
    switch (row->type) {
    case OPT_CHECK:
        // UCI check defaults are true or false, while xboard's are 0 or 1.
        if (uci) b.add("default %s", var_get(v) ? "true" : "false");
        else b.add("%d", var_get(v) ? 1 : 0);
        break;
    case OPT_STRING: case OPT_FILE: case OPT_PATH: {
        const char* t = var_text(v);
        b.add(uci ? "default %s" : "%s", t ? t : "");
        break;
    }
    case OPT_SPIN: case OPT_SLIDER: {
        int val = var_get(v);
        // The value shown is clamped into the range, so the GUI never gets a default outside
        // min..max; for example, a Hash value of 4 is shown as 8.
        if (val < row->range.min) val = row->range.min;
        if (val > row->range.max) val = row->range.max;
        b.add(uci ? "default %d min %d max %d" : "%d %d %d", val, row->range.min, row->range.max);
        break;
    }
    case OPT_COMBO: {
        const int cur = combo_index(row);
        if (uci) {
            b.add("default %s", row->range.texts[cur]);
            for (int i = 0; i < row->range.count; ++i) b.add(" var %s", row->range.texts[i]);
        } else {
            for (int i = 0; i < row->range.count; ++i)
                b.add("%s%s%s", i ? " /// " : "", i == cur ? "*" : "", row->range.texts[i]);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

void option_informGUI() {
    const bool uci = GUI_mode == MODE_UCI;
    for (const option_entry* row = get_option_list(GUI_mode); row->name; ++row) {
        line_buf b;
        // The space after the type separates it from the default part. The xboard form opens a
        // quote that the last add closes.
        if (uci) b.add("option name %s type %s ", row->name, type_word(row->type, true));
        else b.add("feature option=\"%s -%s ", row->name, type_word(row->type, false));
        default_part(b, row, uci);
        b.add(uci ? "\n" : "\"\n");
        xbsnd_str(b.text);
    }
}

int option_savethem() {
    // Overwrites SAVED_INI, and returns 0 only when the file cannot be opened.
    std::FILE* f = std::fopen(SAVED_INI, "w");
    if (!f) return 0;
    for (const option_entry* row = opt_list; row->name; ++row) {
        std::fprintf(f, "%s=", row->name);
        switch (row->type) {
        case OPT_CHECK: case OPT_SPIN: case OPT_COMBO: case OPT_SLIDER:
            // Each row becomes a "name=value" line. Numeric types are written as integers, texts
            // as they stand, and buttons and saves as NULL.
            std::fprintf(f, "%d\n", var_get(row->variable));
            break;
        case OPT_STRING: case OPT_FILE: case OPT_PATH: {
            const char* t = var_text(row->variable);
            // "Error" is written when a row of text type has no text variable.
            std::fprintf(f, "%s\n", t ? t : "Error");
            break;
        }
        default:
            std::fprintf(f, "NULL\n");
            break;
        }
    }
    std::fclose(f);
    return 1;
}

namespace {

const option_entry* find_saved(const char* name) {
    for (const option_entry* row = opt_list; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

}  // namespace

int option_restorethem() {
    const bool console = GUI_mode == MODE_CONSOLE;
    if (console) xbsnd_printf("\nSAVED OPTIONS: ");
    std::FILE* f = std::fopen(SAVED_INI, "r");
    if (!f) {
        if (console) xbsnd_printf("No options saved or missing file %s\n", SAVED_INI);
        return 0;
    }
    bool all_known = true;
    // A line keeps its first 1023 characters; the rest of a longer one is
    // passed over.
    constexpr std::size_t LINE_CHARS = 1023;
    char line[LINE_CHARS + 2];
    bool cut = false;
    while (read_bounded_line(f, line, LINE_CHARS, &cut)) {
        // The line end is removed so that a restored text does not keep a trailing newline.
        line[std::strcspn(line, "\r\n")] = 0;
        char* s = skipblanks(line);
        if (!*s) continue;
        char name[1024];
        const char* value = parse(s, '=', name);
        // The text before '=' is the name. A name beginning with ';' marks a comment line.
        if (name[0] == ';') continue;
        // Names match exactly here, as in the xboard lookup.
        const option_entry* row = find_saved(name);
        if (!row) {
            warn_user(name, "Command Not Recognized");
            all_known = false;
            continue;
        }
        switch (row->type) {
        case OPT_CHECK: case OPT_SPIN: case OPT_COMBO: case OPT_SLIDER: {
            int n;
            // A value that is not a number is skipped without a warning. A number is stored with
            // no range check.
            if (scan_int(value, &n)) var_set(row->variable, n);
            break;
        }
        case OPT_STRING: case OPT_FILE: case OPT_PATH:
            if (row->variable.kind != opt_variable::TEXT) warn_user(name, "Error loading Command");
            else if (!var_set_text(row->variable, value)) warn_user(name, "value too long: not loaded");
            break;
        // Button and save rows, written as NULL, are read back and ignored, so a restore never
        // triggers a save or a restart.
        default:
            break;
        }
    }
    std::fclose(f);
    if (console && all_known) xbsnd_printf("loading done\n\n");
    // Returns 1 only when every name was known; bad values do not lower the result.
    return all_known ? 1 : 0;
}

}  // namespace dravona
