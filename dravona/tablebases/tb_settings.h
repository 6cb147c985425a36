// Tablebase settings shared by the options, the ini file, the search and the
// prober. They change only while no search runs; the search threads read them.
#pragma once

#include <atomic>

#include "base/types.h"

namespace dravona {

constexpr std::size_t TB_PATH_SIZE = 1024 + 1;

extern std::atomic<i32> TB_on;                  // tablebases in use ("use_tablebase")
extern const i32 TB_pieces_used;                 // largest number of men probed (5)
extern std::atomic<i32> TB_cache_on;            // block caches in use ("tb_cache")
extern std::atomic<u64> TB_cache_size;          // cache budget in bytes
extern std::atomic<i32> TB_decoding_scheme;     // compression scheme of the files
extern std::atomic<i32> TB_probing_hard_depth;  // depth from which WDL probes may read files
extern std::atomic<i32> TB_probing_soft_depth;  // depth from which WDL probes use the caches

// Directories searched for the files: the main one first, then four more.
extern char tb_path_main[TB_PATH_SIZE];
extern char tb_path_A[TB_PATH_SIZE];
extern char tb_path_B[TB_PATH_SIZE];
extern char tb_path_C[TB_PATH_SIZE];
extern char tb_path_D[TB_PATH_SIZE];

}  // namespace dravona
