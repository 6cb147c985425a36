#include "tablebases/tb_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>

#include "base/gui_output.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_build.h"

namespace dravona {

namespace {

struct build_plan {
    int endgames = 0;
    u64 file_bytes = 0;    // the finished files in the main path
    u64 slice_bytes = 0;   // the largest pair of slice files at one time
};

build_plan plan_of(i32 last, u32 whole_tables_max) {
    build_plan p;
    for (i32 id = 0; id < last; ++id) {
        if (egtb_present(id)) continue;
        const u64 bytes = 2 * u64{egkey[id].maxindex};
        ++p.endgames;
        p.file_bytes += bytes;
        // While such an endgame is saved its slice files and its new file
        // are on disk together.
        if (egkey[id].slices > 1 && egkey[id].maxindex > whole_tables_max)
            p.slice_bytes = std::max(p.slice_bytes, bytes);
    }
    return p;
}

// Bytes free for this process in the directory's file system; false when
// that cannot be told.
bool free_bytes(const char* dir, u64* out, dev_t* device) {
    struct statvfs v;
    struct stat st;
    if (statvfs(dir, &v) != 0 || stat(dir, &st) != 0) return false;
    *out = u64{v.f_bavail} * u64{v.f_frsize};
    *device = st.st_dev;
    return true;
}

unsigned long long ull(u64 v) { return static_cast<unsigned long long>(v); }

bool room_for(const char* dir, u64 needed, u64 available) {
    if (needed <= available) return true;
    xbsnd_printf("Not enough free space for the tablebases in %s: %llu bytes needed, %llu available\n", dir,
                ull(needed), ull(available));
    return false;
}

}  // namespace

bool tb_build_plan_fits(int men, i32 last, const char* main_path, u32 whole_tables_max) {
    const build_plan p = plan_of(last, whole_tables_max);
    const char* dir = main_path && main_path[0] ? main_path : ".";
    xbsnd_printf("\nTablebases of up to %d men to build: %d endgames, %llu bytes in %s\n", men, p.endgames,
                ull(p.file_bytes), dir);
    if (p.slice_bytes)
        xbsnd_printf("Temporary slice files: up to %llu bytes in the working directory\n", ull(p.slice_bytes));
    u64 main_free, work_free;
    dev_t main_dev, work_dev;
    // A directory whose free space cannot be told is left to the writes,
    // which never leave a file that looks complete.
    if (!free_bytes(dir, &main_free, &main_dev)) return true;
    if (p.slice_bytes && free_bytes(".", &work_free, &work_dev)) {
        if (work_dev == main_dev) return room_for(dir, p.file_bytes + p.slice_bytes, main_free);
        if (!room_for(".", p.slice_bytes, work_free)) return false;
    }
    return room_for(dir, p.file_bytes, main_free);
}

}  // namespace dravona
