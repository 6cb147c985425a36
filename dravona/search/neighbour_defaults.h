// Least stand-ins for the settings and services of the interface and
// tablebase subsystems that the search reads, until those subsystems provide
// them; each keeps the documented default.
#pragma once

#include <cstdio>

#include "board/types.h"

namespace dravona::nb {

inline int GUI_mode = 0;           // 0 console, 1 xboard, 3 UCI
inline int Ponder = 0;
inline int TR_use = 1;
inline int NULLMOVE_ON = 1;
inline int USE_LEARNED = 0;
inline int Learn = 0;
inline const char* Learn_filename = "learn.epd";
inline int Analysis_mode = 0;
inline int Request_cores = 1;
inline int Mutelevel = 0;
inline int TB_on = 0;
inline int TB_cache_on = 0;

inline u64 tb_indexmemory() { return 0; }

// Tells the user a message the way a console engine does.
inline void warn_user(const char*, const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace dravona::nb

#include <cstring>

namespace dravona::nb {

// Centipawns to evaluation units (1/256 pawn), truncated toward zero.
inline i32 ce2ev(i32 cp) { return static_cast<i32>(static_cast<i64>(cp) * 256 / 100); }
inline i32 ev2ce(i32 ev) { return static_cast<i32>(static_cast<i64>(ev) * 100 / 256); }

inline int isemptyline(const char* t) {
    if (!t) return 1;
    for (; *t; ++t)
        if (*t != ' ' && *t != '\t' && *t != '\n' && *t != '\r') return 0;
    return 1;
}

// Decimal text with digit groups.
inline char* llu2str(u64 n, char* buf) {
    char raw[32];
    const int len = std::snprintf(raw, sizeof raw, "%llu", static_cast<unsigned long long>(n));
    char* o = buf;
    for (int i = 0; i < len; ++i) {
        if (i && (len - i) % 3 == 0) *o++ = ',';
        *o++ = raw[i];
    }
    *o = 0;
    return buf;
}

// Coordinate text of a move ("e2e4", "e7e8q").
inline char* move_strcoor(char* buf, u32 move) {
    static const char promo[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};
    const u32 f = move & 63, t = (move >> 8) & 63, p = (move >> 6 & 3) == 3 ? (move >> 19) & 7 : 0;
    std::snprintf(buf, 8, "%c%u%c%u", 'a' + f % 8, f / 8 + 1, 'a' + t % 8, t / 8 + 1);
    if (promo[p]) {
        buf[4] = promo[p];
        buf[5] = 0;
    }
    return buf;
}

}  // namespace dravona::nb
