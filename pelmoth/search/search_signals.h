// Words the front end writes and a running search reads at its time checks.
// They cross threads without a lock, so each is an atomic word.
#pragma once

#include <atomic>

#include "base/types.h"

namespace pelmoth {

// Command word of the search thread, written only while that thread waits
// for it. COMMAND_PONDERHIT is an order to start_search, never a word.
enum : i32 { COMMAND_SEARCH = 0, COMMAND_PONDER = 1, COMMAND_PONDERHIT = 2, COMMAND_QUIT = 4 };

inline std::atomic<i32> search_command{COMMAND_SEARCH};
inline std::atomic<bool> stop_search_flag{false};  // the global stop byte
inline std::atomic<bool> pondering{false};         // the ponder byte
inline std::atomic<bool> option_ponder{false};     // "Ponder"
inline std::atomic<i32> threads_in_use{1};         // "Threads", 1..16
inline std::atomic<i32> min_split_depth{6};        // "Minimum Split Depth", plies (4..10)

}  // namespace pelmoth
