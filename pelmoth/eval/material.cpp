/*
 * Builds the material entry of a position: phase, middle-game and null-move flags, space weight,
 * the blended imbalance, per-side scale factors and an optional endgame function. probe_material
 * keys entries by the material key mixed with the bishop-colour mask, returns a matching entry as
 * it is, and otherwise rebuilds the slot from the piece counts. The imbalance is scaled by the
 * material_scale helpers, while few_pieces_scale, scale_without_pawns and the bishop-mask rule set
 * the factors evaluate applies later. init_endgame_registry must run first: it fills the registry
 * and the bishop_pair_bonus table both read here.
 */
#include "eval/material.h"

#include "eval/endgame.h"
#include "board/tables.h"

namespace pelmoth {

// Indexed by the four-bit bishop-colour mask: (81, 113) for masks 3, 7 and 11, its negative for
// 12, 13 and 14, zero otherwise.
PackedScore bishop_pair_bonus[16];

namespace {

struct RegistryEntry {
    u32 key;
    EndgameFunction function;
    u32 flags;  // material-entry flags the function brings along
};

// init_endgame_registry fills 21 of the 32 slots: ten colour pairs and the single KPKP entry.
RegistryEntry registry[32];
int registry_count = 0;

// Counts of one side's men.
struct Side {
    int P, N, B, R, Q;
    int minors() const { return N + B; }
    int units() const { return N + B + 2 * R + 4 * Q; }  // in minor units
    // Starting material is 64 per side: 4 × 4 minors, 12 × 2 rooks and 24 for the queen, so both
    // sides together reach 128.
    int phase_units() const { return 4 * (N + B) + 12 * R + 24 * Q; }
    int value() const { return 3 * (N + B) + 5 * R + 9 * Q; }
    bool only(int n, int b, int r, int q) const { return N == n && B == b && R == r && Q == q; }
    bool two_minors() const { return minors() == 2 && R == 0 && Q == 0; }
    bool rook_and_minor() const { return R == 1 && minors() == 1 && Q == 0; }
    bool three_minors() const { return minors() == 3 && R == 0 && Q == 0; }
};

Side side_of(const Position& pos, u32 c) {
    return {pos.count[make_piece(PAWN, c)], pos.count[make_piece(KNIGHT, c)], pos.count[make_piece(BISHOP, c)],
            pos.count[make_piece(ROOK, c)], pos.count[make_piece(QUEEN, c)]};
}

// The side is scaled only against T of 2 or 3 units; rook and bishop against a lone rook gives 13.
int scale_no_pawn_units3(const Side& we, const Side& they, u32 mask) {
    const int T = they.units();
    if (T == 3) return 26;
    if (T != 2) return 128;
    if (we.three_minors()) {
        if (they.R == 1) return we.B >= 2 ? 90 : we.N >= 2 ? 26 : 128;
        return they.N == 2 && we.B >= 2 ? 51 : 26;
    }
    if (we.rook_and_minor()) {
        if (they.R == 1) return 13;
        if (they.N == 2 && we.B == 1) return 77;
        // Masks 6 and 9 are the cases few_pieces_scale calls opposite.
        if (they.N == 1 && they.B == 1 && we.B == 1 && (mask == 6 || mask == 9)) return 90;
        return 26;
    }
    return 128;
}

int scale_no_pawn_units4(const Side& we, const Side& they) {
    const int T = they.units();
    if (we.only(0, 0, 0, 1)) {
        // T 2 with one knight is knight and bishop; with no knight it is two bishops or a rook.
        if (T == 2) return they.N == 2 ? 26 : they.N == 1 ? 102 : 90;
        return T == 3 || T == 4 ? 13 : 128;
    }
    if (we.R == 2 && we.minors() == 0 && we.Q == 0) {
        if (T == 2 && they.two_minors()) return 90;
        return T == 3 || T == 4 ? 26 : 128;
    }
    if (we.R == 1 && we.minors() == 2) {
        if (T == 3) return they.rook_and_minor() ? 38 : they.three_minors() ? 26 : 128;
        return T == 4 ? 26 : 128;
    }
    if (we.minors() == 4) {
        if (T == 3) return they.rook_and_minor() ? 51 : they.three_minors() ? 26 : 128;
        if (T == 4) return they.Q == 1 && they.units() == 4 ? 102 : 13;
    }
    return 128;
}

// Their composition at T = 4: queen, two rooks, rook and two minors, four minors.
enum class Four { Queen, TwoRooks, RookTwoMinors, FourMinors, Other };
Four four_of(const Side& s) {
    if (s.only(0, 0, 0, 1)) return Four::Queen;
    if (s.R == 2 && s.minors() == 0 && s.Q == 0) return Four::TwoRooks;
    if (s.R == 1 && s.minors() == 2 && s.Q == 0) return Four::RookTwoMinors;
    if (s.minors() == 4 && s.R == 0 && s.Q == 0) return Four::FourMinors;
    return Four::Other;
}
// Their composition at T = 5: queen and minor, rook and three minors, two rooks and minor.
enum class Five { QueenMinor, RookThreeMinors, TwoRooksMinor, Other };
Five five_of(const Side& s) {
    if (s.Q == 1 && s.minors() == 1 && s.R == 0) return Five::QueenMinor;
    if (s.R == 1 && s.minors() == 3 && s.Q == 0) return Five::RookThreeMinors;
    if (s.R == 2 && s.minors() == 1 && s.Q == 0) return Five::TwoRooksMinor;
    return Five::Other;
}

int scale_no_pawn_units5(const Side& we, const Side& they) {
    const int T = they.units();
    const Four f = four_of(they);
    if (we.Q == 1 && we.minors() == 1 && we.R == 0) {
        if (T == 5) return 13;
        if (T == 4) return f == Four::TwoRooks ? (we.B ? 90 : 38) : 26;
    } else if (we.R == 1 && we.minors() == 3 && we.Q == 0) {
        if (T == 4) return f == Four::Queen ? 115 : f == Four::TwoRooks ? 90 : f == Four::RookTwoMinors ? 38 : f == Four::FourMinors ? 13 : 128;
        if (T == 5) return 26;
    } else if (we.R == 2 && we.minors() == 1 && we.Q == 0) {
        if (T == 4) return f == Four::Queen ? (we.B ? 102 : 90) : f == Four::TwoRooks ? 38 : f == Four::RookTwoMinors ? 26 : f == Four::FourMinors ? 13 : 128;
        if (T == 5) return 13;
    }
    return 128;
}

int scale_no_pawn_units6(const Side& we, const Side& they) {
    const int T = they.units();
    const Four f = four_of(they);
    const Five v = five_of(they);
    // Equal units (T = 6) scale by 13 only for these four compositions; three
    // rooks or six minors stay unscaled.
    const bool rooksAndMinors = (we.R == 2 && we.minors() == 2 && we.Q == 0) || (we.R == 1 && we.minors() == 4 && we.Q == 0);
    if (we.Q == 1 && we.R == 1 && we.minors() == 0) {
        if (T == 4) return f == Four::TwoRooks ? 38 : f == Four::RookTwoMinors ? 77 : f == Four::Queen ? 128 : f == Four::FourMinors ? 26 : 128;
        if (T == 5) return they.R || they.Q ? 13 : 128;
        if (T == 6) return 13;
    } else if (rooksAndMinors) {
        if (T == 5) return v == Five::RookThreeMinors ? 13 : v == Five::TwoRooksMinor ? 26 : v == Five::QueenMinor ? 90 : 128;
        if (T == 6) return 13;
    } else if (we.Q == 1 && we.minors() == 2 && we.R == 0) {
        if (T == 4) return f == Four::FourMinors ? 64 : 128;
        if (T == 5) return v == Five::TwoRooksMinor ? 26 : v == Five::RookThreeMinors ? 13 : v == Five::QueenMinor ? 26 : 128;
        if (T == 6) return 13;
    }
    return 128;
}

// U 0 or 1, a bare king or one minor, scales to 0; above six units the factor follows the value
// difference: queen, rook and minor (17) against two rooks (10) is d 7, so 115.
int scale_no_pawn(const Side& we, const Side& they, u32 mask) {
    const int U = we.units(), T = they.units();
    switch (U) {
        case 0:
        case 1: return 0;
        case 2:
            // Two knights against a bare king scale to 0; other two-unit sides against a bare king
            // stay at 128.
            if (T == 0) return we.N == 2 ? 0 : 128;
            if (T == 1) return they.N == 1 ? (we.R == 1 ? 26 : we.B == 2 ? 102 : 13) : 13;
            return T == 2 ? 13 : 128;
        case 3: return scale_no_pawn_units3(we, they, mask);
        case 4: return scale_no_pawn_units4(we, they);
        case 5: return scale_no_pawn_units5(we, they);
        case 6: return scale_no_pawn_units6(we, they);
        default: {
            const int d = we.value() - they.value();
            return d <= 1 ? 13 : d == 2 ? 26 : d == 3 ? 51 : d == 4 ? 90 : 115;
        }
    }
}

// Reached only for a side with exactly one pawn, as material_scale sends pawnless sides elsewhere
// and its callers pass at most one.
int scale_one_pawn(const Side& we, const Side& they) {
    const int U = we.units(), T = they.units();
    if (T == 1 && U == 1) return 38;
    if (T == 1 && U == 2) {
        if (we.R == 1) return 90;
        if (we.N == 2) return they.P ? 64 : 38;
    }
    if (U == 2 && T == 2) {
        if (we.R == 1 && they.R == 1) return 102;
        if ((we.R == 1 || we.two_minors()) && they.two_minors()) return 51;
    }
    if (U == 4 && T == 4 && they.Q == 1) return 90;
    // Equal units of three or more: 38 while they still have a minor, else 64.
    if (U == T && U >= 3) return they.minors() ? 38 : 64;
    return 128;
}

// Scale of a side with at most one pawn, 128 meaning unscaled.
int material_scale(const Side& we, const Side& they, u32 mask) {
    return we.P == 0 ? scale_no_pawn(we, they, mask) : scale_one_pawn(we, they);
}

// Few pieces left: both factors by the pairs of pieces.
int few_pieces_scale(const Side& w, const Side& b, u32 mask) {
    // m is the larger pawn count. Pawns only gives (24 − m) × 8, so four pawns give 160, above the
    // unscaled 128.
    const int m = w.P > b.P ? w.P : b.P;
    const int pieces = w.minors() + w.R + w.Q + b.minors() + b.R + b.Q;
    const bool opposite = mask == 6 || mask == 9;
    if (pieces == 0) return (24 - m) * 8;
    // Two pieces, one per side: opposite bishops with m 3 give 60, same-coloured bishops with m 3
    // give 126.
    if (pieces == 2 && w.units() && b.units()) {
        if (w.Q && b.Q) return 112 + m;
        if (w.R && b.R) return 96 + 2 * m;
        if (w.B && b.B) return opposite ? 48 + 4 * m : 120 + 2 * m;
        if (w.N && b.N) return 128 + m;
        return 128;
    }
    if (pieces == 4 && w.only(0, 1, 1, 0) && b.only(0, 1, 1, 0) && opposite) return 112 + m;
    return 128;
}

void set_function(MaterialEntry& e, EndgameFunction f, bool keepRegistered) {
    // With keepRegistered an already attached function, such as one from the registry, is kept.
    if (!(keepRegistered && e.function)) e.function = f;
}

// Scale for a side without pawns whose pieces may not suffice (rules 5 and 6).
void scale_without_pawns(const Position& pos, u32 us, const Side& we, const Side& they,
                         u8& scale, bool anyQueen) {
    const int units = we.phase_units();
    // Eight phase units are exactly two minors: two knights, or two bishops not covering both
    // square colours, scale to 0.
    if (units == 8) {
        const Bitboard bishops = pos.pieces[make_piece(BISHOP, us)];
        const bool bothColours = (bishops & light_squares_bb) && (bishops & dark_squares_bb);
        if (we.N == 2 || (we.B == 2 && !bothColours)) scale = 0;
        return;
    }
    // With a queen anywhere on the board nothing further is scaled here.
    if (anyQueen) return;
    int w = score_eg(pos.state->material[us]);
    w = w < 0 ? -w : w;
    int b = score_eg(pos.state->material[us ^ 1]);
    // Their endgame material less 280 per pawn of theirs; if our lead stays under 867, the side
    // scales to 0 when the sides are equal or ours is under 1459, and otherwise by its bishops:
    // none 16, one 32, two 64, three or more 128.
    b = (b < 0 ? -b : b) - 280 * they.P;
    if (w - b < 867) {
        if (w == b || w < 1459)
            scale = 0;
        else
            scale = static_cast<u8>(we.B >= 3 ? 128 : 128 >> (3 - we.B));
    }
}

void apply_function_rules(MaterialEntry& e, const Position& pos, const Side& w, const Side& b) {
    const int wU = w.phase_units(), bU = b.phase_units();
    const u32 mask = pos.state->bishopColours;
    const bool anyQueen = w.Q || b.Q;
    // A bare white king against more than seven black phase units gets the mating function unless
    // one is attached, and returns before any scaling.
    if (wU == 0 && w.P == 0) {
        if (bU > 7) {
            set_function(e, eval_mate_lone_king<BLACK>, true);
            e.flags |= MATERIAL_OWN_CHECK_INFO;
            return;
        }
        // Black with only two or more pawns against the bare king takes the pawn function
        // outright, replacing any registry function.
        if (bU == 0 && b.P >= 2) {
            e.function = eval_pawns_vs_bare_king<BLACK>;
            return;
        }
    }
    const bool whiteBare = wU == 0 && w.P == 0;
    if (!whiteBare && bU == 0 && b.P == 0) {
        if (wU > 7) {
            set_function(e, eval_mate_lone_king<WHITE>, true);
            e.flags |= MATERIAL_OWN_CHECK_INFO;
            return;
        }
        if (wU == 0 && w.P >= 2) {
            e.function = eval_pawns_vs_bare_king<WHITE>;
            return;
        }
    }
    // Minors only and no pawns: at most one minor each (under 5 units) gets eval_minors_no_pawns;
    // up to two each, with no function yet, is scored by eval_draw.
    if (!w.P && !b.P && !w.R && !b.R && !w.Q && !b.Q) {
        if (wU < 5 && bU < 5) {
            e.function = eval_minors_no_pawns;
            e.flags |= MATERIAL_OWN_CHECK_INFO;
            return;
        }
        if (w.minors() <= 2 && b.minors() <= 2 && !e.function) {
            e.function = eval_draw;
            return;
        }
    }
    // A side with exactly one minor turns the lazy exit off; with a single bishop and pawns it
    // also tries scale_wrong_bishop.
    if (bU == 4) {
        e.flags |= MATERIAL_NO_LAZY;
        if (b.B == 1 && b.P) set_function(e, scale_wrong_bishop, true);
    }
    if (wU == 4) {
        e.flags |= MATERIAL_NO_LAZY;
        if (w.B == 1 && w.P) set_function(e, scale_wrong_bishop, true);
    }
    bool skipToBishops = false;
    if (!w.P) {
        // A lone queen against rook and pawns takes scale_kqkrp and skips straight to the
        // bishop-mask rule.
        if (wU == 24 && w.Q == 1 && b.only(0, 0, 1, 0) && b.P >= 1) {
            e.function = scale_kqkrp<WHITE>;
            skipToBishops = true;
        } else {
            scale_without_pawns(pos, WHITE, w, b, e.scaleWhite, anyQueen);
        }
    }
    if (!skipToBishops && !b.P) {
        if (bU == 24 && b.Q == 1 && w.only(0, 0, 1, 0) && w.P >= 1)
            e.function = scale_kqkrp<BLACK>;
        else
            scale_without_pawns(pos, BLACK, b, w, e.scaleBlack, anyQueen);
    }
    if (mask == 6 || mask == 9) {
        int s;
        const bool onlyBishops = w.only(0, 1, 0, 0) && b.only(0, 1, 0, 0);
        // Masks 6 and 9 give a shared factor to any side still at 128: 128 with a queen on board,
        // 16 or 64 for bishops only as one pawn or more remain, else phase/2 + 64, so phase 40
        // gives 84.
        if (anyQueen) s = 128;
        else if (onlyBishops) s = w.P + b.P == 1 ? 16 : 64;
        else s = e.phase / 2 + 64;
        if (e.scaleWhite == 128) e.scaleWhite = static_cast<u8>(s);
        if (e.scaleBlack == 128) e.scaleBlack = static_cast<u8>(s);
    }
}

void add_registry(const char* men, EndgameFunction white, EndgameFunction black, u32 flags = 0) {
    // The black entry keys the same men with the colours swapped.
    registry[registry_count++] = {material_key_of(men, false), white, flags};
    if (black) registry[registry_count++] = {material_key_of(men, true), black, flags};
}

const RegistryEntry* registry_find(u32 materialKey) {
    for (int i = 0; i < registry_count; ++i)
        if (registry[i].key == materialKey) return &registry[i];
    return nullptr;
}

}  // namespace

u32 material_key_of(const char* men, bool swapColours) {
    int n[16] = {};
    u32 key = 0;
    int kings = 0;
    for (const char* p = men; *p; ++p) {
        if (*p == 'K') ++kings;
        // The colour switches at the second K: in KRPKR the first three men are White, the last
        // two Black.
        const u32 colour = static_cast<u32>(kings >= 2) ^ (swapColours ? 1u : 0u);
        const u32 code = make_piece(piece_type(char_to_piece(*p)), colour);
        // Each man XORs the table value for its next count, so the key depends on the counts and
        // not on the order of the string.
        key ^= static_cast<u32>(zobrist_psq[code][++n[code]]);
    }
    return key;
}

void init_endgame_registry() {
    // Reset first so a repeated call rebuilds the registry rather than appending to it.
    registry_count = 0;
    add_registry("KRPPKRP", eval_krppkrp<WHITE>, eval_krppkrp<BLACK>);
    add_registry("KBPKB", eval_kbpkb<WHITE>, eval_kbpkb<BLACK>);
    add_registry("KRPKR", eval_krpkr<WHITE>, eval_krpkr<BLACK>);
    add_registry("KBBKN", eval_kbbkn<WHITE>, eval_kbbkn<BLACK>);
    add_registry("KBNK", eval_kbnk<WHITE>, eval_kbnk<BLACK>);
    add_registry("KRKP", eval_krkp<WHITE>, eval_krkp<BLACK>);
    add_registry("KRKN", eval_krkn<WHITE>, eval_krkn<BLACK>);
    add_registry("KNPK", eval_knpk<WHITE>, eval_knpk<BLACK>, MATERIAL_OWN_CHECK_INFO);  // refreshes it itself
    add_registry("KQKP", eval_kqkp<WHITE>, eval_kqkp<BLACK>);
    add_registry("KPK", eval_kpk<WHITE>, eval_kpk<BLACK>);
    // One function serves KPKP for both colours.
    add_registry("KPKP", eval_kpkp, nullptr);
    for (u32 mask = 0; mask < 16; ++mask) {
        bishop_pair_bonus[mask] = 0;
        if (mask == 3 || mask == 7 || mask == 11) bishop_pair_bonus[mask] = make_score(81, 113);
        if (mask == 12 || mask == 13 || mask == 14) bishop_pair_bonus[mask] = -make_score(81, 113);
    }
}

EndgameFunction registry_lookup(u32 materialKey) {
    const RegistryEntry* r = registry_find(materialKey);
    return r ? r->function : nullptr;
}

MaterialEntry* probe_material(const Position& pos, MaterialEntry* table) {
    const PositionState& st = *pos.state;
    // Mixing in the bishop mask gives each bishop-colour pattern its own entry for the same men.
    const u32 key = st.materialKey ^ static_cast<u32>(zobrist_castle[st.bishopColours & 15]);
    MaterialEntry& e = table[key & (MATERIAL_TABLE_SIZE - 1)];
    if (e.key == key && key != 0) return &e;  // a zero key is never trusted: fresh slots hold it
    // A miss rebuilds the slot from scratch, replacing whatever entry held it.
    e = MaterialEntry{};
    e.key = key;
    e.scaleWhite = e.scaleBlack = 128;
    const Side w = side_of(pos, WHITE), b = side_of(pos, BLACK);
    // Phase units counted from the men, so that promoted material cannot carry
    // from one byte of the packed weight into the next.
    const int p = w.phase_units() + b.phase_units();
    // Full starting material gives exactly 128; extra pieces from promotion are capped there.
    e.phase = p >= 128 ? 128 : p;
    if (e.phase > 103) {
        const int minors = w.minors() + b.minors();
        // Space weight is the square of all minors on the board, so eight minors give 64; it is
        // set only above phase 103.
        e.spaceWeight = static_cast<u16>(minors * minors);
        e.flags = MATERIAL_MIDDLE_GAME;
    } else if (e.phase > 68) {
        e.flags = MATERIAL_MIDDLE_GAME;
    }
    u32 sum = static_cast<u32>(st.material[0]) + static_cast<u32>(st.material[1]) +
              static_cast<u32>(bishop_pair_bonus[st.bishopColours & 15]);
    // Packed additions go through u32 so carries between the halves wrap with defined arithmetic.
    auto add = [&sum](int times, PackedScore x) { sum += static_cast<u32>(times) * static_cast<u32>(x); };
    add(w.P - b.P, make_score(3, 8));
    // Knights gain (3, 12) per own pawn less (15, 60): with 8 pawns a knight adds (9, 36), with 5
    // nothing.
    add(w.N, static_cast<PackedScore>(static_cast<u32>(w.P) * static_cast<u32>(make_score(3, 12)) - static_cast<u32>(make_score(15, 60))));
    add(-b.N, static_cast<PackedScore>(static_cast<u32>(b.P) * static_cast<u32>(make_score(3, 12)) - static_cast<u32>(make_score(15, 60))));
    // Rooks mirror this: a white rook with 8 pawns costs (36, 9), with 5 nothing.
    add(-w.R, static_cast<PackedScore>(static_cast<u32>(w.P) * static_cast<u32>(make_score(12, 3)) - static_cast<u32>(make_score(60, 15))));
    add(b.R, static_cast<PackedScore>(static_cast<u32>(b.P) * static_cast<u32>(make_score(12, 3)) - static_cast<u32>(make_score(60, 15))));
    if (w.R >= 2) add(-1, make_score(46, 77));
    if (b.R >= 2) add(1, make_score(46, 77));
    // Queen plus rook count also reaches 2 with two rooks, so a rook pair pays both this and the
    // penalty above.
    if (w.Q + w.R >= 2) add(-1, make_score(23, 39));
    if (b.Q + b.R >= 2) add(1, make_score(23, 39));
    if (w.minors() > b.minors()) add(1, make_score(20, 45));
    if (w.minors() < b.minors()) add(-1, make_score(20, 45));
    const int imb = static_cast<std::int16_t>(blend(static_cast<PackedScore>(sum), e.phase));
    const u32 mask = st.bishopColours & 15;
    // Factors only for sides with at most one pawn; the imbalance takes the factor of the side it
    // favours, so imb 300 with mW 26 becomes 60.
    const int mW = w.P <= 1 ? material_scale(w, b, mask) : 128;
    const int mB = b.P <= 1 ? material_scale(b, w, mask) : 128;
    e.imbalance = static_cast<std::int16_t>(imb * (imb > 0 ? mW : mB) / 128);
    // Four or fewer pieces overall sets both scale factors from few_pieces_scale; the rules
    // applied below may still change them.
    if (w.minors() + w.R + w.Q + b.minors() + b.R + b.Q <= 4)
        e.scaleWhite = e.scaleBlack = static_cast<u8>(few_pieces_scale(w, b, mask));
    const int wU = w.phase_units(), bU = b.phase_units();
    // Null-move flags: more than one minor's worth, or a single minor when both sides keep five or
    // more pawns.
    if (wU > 4 || (wU == 4 && w.P >= 5 && b.P >= 5)) e.flags |= MATERIAL_NULL_WHITE;
    if (bU > 4 || (bU == 4 && w.P >= 5 && b.P >= 5)) e.flags |= MATERIAL_NULL_BLACK;
    const int men = w.P + w.minors() + w.R + w.Q + b.P + b.minors() + b.R + b.Q + 2;
    // Men include both kings; up to seven, the registry is probed with the plain material key,
    // without the bishop mask.
    if (men <= 7) {
        if (const RegistryEntry* r = registry_find(st.materialKey)) {
            e.function = r->function;
            e.flags |= MATERIAL_NO_LAZY | r->flags;
        }
    }
    // The rules run last so they can add or replace functions and scale factors over the
    // registry's choice.
    apply_function_rules(e, pos, w, b);
    return &e;
}

}  // namespace pelmoth
