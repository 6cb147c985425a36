// The prober's files: names, the limited list of open files, the block index
// of compressed files, block access for the caches, and the prober's start and
// stop with the report start-up shows. File access happens under Egtb_lock.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>

#include "base/types.h"

namespace dravona {

extern std::mutex Egtb_lock;

extern std::atomic<int> TB_INITIALIZED;
extern i32 DTB_scheme;
extern int Uncompressed;
extern u32 TB_AVAILABILITY;
extern std::atomic<u64> Bytes_read;
extern std::atomic<bool> eg_was_open[145];
extern u32 DTB_MAXOPEN;

constexpr std::size_t TB_REPORT_SIZE = 4096;
constexpr std::size_t TB_NAME_SIZE = 1100;   // a 1,024-character path plus name and extension

struct zipinfo_entry {
    u32 base;
    u32 n;          // offsets, 2B + 1 of them
    u32* offsets;   // null until loaded
};
extern zipinfo_entry Zipinfo[145];

// "path/name.ext" into buf; false when it does not fit.
bool tb_file_name(char* buf, std::size_t size, const char* path, const char* name, i32 scheme);
// Soft limit of open files to list size: 32 above 37, else 4.
u32 tb_maxopen_for_limit(u64 soft_limit);

const char* tb_init(int report, i32 scheme, char* const* paths);
void tb_done();
const char* tb_restart(int report, i32 scheme, char* const* paths);
const char* tbpaths_getmain();
int tb_path_count();

std::FILE* fd_openit(i32 id);
// Compressed files: loads the block index. Uncompressed files: checks that
// the size fits the endgame. A file that fails is told as a fault.
bool egtb_loadindexes(i32 id);
bool egtb_file_beready(i32 id);
// Closes the endgame's file and takes it off the open-file list.
void egtb_file_close(i32 id);
// The name of the file the endgame was last found as; false before that.
bool tb_file_name_of(i32 id, char* buf, std::size_t size);

u32 egtb_block_count(i32 id);   // B: blocks per side
u32 egtb_block_getnumber(i32 id, u32 side, u32 index);
u32 egtb_block_getsize(i32 id, u32 index);
u32 egtb_block_getsize_zipped(i32 id, u32 block);
bool egtb_block_park(i32 id, u32 block);
bool egtb_block_read(i32 id, u32 n, u8* buffer);
bool egtb_block_decode(i32 id, u32 zipped_size, const u8* zipped, u32 n, u8* out);
u32 egtb_block_uncompressed_to_index(i32 id, u32 block);

void eg_was_open_reset();
u64 tb_indexmemory();

}  // namespace dravona
