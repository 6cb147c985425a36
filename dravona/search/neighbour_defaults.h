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
