#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/sysport.h"
#include "interface/gui_output.h"
#include "interface/log.h"
#include "interface/move_text.h"
#include "interface/position_text.h"
#include "interface/protocols.h"
#include "interface/settings.h"
#include "interface/startup.h"
#include "interface/text_util.h"
#include "search/engine.h"
#include "search/history.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "search/variation.h"

namespace dravona {

namespace {

int Pondernone = 0, Ponderhits = 0, Pondermiss = 0;

const char* const XBOARD_HELP =
    "This is an xboard/winboard command\n"
    "Please check the winboard protocol at\n"
    "https://www.gnu.org/software/xboard/engine-intf.html";

int xbcmd_xboard(command_args) {
    if (GUI_mode != MODE_ADAPTER) GUI_mode = MODE_XBOARD;
    UCI_blocked = 1;
    xbsnd_str("feature done=0\n\n");
    return 0;
}

int xbcmd_fritz(command_args) {
    GUI_mode = MODE_ADAPTER;
    return 0;
}

int xbcmd_screen(command_args) {
    GUI_mode = MODE_CONSOLE;
    xbsnd_str("# mode = screen\n");
    xbsnd_str("# Type 'help' for a list of useful commands\n\n");
    return 0;
}

int xbcmd_ping(command_args a) {
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    char line[TOKEN_SIZE + 8];
    std::snprintf(line, sizeof line, "pong %s\n", word);
    xbsnd_str(line);
    return 0;
}

int xbcmd_post(command_args a) {
    a.limits->post = 2;
    return 0;
}

int xbcmd_nopost(command_args a) {
    a.limits->post = 0;
    return 0;
}

int xbcmd_noop(command_args) { return 0; }

int xbcmd_force(command_args a) {
    stop_engine();
    update_threat_bb(a.pos);
    if (*a.engine_side && sheet_pliesplayed(a.sheet) > 0) *a.last_engine_side = *a.engine_side;
    *a.engine_side = 0;
    log_string("Force mode activated\n");
    return 0;
}

int xbcmd_new(command_args a) {
    if (ENGINE_STATE == ENGINE_THINKING) return 0;
    stop_engine();
    if (GUI_mode == MODE_ADAPTER) {
        light_new(a.pos, a.sheet);
        rand_table_init();
    } else {
        log_string("\n\nNEW_GAME\n\n");
        xb_new(a.pos, a.sheet);
    }
    *a.side_to_move = 1;
    *a.engine_side = 2;
    *a.last_engine_side = 0;
    return 0;
}

int gouci_x2uci(command_args a) {
    if (UCI_blocked) {
        xbsnd_error("unknown command", "uci");
        return 0;
    }
    uci_loop(a.pos, a.sheet, a.limits);
    return 1;
}

// Any other word: a move when it names one, else an unknown command.
int xbcmdana_usermove(command_args a) {
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    xbsnd_error(a.error_text, word);
    return 0;
}

}  // namespace

int xbcmd_quit(command_args a) {
    uci_unblockbestmove();
    stop_engine();
    update_threat_bb(a.pos);
    return 1;
}

const command_entry xboard_list[] = {
    {"xboard", xbcmd_xboard, nullptr, "Goes to xboard/winboard mode."},
    {"fritz", xbcmd_fritz, nullptr,
     "Utilized only to improve compatibility with WB adapters from Chessbase TM\n"},
    {"screen", xbcmd_screen, nullptr,
     "Goes to screen mode.\nSame as xboard/winboard, but a better output format for console"},
    {"new", xbcmd_new, nullptr, XBOARD_HELP},
    {"force", xbcmd_force, nullptr, XBOARD_HELP},
    {"quit", xbcmd_quit, nullptr, XBOARD_HELP},
    {"post", xbcmd_post, nullptr, XBOARD_HELP},
    {"nopost", xbcmd_nopost, nullptr, XBOARD_HELP},
    {"ping", xbcmd_ping, nullptr, XBOARD_HELP},
    {"random", xbcmd_noop, nullptr, XBOARD_HELP},
    {"uci", gouci_x2uci, "Error", "Goes to UCI (Universal Chess Interface) mode."},
    {nullptr, xbcmdana_usermove, "unknown command", nullptr},
};

void clearbrain() {
    transref_clear();
    histheur_table_clear();
    killer_table_clear_all();
    pawntab_clear();
}

void light_new(position_record* pos, score_sheet* sheet) {
    game_clock_reset();
    sheet_clear(sheet, START_FEN);
    position_clear(pos);
    game_load_FEN(START_FEN, pos, nullptr);
    build_allinfo(pos);
    position_setcheckinfo(pos);
}

void xb_new(position_record* pos, score_sheet* sheet) {
    clearbrain();
    limits_reset(&Limits, &Clocktest);
    node_rate_disable();
    light_new(pos, sheet);
    rand_table_init();
    Pondernone = Ponderhits = Pondermiss = 0;
}

int xboard(position_record* pos, score_sheet* sheet) {
    return command_processor(pos, sheet, xboard_list, &param_default);
}

int legalmove(score_sheet* sheet, position_record* pos, u32 m, int* rep) {
    *rep = 0;
    if (!is_regular_move(m) || !makemove_verify(pos, m)) return 0;
    *rep = sheet_findrep(sheet, pos->key);
    unmakemove(pos, m);
    return 1;
}

}  // namespace dravona
