#include "interface/command_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "board/position.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/text_util.h"
#include "interface/engine.h"
#include "interface/protocols.h"
#include "search/time_control.h"

namespace dravona {

int UCI_blocked = 0;

namespace {

std::FILE* Extinput_f = nullptr;
int Extinput_empty = 1;

// Standard input read through a buffer of our own: one system call per
// chunk rather than per character, with the same line semantics.
struct stdin_reader {
    char buf[4096];
    std::size_t pos = 0, len = 0;
    bool eof = false;

    int next() {
        if (pos == len) {
            if (eof) return -1;
            ssize_t n;
            do n = ::read(0, buf, sizeof buf);
            while (n < 0 && errno == EINTR);
            if (n <= 0) {
                eof = true;
                return -1;
            }
            pos = 0;
            len = static_cast<std::size_t>(n);
        }
        return static_cast<unsigned char>(buf[pos++]);
    }

    // Whether the input has ended with nothing left to read, found without
    // waiting; what it reads meanwhile stays for the next line.
    bool ended_now() {
        if (pos < len) return false;
        if (eof) return true;
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        ssize_t n;
        do n = ::read(0, buf, sizeof buf);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            eof = true;
            return true;
        }
        pos = 0;
        len = static_cast<std::size_t>(n);
        return false;
    }
};
stdin_reader Stdin;

// Whether a character read past the longest line cuts it: a carriage
// return belongs to the line end (CR LF), not to the line.
void note_dropped(int c, bool* cut) {
    if (c != '\r') *cut = true;
}

// Reads up to 4095 characters of standard input, through the newline; false
// at the end of input with nothing read. What a longer line holds beyond
// that is read and dropped (*cut set): it must never run as commands.
bool read_stdin_line(char* line, bool* cut) {
    std::size_t n = 0;
    *cut = false;
    int c = 0;
    while (n < COMMAND_LINE_SIZE - 1) {
        c = Stdin.next();
        if (c < 0) break;
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[n] = 0;
    if (n == COMMAND_LINE_SIZE - 1 && c != '\n') {
        while ((c = Stdin.next()) >= 0 && c != '\n') note_dropped(c, cut);
    }
    return n > 0;
}

// The same for a script: the rest of an over-long line is dropped.
bool read_script_line(char* line, bool* cut) {
    *cut = false;
    if (!xbgets(line, COMMAND_LINE_SIZE, Extinput_f)) return false;
    if (!std::strchr(line, '\n')) {
        int c;
        while ((c = std::fgetc(Extinput_f)) != EOF && c != '\n') note_dropped(c, cut);
    }
    return true;
}

// Cuts the line at its newline and drops a carriage return before it, so
// that lines ended the Windows way read as any other.
void cut_line_end(char* line) {
    std::size_t n = std::strcspn(line, "\n");
    if (n > 0 && line[n - 1] == '\r') --n;
    line[n] = 0;
}

// Splits off the first word: the word and the rest after its blanks.
const char* split_word(const char* line, char* word) {
    const char* s = skipblanks(line);
    const char* end = jmp2blanks(s);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - s), COMMAND_LINE_SIZE - 1);
    std::memcpy(word, s, n);
    word[n] = 0;
    return skipblanks(end);
}

const command_entry* find_row(const command_entry* table, const char* word) {
    const command_entry* row = table;
    for (; row->word; ++row)
        if (std::strcmp(row->word, word) == 0) return row;
    return row;   // the default row
}

void print_help(const command_entry* table, const char* rest) {
    xbsnd_block([&](std::FILE* f) {
        if (!*rest) {
            std::fprintf(f, "use:\nhelp <command>\nfor more information\n");
            processor_help(f, table);
            return;
        }
        const command_entry* row = find_row(table, rest);
        if (row->word && row->help) std::fprintf(f, "\n%s\n", row->help);
        else std::fprintf(f, "\nNo help available\n");
    });
}

// Runs a row's handler with its class's share of the meeting with the
// engine thread (the rule at command_class).
int run_command(const command_entry& row, command_args args) {
    switch (row.cls.value()) {
    case command_class::waits:
    case command_class::refuses:
        settle_engine(uci_bestmove_withheld());
        return row.handler(args);
    case command_class::game: {
        game_lock();
        const int r = row.handler(args);
        game_unlock();
        return r;
    }
    case command_class::any_time:
        break;
    }
    return row.handler(args);
}

}  // namespace

char* xbgets(char* buf, int size, std::FILE* f) { return std::fgets(buf, size, f); }

int extinput_init(const char* name) {
    if (Extinput_f || !name || !name[0]) return 0;
    Extinput_f = std::fopen(name, "rt");
    if (!Extinput_f) return 0;
    Extinput_empty = 0;
    return 1;
}

void extinput_done() {
    if (Extinput_f) std::fclose(Extinput_f);
    Extinput_f = nullptr;
    Extinput_empty = 1;
}

namespace {

// The next non-empty line, as xbrcv gives it; *cut tells that the line was
// longer than a command line may be and only its head is given.
int receive_line(char* line, bool* cut) {
    char raw[COMMAND_LINE_SIZE];
    for (;;) {
        bool got = false;
        *cut = false;
        if (Extinput_f) {
            got = read_script_line(raw, cut);
            if (!got) extinput_done();
        }
        if (!got && !read_stdin_line(raw, cut)) {
            line[0] = 0;
            return 0;
        }
        if (*cut) log_string("input line too long: refused\n");
        cut_line_end(raw);
        const char* s = skipblanks(raw);
        if (!*s) continue;
        std::snprintf(line, COMMAND_LINE_SIZE, "%s", s);
        if (LOG_ON && log_initialized) {
            std::fprintf(stdlog, "\t\t\t\treceived <-- %s\n", line);
            std::fflush(stdlog);
        }
        return 1;
    }
}

// A line cut short would run as a different command (a "position" line
// that loses its last moves sets another position), so it is refused
// whole, in the words of the dialect in use.
void refuse_cut_line(const char* word) {
    char text[160];
    if (GUI_mode == MODE_UCI) {
        std::snprintf(text, sizeof text, "info string %.64s refused: the line is longer than %d characters\n", word,
                      static_cast<int>(COMMAND_LINE_SIZE - 1));
        xbsnd_str(text);
    } else {
        std::snprintf(text, sizeof text, "%.64s", word);
        xbsnd_error("line too long", text);
    }
    if (GUI_mode == MODE_UCI && std::strcmp(word, "position") == 0) uci_position_refused();
}

}  // namespace

int xbrcv(char* line) {
    bool cut = false;
    return receive_line(line, &cut);
}

bool input_ended() { return !Extinput_f && Stdin.ended_now(); }

int sidetomove(const position_record* pos) { return pos->white_to_move ? 1 : 2; }

void processor_help(std::FILE* f, const command_entry* table) {
    const char* words[128];
    int n = 0;
    for (const command_entry* row = table; row->word && n < 128; ++row)
        if (row->word[0] != '_') words[n++] = row->word;
    std::sort(words, words + n, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    for (int i = 0; i < n; ++i) {
        if (i % 6 == 0) std::fprintf(f, "\n");
        std::fprintf(f, "%-12s", words[i]);
    }
    std::fprintf(f, "\n\n");
}

int command_processor(position_record* pos, score_sheet* sheet, const command_entry* table,
                      const search_param* defaults) {
    search_param limits = *defaults;
    if (Analysis_mode) setparam_infinite(&limits);
    int side = sidetomove(pos);
    int engine_side = Analysis_mode ? side : 0;
    int last_engine_side = 0;
    char line[COMMAND_LINE_SIZE];
    char word[COMMAND_LINE_SIZE];
    command_args args{pos, sheet, &limits, &side, &engine_side, &last_engine_side, "", nullptr};
    for (;;) {
        if (engine_is_off()) {
            side = sidetomove(pos);
            if (side == engine_side) engine_thrd(pos, sheet, &limits, &engine_side, input_ended);
        }
        bool cut = false;
        if (!receive_line(line, &cut)) {
            xbcmd_quit(args);
            return 0;
        }
        const char* rest = split_word(line, word);
        if (cut) {
            refuse_cut_line(word);
            continue;
        }
        if (std::strcmp(word, "help") == 0) {
            print_help(table, rest);
            continue;
        }
        const command_entry* row = find_row(table, word);
        args.rest = row->word ? rest : line;
        args.error_text = row->error_text;
        if (const int r = run_command(*row, args)) return r;
    }
}

}  // namespace dravona
