#include <gtest/gtest.h>

#include "interface/startup.h"
#include "base/counters.h"

// The unit tests need the constant tables only: no ini file, log or hash
// tables of the program's own start-up (tests that use tables size them).
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    dravona::constant_tables_init();
    dravona::global_counters_reset_all();
    return RUN_ALL_TESTS();
}
