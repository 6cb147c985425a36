#include "interface/startup.h"

int main() {
    dravona::dravona_initialization();
    dravona::dravona_done();
    return 0;
}
