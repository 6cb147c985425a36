// Finds the longest White mate of every 3- and 4-man self-test row in a
// directory of uncompressed tablebase files (as "tbgen 4" writes them), or of
// the rows named (any number of men, such as the 5-man endgames built).
//
//   dravona-tblongest DIR [ROW...]     e.g. dravona-tblongest tb KQQQK KBNPK
//
// For each row it prints the row as the self-test table holds it, with the
// longest mate found and a position (White to move) that mates in exactly that
// many moves; a comment follows when the length differs from the row's. Rows
// whose stronger side is Black are read from the endgame with colours
// exchanged (Black to move, Black mating). Exit status 1 when a file is
// missing or a length differs, 2 for bad arguments.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/position_text.h"
#include "interface/startup.h"
#include "tablebases/dtm_byte.h"
#include "tablebases/egkey.h"
#include "tablebases/indexing.h"
#include "tablebases/tb_info.h"

namespace {

using namespace dravona;

std::vector<u8> read_all(const std::string& path) {
    std::vector<u8> data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    u8 buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// FEN of the square lists of the endgame `name` (lists kings first, then
// the men in the name's order), White to move; `exchange` swaps the colours
// and mirrors the ranks, so that the mating side becomes White.
std::string fen_of(const u32* ws, const u32* bs, const std::string& name, bool exchange) {
    minipos mini{};
    mini.white_to_move = 1;
    mini.ep_sq = NO_SQ;
    const std::size_t second = name.find('k', 1);
    const std::string men[2] = {name.substr(0, second), name.substr(second)};
    for (u32 side = 0; side < 2; ++side) {
        const u32* sq = side == 0 ? ws : bs;
        const u32 colour = side_colour(exchange ? side ^ 1 : side);
        for (std::size_t i = 0; i < men[side].size(); ++i) {
            const u32 kind = static_cast<u32>(std::strchr("-pnbrqk", men[side][i]) - "-pnbrqk");
            mini.board[exchange ? sq[i] ^ 56 : sq[i]] = static_cast<u8>(colour | kind);
        }
    }
    char text[EPD_TEXT_MAX];
    return std::string(minipos_export_EPD(&mini, text)) + " 0 1";
}

// The name with each side's letters swapped: "kpkn" -> "knkp".
std::string exchanged(const std::string& name) {
    std::size_t second = name.find('k', 1);
    return name.substr(second) + name.substr(0, second);
}

// Whether the row is asked for: a row named on the command line, or without
// names every row of 3 and 4 men.
bool wanted(const char* row, int argc, char** argv) {
    if (argc == 2) return std::strlen(row) <= 4;
    for (int i = 2; i < argc; ++i)
        if (strcasecmp(row, argv[i]) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dravona-tblongest DIR [ROW...]\n");
        return 2;
    }
    constant_tables_init();
    init_indexing();
    const std::string dir = argv[1];
    bool all_equal = true;
    for (const longest_mate_row* row = longest_mate_tests; row->name; ++row) {
        if (!wanted(row->name, argc, argv)) continue;
        std::string name = row->name;
        for (char& ch : name) ch = static_cast<char>(std::tolower(ch));
        bool exchange = egtb_id_of_name(name.c_str()) < 0;
        std::string file_name = exchange ? exchanged(name) : name;
        i32 id = egtb_id_of_name(file_name.c_str());
        std::vector<u8> data = id < 0 ? std::vector<u8>{} : read_all(dir + "/" + file_name + ".dtb");
        if (id < 0 || data.size() != 2 * u64{egkey[id].maxindex}) {
            std::printf("// %s: no file %s.dtb of the right size\n", row->name, file_name.c_str());
            all_equal = false;
            continue;
        }
        // The mating side is to move: White in the table as it stands, Black
        // when the row's colours are exchanged.
        const u32 side = exchange ? 1 : 0;
        const u32 code = exchange ? TBI_BMATE : TBI_WMATE;
        const u8* table = data.data() + side * u64{egkey[id].maxindex};
        u32 best_plies = 0, best_index = 0;
        bool found = false;
        for (u32 i = 0; i < egkey[id].maxindex; ++i) {
            dtm_value v = dtm_unpack(side, table[i]);
            if ((v & 7) != code) continue;
            if (!found || (v >> 3) > best_plies) {
                best_plies = v >> 3;
                best_index = i;
                found = true;
            }
        }
        if (!found) {
            std::printf("// %s: no mate in the table\n", row->name);
            all_equal = false;
            continue;
        }
        u32 ws[TB_LIST], bs[TB_LIST];
        egkey[id].indextopc(best_index, ws, bs);
        const i64 moves = (best_plies + 1) / 2;
        std::printf("    {\"%s\", %lld, \"%s\"},", row->name, static_cast<long long>(moves),
                    fen_of(ws, bs, file_name, exchange).c_str());
        if (moves != row->moves) {
            std::printf("  // the row says %lld", static_cast<long long>(row->moves));
            all_equal = false;
        }
        std::printf("\n");
    }
    return all_equal ? 0 : 1;
}
