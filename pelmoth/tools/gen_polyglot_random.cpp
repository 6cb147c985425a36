// Writes pelmoth/book/polyglot_random.inc, the 781 keys that Polyglot book keys are
// made of, from the text table in data/ (lines of one hexadecimal word; lines
// starting with '#' are notes). Nothing is computed: the words keep their order.
//   pelmoth_gen_polyglot_random data/polyglot-random64.txt > pelmoth/book/polyglot_random.inc
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pelmoth_gen_polyglot_random <table.txt>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::uint64_t> keys;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string word, extra;
        if (!(words >> word) || word[0] == '#') continue;
        std::size_t used = 0;
        std::uint64_t value = 0;
        try {
            value = std::stoull(word, &used, 16);
        } catch (...) {
            used = 0;
        }
        if (used != word.size() || (words >> extra)) {
            std::cerr << "line " << number << " holds no single hexadecimal key\n";
            return 1;
        }
        keys.push_back(value);
    }
    if (keys.size() != 781) {
        std::cerr << "the table must hold 781 keys, not " << keys.size() << "\n";
        return 1;
    }
    std::printf("// Made by pelmoth/tools/gen_polyglot_random.cpp from data/polyglot-random64.txt.\n");
    std::printf("// Piece kinds x 64 squares (0-767), castling (768-771), en-passant file (772-779), side (780).\n");
    for (std::size_t i = 0; i < keys.size(); ++i)
        std::printf("0x%016llxull,%c", static_cast<unsigned long long>(keys[i]), i % 3 == 2 ? '\n' : ' ');
    std::printf("\n");
    return 0;
}
