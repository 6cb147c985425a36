/*
 * Holds the start values of the shared tablebase settings: tablebases off, caches on with 16 << 20
 * bytes, hard probes from depth 4, soft probes from depth 2, and empty paths.
 */
#include "tablebases/tb_settings.h"

namespace dravona {

std::atomic<i32> TB_on{0};
const i32 TB_pieces_used = 5;
std::atomic<i32> TB_cache_on{1};
std::atomic<u64> TB_cache_size{u64{16} << 20};
std::atomic<i32> TB_decoding_scheme{0};   // the generator writes uncompressed files
std::atomic<i32> TB_probing_hard_depth{4};
std::atomic<i32> TB_probing_soft_depth{2};

char tb_path_main[TB_PATH_SIZE] = "";
char tb_path_A[TB_PATH_SIZE] = "";
char tb_path_B[TB_PATH_SIZE] = "";
char tb_path_C[TB_PATH_SIZE] = "";
char tb_path_D[TB_PATH_SIZE] = "";

}  // namespace dravona
