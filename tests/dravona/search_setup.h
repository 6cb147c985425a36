// The search's tables, set up once for the tests that search.
#pragma once

#include "base/settings.h"
#include "search/history.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/transposition.h"
#include "search/variation.h"

namespace dravona::test {

inline void search_tables_setup() {
    histheur_table_init();
    redukt_init();
    variation_manager_init();
    sheet_system_init();
    // Allocation happens only while TR.pods is null, so later calls keep the tables already
    // allocated instead of allocating them again.
    if (!TR.pods) {
        ram_sizes small = {12, 6, 8, 10, 12};
        RAM_alloc(&RAM_size, small);
        RAM = small;
    }
    GUI_mode = MODE_UCI;
    Rootupdates = 0;
    Ponder = 0;
}

// Empties the tables below so entries left by one search do not carry into the next, while the
// allocation made by search_tables_setup stays.
inline void search_tables_fresh() {
    transref_clear();
    histheur_table_clear();
    killer_table_clear_all();
    eval_tab_clear();
    mat_tab_clear();
    pawntab_clear();
}

}  // namespace dravona::test
