/*
 * Builds the display name from the short name and the version.
 */
#include "base/program_info.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace dravona {

char Program_name[PROGRAM_NAME_SIZE] = "Dravona v0.86";

const char* proginfo_name() { return "dravona"; }
const char* proginfo_version() { return "v0.86"; }
// __DATE__ has the form "Mmm dd yyyy", so its last four characters are the year.
const char* proginfo_current_year() { return __DATE__ + std::strlen(__DATE__) - 4; }

void program_name_init() {
    std::snprintf(Program_name, sizeof Program_name, "%s %s", proginfo_name(), proginfo_version());
    // Capitalizes the first letter, giving "Dravona v0.86".
    Program_name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Program_name[0])));
}

}  // namespace dravona
