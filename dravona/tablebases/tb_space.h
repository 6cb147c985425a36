// Before a build of tablebases: which endgames it will make, how many bytes
// their files take, and whether the disk has room for them.
#pragma once

#include "base/types.h"

namespace dravona {

// Prints the endgames among ids 0 .. last - 1 that are not installed and the
// bytes of their files; refuses (false, with a message) when the free space
// of the main path, or of the working directory for the temporary slice
// files of endgames above `whole_tables_max` indexes, is short of it.
bool tb_build_plan_fits(int men, i32 last, const char* main_path, u32 whole_tables_max);

}  // namespace dravona
