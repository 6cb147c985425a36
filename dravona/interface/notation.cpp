#include "interface/notation.h"

namespace dravona {

const char* parse_sq(const char* text, u32* sq) {
    if (text && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8') {
        *sq = static_cast<u32>(text[0] - 'a') + 8 * static_cast<u32>(text[1] - '1');
        return text + 2;
    }
    *sq = 128;
    return text;
}

}  // namespace dravona
