/*
 * Keeps the table of known endgames and maps between piece lists, names and ids. A static builder
 * copies each endgame's name and its family's index size, slices and index functions from
 * tb_families into egkey before main runs. egtb_get_id spells a name from two zero-terminated
 * piece-code lists, tries the last id it found, then falls back to a linear search by name;
 * strto_pclist splits a name back into the two lists.
 */
#include "tablebases/egkey.h"

#include <cstring>

namespace dravona {

namespace {

// Pairs an endgame name with the family whose entry in tb_families supplies its index size, slices
// and index functions.
struct eg_def {
    const char* name;
    tb_family family;
};

// clang-format off
constexpr eg_def EG_DEFS[EGKEY_COUNT] = {
    {"kqk", FAM_KXK}, {"krk", FAM_KXK}, {"kbk", FAM_KXK}, {"knk", FAM_KXK}, {"kpk", FAM_KPK},
    {"kqkq", FAM_KAKB}, {"kqkr", FAM_KAKB}, {"kqkb", FAM_KAKB}, {"kqkn", FAM_KAKB},
    {"krkr", FAM_KAKB}, {"krkb", FAM_KAKB}, {"krkn", FAM_KAKB}, {"kbkb", FAM_KAKB},
    {"kbkn", FAM_KAKB}, {"knkn", FAM_KAKB},
    {"kqqk", FAM_KAAK}, {"kqrk", FAM_KABK}, {"kqbk", FAM_KABK}, {"kqnk", FAM_KABK},
    {"krrk", FAM_KAAK}, {"krbk", FAM_KABK}, {"krnk", FAM_KABK}, {"kbbk", FAM_KAAK},
    {"kbnk", FAM_KABK}, {"knnk", FAM_KAAK},
    {"kqkp", FAM_KAKP}, {"krkp", FAM_KAKP}, {"kbkp", FAM_KAKP}, {"knkp", FAM_KAKP},
    {"kqpk", FAM_KAPK}, {"krpk", FAM_KAPK}, {"kbpk", FAM_KAPK}, {"knpk", FAM_KAPK},
    {"kppk", FAM_KPPK}, {"kpkp", FAM_KPKP},
    {"kqqqk", FAM_KAAAK}, {"kqqrk", FAM_KAABK}, {"kqqbk", FAM_KAABK}, {"kqqnk", FAM_KAABK},
    {"kqrrk", FAM_KABBK}, {"kqrbk", FAM_KABCK}, {"kqrnk", FAM_KABCK}, {"kqbbk", FAM_KABBK},
    {"kqbnk", FAM_KABCK}, {"kqnnk", FAM_KABBK}, {"krrrk", FAM_KAAAK}, {"krrbk", FAM_KAABK},
    {"krrnk", FAM_KAABK}, {"krbbk", FAM_KABBK}, {"krbnk", FAM_KABCK}, {"krnnk", FAM_KABBK},
    {"kbbbk", FAM_KAAAK}, {"kbbnk", FAM_KAABK}, {"kbnnk", FAM_KABBK}, {"knnnk", FAM_KAAAK},
    {"kqqkq", FAM_KAAKB}, {"kqqkr", FAM_KAAKB}, {"kqqkb", FAM_KAAKB}, {"kqqkn", FAM_KAAKB},
    {"kqrkq", FAM_KABKC}, {"kqrkr", FAM_KABKC}, {"kqrkb", FAM_KABKC}, {"kqrkn", FAM_KABKC},
    {"kqbkq", FAM_KABKC}, {"kqbkr", FAM_KABKC}, {"kqbkb", FAM_KABKC}, {"kqbkn", FAM_KABKC},
    {"kqnkq", FAM_KABKC}, {"kqnkr", FAM_KABKC}, {"kqnkb", FAM_KABKC}, {"kqnkn", FAM_KABKC},
    {"krrkq", FAM_KAAKB}, {"krrkr", FAM_KAAKB}, {"krrkb", FAM_KAAKB}, {"krrkn", FAM_KAAKB},
    {"krbkq", FAM_KABKC}, {"krbkr", FAM_KABKC}, {"krbkb", FAM_KABKC}, {"krbkn", FAM_KABKC},
    {"krnkq", FAM_KABKC}, {"krnkr", FAM_KABKC}, {"krnkb", FAM_KABKC}, {"krnkn", FAM_KABKC},
    {"kbbkq", FAM_KAAKB}, {"kbbkr", FAM_KAAKB}, {"kbbkb", FAM_KAAKB}, {"kbbkn", FAM_KAAKB},
    {"kbnkq", FAM_KABKC}, {"kbnkr", FAM_KABKC}, {"kbnkb", FAM_KABKC}, {"kbnkn", FAM_KABKC},
    {"knnkq", FAM_KAAKB}, {"knnkr", FAM_KAAKB}, {"knnkb", FAM_KAAKB}, {"knnkn", FAM_KAAKB},
    {"kqqpk", FAM_KAAPK}, {"kqrpk", FAM_KABPK}, {"kqbpk", FAM_KABPK}, {"kqnpk", FAM_KABPK},
    {"krrpk", FAM_KAAPK}, {"krbpk", FAM_KABPK}, {"krnpk", FAM_KABPK}, {"kbbpk", FAM_KAAPK},
    {"kbnpk", FAM_KABPK}, {"knnpk", FAM_KAAPK},
    {"kqppk", FAM_KAPPK}, {"krppk", FAM_KAPPK}, {"kbppk", FAM_KAPPK}, {"knppk", FAM_KAPPK},
    {"kqpkq", FAM_KAPKB}, {"kqpkr", FAM_KAPKB}, {"kqpkb", FAM_KAPKB}, {"kqpkn", FAM_KAPKB},
    {"krpkq", FAM_KAPKB}, {"krpkr", FAM_KAPKB}, {"krpkb", FAM_KAPKB}, {"krpkn", FAM_KAPKB},
    {"kbpkq", FAM_KAPKB}, {"kbpkr", FAM_KAPKB}, {"kbpkb", FAM_KAPKB}, {"kbpkn", FAM_KAPKB},
    {"knpkq", FAM_KAPKB}, {"knpkr", FAM_KAPKB}, {"knpkb", FAM_KAPKB}, {"knpkn", FAM_KAPKB},
    {"kppkq", FAM_KPPKA}, {"kppkr", FAM_KPPKA}, {"kppkb", FAM_KPPKA}, {"kppkn", FAM_KPPKA},
    {"kqqkp", FAM_KAAKP}, {"kqrkp", FAM_KABKP}, {"kqbkp", FAM_KABKP}, {"kqnkp", FAM_KABKP},
    {"krrkp", FAM_KAAKP}, {"krbkp", FAM_KABKP}, {"krnkp", FAM_KABKP}, {"kbbkp", FAM_KAAKP},
    {"kbnkp", FAM_KABKP}, {"knnkp", FAM_KAAKP},
    {"kqpkp", FAM_KAPKP}, {"krpkp", FAM_KAPKP}, {"kbpkp", FAM_KAPKP}, {"knpkp", FAM_KAPKP},
    {"kppkp", FAM_KPPKP}, {"kpppk", FAM_KPPPK},
};
// clang-format on

struct egkey_builder {
    egkey_builder() {
        // The loop runs one past the named endgames: the spare entry at index EGKEY_COUNT gets its
        // id, status and path index but no name or family data.
        for (i32 i = 0; i <= EGKEY_COUNT; ++i) {
            egkey_entry& e = egkey[i];
            e.id = i;
            e.status.store(EG_ON_DISK, std::memory_order_relaxed);
            e.path_index = 0;
            if (i == EGKEY_COUNT) continue;
            const tb_family_info& f = tb_families[EG_DEFS[i].family];
            e.name = EG_DEFS[i].name;
            e.maxindex = f.maxindex;
            e.slices = f.slices;
            e.indextopc = f.indextopc;
            e.pctoindex = f.pctoindex;
        }
    }
};

// Id of the last successful lookup, shared by all threads with relaxed loads and stores; it is
// only a hint and is checked by name before it is used.
std::atomic<i32> remembered_id{0};

// A piece code is its letter's index here, so 1 is p and 6 is k; strchr on this string gives the
// code back.
constexpr char PIECE_LETTERS[] = "-pnbrqk";

}  // namespace

egkey_entry egkey[EGKEY_COUNT + 1];
static const egkey_builder egkey_built;

// Exchange sort of a zero-terminated piece list into descending code order, swapping squares
// alongside so each square stays with its piece; pieces 6,1,4 become 6,4,1.
void sortlists(u32* squares, u8* pieces) {
    for (u32 i = 0; pieces[i]; ++i)
        for (u32 j = i + 1; pieces[j]; ++j)
            if (pieces[j] > pieces[i]) {
                std::swap(pieces[i], pieces[j]);
                std::swap(squares[i], squares[j]);
            }
}

bool egtb_get_id(const u8* wp, const u8* bp, i32* id) {
    char name[16];
    u32 n = 0;
    for (const u8* side : {wp, bp})
        for (u32 i = 0; side[i]; ++i) {
            // A code above 6 has no letter in PIECE_LETTERS, so it fails the lookup as well.
            if (n >= 6 || side[i] > 6) return false;   // more men than any endgame holds
            name[n++] = PIECE_LETTERS[side[i]];
        }
    name[n] = '\0';
    // The range check keeps a stored id from indexing past the named entries.
    i32 last = remembered_id.load(std::memory_order_relaxed);
    if (last >= 0 && last < EGKEY_COUNT && std::strcmp(name, egkey[last].name) == 0) {
        *id = last;
        return true;
    }
    i32 found = egtb_id_of_name(name);
    if (found < 0) return false;
    remembered_id.store(found, std::memory_order_relaxed);
    *id = found;
    return true;
}

// Splits a name at its second k: letters before it go to wp, the rest to bp, each as piece codes
// ending in 0, so krkp gives 6,4,0 and 6,1,0. A letter not in PIECE_LETTERS is stored as 0, and n
// + 1 < TB_LIST keeps room for the terminator.
void strto_pclist(const char* name, u8* wp, u8* bp) {
    u8* out = wp;
    u32 n = 0;
    for (const char* c = name; *c && n + 1 < TB_LIST; ++c) {
        if (*c == 'k' && c != name && out == wp) {
            out[n] = 0;
            out = bp;
            n = 0;
        }
        const char* at = std::strchr(PIECE_LETTERS, *c);
        out[n++] = static_cast<u8>(at && *c ? at - PIECE_LETTERS : 0);
    }
    out[n] = 0;
    // A name with only one king leaves bp empty.
    if (out == wp) bp[0] = 0;
}

// Exact, case-sensitive match against the named entries only; returns -1 when nothing matches.
i32 egtb_id_of_name(const char* name) {
    for (i32 i = 0; i < EGKEY_COUNT; ++i)
        if (std::strcmp(name, egkey[i].name) == 0) return i;
    return -1;
}

}  // namespace dravona
