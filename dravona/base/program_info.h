// The program's names: the short name, the version and the display name.
#pragma once

#include <cstddef>

namespace dravona {

constexpr std::size_t PROGRAM_NAME_SIZE = 256;
extern char Program_name[PROGRAM_NAME_SIZE];   // "Dravona v0.86" unless changed

const char* proginfo_name();           // "dravona"
const char* proginfo_version();        // "v0.86"
const char* proginfo_current_year();   // the build year
// Builds the display name from the short name and the version.
void program_name_init();

}  // namespace dravona
