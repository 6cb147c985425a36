// Helpers shared by the tablebase tests: a scratch directory and the index
// round trip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tablebases/egkey.h"
#include "tablebases/tb_types.h"

namespace dravona::test {

// A fresh directory under the system's temporary folder, removed afterwards.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char templ[] = "/tmp/dravona-tb-XXXXXX";
        const char* made = mkdtemp(templ);
        path = made ? made : "/tmp";
    }
    ~ScratchDir() {
        if (path != "/tmp") std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Every index (of the stride) whose decoded lists the family accepts must come
// back to itself; gives the number accepted.
inline u64 index_round_trip(i32 id, u32 stride, u32 offset) {
    const egkey_entry& e = egkey[id];
    u64 accepted = 0;
    for (u64 i = offset; i < e.maxindex; i += stride) {
        u32 ws[TB_LIST], bs[TB_LIST], back;
        e.indextopc(static_cast<u32>(i), ws, bs);
        if (!e.pctoindex(ws, bs, &back)) continue;
        ++accepted;
        if (back != i) {
            ADD_FAILURE() << e.name << " index " << i << " came back as " << back;
            return accepted;
        }
    }
    return accepted;
}

}  // namespace dravona::test
