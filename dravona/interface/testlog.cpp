#include "interface/testlog.h"

namespace dravona {

testlog_ring glob_testlog{};

void testlog_clear(testlog_ring* log) { *log = testlog_ring{}; }
void testlog_add(testlog_ring*, double, u32, u32, u32) {}
int testlog_iterations(const testlog_ring*) { return 0; }
int testlog_repeated_solutions(position_record*, const testlog_ring*) { return 0; }

}  // namespace dravona
