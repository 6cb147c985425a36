// The tablebase probes against the test solver: a scratch directory with the
// solver's files of the 3-man endgames and the comparison of every position
// (of a stride) with the solver's value.
#pragma once

#include <gtest/gtest.h>

#include "tablebases/tb_cache.h"
#include "tablebases/tb_files.h"
#include "tablebases/tb_paths.h"
#include "tablebases/tb_probe.h"
#include "tb_compressor.h"
#include "tb_solver.h"
#include "tb_test_util.h"

namespace dravona::test {

constexpr const char* THREE_MEN[] = {"kqk", "krk", "kbk", "knk", "kpk"};

// One solver and its files for the whole test program.
struct SolvedFiles {
    EndgameSolver solver;
    ScratchDir dir;
    std::map<std::string, bytes> images;

    static SolvedFiles& get() {
        static SolvedFiles files;
        return files;
    }
    const bytes& add(const char* name) {
        auto it = images.find(name);
        if (it != images.end()) return it->second;
        bytes img = cached(name);
        write_file(dir.file(std::string(name) + ".dtb"), img);
        return images[name] = std::move(img);
    }
    void add_all_three_men() {
        for (const char* n : THREE_MEN) add(n);
    }
    // The compressed forms of every image written so far.
    void add_compressed(int scheme) {
        for (auto& [name, img] : images)
            write_file(dir.file(name + ".dtb.cp" + std::to_string(scheme)),
                       compress_dtb(scheme, img, egkey[egtb_id_of_name(name.c_str())].maxindex));
    }

private:
    SolvedFiles() { init_indexing(); }

    bytes cached(const char* name) { return solver.dtb_image(name); }
};

// The prober started on a directory with caches of the given budget.
struct Prober {
    char** paths;
    explicit Prober(const std::string& dir, i32 scheme = 0, u64 cache = u64{16} << 20) {
        paths = tbpaths_add(tbpaths_init(), dir.c_str());
        tb_init(0, scheme, paths);
        tbcache_init(cache, WDL_FRACTION);
    }
    ~Prober() {
        tbcache_done();
        tb_done();
        tbpaths_done(paths);
    }
};

struct Expected {
    u32 info, plies;
};

inline Expected expected_of(int side, int v) {
    if (v == 0) return {TBI_DRAW, 0};
    bool white_mates = (v > 0) == (side == 0);
    return {white_mates ? TBI_WMATE : TBI_BMATE, static_cast<u32>(v > 0 ? v : -v - 1)};
}

// Compares the probes with the solver for every legal state of the stride,
// as it stands and with the colours exchanged. Gives the states checked.
inline u64 check_endgame(const char* name, u32 stride, bool dtm, bool wdl_hard, bool wdl_soft) {
    SolvedFiles& f = SolvedFiles::get();
    std::vector<SolverMan> mat = EndgameSolver::material(name);
    const std::vector<short>& t = f.solver.solve(mat);
    int n = static_cast<int>(mat.size());
    u64 checked = 0;
    for (std::size_t s = 0; s < t.size(); s += stride) {
        if (t[s] == SV_ILLEGAL) continue;
        int side = static_cast<int>(s & 1), sq[5];
        std::size_t rest = s >> 1;
        for (int i = 0; i < n; ++i, rest /= 64) sq[i] = static_cast<int>(rest % 64);
        Expected want = expected_of(side, t[s]);
        for (int exchange = 0; exchange < 2; ++exchange) {
            u32 ws[TB_LIST], bs[TB_LIST];
            u8 wp[TB_LIST], bp[TB_LIST];
            u32 nw = 0, nb = 0;
            for (int i = 0; i < n; ++i) {
                bool white = (mat[i].white != 0) != (exchange != 0);
                u32 square = static_cast<u32>(exchange ? sq[i] ^ 56 : sq[i]);
                if (white) {
                    ws[nw] = square;
                    wp[nw++] = static_cast<u8>(mat[i].type);
                } else {
                    bs[nb] = square;
                    bp[nb++] = static_cast<u8>(mat[i].type);
                }
            }
            ws[nw] = bs[nb] = NO_SQ;
            wp[nw] = bp[nb] = 0;
            u32 pside = static_cast<u32>(side ^ exchange);
            u32 winfo = want.info;
            if (exchange && winfo != TBI_DRAW) winfo = 3 - winfo;
            tb_info_code info = 99;
            u32 plies = 99;
            if (dtm) {
                EXPECT_TRUE(tb_probe_hard(pside, NO_SQ, 0, ws, bs, wp, bp, &info, &plies)) << name << " " << s;
                if (info != winfo || plies != want.plies) {
                    ADD_FAILURE() << name << " state " << s << " exchange " << exchange << ": got "
                                  << info << "/" << plies << " want " << winfo << "/" << want.plies;
                    return checked;
                }
            }
            if (wdl_hard) {
                EXPECT_TRUE(tb_probe_WDL_hard(pside, NO_SQ, 0, ws, bs, wp, bp, &info));
                EXPECT_EQ(info, winfo) << name << " " << s;
            }
            if (wdl_soft) {
                EXPECT_TRUE(tb_probe_WDL_soft(pside, NO_SQ, 0, ws, bs, wp, bp, &info));
                EXPECT_EQ(info, winfo) << name << " " << s;
            }
            ++checked;
        }
    }
    return checked;
}

}  // namespace dravona::test
