// Zobrist keys, pawn key and material signature: the random tables behind the
// three fingerprints of a position and their incremental updates.
#pragma once

#include "base/types.h"

namespace dravona {

struct position_record;

constexpr u32 RNDORG_SIZE = 4000;
extern const u32 rndorg[RNDORG_SIZE];
extern u32 trurand_index;

extern u64 hash_piece[16][64];
extern u64 hash_dynamic[256];
extern u64 hashstat_wOO, hashstat_wOOO, hashstat_bOO, hashstat_bOOO;

// Material-signature words by (count << 4) | (kind << 1) | side. Counts run
// 0..10: ten of one kind (two originals and eight promotions) is the most a
// side can reach.
constexpr u32 MATSIG_MAX_COUNT = 10;
extern u32 Matsig[(MATSIG_MAX_COUNT + 1) << 4];
extern u32 Matsig_different_colors;

constexpr u64 LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;
constexpr u64 DARK_SQUARES = 0xAA55AA55AA55AA55ULL;

void hash_rnd_init();
u32 material_sig_init();
u32 material_sig_getrandom();

inline u32 hash_piece_index(u32 byte) { return (byte & 7) | ((byte >> 4) & ~7u); }
inline u32 hash_dynamic_index(u32 ep_sq, u32 castling) {
    return ((ep_sq == NO_SQ ? 8 : (ep_sq & 7)) << 4) | (castling & 15);
}
inline u32 matsig_index(u32 count, u32 kind, u32 side) {
    return ((count < MATSIG_MAX_COUNT ? count : MATSIG_MAX_COUNT) << 4) | (kind << 1) | side;
}

void hash_update_static(u64* key, u32 move);
void hash_update_dynamic(u64* key, u32 old_ep, u32 new_ep, u32 old_castling, u32 new_castling);
void hashpawn_update(u64* pawn_key, u32 move);
void hashpawn_set(u64* pawn_key, const u8* board);
u32 create_material_signature(const position_record& pos);

inline u32 hk_lo(u64 key) { return static_cast<u32>(key); }
inline u32 hk_lower32(u64 key) { return static_cast<u32>(key); }
inline u32 hk_hi(u64 key) { return static_cast<u32>(key >> 32); }
inline u32 hk_upper32(u64 key) { return static_cast<u32>(key >> 32); }

}  // namespace dravona
