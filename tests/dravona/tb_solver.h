// Test-only endgame solver, written apart from the engine: plain arrays, its
// own move rules, values found ply by ply from the mates outward. It shares
// only the index functions, to place its values where the files keep them.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tablebases/egkey.h"
#include "tablebases/tb_types.h"
#include "tb_compressor.h"

namespace dravona::test {

// Value from the side to move's view: v > 0 wins in v plies, v < 0 loses in
// -v - 1 plies, 0 draws.
constexpr int SV_ILLEGAL = 30000;
constexpr int SV_UNKNOWN = -30000;

struct SolverMan {
    int white;   // 1 White, 0 Black
    int type;    // 1 pawn .. 6 king
};

class EndgameSolver {
public:
    // Men: White king, Black king, then the others.
    const std::vector<short>& solve(const std::vector<SolverMan>& mat) {
        std::string key = key_of(mat);
        auto it = tables_.find(key);
        if (it != tables_.end()) return it->second;
        // One test process solves at a time; the others then find its tables.
        cache_lock hold;
        std::vector<short> t = load_cached(key, mat.size());
        if (t.empty()) {
            t = build(mat);
            // Tables of more men are solved by the one test that needs them.
            if (mat.size() <= 3) store_cached(key, t);
        }
        return tables_.emplace(key, std::move(t)).first->second;
    }

    static std::vector<SolverMan> material(const char* name) {
        std::vector<SolverMan> m{{1, 6}, {0, 6}};
        int white = 1;
        for (const char* p = name + 1; *p; ++p) {
            if (*p == 'k') {
                white = 0;
                continue;
            }
            m.push_back({white, static_cast<int>(std::string("-pnbrqk").find(*p))});
        }
        return m;
    }

    static std::size_t state(const int* sq, int n, int side) {
        std::size_t s = 0;
        for (int i = n - 1; i >= 0; --i) s = s * 64 + static_cast<std::size_t>(sq[i]);
        return s * 2 + static_cast<std::size_t>(side);
    }

    // The ".dtb" image of an endgame, placed by its index functions.
    bytes dtb_image(const char* name) {
        i32 id = egtb_id_of_name(name);
        const egkey_entry& e = egkey[id];
        std::vector<SolverMan> mat = material(name);
        const std::vector<short>& t = solve(mat);
        int n = static_cast<int>(mat.size());
        bytes img(2 * u64{e.maxindex}, 3);
        for (u32 i = 0; i < e.maxindex; ++i) {
            u32 ws[TB_LIST], bs[TB_LIST];
            e.indextopc(i, ws, bs);
            int sq[5], k = 2, w = 1, b = 1;
            sq[0] = static_cast<int>(ws[0]);
            sq[1] = static_cast<int>(bs[0]);
            for (int m = 2; m < n; ++m) sq[k++] = static_cast<int>(mat[m].white ? ws[w++] : bs[b++]);
            for (int side = 0; side < 2; ++side)
                img[side * u64{e.maxindex} + i] = entry_byte(side, t[state(sq, n, side)]);
        }
        return img;
    }

    // File byte of a solver value; the distances here stay below 127 plies.
    static u8 entry_byte(int side, int v) {
        if (v == SV_ILLEGAL) return 3;
        if (v == 0) return 0;
        int white_mates = (v > 0) == (side == 0);
        int code = white_mates ? 1 : 2;
        int plies = v > 0 ? v : -v - 1;
        int m = v > 0 ? (plies + 1) / 2 - 1 : plies / 2;
        return static_cast<u8>(m << 2 | code);
    }

private:
    std::map<std::string, std::vector<short>> tables_;

    // A lock file held while solving (the outermost solve of this process
    // takes it; the materials it needs on the way are solved under it).
    struct cache_lock {
        static int& depth() {
            static int d = 0;
            return d;
        }
        int fd = -1;
        cache_lock() {
            if (depth()++ == 0) {
                fd = ::open("tb-solver.lock", O_CREAT | O_RDWR, 0644);
                if (fd >= 0) ::flock(fd, LOCK_EX);
            }
        }
        ~cache_lock() {
            if (fd >= 0) {
                ::flock(fd, LOCK_UN);
                ::close(fd);
            }
            --depth();
        }
    };

    // Solved tables are kept between test processes in the working directory;
    // change the version when the solver changes.
    static std::string cache_name(const std::string& key) { return "tb-solver-v2-" + key + ".bin"; }

    static std::vector<short> load_cached(const std::string& key, std::size_t men) {
        bytes raw = read_file(cache_name(key));
        std::size_t states = std::size_t{2} << (6 * men);
        std::vector<short> t;
        if (raw.size() != states * sizeof(short)) return t;
        t.resize(states);
        std::memcpy(t.data(), raw.data(), raw.size());
        return t;
    }

    static void store_cached(const std::string& key, const std::vector<short>& t) {
        bytes raw(t.size() * sizeof(short));
        std::memcpy(raw.data(), t.data(), raw.size());
        std::string tmp = cache_name(key) + ".tmp" + std::to_string(::getpid());
        if (write_file(tmp, raw)) std::rename(tmp.c_str(), cache_name(key).c_str());
    }

    static std::string key_of(const std::vector<SolverMan>& mat) {
        std::string k;
        for (const SolverMan& m : mat) k += static_cast<char>((m.white ? 'A' : 'a') + m.type);
        return k;
    }

    struct Board {
        int at[64];   // index of the man on a square, -1 when empty
    };

    static bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

    static bool attacks(const std::vector<SolverMan>& mat, const int* sq, const Board& bd, int m,
                        int target) {
        int f0 = sq[m] & 7, r0 = sq[m] >> 3, f1 = target & 7, r1 = target >> 3;
        int df = f1 - f0, dr = r1 - r0;
        switch (mat[m].type) {
            case 1: return (dr == (mat[m].white ? 1 : -1)) && (df == 1 || df == -1);
            case 2: return (df * df + dr * dr) == 5;
            case 6: return df * df <= 1 && dr * dr <= 1 && (df || dr);
            default: break;
        }
        bool diag = df * df == dr * dr && df != 0;
        bool line = (df == 0) != (dr == 0);
        if (!((mat[m].type == 3 && diag) || (mat[m].type == 4 && line) || (mat[m].type == 5 && (diag || line))))
            return false;
        int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int f = f0 + sf, r = r0 + sr; f != f1 || r != r1; f += sf, r += sr)
            if (bd.at[r * 8 + f] >= 0) return false;
        return true;
    }

    // Whether the king of that colour is attacked; the man `gone` (or -1) is captured.
    static bool king_attacked(const std::vector<SolverMan>& mat, const int* sq, const Board& bd,
                              int white, int gone) {
        int king = white ? 0 : 1;
        for (int m = 0; m < static_cast<int>(mat.size()); ++m)
            if (m != gone && mat[m].white != white && attacks(mat, sq, bd, m, sq[king])) return true;
        return false;
    }

    // Table and man mapping of the material after a capture and/or promotion.
    struct Sub {
        const std::vector<short>* table = nullptr;
        std::vector<SolverMan> mat;
        int from[5];   // man of the new material -> man of the old
    };

    // Successors packed in one int: a state of this material (>= 0), or a
    // value taken from another material's table (negative).
    static int pack_value(int v) { return -1 - (v + 40000); }
    static int unpack_value(int x) { return -1 - x - 40000; }

    void add_successors(const std::vector<SolverMan>& mat, const int* sq, int side,
                        std::map<int, Sub>& subs, std::vector<int>& out) {
        int n = static_cast<int>(mat.size());
        Board bd;
        for (int& a : bd.at) a = -1;
        for (int m = 0; m < n; ++m) bd.at[sq[m]] = m;
        int white = side == 0;
        static const int king_steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        static const int knight_steps[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
        for (int m = 0; m < n; ++m) {
            if (mat[m].white != white) continue;
            int targets[32], nt = 0;
            int f0 = sq[m] & 7, r0 = sq[m] >> 3, type = mat[m].type;
            if (type == 1) {
                int dir = white ? 1 : -1;
                int one = sq[m] + 8 * dir;
                if (bd.at[one] < 0) {
                    targets[nt++] = one;
                    int two = one + 8 * dir;
                    if (r0 == (white ? 1 : 6) && bd.at[two] < 0) targets[nt++] = two;
                }
                for (int df : {-1, 1})
                    if (on_board(f0 + df, r0 + dir)) {
                        int t = (r0 + dir) * 8 + f0 + df;
                        if (bd.at[t] >= 0 && mat[bd.at[t]].white != white) targets[nt++] = t;
                    }
            } else {
                const int(*steps)[2] = type == 2 ? knight_steps : king_steps;
                int first = type == 3 ? 4 : 0, last = type == 4 ? 4 : 8;
                bool slide = type >= 3 && type <= 5;
                for (int d = first; d < last; ++d)
                    for (int f = f0 + steps[d][0], r = r0 + steps[d][1]; on_board(f, r);
                         f += steps[d][0], r += steps[d][1]) {
                        int t = r * 8 + f;
                        if (bd.at[t] < 0 || mat[bd.at[t]].white != white) targets[nt++] = t;
                        if (bd.at[t] >= 0 || !slide) break;
                    }
            }
            for (int k = 0; k < nt; ++k) {
                int t = targets[k], victim = bd.at[t];
                if (victim >= 0 && mat[victim].type == 6) continue;
                int nsq[5];
                for (int i = 0; i < n; ++i) nsq[i] = sq[i];
                nsq[m] = t;
                Board nb = bd;
                nb.at[sq[m]] = -1;
                nb.at[t] = m;
                if (king_attacked(mat, nsq, nb, white, victim)) continue;
                bool promo = type == 1 && (t >> 3) == (white ? 7 : 0);
                if (victim < 0 && !promo) {
                    out.push_back(static_cast<int>(state(nsq, n, side ^ 1)));
                    continue;
                }
                for (int pt : {5, 4, 3, 2, 0}) {
                    if (promo == (pt == 0)) continue;
                    Sub& sub = sub_of(mat, subs, victim, promo ? m : -1, pt);
                    int ssq[5], sn = static_cast<int>(sub.mat.size());
                    for (int i = 0; i < sn; ++i) ssq[i] = nsq[sub.from[i]];
                    out.push_back(pack_value((*sub.table)[state(ssq, sn, side ^ 1)]));
                }
            }
        }
    }

    Sub& sub_of(const std::vector<SolverMan>& mat, std::map<int, Sub>& subs, int victim, int pm, int pt) {
        int key = (victim + 1) * 100 + (pm + 1) * 10 + pt;
        auto it = subs.find(key);
        if (it != subs.end()) return it->second;
        Sub sub;
        for (int k = 0; k < static_cast<int>(mat.size()); ++k) {
            if (k == victim) continue;
            SolverMan man = mat[k];
            if (k == pm) man.type = pt;
            sub.from[sub.mat.size()] = k;
            sub.mat.push_back(man);
        }
        sub.table = &solve(sub.mat);
        return subs.emplace(key, sub).first->second;
    }

    // The positions of the same material from which a move reaches state s:
    // without pawns a man of the side that just moved steps back, along the
    // lines it moves on, to an empty square (no move of a piece is one way).
    template <class F>
    static void each_unmove(const std::vector<SolverMan>& mat, std::size_t s, F&& visit) {
        const int n = static_cast<int>(mat.size()), side = static_cast<int>(s & 1);
        int sq[5];
        std::size_t rest = s >> 1;
        for (int i = 0; i < n; ++i, rest /= 64) sq[i] = static_cast<int>(rest % 64);
        Board bd;
        for (int& a : bd.at) a = -1;
        for (int m = 0; m < n; ++m) bd.at[sq[m]] = m;
        static const int king_steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        static const int knight_steps[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
        const int mover_white = side == 1;
        for (int m = 0; m < n; ++m) {
            if (mat[m].white != mover_white) continue;
            const int type = mat[m].type, f0 = sq[m] & 7, r0 = sq[m] >> 3;
            const int(*steps)[2] = type == 2 ? knight_steps : king_steps;
            const int first = type == 3 ? 4 : 0, last = type == 4 ? 4 : 8;
            const bool slide = type >= 3 && type <= 5;
            for (int d = first; d < last; ++d)
                for (int f = f0 + steps[d][0], r = r0 + steps[d][1]; on_board(f, r); f += steps[d][0], r += steps[d][1]) {
                    const int t = r * 8 + f;
                    if (bd.at[t] >= 0) break;
                    int psq[5];
                    for (int i = 0; i < n; ++i) psq[i] = sq[i];
                    psq[m] = t;
                    if (!illegal(mat, psq, side ^ 1)) visit(static_cast<u32>(state(psq, n, side ^ 1)));
                    if (!slide) break;
                }
        }
    }

    // Backwards from the mates, ply by ply: a position is won in n plies when
    // a move reaches a position lost in n - 1, and lost in n plies when every
    // move reaches a won position, the longest win taking n - 1. Materials
    // with pawns keep the list of every move's predecessor; without pawns
    // the predecessors are found by stepping back, which saves that list (the
    // bulk of the memory of four men).
    std::vector<short> build(const std::vector<SolverMan>& mat) {
        int n = static_cast<int>(mat.size());
        std::size_t states = 2;
        for (int i = 0; i < n; ++i) states *= 64;
        bool pawnless = true;
        for (const SolverMan& m : mat) pawnless = pawnless && m.type != 1;
        constexpr int MAXPLY = 512;
        std::vector<short> val(states, SV_UNKNOWN);
        std::vector<u16> remaining(states, 0);
        std::vector<short> longest_sub(states, -1);
        std::vector<u8> blocked(states, 0), queued(states, 0);
        std::vector<u32> pred_first(pawnless ? 0 : states + 1, 0);
        std::vector<std::vector<u32>> win_at(MAXPLY), loss_at(MAXPLY);
        std::map<int, Sub> subs;
        std::vector<int> succ;
        std::vector<u32> pred;
        auto each_pred = [&](u32 s, auto&& f) {
            if (pawnless) {
                each_unmove(mat, s, f);
                return;
            }
            for (u32 k = pred_first[s]; k < pred_first[s + 1]; ++k) f(pred[k]);
        };
        for (int pass = 0; pass < (pawnless ? 1 : 2); ++pass) {   // count the predecessors, then place them
            for (std::size_t s = 0; s < states; ++s) {
                int side = static_cast<int>(s & 1), sq[5];
                std::size_t rest = s >> 1;
                for (int i = 0; i < n; ++i, rest /= 64) sq[i] = static_cast<int>(rest % 64);
                if (pass == 0 && illegal(mat, sq, side)) {
                    val[s] = SV_ILLEGAL;
                    continue;
                }
                if (val[s] == SV_ILLEGAL) continue;
                succ.clear();
                add_successors(mat, sq, side, subs, succ);
                for (int x : succ) {
                    if (x >= 0) {
                        if (pawnless) continue;
                        if (pass == 0)
                            ++pred_first[static_cast<u32>(x) + 1];
                        else
                            pred[pred_first[static_cast<u32>(x)]++] = static_cast<u32>(s);
                        continue;
                    }
                    if (pass == 1) continue;
                    int v = unpack_value(x);
                    if (v < 0 && -v - 1 + 1 < MAXPLY) win_at[-v].push_back(static_cast<u32>(s));
                    if (v > 0)
                        longest_sub[s] = static_cast<short>(std::max<int>(longest_sub[s], v));
                    else
                        blocked[s] = 1;
                }
                if (pass == 1) continue;
                int same = 0;
                for (int x : succ) same += x >= 0;
                remaining[s] = static_cast<u16>(same);
                if (succ.empty()) {
                    Board bd;
                    for (int& c : bd.at) c = -1;
                    for (int i = 0; i < n; ++i) bd.at[sq[i]] = i;
                    val[s] = king_attacked(mat, sq, bd, side == 0, -1) ? -1 : 0;
                    if (val[s] == -1) loss_at[0].push_back(static_cast<u32>(s));
                } else if (same == 0 && !blocked[s]) {
                    loss_at[longest_sub[s] + 1].push_back(static_cast<u32>(s));
                }
            }
            if (pawnless) break;
            if (pass == 0) {
                for (std::size_t s = 0; s < states; ++s) pred_first[s + 1] += pred_first[s];
                pred.resize(pred_first[states]);
            } else {
                for (std::size_t s = states; s > 0; --s) pred_first[s] = pred_first[s - 1];
                pred_first[0] = 0;
            }
        }
        for (int ply = 0; ply < MAXPLY; ++ply) {
            // Wins first: a loss one ply shorter was decided in the previous round.
            std::vector<u32> won;   // each state once, however many moves led to it
            for (u32 s : win_at[ply])
                if (val[s] == SV_UNKNOWN) {
                    val[s] = static_cast<short>(ply);
                    won.push_back(s);
                }
            for (u32 s : loss_at[ply]) {
                if (val[s] == SV_UNKNOWN) val[s] = static_cast<short>(-ply - 1);
                if (val[s] != -ply - 1) continue;
                // Plies only grow here: the first time a position is reached
                // is its shortest win.
                each_pred(s, [&](u32 p) {
                    if (val[p] == SV_UNKNOWN && !queued[p] && ply + 1 < MAXPLY) {
                        queued[p] = 1;
                        win_at[ply + 1].push_back(p);
                    }
                });
            }
            for (u32 s : won) {
                each_pred(s, [&](u32 p) {
                    if (val[p] != SV_UNKNOWN || --remaining[p] != 0 || blocked[p]) return;
                    int at = std::max<int>(ply, longest_sub[p]) + 1;
                    if (at < MAXPLY) loss_at[at].push_back(p);
                });
            }
        }
        for (short& v : val)
            if (v == SV_UNKNOWN) v = 0;
        return val;
    }

    static bool illegal(const std::vector<SolverMan>& mat, const int* sq, int side) {
        Board bd;
        for (int& a : bd.at) a = -1;
        for (int i = 0; i < static_cast<int>(mat.size()); ++i) {
            if (bd.at[sq[i]] >= 0) return true;
            bd.at[sq[i]] = i;
            if (mat[i].type == 1 && ((sq[i] >> 3) == 0 || (sq[i] >> 3) == 7)) return true;
        }
        return king_attacked(mat, sq, bd, side == 1, -1);
    }
};

}  // namespace dravona::test
