/*
 * Reads a parameter file line by line, looks up each line's first word in the row table and hands
 * the text after '=' or '~' to that row's reader. Errors go to the GUI and make the result 0, but
 * reading goes on to the end of the file.
 */
#include "eval/param_file.h"

#include <cstring>

#include "base/gui_output.h"
#include "base/log.h"

namespace dravona {

namespace {
constexpr int LINE_SIZE = 1024;

// Reads one line into buf; a line longer than the buffer is consumed whole
// and reported as too long, so its tail is never taken for the next line.
bool read_line(std::FILE* f, char* buf, bool* too_long) {
    if (!std::fgets(buf, LINE_SIZE, f)) return false;
    *too_long = false;
    const std::size_t n = std::strlen(buf);
    // Only a full buffer without a newline means more text may remain. A final 1023-character line
    // without a newline meets EOF at once and is not too long.
    if (n == LINE_SIZE - 1 && buf[n - 1] != '\n') {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') *too_long = true;
    }
    return true;
}

void echo(const char* word, const char* sign, const char* value) {
    // value still holds the line's newline when it had one, so the formats add none.
    if (LOG_ON.load(std::memory_order_relaxed) && stdlog) std::fprintf(stdlog, "  %s%s %s", word, sign, value);
    else xbsnd_printf("  %s%s %s", word, sign, value);
}
}  // namespace

int param_file_process(std::FILE* f, const char* file_name, param_row* table) {
    for (param_row* r = table; r->name; ++r) r->flag = 0;
    char line[LINE_SIZE];
    bool too_long = false;
    int ok = 1;
    while (read_line(f, line, &too_long)) {
        char word[LINE_SIZE];
        if (std::sscanf(line, " %1023s", word) != 1 || word[0] == ';') continue;
        if (too_long) {
            xbsnd_printf("tellusererror %s: %s\n", word, "Line too long in ini file");
            ok = 0;
            continue;
        }
        const char* value = nullptr;
        int flag = 0;
        // '=' anywhere on the line wins over '~'. With neither, value stays null and a known name
        // is reported as an error.
        if (const char* eq = std::strchr(line, '=')) {
            value = eq + 1;
            echo(word, ":", value);
        } else if (const char* tilde = std::strchr(line, '~')) {
            value = tilde + 1;
            flag = 1;
            echo(word, "~", value);
        }
        param_row* row = table;
        while (row->name && std::strcmp(row->name, word) != 0) ++row;
        if (!row->name) {
            xbsnd_printf("tellusererror %s: %s\n", word, "Command not recognized in ini file");
            ok = 0;
        } else if (!value || !row->reader(value, row->variable)) {
            xbsnd_printf("tellusererror Error in %s --> command: %s --> %s\n", file_name, word, row->error_text);
            ok = 0;
        } else {
            row->flag = flag;
        }
    }
    return ok;
}

}  // namespace dravona
