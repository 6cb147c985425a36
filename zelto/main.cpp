// Zelto: start-up, then the line loop until the end of input.
#include <cpuid.h>
#include <cstdio>
#include <readline/history.h>

#include "bitboard.h"
#include "board.h"
#include "console.h"
#include "files.h"
#include "history.h"
#include "search.h"
#include "tt.h"
#include "uci.h"

int main() {
    using namespace zelto;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::printf("%s-%s\n", PROGRAM_NAME, PROGRAM_VERSION);
    std::printf("a UCI chess engine with a console\n\n");
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(edx & (1u << 26))) {
        std::fprintf(stderr, "Cannot start: sse2 not supported\n");
        return -1;
    }
    initBitboards();
    initCastlingKeys();
    static IniFile ini;
    if (ini.read("zelto.ini")) std::printf("inifile=%s\n", "zelto.ini");
    std::printf("\nallocating hash...");
    Tt& tt = Tt::instance();
    tt.resize(32768);
    std::printf("allocated %u bytes=%uMb\n", tt.byteSize(), tt.byteSize() >> 20);
    Search& search = Search::instance();
    search.rootBoard().setFen(START_POSITION);
    std::printf("starting threads...\n");
    search.startThreads();
    search.waitIdle();
    std::printf("\ninitialized\n");
    using_history();
    stifle_history(HISTORY_LINES);
    // The line loop fills the history from the file, which it reads under
    // the lock that sessions sharing the folder take to change it.
    const int rc = lineLoop();
    search.shutdown();
    return rc;
}
