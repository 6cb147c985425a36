/*
 * Exercises the tablebase file layer from the bottom up: the run-length, Huffman and LZMA block
 * decoders and the scheme switch over them, the one-byte distance packing, file names and path
 * lists, then whole endgame files written to a scratch directory and opened through tb_init. The
 * file tests build images with fake_dtb and test::compress_dtb, start the prober through
 * ProberRun, and read blocks with the egtb_block_* calls in the order beready, park, read, decode.
 * Faults the prober reports are caught through ToldFaults. The decoding scheme, the open-file
 * limit and the caches are global state that each test sets and puts back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tablebases/decoders.h"
#include "tablebases/dtm_byte.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_cache.h"
#include "tablebases/tb_files.h"
#include "tablebases/tb_paths.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_problems.h"
#include "tb_compressor.h"
#include "tb_test_util.h"

namespace dravona {
namespace {

using test::bytes;

// ---- decoders ----

bytes rle(const bytes& in, u32 room, bool* ok) {
    // The eight bytes past room are slack, so a decoder that writes beyond the room it was given
    // still stays inside the buffer; len goes in as the room and comes back as the count written.
    bytes out(room + 8, 0xEE);
    u32 len = room;
    *ok = rle_decode(in.data(), static_cast<u32>(in.size()), out.data(), &len);
    // On failure the output is emptied, so a failing case is judged only by ok.
    out.resize(*ok ? len : 0);
    return out;
}

TEST(TbDecoders, RunLength) {
    // As the cases show, 253 is an escape: followed by a count and a byte it gives a run, so {253,
    // 3, 9} is three 9s and a count of 0 gives nothing; doubled, as in {1, 253, 253, 2}, it stands
    // for one 253 byte.
    const struct { bytes in; u32 room; bool ok; bytes out; } cases[] = {
        {{1, 253, 253, 2}, 16, true, {1, 253, 2}},
        {{253, 3, 9}, 16, true, {9, 9, 9}},
        {{253, 0, 9}, 16, true, {}},
        {{7, 253, 3}, 16, false, {}},     // escape cut off before its byte
        {{7, 253}, 16, false, {}},
        {{253, 5, 1}, 4, false, {}},      // run larger than the room left
        {{1, 2, 3, 4, 5}, 4, false, {}},  // input left when the room is full
        {{253, 4, 1}, 4, true, {1, 1, 1, 1}},
        {{253, 255, 6}, 255, true, bytes(255, 6)},
    };
    for (const auto& c : cases) {
        bool ok;
        bytes out = rle(c.in, c.room, &ok);
        EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.in);
        if (c.ok) {
            EXPECT_EQ(out, c.out) << testing::PrintToString(c.in);
        }
    }
}

TEST(TbDecoders, HuffmanTrees) {
    // Size 5, a single leaf 'A' (bit 1, then 0x41 LSB first), five code bits.
    test::bit_writer w;
    w.bit(1);
    w.bits(0x41, 8);
    w.bits(0, 5);
    // The first four bytes hold the symbol count, low byte first, here 5; the tree and the code
    // bits follow.
    bytes in{5, 0, 0, 0};
    in.insert(in.end(), w.out.begin(), w.out.end());
    u8 out[TB_BLOCK_BUFFER];
    u32 len = TB_BLOCK_BUFFER;
    ASSERT_TRUE(huff_decode(in.data(), static_cast<u32>(in.size()), out, &len));
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "AAAAA");
    // The same with the stream one symbol short of its size.
    in[0] = 20;
    // len is both input and output, so each call gets the full room again instead of the count an
    // earlier call left in it.
    len = TB_BLOCK_BUFFER;
    EXPECT_FALSE(huff_decode(in.data(), static_cast<u32>(in.size()), out, &len));
    // 600 inner nodes in a row: beyond the 512-node limit.
    bytes deep{1, 0, 0, 0};
    // Every bit after the count is zero, and since a leaf starts with bit 1 each zero opens
    // another inner node, giving 600 in a chain.
    deep.resize(4 + 600 / 8 + 1, 0);
    len = TB_BLOCK_BUFFER;
    EXPECT_FALSE(huff_decode(deep.data(), static_cast<u32>(deep.size()), out, &len));
    // A size beyond the output room.
    bytes big{0, 0, 2, 0, 0xFF};
    len = TB_BLOCK_BUFFER;
    EXPECT_FALSE(huff_decode(big.data(), static_cast<u32>(big.size()), out, &len));
    EXPECT_FALSE(huff_decode(big.data(), 3, out, &len));
}

TEST(TbDecoders, EverySchemeRoundTripsAndUnknownSchemesFail) {
    std::mt19937 rng(11);
    bytes raw(16384);
    // About 60 of every 97 bytes are zero and the rest small random values, so each scheme finds
    // both runs and varied bytes.
    for (u32 i = 0; i < raw.size(); ++i) raw[i] = static_cast<u8>(i % 97 < 60 ? 0 : rng() % 9);
    static u8 out[TB_BLOCK_BUFFER];
    for (int scheme : {1, 2, 3, 4, 7, 9}) {
        // The decoder must be switched to the block's scheme before decode is called.
        bytes z = test::block_encode(scheme, raw);
        set_decoding_scheme(scheme);
        ASSERT_TRUE(decode(static_cast<u32>(z.size()), z.data(), 16384, out)) << scheme;
        EXPECT_EQ(0, std::memcmp(out, raw.data(), raw.size())) << scheme;
        // One entry more or fewer than the block holds fails.
        EXPECT_FALSE(decode(static_cast<u32>(z.size()), z.data(), 16383, out)) << scheme;
        EXPECT_FALSE(decode(static_cast<u32>(z.size()), z.data(), 16385, out)) << scheme;
    }
    // One scheme-9 block is offered under scheme numbers outside the tested set, a negative one
    // included; each must be refused.
    bytes z = test::block_encode(9, raw);
    for (int scheme : {0, 5, 6, 8, 10, -1}) {
        set_decoding_scheme(scheme);
        EXPECT_FALSE(decode(static_cast<u32>(z.size()), z.data(), 16384, out)) << scheme;
    }
    // The scheme is global, so it is left at 4 for the tests that run after this one.
    set_decoding_scheme(4);
}

TEST(TbDecoders, Lzma86HeaderChecks) {
    // The changes below rely on this header layout: byte 0 selects the filter, the uncompressed
    // size is stored low byte first from byte 6, and the stream follows 14 header bytes.
    bytes raw(1000, 3);
    bytes z = test::lzma86_encode(raw);
    u8 out[TB_BLOCK_BUFFER];
    u32 len = 1000;
    ASSERT_TRUE(lzma_decode(z.data(), static_cast<u32>(z.size()), out, &len));
    bytes plain = z;
    plain[0] = 0;   // no x86 filter: still decodes (no branch bytes here)
    len = 1000;
    EXPECT_TRUE(lzma_decode(plain.data(), static_cast<u32>(plain.size()), out, &len));
    bytes bad = z;
    // A filter byte of 2 is refused, where 0 was accepted above.
    bad[0] = 2;
    len = 1000;
    EXPECT_FALSE(lzma_decode(bad.data(), static_cast<u32>(bad.size()), out, &len));
    bad = z;
    bad[6 + 5] = 1;   // size 2^40 + 1000
    len = 1000;
    EXPECT_FALSE(lzma_decode(bad.data(), static_cast<u32>(bad.size()), out, &len));
    // A room of 999 is below the stored size of 1000, so the decoder refuses instead of writing
    // past it.
    len = 999;
    EXPECT_FALSE(lzma_decode(z.data(), static_cast<u32>(z.size()), out, &len));
    len = 1000;
    // Ten bytes end inside the 14-byte header; dropping the last 3 bytes cuts the stream itself.
    EXPECT_FALSE(lzma_decode(z.data(), 10, out, &len));
    len = 1000;
    EXPECT_FALSE(lzma_decode(z.data(), static_cast<u32>(z.size()) - 3, out, &len));
}

// Encoders that store the size in the header often leave out the end
// marker; such a stream decodes to the same bytes, with and without the
// branch filter, and still fails when cut.
TEST(TbDecoders, LzmaStreamWithoutEndMarker) {
    bytes raw(16384);
    // Every fifth byte is 0xE8, the x86 call opcode the branch filter works on, so decoding with
    // the wrong filter setting would change the output.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<u8>(i % 5 == 0 ? 0xE8 : (i * 7) % 13);
    for (bool branch_filter : {true, false}) {
        const bytes marked = test::lzma86_encode(raw, true, branch_filter);
        const bytes bare = test::lzma86_encode(raw, false, branch_filter);
        ASSERT_FALSE(bare.empty());
        EXPECT_LT(bare.size(), marked.size()) << "the end marker takes room";
        static u8 out[TB_BLOCK_BUFFER];
        u32 len = 16384;
        ASSERT_TRUE(lzma_decode(bare.data(), static_cast<u32>(bare.size()), out, &len)) << branch_filter;
        EXPECT_EQ(len, 16384u);
        EXPECT_EQ(std::memcmp(out, raw.data(), raw.size()), 0) << branch_filter;
        len = 16384;
        // Without an end marker the decoder stops on the stored size, so a stream short by 4 bytes
        // must still be caught.
        EXPECT_FALSE(lzma_decode(bare.data(), static_cast<u32>(bare.size()) - 4, out, &len)) << branch_filter;
    }
}

TEST(TbDecoders, RandomInputNeverOverruns) {
    std::mt19937 rng(5);
    static u8 out[TB_BLOCK_BUFFER];
    const bytes good = test::lzma86_encode(bytes(16384, 1));
    for (int scheme : {1, 2, 3, 4, 7, 9}) {
        set_decoding_scheme(scheme);
        // No result is checked: each scheme gets 300 random inputs of 1 to 3000 bytes, and the
        // test passes if no decode crashes or writes past out.
        for (int t = 0; t < 300; ++t) {
            bytes in(1 + rng() % 3000);
            for (u8& b : in) b = static_cast<u8>(rng());
            if (scheme == 4 && t % 2 == 0) {   // a valid head, random stream
                // Half the scheme-4 inputs begin with the 14-byte header of a real stream, so the
                // decoder gets past its header checks into random stream bytes.
                std::copy(good.begin(), good.begin() + 14, in.begin());
                if (in.size() < 14) in.resize(20);
            }
            decode(static_cast<u32>(in.size()), in.data(), 16384, out);
        }
    }
    set_decoding_scheme(4);
}

// ---- the entry byte ----

TEST(TbDtmByte, WorkedBytesAndLimits) {
    // The first argument is the side to move: the same byte 0x07 reads as a Black mate for side 0
    // and a White mate for side 1, 128 plies either way.
    EXPECT_EQ(dtm_unpack(0, 0x07), packdist(TBI_BMATE, 128));
    EXPECT_EQ(dtm_unpack(1, 0x07), packdist(TBI_WMATE, 128));
    EXPECT_EQ(dtm_unpack(1, 252), packdist(TBI_WMATE, 254));
    EXPECT_EQ(dtm_unpack(0, 0), 0u);
    EXPECT_EQ(dtm_unpack(1, 3), 3u);
    u8 b = 99;
    // Unknown and pending results pack to byte 0 and forbidden to 3, overwriting whatever the byte
    // held.
    EXPECT_TRUE(dtm_pack(0, TBI_UNKNOWN, &b));
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(dtm_pack(1, TBI_PENDING, &b));
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(dtm_pack(1, TBI_FORBIDDEN, &b));
    EXPECT_EQ(b, 3);
    // The largest distances each side's byte holds, and one beyond.
    const struct { u32 side, code, max; } limits[] = {
        {0, TBI_WMATE, 253}, {0, TBI_BMATE, 252}, {1, TBI_BMATE, 251}, {1, TBI_WMATE, 254}};
    // For one side and code the distances step by two, as the loop below shows, so max + 2 is the
    // first distance the byte cannot hold.
    for (const auto& l : limits) {
        EXPECT_TRUE(dtm_pack(l.side, packdist(l.code, l.max), &b));
        EXPECT_EQ(dtm_unpack(l.side, b), packdist(l.code, l.max));
        EXPECT_FALSE(dtm_pack(l.side, packdist(l.code, l.max + 2), &b));
    }
    // Pending mates pack as mates.
    EXPECT_TRUE(dtm_pack(0, packdist(5, 9), &b));
    EXPECT_EQ(dtm_unpack(0, b), packdist(TBI_WMATE, 9));
}

TEST(TbDtmByte, PackUnpackRoundTrip) {
    for (u32 side = 0; side < 2; ++side)
        for (u32 code : {TBI_WMATE, TBI_BMATE}) {
            // The side to move mates in an odd number of plies and is mated in an even number, so
            // p starts at 1 or 0 and steps by 2; distances that do not pack are skipped.
            bool mover_mates = (code == TBI_WMATE) == (side == 0);
            for (u32 p = mover_mates ? 1 : 0; p <= 254; p += 2) {
                u8 b;
                if (!dtm_pack(side, packdist(code, p), &b)) continue;
                EXPECT_EQ(dtm_unpack(side, b), packdist(code, p)) << side << " " << code << " " << p;
            }
        }
    for (u32 side = 0; side < 2; ++side)
        for (u32 byte = 0; byte < 256; ++byte) {
            dtm_value v = dtm_unpack(side, static_cast<u8>(byte));
            u8 back;
            // Every byte is repacked except, for side 0, nonzero bytes whose low two bits are
            // zero; repacking must succeed and unpack to the same value.
            if ((byte & 3) != 0 || byte == 0 || (byte & 3) == 3 || side == 1) {
                ASSERT_TRUE(dtm_pack(side, v, &back)) << side << " " << byte;
                if (byte != 0 && (byte & 3) == 0 && byte >> 2 == 0) continue;
                EXPECT_EQ(dtm_unpack(side, back), v) << side << " " << byte;
            }
        }
}

// ---- names and paths ----

TEST(TbPaths, FileNamesAndPathLists) {
    char buf[TB_NAME_SIZE];
    // A slash is added when the directory lacks one, an empty directory gives the bare name, and a
    // nonzero scheme appends .cp and its number; a name that does not fit TB_NAME_SIZE fails.
    ASSERT_TRUE(tb_file_name(buf, sizeof buf, "", "kqk", 0));
    EXPECT_STREQ(buf, "kqk.dtb");
    ASSERT_TRUE(tb_file_name(buf, sizeof buf, "tb/", "kqk", 0));
    EXPECT_STREQ(buf, "tb/kqk.dtb");
    ASSERT_TRUE(tb_file_name(buf, sizeof buf, "tb", "kqk", 4));
    EXPECT_STREQ(buf, "tb/kqk.dtb.cp4");
    std::string longpath(5000, 'x');
    EXPECT_FALSE(tb_file_name(buf, sizeof buf, longpath.c_str(), "kqk", 0));

    // Items split at semicolons with empty ones dropped, so "a;;b;" gives two and ";" adds none;
    // spaces stay part of an item.
    char** list = tbpaths_add(tbpaths_init(), "a;;b;");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(tbpaths_count(list), 2);
    EXPECT_STREQ(list[0], "a");
    EXPECT_STREQ(list[1], "b");
    list = tbpaths_add(list, ";");
    list = tbpaths_add(list, " c ");
    ASSERT_EQ(tbpaths_count(list), 3);
    EXPECT_STREQ(list[2], " c ");
    tbpaths_done(list);
    // Adding to a null list stays null.
    EXPECT_EQ(tbpaths_add(nullptr, "a"), nullptr);

    // The cut lies between 37 and 38: 38 - 5 = 33 is above 32 and allows 32 open files, while 37 -
    // 5 = 32 is not and allows only 4.
    EXPECT_EQ(tb_maxopen_for_limit(1024), 32u);
    EXPECT_EQ(tb_maxopen_for_limit(38), 32u);
    EXPECT_EQ(tb_maxopen_for_limit(37), 4u);
    EXPECT_EQ(tb_maxopen_for_limit(16), 4u);
}

// ---- files ----

// A recognisable image of one endgame's ".dtb" file.
bytes fake_dtb(u32 maxindex, u32 seed) {
    std::mt19937 rng(seed);
    bytes img(2 * u64{maxindex});
    // One byte per entry for each side; within each 300 bytes the first 200 repeat a value from 0
    // to 6 that changes every 300 bytes and the last 100 are random, so the image compresses yet
    // differs by seed and by position.
    for (u64 i = 0; i < img.size(); ++i) img[i] = static_cast<u8>(i % 300 < 200 ? (i / 300) % 7 : rng());
    return img;
}

// Starts the prober on one directory for the object's lifetime; text keeps the start report
// tb_init returns.
struct ProberRun {
    char** paths;
    ProberRun(const std::string& dir, i32 scheme, bool report = false) {
        paths = tbpaths_add(tbpaths_init(), dir.c_str());
        text = tb_init(report, scheme, paths);
    }
    ~ProberRun() {
        // The prober is shut down before the path list it was given is freed.
        tb_done();
        tbpaths_done(paths);
    }
    const char* text;
};

// Reads the block holding index on side straight through the file layer: beready must succeed
// before park, read fetches z compressed bytes, and decode expands them to n entries.
bool block_matches(i32 id, u32 side, u32 index, const bytes& img) {
    static u8 zipped[TB_BLOCK_BUFFER], out[TB_BLOCK_BUFFER];
    u32 block = egtb_block_getnumber(id, side, index);
    // The plain size is looked up by index and the compressed size by block number; the last block
    // of each side holds fewer entries.
    u32 n = egtb_block_getsize(id, index), z = egtb_block_getsize_zipped(id, block);
    if (!egtb_file_beready(id) || !egtb_block_park(id, block) || !egtb_block_read(id, z, zipped) ||
        !egtb_block_decode(id, z, zipped, n, out))
        return false;
    // Black's entries follow White's in the image, so with 16384-entry blocks index 20000 on side
    // 1 starts at 29568 + 16384.
    u64 start = side * u64{egkey[id].maxindex} + index / TB_BLOCK_ENTRIES * TB_BLOCK_ENTRIES;
    return std::memcmp(out, img.data() + start, n) == 0;
}

TEST(TbFiles, CompressedFormsGiveTheUncompressedBytes) {
    test::ScratchDir dir;
    const u32 maxindex = egkey[0].maxindex;
    bytes img = fake_dtb(maxindex, 1);
    // KQK has 29568 indexes per side, so each side is one full block of 16384 entries and a short
    // one of 13184.
    ASSERT_EQ(img.size(), 59136u);
    for (int scheme : {1, 2, 3, 4, 7, 9}) {
        bytes file = test::compress_dtb(scheme, img, maxindex);
        EXPECT_EQ(file[32], 60);   // word 8: 40 + 4 x 5 offsets
        ASSERT_TRUE(test::write_file(dir.file("kqk.dtb.cp" + std::to_string(scheme)), file));
        ProberRun run(dir.path, scheme);
        ASSERT_TRUE(egtb_file_beready(0)) << scheme;
        // Four blocks need five offsets, the last marking the end, at 4 bytes each: 20 bytes of
        // index.
        EXPECT_EQ(Zipinfo[0].n, 5u);
        EXPECT_EQ(tb_indexmemory(), 20u);
        // The first and last index of both blocks on each side, 16383 and 16384 straddling the
        // boundary.
        for (u32 side = 0; side < 2; ++side)
            for (u32 index : {0u, 16383u, 16384u, maxindex - 1})
                EXPECT_TRUE(block_matches(0, side, index, img)) << scheme << " " << side << " " << index;
    }
    // The uncompressed file: side 2 begins at maxindex.
    ASSERT_TRUE(test::write_file(dir.file("kqk.dtb"), img));
    ProberRun run(dir.path, 0);
    ASSERT_TRUE(egtb_file_beready(0));
    // Block 2 is Black's first, and an uncompressed file holds it from byte maxindex on, so its
    // first byte is img[29568].
    ASSERT_TRUE(egtb_block_park(0, 2));
    u8 first;
    ASSERT_TRUE(egtb_block_read(0, 1, &first));
    EXPECT_EQ(first, img[29568]);
}

TEST(TbFiles, StartReportNamesPathsAndGroups) {
    test::ScratchDir dir;
    // Five three-man endgames in scheme 3, ids 0 to 4; no four-man file is written, so that
    // group's index check fails.
    const char* names[] = {"kqk", "krk", "kbk", "knk", "kpk"};
    for (i32 id = 0; id < 5; ++id)
        ASSERT_TRUE(test::write_file(dir.file(std::string(names[id]) + ".dtb.cp3"),
                                     test::compress_dtb(3, fake_dtb(egkey[id].maxindex, id), egkey[id].maxindex)));
    // The first item becomes the main path and the rest are numbered after it in the report.
    char** paths = tbpaths_add(tbpaths_init(), (dir.path + ";elsewhere").c_str());
    std::string report = tb_init(1, 3, paths);
    EXPECT_NE(report.find("\nDTB PATHS\n  main: " + dir.path + "\n    #1: elsewhere\n"), std::string::npos);
    EXPECT_NE(report.find("  Compression  Scheme = 3\n"), std::string::npos);
    EXPECT_NE(report.find("  Compression Indexes (3-pc) = PASSED\n"), std::string::npos);
    EXPECT_NE(report.find("  Compression Indexes (4-pc) = **FAILED**\n"), std::string::npos);
    // Shutdown frees the loaded offset tables, leaving no index memory.
    tb_done();
    EXPECT_EQ(tb_indexmemory(), 0u);
    // A restart returns no report but leaves the prober initialized.
    EXPECT_EQ(tb_restart(1, 3, paths), nullptr);   // a restart reports nothing
    EXPECT_EQ(TB_INITIALIZED.load(), 1);
    tb_done();
    test::ScratchDir empty;
    char** nothing = tbpaths_add(tbpaths_init(), empty.path.c_str());
    // With no files at all the report gives a single failed line rather than one per piece count.
    report = tb_init(1, 3, nothing);
    EXPECT_NE(report.find("  Compression Indexes = **FAILED**\n"), std::string::npos);
    tb_done();
    // A null path list is reported as not initialized.
    report = tb_init(1, 3, nullptr);
    EXPECT_NE(report.find("\nDTB PATHS not initialized\n"), std::string::npos);
    tb_done();
    tbpaths_done(nothing);
    tbpaths_done(paths);
}

TEST(TbFiles, BrokenHeadersLeaveTheIndexUnloaded) {
    test::ScratchDir dir;
    const u32 maxindex = egkey[0].maxindex;
    bytes good = test::compress_dtb(3, fake_dtb(maxindex, 3), maxindex);
    // Writes v as four bytes, low byte first, the order the header words use.
    auto set32 = [](bytes& b, u32 at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
    };
    std::vector<bytes> broken;
    broken.push_back(bytes(good.size(), 0));                    // all zeros
    // Word 8, at byte 32, is where the offsets end, 60 in a good file; all ones puts it far past
    // the file.
    broken.push_back(good); set32(broken.back(), 32, 0xFFFFFFFF);
    broken.push_back(good); set32(broken.back(), 32, 64);       // one offset too many
    broken.push_back(good); set32(broken.back(), 40 + 4 * 4, 0x7FFFFFF0);   // beyond the file
    // Offset 2 set to 61 lies just past the table start and below offset 1.
    broken.push_back(good); set32(broken.back(), 40 + 4 * 2, 61);           // decreasing
    broken.push_back(good); set32(broken.back(), 40 + 4 * 4, 140000);       // a 70,000-byte block
    broken.push_back(bytes(good.begin(), good.begin() + 50));               // cut in the table
    broken.push_back(bytes(good.begin(), good.begin() + 20));               // cut in the header
    // A fresh prober starts for each case, so no earlier load carries over, and each must leave
    // the offset table unset.
    for (std::size_t k = 0; k < broken.size(); ++k) {
        ASSERT_TRUE(test::write_file(dir.file("kqk.dtb.cp3"), broken[k]));
        ProberRun run(dir.path, 3);
        EXPECT_FALSE(egtb_file_beready(0)) << k;
        EXPECT_EQ(Zipinfo[0].offsets, nullptr) << k;
    }
}

// Faults told to the user, gathered here instead.
std::vector<std::string> Told;
// Sink for tb_problems: every told fault is appended to Told in order.
void gather(const char* text) { Told.push_back(text); }

// Scopes fault capture to one test: Told is cleared and gather installed on entry, and the sink is
// set back to null on exit.
struct ToldFaults {
    ToldFaults() {
        Told.clear();
        tb_problems_set_sink(gather);
    }
    ~ToldFaults() { tb_problems_set_sink(nullptr); }
};

// The lists of a KQK index, Black to move when side is 1.
struct kqk_at {
    u32 ws[TB_LIST], bs[TB_LIST];
    u8 wp[TB_LIST] = {KING, QUEEN, 0}, bp[TB_LIST] = {KING, 0};
    // indextopc fills the square lists for index, and the round trip through pctoindex checks that
    // probing these lists reaches that same entry.
    explicit kqk_at(u32 index) {
        egkey[0].indextopc(index, ws, bs);
        u32 back;
        EXPECT_TRUE(egkey[0].pctoindex(ws, bs, &back) && back == index);
    }
    // A hard probe with no en-passant square and no castling rights; only whether it answered is
    // returned.
    bool probe(u32 side) const {
        tb_info_code info;
        u32 plies;
        return tb_probe_hard(side, NO_SQ, 0, ws, bs, wp, bp, &info, &plies);
    }
};

// A file cut inside its last block, its offset table made to match: the
// index loads and the other blocks read; the cut block fails to decode, which
// marks the endgame absent and is told once, naming the file and the block.
TEST(TbFiles, DamagedBlockIsToldOnceAndTheEndgameGoesAbsent) {
    test::ScratchDir dir;
    const u32 maxindex = egkey[0].maxindex;   // two blocks per side: 0, 1 White's, 2, 3 Black's
    bytes cut = test::compress_dtb(3, fake_dtb(maxindex, 3), maxindex);
    // Ten bytes come off the end, and the last offset, entry 4 at byte 56, is rewritten to the new
    // length so the table matches the file and the header checks pass.
    cut.resize(cut.size() - 10);
    const u32 end = static_cast<u32>(cut.size());
    for (int i = 0; i < 4; ++i) cut[40 + 4 * 4 + i] = static_cast<u8>(end >> (8 * i));
    ASSERT_TRUE(test::write_file(dir.file("kqk.dtb.cp3"), cut));
    ToldFaults faults;
    ProberRun run(dir.path, 3);
    tbcache_init(u64{1} << 20, WDL_FRACTION);
    ASSERT_TRUE(egtb_file_beready(0));
    EXPECT_TRUE(Told.empty());
    const kqk_at late(20000);   // in blocks 1 and 3
    // White to move reads block 1, which is whole.
    EXPECT_TRUE(late.probe(0));
    // Black to move needs block 3, the cut one: the probe fails and marks the endgame absent, and
    // the repeat must not be told a second time.
    EXPECT_FALSE(late.probe(1));
    EXPECT_FALSE(late.probe(1));
    EXPECT_EQ(egkey[0].status.load(), EG_ABSENT);
    EXPECT_FALSE(late.probe(0));   // absent for the rest of the session
    ASSERT_EQ(Told.size(), 1u);
    // Blocks are numbered across both sides, so Black's second block is 3.
    EXPECT_EQ(Told[0], "tablebase file " + dir.file("kqk.dtb.cp3") + ": block 3 does not decode");
    // The cache goes down before the prober, whose destructor runs at scope end.
    tbcache_done();
}

// An uncompressed file whose size does not fit its endgame is not taken: the
// start of the prober tells it, and nothing is read from it.
TEST(TbFiles, UncompressedFileOfTheWrongSizeIsRefused) {
    // 59136 = 2 x 29568 is the only size taken; one byte more or less, a shorter file and an empty
    // one are refused.
    const struct { u64 size; bool taken; } cases[] = {{59136, true}, {40000, false}, {59135, false}, {59137, false}, {0, false}};
    for (const auto& c : cases) {
        test::ScratchDir dir;
        // A file of zeros suffices: a taken file answers the probe whatever its entries hold.
        ASSERT_TRUE(test::write_file(dir.file("kqk.dtb"), bytes(c.size, 0)));
        ToldFaults faults;
        ProberRun run(dir.path, 0);
        tbcache_init(u64{1} << 20, WDL_FRACTION);
        EXPECT_EQ(egtb_file_beready(0), c.taken) << c.size;
        // A refused file is never read, so the probe fails as well.
        EXPECT_EQ(kqk_at(20000).probe(1), c.taken) << c.size;
        if (c.taken) {
            EXPECT_TRUE(Told.empty()) << (Told.empty() ? std::string() : Told[0]);
        } else {
            ASSERT_EQ(Told.size(), 1u) << c.size;
            EXPECT_EQ(Told[0], "tablebase file " + dir.file("kqk.dtb") + ": " + std::to_string(c.size) +
                                   " bytes where 59136 were expected");
        }
        tbcache_done();
    }
}

TEST(TbFiles, OpenFileLimitClosesTheOldestFirst) {
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 36;   // 36 - 5 is not above 32: four files stay open
    // Only the soft limit is lowered, so it can be raised back to old at the end.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    {
        // The inner scope closes the prober and its files before the old limit is restored.
        test::ScratchDir dir;
        for (const char* n : {"kqk", "krk", "kbk", "knk"})
            ASSERT_TRUE(test::write_file(dir.file(std::string(n) + ".dtb"), bytes(59136, 0)));
        ProberRun run(dir.path, 0);   // opens the four, then tries the missing kpk
        EXPECT_EQ(DTB_MAXOPEN, 4u);
        // kqk, the oldest of the four, was closed to make room for kpk even though kpk then failed
        // to open.
        EXPECT_EQ(egkey[0].file, nullptr);
        EXPECT_NE(egkey[1].file, nullptr);
        EXPECT_NE(egkey[3].file, nullptr);
        EXPECT_TRUE(eg_was_open[0].load() == false);   // flags start clear after the start
        // Reopening kqk brings the list back to four while krk stays open.
        ASSERT_NE(fd_openit(0), nullptr);   // fills the list again
        EXPECT_NE(egkey[1].file, nullptr);
        // Closing comes before the open attempt, so the failing kpk still evicts krk, now the
        // oldest.
        EXPECT_EQ(fd_openit(4), nullptr);   // the missing kpk still closes krk
        EXPECT_EQ(egkey[1].file, nullptr);
        EXPECT_NE(egkey[0].file, nullptr);
    }
    setrlimit(RLIMIT_NOFILE, &old);
}

}  // namespace
}  // namespace dravona
