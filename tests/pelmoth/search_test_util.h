// A search context for tests: thread 0's context with root data, on the heap,
// and the tables a search needs.
#pragma once

#include <memory>

#include "pelmoth_test_util.h"
#include "search/root_moves.h"
#include "search/search_driver.h"
#include "search/tt.h"

namespace pelmoth_test {

inline void search_tables_ready() {
    init_tables();
    if (!tt_table) tt_resize(8);
}

inline std::unique_ptr<RootContext> search_context() {
    search_tables_ready();
    return std::make_unique<RootContext>();
}

}  // namespace pelmoth_test
