#include "search/transposition.h"

namespace dravona {

// Least bodies until the learning file and the reports are built.
int learn_fromfile(const char*) { return 0; }
char* tra_show(char* buffer, std::size_t size, position_record*) {
    if (size) buffer[0] = 0;
    return buffer;
}
void tra_statreport(std::FILE*) {}

}  // namespace dravona
