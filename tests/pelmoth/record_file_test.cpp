// The record file: header layout, slots, appends and in-place updates.
#include "book_test_util.h"
#include "base/record_file.h"

namespace pelmoth_test {
namespace {

// Builds one record filled with a single byte value, so each record can be found byte for byte in
// the file.
std::string record_bytes(unsigned char fill) { return std::string(RECORD_BYTES, static_cast<char>(fill)); }

TEST(RecordFile, NewFileHoldsTheHeaderOnly) {
    TempFile file("rec");
    RecordFile rf;
    ASSERT_TRUE(record_file_create(rf, file.c_str(), "games"));
    record_file_close(rf);
    // A new file is a 512-byte header: the name padded with zeros to 256 bytes (5 + 251), then 256
    // zero bytes of slots.
    EXPECT_EQ(read_bytes(file.str()), "games" + std::string(251 + 256, '\0'));
}

TEST(RecordFile, MarkAppendReadAndUpdate) {
    TempFile file("rec");
    RecordFile rf;
    ASSERT_TRUE(record_file_create(rf, file.c_str(), "games"));
    record_file_mark(rf, 3);
    const std::string a = record_bytes(0xAA), b = record_bytes(0xBB);
    record_file_append(rf, reinterpret_cast<const unsigned char*>(a.data()));
    record_file_append(rf, reinterpret_cast<const unsigned char*>(b.data()));
    // 648 is the 512-byte header plus two records, so each record is 68 bytes.
    EXPECT_EQ(record_file_tell(rf), 648);
    record_file_update_field(rf, 512 + RECORD_BYTES, 0x01020304);
    record_file_update_field(rf, 648, 7);  // past the end: nothing changes
    unsigned char back[RECORD_BYTES];
    // A read at the end offset finds no whole record and fails.
    EXPECT_FALSE(record_file_read_at(rf, 648, back));
    record_file_close(rf);
    EXPECT_FALSE(rf.failed);

    const std::string bytes = read_bytes(file.str());
    ASSERT_EQ(bytes.size(), 648u);
    // Each slot is 4 bytes, so slot 3 starts at 256 + 12; 512 is 0x200, stored low byte first.
    EXPECT_EQ(bytes.substr(256 + 12, 4), std::string("\x00\x02\x00\x00", 4));  // slot 3 holds 512
    std::string updated = b;
    updated.replace(RECORD_FIELD_OFFSET, 4, "\x04\x03\x02\x01");
    EXPECT_EQ(bytes.substr(512, RECORD_BYTES), a);
    EXPECT_EQ(bytes.substr(512 + RECORD_BYTES), updated);

    RecordFile reader;
    ASSERT_TRUE(record_file_open(reader, file.c_str()));
    EXPECT_STREQ(reader.name, "games");
    EXPECT_EQ(reader.slots[3], 512);
    ASSERT_TRUE(record_file_read_at(reader, 512, back));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), RECORD_BYTES), a);
    record_file_close(reader);
}

TEST(RecordFile, ShortOrMissingFilesAreRefused) {
    TempFile file("rec");
    RecordFile rf;
    EXPECT_FALSE(record_file_open(rf, file.c_str()));
    write_text(file.str(), std::string(100, 'x'));
    EXPECT_FALSE(record_file_open(rf, file.c_str()));
    // The file's directory does not exist, so creating it fails.
    const std::string bad = ::testing::TempDir() + "pelmoth_no_dir/r";
    EXPECT_FALSE(record_file_create(rf, bad.c_str(), "x"));
}

TEST(RecordFile, LongNamesAreCut) {
    TempFile file("rec");
    RecordFile rf;
    ASSERT_TRUE(record_file_create(rf, file.c_str(), std::string(400, 'n').c_str()));
    record_file_close(rf);
    const std::string bytes = read_bytes(file.str());
    ASSERT_EQ(bytes.size(), 512u);
    // The 400-byte name is cut to 255 bytes and a terminating zero, so the header stays at 512
    // bytes.
    EXPECT_EQ(bytes.substr(0, 255), std::string(255, 'n'));
    EXPECT_EQ(bytes[255], '\0');
}

}  // namespace
}  // namespace pelmoth_test
