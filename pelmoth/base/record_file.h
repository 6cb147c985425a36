// A file of fixed 68-byte records behind a 512-byte header: a name of up to
// 255 characters and 64 slots that can each remember a file offset.
#pragma once

#include <cstdio>

#include "base/types.h"

namespace pelmoth {

constexpr int RECORD_BYTES = 68;
constexpr int RECORD_HEADER_BYTES = 512;
constexpr int RECORD_NAME_BYTES = 256;
constexpr int RECORD_SLOTS = 64;
constexpr int RECORD_FIELD_OFFSET = 52;  // the 32-bit field that can be replaced in place

struct RecordFile {
    std::FILE* file = nullptr;
    char name[RECORD_NAME_BYTES] = {};
    i32 slots[RECORD_SLOTS] = {};
    bool failed = false;  // a write or seek did not reach the file
};

// False when the file cannot be created or its header not written.
bool record_file_create(RecordFile& rf, const char* path, const char* name);
bool record_file_open(RecordFile& rf, const char* path);
void record_file_close(RecordFile& rf);
void record_file_write_header(RecordFile& rf);
i32 record_file_tell(RecordFile& rf);
void record_file_mark(RecordFile& rf, int slot);
void record_file_append(RecordFile& rf, const unsigned char* record);
void record_file_write_at(RecordFile& rf, i32 offset, const unsigned char* record);
bool record_file_read_at(RecordFile& rf, i32 offset, unsigned char* record);
void record_file_update_field(RecordFile& rf, i32 offset, i32 value);

}  // namespace pelmoth
