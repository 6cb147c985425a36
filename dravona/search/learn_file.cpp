// Reading the learning file into the learning table.
#include <cstdio>
#include <cstring>

#include "eval/evaluation.h"
#include "eval/params.h"
#include "base/gui_output.h"
#include "board/notation.h"
#include "base/settings.h"
#include "search/transposition.h"

namespace dravona {

namespace {

constexpr std::size_t LEARN_LINE_MAX = 1024;

struct learned_line {
    bool has_ce = false, has_acd = false;
    i32 ce = 0, acd = 0;
    u32 move = 0;
};

// Reads the ';'-terminated operations; a trailing one without ';' is not read.
// Scores outside the int range are passed over like other unreadable values.
void read_operations(position_record* pos, char* ops, learned_line* out) {
    char* rest = nullptr;
    for (char* op = ops; parse_EPDfield(op, &rest); op = rest) {
        char word[16] = {0};
        int value = 0;
        char text[16] = {0};
        if (std::sscanf(op, " %15s", word) != 1) continue;
        if (!std::strcmp(word, "ce") && std::sscanf(op, " ce %d", &value) == 1) {
            out->has_ce = true;
            out->ce = ce2ev(value);
        } else if (!std::strcmp(word, "acd") && std::sscanf(op, " acd %d", &value) == 1) {
            out->has_acd = true;
            out->acd = value;
        } else if (!std::strcmp(word, "bm") && std::sscanf(op, " bm %15s", text) == 1) {
            out->move = findmove_fromstr(pos, text);
        }
    }
}

}  // namespace

int learn_fromfile(const char* name) {
    if (GUI_mode == 0) xbsnd_printf("--> Learning... %s\n", name);
    std::FILE* f = std::fopen(name, "r");
    if (!f) {
        warn_user("", "cannot open learn file\n");
        return 0;
    }
    position_record pos;
    if (!position_init(&pos, 0)) {
        std::fclose(f);
        return 0;
    }
    int failed = 0;
    char line[LEARN_LINE_MAX + 2];
    while (std::fgets(line, sizeof line, f)) {
        const std::size_t len = std::strlen(line);
        // The rest of an over-long line is dropped with it.
        if (len && line[len - 1] != '\n' && !std::feof(f)) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
        }
        if (isemptyline(line)) continue;
        position_clear(&pos);
        char ops[EPD_REST_SIZE];
        int error = 0;
        // A line whose position does not parse is not stored under any key.
        if (!position_parse_EPD(line, &pos, ops, sizeof ops, &error)) {
            failed = 1;
            continue;
        }
        build_allinfo(&pos);
        position_setcheckinfo(&pos);
        learned_line l;
        read_operations(&pos, ops, &l);
        if (l.has_ce && l.has_acd) lrn_store(&pos, l.ce, l.acd, l.move);
        else failed = 1;
    }
    std::fclose(f);
    position_done(&pos);
    return failed ? 0 : 1;
}

}  // namespace dravona
