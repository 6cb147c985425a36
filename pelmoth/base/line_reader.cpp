/*
 * Reads one character at a time, so a longer line is consumed to its end while only the first size
 * - 1 characters are kept.
 */
#include "base/line_reader.h"

namespace pelmoth {

bool read_bounded_line(std::FILE* f, char* buf, int size) {
    int n = 0, c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n < size - 1) buf[n++] = c == 0 ? ' ' : static_cast<char>(c);
    }
    if (n > 0 && buf[n - 1] == '\r') --n;
    buf[n] = 0;
    return any;
}

}  // namespace pelmoth
