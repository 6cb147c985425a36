// Pelmoth: builds its tables and answers on standard input.
#include <cstdio>

#include "init.h"

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    pelmoth::init_engine_tables();
    return 0;
}
