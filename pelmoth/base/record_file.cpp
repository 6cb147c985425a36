/*
 * Keeps a file of fixed-size records behind a header holding a name and 64 offset slots stored as
 * little-endian 32-bit numbers. The header rewrite seeks back to the end, so appends follow one
 * another, while writes and updates at a given offset restore the position they found. A failed
 * write or seek sets failed instead of returning early, so callers can check once after a series
 * of calls.
 */
#include "base/record_file.h"

#include <cstring>

namespace pelmoth {

namespace {

// Byte i holds bits 8i to 8i+7: 258 is stored as 2, 1, 0, 0.
void put_le32(unsigned char* p, i32 v) {
    const u32 u = static_cast<u32>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

i32 get_le32(const unsigned char* p) {
    u32 u = 0;
    // Reads from the last byte down, undoing put_le32.
    for (int i = 3; i >= 0; --i) u = u << 8 | p[i];
    return static_cast<i32>(u);
}

// failed only goes from false to true; a later success does not clear it.
void note(RecordFile& rf, bool ok) {
    if (!ok) rf.failed = true;
}

bool write_bytes(RecordFile& rf, const unsigned char* bytes, size_t n) {
    const bool ok = std::fwrite(bytes, 1, n, rf.file) == n;
    note(rf, ok);
    return ok;
}

}  // namespace

bool record_file_create(RecordFile& rf, const char* path, const char* name) {
    // Starting from a default RecordFile clears name, slots and failed.
    rf = RecordFile{};
    // "w+b" empties an existing file and allows reading it back.
    rf.file = std::fopen(path, "w+b");
    if (!rf.file) return false;
    // Names longer than 255 characters are cut to fit.
    std::snprintf(rf.name, sizeof rf.name, "%s", name);
    record_file_write_header(rf);
    if (rf.failed) {
        record_file_close(rf);
        return false;
    }
    return true;
}

bool record_file_open(RecordFile& rf, const char* path) {
    rf = RecordFile{};
    rf.file = std::fopen(path, "rb");
    if (!rf.file) return false;
    unsigned char header[RECORD_HEADER_BYTES];
    if (std::fread(header, 1, sizeof header, rf.file) != sizeof header) {
        record_file_close(rf);
        return false;
    }
    std::memcpy(rf.name, header, RECORD_NAME_BYTES);
    // Forces termination even when the stored name fills all 256 bytes.
    rf.name[RECORD_NAME_BYTES - 1] = 0;
    for (int i = 0; i < RECORD_SLOTS; ++i) rf.slots[i] = get_le32(header + RECORD_NAME_BYTES + 4 * i);
    return true;
}

void record_file_close(RecordFile& rf) {
    // A failed fclose is recorded, and the handle is dropped either way.
    if (rf.file && std::fclose(rf.file) != 0) rf.failed = true;
    rf.file = nullptr;
}

void record_file_write_header(RecordFile& rf) {
    unsigned char header[RECORD_HEADER_BYTES] = {};
    // The zero-filled header keeps the name terminated.
    std::memcpy(header, rf.name, std::strlen(rf.name));
    for (int i = 0; i < RECORD_SLOTS; ++i) put_le32(header + RECORD_NAME_BYTES + 4 * i, rf.slots[i]);
    // Seeks to 0 to rewrite the header, then back to the end so the next append does not overwrite
    // records.
    note(rf, std::fseek(rf.file, 0, SEEK_SET) == 0);
    write_bytes(rf, header, sizeof header);
    note(rf, std::fseek(rf.file, 0, SEEK_END) == 0);
}

i32 record_file_tell(RecordFile& rf) { return static_cast<i32>(std::ftell(rf.file)); }

void record_file_mark(RecordFile& rf, int slot) {
    if (slot < 0 || slot >= RECORD_SLOTS) return;
    // The slot remembers the current position, which is the end of the file after appends or a
    // header rewrite.
    rf.slots[slot] = record_file_tell(rf);
    record_file_write_header(rf);
}

void record_file_append(RecordFile& rf, const unsigned char* record) { write_bytes(rf, record, RECORD_BYTES); }

void record_file_write_at(RecordFile& rf, i32 offset, const unsigned char* record) {
    const long back = std::ftell(rf.file);
    note(rf, std::fseek(rf.file, offset, SEEK_SET) == 0);
    write_bytes(rf, record, RECORD_BYTES);
    note(rf, std::fseek(rf.file, back, SEEK_SET) == 0);
}

bool record_file_read_at(RecordFile& rf, i32 offset, unsigned char* record) {
    // Negative offsets are refused before seeking.
    if (offset < 0 || std::fseek(rf.file, offset, SEEK_SET) != 0) return false;
    return std::fread(record, 1, RECORD_BYTES, rf.file) == RECORD_BYTES;
}

void record_file_update_field(RecordFile& rf, i32 offset, i32 value) {
    const long back = std::ftell(rf.file);
    unsigned char record[RECORD_BYTES];
    if (!record_file_read_at(rf, offset, record)) return;
    // Only the four bytes at offset 52 change; the rest of the record is written back as read.
    put_le32(record + RECORD_FIELD_OFFSET, value);
    record_file_write_at(rf, offset, record);
    // write_at returns to the position after the read, so the position from before the read is
    // restored here.
    note(rf, std::fseek(rf.file, back, SEEK_SET) == 0);
}

}  // namespace pelmoth
