#include <gtest/gtest.h>

#include "interface/startup.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    dravona::dravona_initialization();
    int rc = RUN_ALL_TESTS();
    dravona::dravona_done();
    return rc;
}
