/*
 * Finds, opens and checks the table files the prober reads, and starts and stops the prober.
 * tb_init copies the path list and sizes the open-file list from the process's open-file limit. It
 * then tries every endgame's file once, so that zipinfo_init can load each compressed file's block
 * index and set the availability bits. Afterwards egtb_file_beready opens files on demand through
 * fd_openit, which closes the oldest listed file when the list is full. The block functions turn a
 * side and index into a file position and length for the caches. The globals, the list and the
 * index tables are shared and used under Egtb_lock.
 */
#include "tablebases/tb_files.h"

#include <sys/resource.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "tablebases/bettarr.h"
#include "tablebases/decoders.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_cache.h"
#include "tablebases/tb_problems.h"

namespace dravona {

std::mutex Egtb_lock;
std::atomic<int> TB_INITIALIZED{0};
i32 DTB_scheme = 4;
int Uncompressed = 0;
u32 TB_AVAILABILITY = 0;
std::atomic<u64> Bytes_read{0};
// One flag per endgame, set whenever its file opens and cleared only by eg_was_open_reset.
std::atomic<bool> eg_was_open[145];
u32 DTB_MAXOPEN = 4;
zipinfo_entry Zipinfo[145];

namespace {

// Only the pointers are copied, so the caller's strings must outlive the prober. The extra slot
// keeps the array null-terminated.
char** Paths = nullptr;   // the prober's copy of the pointers; texts are the caller's
int Paths_n = 0;

// Open endgames, oldest first; fd_openit closes the entry at index 0 once count reaches
// DTB_MAXOPEN.
struct open_files {
    u32 count;
    i32* ids;
} fd = {0, nullptr};

char Report[TB_REPORT_SIZE];

void report_add(int report, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Appends to Report, cut short at its size, and does nothing when reporting is off.
void report_add(int report, const char* fmt, ...) {
    if (!report) return;
    std::size_t len = std::strlen(Report);
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(Report + len, TB_REPORT_SIZE - len, fmt, ap);
    va_end(ap);
}

bool path_system_init(char* const* paths) {
    Paths_n = 0;
    Paths = nullptr;
    if (!paths) return false;
    int n = 0;
    while (paths[n]) ++n;
    Paths = static_cast<char**>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof(char*)));
    if (!Paths) return false;
    for (int i = 0; i < n; ++i) Paths[i] = paths[i];
    Paths_n = n;
    return true;
}

// A failed query is treated as a limit of 16, which gives the small list of 4. An unlimited limit
// gives 32.
u32 read_soft_limit() {
    rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return tb_maxopen_for_limit(16);
    return tb_maxopen_for_limit(rl.rlim_cur == RLIM_INFINITY ? ~u64{0} : rl.rlim_cur);
}

// Uncompressed files whose size was found to fit their endgame since they
// were opened (under Egtb_lock).
bool Size_fits[145];

void zipinfo_unload(i32 id) {
    std::free(Zipinfo[id].offsets);
    Zipinfo[id] = {0, 0, nullptr};
}

// Closes the endgame's file, which stays in the open-file list until its
// entry is reused.
void file_close(i32 id) {
    egkey_entry& e = egkey[id];
    if (e.file) std::fclose(e.file);
    e.file = nullptr;
    // Cleared so that a file opened again is measured again.
    Size_fits[id] = false;
}

u32 get_le32(const u8* p) { return p[0] | (u32{p[1]} << 8) | (u32{p[2]} << 16) | (u32{p[3]} << 24); }

// Leaves the position at the end of the file, so callers must seek before they read.
long file_size(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

// The header is outside input: the table must have exactly the offsets this
// endgame needs, ascending within the file, with blocks a reader can hold.
bool offsets_plausible(i32 id, u32 word8, const u32* off, u32 n, long size) {
    // With B blocks per side, the index holds 2B+1 offsets, the last one ending the final block,
    // and it directly follows the 40-byte header. Unsigned differences make a descending pair wrap
    // to a huge value, so the single range check refuses both out-of-order offsets and blocks
    // larger than TB_BLOCK_BUFFER.
    u32 b = egtb_block_count(id);
    if (n != 2 * b + 1 || word8 != 40 + 4 * n) return false;
    for (u32 k = 0; k < n; ++k) {
        if (off[k] < word8 || off[k] > static_cast<u64>(size)) return false;
        if (k > 0 && (off[k] - off[k - 1] < 1 || off[k] - off[k - 1] > TB_BLOCK_BUFFER))
            return false;
    }
    return true;
}

void zipinfo_init() {
    for (i32 i = 0; i < EGKEY_COUNT; ++i) zipinfo_unload(i);
    // Ids 0-4, 5-34 and 35-144 form the groups reported as 3-, 4- and 5-piece tables. Bit 2g is
    // set when any file of group g opens; bit 2g+1 is set only when the group's last endgame loads
    // its index.
    const i32 group_end[3] = {5, 35, 145};
    i32 first = 0;
    for (u32 g = 0; g < 3; ++g) {
        bool found = false, last_loaded = false;
        for (i32 id = first; id < group_end[g]; ++id) {
            // Every file is opened in turn, so with a short list only the last few stay open
            // afterwards.
            bool opened = fd_openit(id) != nullptr;
            bool loaded = opened && egtb_loadindexes(id);
            found = found || opened;
            if (id == group_end[g] - 1) last_loaded = loaded;
        }
        if (found) TB_AVAILABILITY |= 1u << (2 * g);
        if (last_loaded) TB_AVAILABILITY |= 2u << (2 * g);
        first = group_end[g];
    }
}

}  // namespace

bool tb_file_name(char* buf, std::size_t size, const char* path, const char* name, i32 scheme) {
    std::size_t plen = std::strlen(path);
    // No separator is added for an empty path or one ending in '/'. Path "tb", name "x" and scheme
    // 4 give "tb/x.dtb.cp4"; scheme 0 gives the plain ".dtb".
    const char* sep = (plen == 0 || path[plen - 1] == '/') ? "" : "/";
    char ext[12];
    if (scheme == 0)
        std::snprintf(ext, sizeof ext, ".dtb");
    else
        std::snprintf(ext, sizeof ext, ".dtb.cp%d", scheme);
    int n = std::snprintf(buf, size, "%s%s%s%s", path, sep, name, ext);
    // Output cut short by the buffer counts as failure.
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

u32 tb_maxopen_for_limit(u64 soft_limit) { return soft_limit > 37 ? 32 : 4; }

const char* tb_init(int report, i32 scheme, char* const* paths) {
    if (report) Report[0] = '\0';
    if (!path_system_init(paths)) {
        report_add(report, "\nDTB PATHS not initialized\n");
    } else {
        report_add(report, "\nDTB PATHS\n");
        if (Paths_n > 0) report_add(report, "  main: %s\n", Paths[0]);
        for (int i = 1; i < Paths_n; ++i) report_add(report, "    #%d: %s\n", i, Paths[i]);
    }
    // The board and indexing tables are built before any file is opened or checked.
    if (!reach_was_initialized()) reach_init();
    attack_maps_init();
    init_indexing();
    init_bettarr();

    DTB_MAXOPEN = read_soft_limit();
    fd.ids = static_cast<i32*>(std::malloc(sizeof(i32) * DTB_MAXOPEN));
    // Without the list no file can be opened, so the prober stops here uninitialized and releases
    // the paths.
    if (!fd.ids) {
        report_add(report, "  File Open Memory initialization = **FAILED**\n");
        std::free(Paths);
        Paths = nullptr;
        Paths_n = 0;
        return report ? Report : nullptr;
    }
    fd.count = 0;
    for (u32 i = 0; i < DTB_MAXOPEN; ++i) fd.ids[i] = -1;

    DTB_scheme = scheme;
    // Scheme 0 means uncompressed files, which have no block index and are only checked for size.
    Uncompressed = scheme == 0;
    set_decoding_scheme(scheme);
    report_add(report, "\nDTB initialization\n");
    report_add(report, "  Compression  Scheme = %d\n", scheme);

    TB_AVAILABILITY = 0;
    tb_problems_reset();
    zipinfo_init();
    if (TB_AVAILABILITY == 0) {
        report_add(report, "  Compression Indexes = **FAILED**\n");
    } else {
        for (u32 g = 0; g < 3; ++g)
            report_add(report,
                       (TB_AVAILABILITY & (2u << (2 * g))) ? "  Compression Indexes (%d-pc) = PASSED\n"
                                                           : "  Compression Indexes (%d-pc) = **FAILED**\n",
                       static_cast<int>(g) + 3);
        report_add(report, "\n");
    }
    eg_was_open_reset();
    Bytes_read.store(0, std::memory_order_relaxed);
    // Set only once files, indexes and flags are ready.
    TB_INITIALIZED.store(1);
    tb_problems_tell();
    return report ? Report : nullptr;
}

void tb_done() {
    if (fd.ids) {
        // Closes the listed files first. The loop below also closes any file off the list, returns
        // every endgame to EG_ON_DISK, and frees tables only for EG_BUILT ones.
        for (u32 i = 0; i < fd.count; ++i) file_close(fd.ids[i]);
    }
    for (i32 i = 0; i < EGKEY_COUNT; ++i) {
        egkey_entry& e = egkey[i];
        file_close(i);   // not in the list only if the list was never made
        if (e.status.load() == EG_BUILT) {
            std::free(e.table_w);
            std::free(e.table_b);
            e.table_w = e.table_b = nullptr;
        }
        e.status.store(EG_ON_DISK);
        zipinfo_unload(i);
    }
    std::free(fd.ids);
    fd = {0, nullptr};
    std::free(Paths);
    Paths = nullptr;
    Paths_n = 0;
    TB_INITIALIZED.store(0);
}

const char* tb_restart(int, i32 scheme, char* const* paths) {
    if (TB_INITIALIZED.load()) tb_done();
    // The report argument is ignored, so a restart never builds the report.
    return tb_init(0, scheme, paths);
}

const char* tbpaths_getmain() { return Paths_n > 0 ? Paths[0] : nullptr; }
int tb_path_count() { return Paths_n; }

std::FILE* fd_openit(i32 id) {
    if (!fd.ids || id < 0 || id >= EGKEY_COUNT) return nullptr;
    // Evicts the oldest open file before searching, even when the search then fails.
    if (fd.count == DTB_MAXOPEN) {
        file_close(fd.ids[0]);
        std::memmove(fd.ids, fd.ids + 1, sizeof(i32) * (DTB_MAXOPEN - 1));
        fd.ids[--fd.count] = -1;
    }
    egkey_entry& e = egkey[id];
    if (Paths_n == 0) return nullptr;
    // Starts at the path where the file was last found and tries the rest in a ring: with 3 paths
    // and path_index 2, the order is 2, 0, 1. The first file that opens wins, and its path is
    // remembered.
    int start = (e.path_index >= 0 && e.path_index < Paths_n) ? e.path_index : 0;
    for (int k = 0; k < Paths_n; ++k) {
        int p = (start + k) % Paths_n;
        char name[TB_NAME_SIZE];
        if (!tb_file_name(name, sizeof name, Paths[p], e.name, DTB_scheme)) continue;
        std::FILE* f = std::fopen(name, "rb");
        if (!f) continue;
        e.file = f;
        Size_fits[id] = false;
        e.path_index = p;
        eg_was_open[id].store(true, std::memory_order_relaxed);
        fd.ids[fd.count++] = id;
        return f;
    }
    return nullptr;
}

namespace {

// An uncompressed file holds exactly one byte per index and side; any other
// size is a file cut short (or not this endgame's), which must not count as
// installed.
bool uncompressed_size_fits(i32 id) {
    if (Size_fits[id]) return true;
    std::FILE* f = egkey[id].file;
    if (!f) return false;
    const long size = file_size(f);
    // Two sides, one byte per index each.
    const u64 want = 2 * u64{egkey[id].maxindex};
    if (size < 0 || static_cast<u64>(size) != want) {
        tb_problem_note(id, "%ld bytes where %llu were expected", size, static_cast<unsigned long long>(want));
        return false;
    }
    return Size_fits[id] = true;
}

bool index_refused(i32 id) {
    tb_problem_note(id, "the block index cannot be read or does not fit the file");
    return false;
}

}  // namespace

bool egtb_loadindexes(i32 id) {
    if (Uncompressed) return uncompressed_size_fits(id);
    if (Zipinfo[id].offsets) return true;
    std::FILE* f = egkey[id].file;
    if (!f) return false;
    long size = file_size(f);
    u8 head[40];
    if (size < 40 || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, 40, f) != 40)
        return index_refused(id);
    u32 word8 = get_le32(head + 32);
    if (word8 < 40 || word8 > static_cast<u64>(size)) return index_refused(id);
    // Bytes 32-35 say where the offsets end. The offsets start at byte 40, four bytes each, and
    // the read below continues from there.
    u32 n = (word8 - 40) / 4;
    // Checked before allocating, so a damaged header cannot ask for a huge table.
    if (n != 2 * egtb_block_count(id) + 1) return index_refused(id);   // before allocating anything
    u32* off = static_cast<u32*>(std::malloc(sizeof(u32) * n));
    u8* raw = static_cast<u8*>(std::malloc(4u * n));
    bool ok = off && raw && std::fread(raw, 4, n, f) == n;
    if (ok) {
        for (u32 k = 0; k < n; ++k) off[k] = get_le32(raw + 4 * k);
        ok = offsets_plausible(id, word8, off, n, size);
    }
    std::free(raw);
    if (!ok) {
        std::free(off);
        return index_refused(id);
    }
    // base stays 0, so offsets count from the start of the file.
    Zipinfo[id] = {0, n, off};
    return true;
}

bool egtb_file_beready(i32 id) {
    if (!egkey[id].file && !fd_openit(id)) return false;
    return egtb_loadindexes(id);
}

void egtb_file_close(i32 id) {
    if (id < 0 || id >= EGKEY_COUNT || !fd.ids) return;
    file_close(id);
    u32 k = 0;
    // Compacts the list in order, keeping the oldest-first eviction intact.
    for (u32 i = 0; i < fd.count; ++i)
        if (fd.ids[i] != id) fd.ids[k++] = fd.ids[i];
    for (u32 i = k; i < fd.count; ++i) fd.ids[i] = -1;
    fd.count = k;
}

bool tb_file_name_of(i32 id, char* buf, std::size_t size) {
    const i32 p = egkey[id].path_index;
    return p >= 0 && p < Paths_n && tb_file_name(buf, size, Paths[p], egkey[id].name, DTB_scheme);
}

// The ceiling of maxindex over the block size: 40000 entries give 3 blocks per side.
u32 egtb_block_count(i32 id) { return (egkey[id].maxindex - 1) / TB_BLOCK_ENTRIES + 1; }

u32 egtb_block_getnumber(i32 id, u32 side, u32 index) {
    // Side 1's blocks follow all of side 0's. With 3 blocks per side, index 40000 of side 1 is
    // block 2 + 3 = 5.
    return index / TB_BLOCK_ENTRIES + side * egtb_block_count(id);
}

u32 egtb_block_getsize(i32 id, u32 index) {
    u32 b = egtb_block_count(id);
    // Only a side's last block is short: 40000 - 2 x 16384 = 7232 entries.
    if (index / TB_BLOCK_ENTRIES == b - 1) return egkey[id].maxindex - TB_BLOCK_ENTRIES * (b - 1);
    return TB_BLOCK_ENTRIES;
}

u32 egtb_block_getsize_zipped(i32 id, u32 block) {
    const zipinfo_entry& z = Zipinfo[id];
    // Zero for a block with no following offset, which preload_cache refuses.
    if (!z.offsets || block + 1 >= z.n) return 0;
    return z.offsets[block + 1] - z.offsets[block];
}

bool egtb_block_park(i32 id, u32 block) {
    std::FILE* f = egkey[id].file;
    if (!f) return false;
    long where;
    if (Uncompressed) {
        // Side 1 starts right after side 0's maxindex bytes, not at a block boundary. With
        // maxindex 40000, block 4 (side 1's second block) starts at 40000 + 16384 = 56384.
        u32 b = egtb_block_count(id);
        where = block < b ? static_cast<long>(block) * TB_BLOCK_ENTRIES
                          : static_cast<long>(egkey[id].maxindex) +
                                static_cast<long>(block - b) * TB_BLOCK_ENTRIES;
    } else {
        const zipinfo_entry& z = Zipinfo[id];
        if (!z.offsets || block >= z.n) return false;
        where = static_cast<long>(z.base) + z.offsets[block];
    }
    return std::fseek(f, where, SEEK_SET) == 0;
}

bool egtb_block_read(i32 id, u32 n, u8* buffer) {
    std::FILE* f = egkey[id].file;
    return f && std::fread(buffer, 1, n, f) == n;
}

bool egtb_block_decode(i32, u32 zipped_size, const u8* zipped, u32 n, u8* out) {
    if (zipped_size < 1) return false;
    // decode receives the stored block without its first byte.
    return decode(zipped_size - 1, zipped + 1, n, out);
}

u32 egtb_block_uncompressed_to_index(i32 id, u32 block) {
    u32 b = egtb_block_count(id);
    // Maps a block number of either side back to the first index of that block within its side.
    return (block < b ? block : block - b) * TB_BLOCK_ENTRIES;
}

void eg_was_open_reset() {
    for (auto& f : eg_was_open) f.store(false, std::memory_order_relaxed);
}

// Bytes held by the loaded block indexes, four per offset.
u64 tb_indexmemory() {
    u64 total = 0;
    for (const zipinfo_entry& z : Zipinfo)
        if (z.offsets) total += 4u * u64{z.n};
    return total;
}

}  // namespace dravona
