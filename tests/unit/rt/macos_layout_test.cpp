// The macOS branch of the system-call layer turns macOS's records and flags
// into the Linux x86-64 forms the runtime reads. The conversions run here on
// records laid out as macOS writes them.
#include "built.hpp"

namespace zyl::rt_test {
namespace {

// Both conversions work in place, so a field may land where another still waits to be read: the
// size comes in at offset 96, where the converted record keeps the nanoseconds of mtime. Each
// field therefore has its own value, and a mix-up shows in the output. The inode 4886718345
// exceeds 32 bits, so losing its upper half would show too. 478560413032 is "hello" as a
// little-endian number, and writing six bytes adds the closing NUL. In a directory record the type
// moves from byte 20 to 18 and the name from 21 to 19, while the length stays at 16, which lets
// the loop step by 32 and then 24 to reach 56.
const char* const PROGRAM = R"(use rt

fn word(p int) int
    rt.le32(p) + rt.le32(p + 4) * 4294967296

# The n low bytes of v at p, least significant first.
fn put(p int, v int, n int)
    mut i := 0
    while i < n
        rt.fill(p + i, 1, v.shr(8 * i).bit_and(255), 1)
        i += 1

fn main()
    # A stat64 record: device, mode, links, inode, owner, group, special
    # device, the four times, size, blocks and block size.
    st := rt.alloc(160, 4)
    rt.fill(st, 20, 0, 8)
    put(st, 17, 4)
    put(st + 4, 33188, 2)
    put(st + 6, 3, 2)
    put(st + 8, 4886718345, 8)
    put(st + 16, 501, 4)
    put(st + 20, 20, 4)
    put(st + 24, 7, 4)
    mut k := 0
    while k < 4
        put(st + 32 + 16 * k, 100 * (k + 1), 8)
        put(st + 40 + 16 * k, k + 1, 8)
        k += 1
    put(st + 96, 4242, 8)
    put(st + 104, 9, 8)
    put(st + 112, 4096, 4)
    rt.mac_stat_to_x64(st)
    print("dev {word(st)} ino {word(st + 8)} links {word(st + 16)} mode {rt.le32(st + 24)}")
    print("uid {rt.le32(st + 28)} gid {rt.le32(st + 32)} rdev {word(st + 40)} size {word(st + 48)}")
    print("blksize {word(st + 56)} blocks {word(st + 64)}")
    print("atime {word(st + 72)}.{word(st + 80)} mtime {word(st + 88)}.{word(st + 96)} ctime {word(st + 104)}.{word(st + 112)}")
    # Two directory records: a directory "hello" and a file "x".
    d := rt.alloc(64, 4)
    rt.fill(d, 8, 0, 8)
    put(d, 5, 8)
    put(d + 16, 32, 2)
    put(d + 18, 5, 2)
    put(d + 20, 4, 1)
    put(d + 21, 478560413032, 6)
    put(d + 32, 6, 8)
    put(d + 48, 24, 2)
    put(d + 50, 1, 2)
    put(d + 52, 8, 1)
    put(d + 53, 120, 2)
    print("records {rt.mac_dirents_to_linux(d, 56)}")
    mut at := 0
    while at < 56
        rec := d + at
        print("type {rt.le16(rec + 18).bit_and(255)} name {rt.str_from_buf(rec + 19, rt.cstr_len(rec + 19))}")
        at += rt.le16(rec + 16)
    rt.fill(d, 8, 0, 8)
    print("empty record {rt.mac_dirents_to_linux(d, 24)}")
    # The writers' open flags, and create alone, exclusive, directory, no
    # follow and close on exec.
    for f in [577, 1089, 64, 192, 65536, 131072, 524288]
        print("flags {f} -> {rt.mac_oflags(f)}")
    print("at flags {rt.mac_at_flags(256)} {rt.mac_at_flags(512)} {rt.mac_at_flags(0)}")
)";

TEST(RuntimeMacos, RecordsAndFlagsTakeTheLinuxForms) {
    Built b(PROGRAM);
    // A program that failed to build has nothing to run, so the test stops here and shows the
    // reason.
    ASSERT_EQ(b.why(), "");
    auto out = b.run("");
    EXPECT_EQ(out.status, 0) << out.err;
    // The fourth time, 400.4, has no place in the Linux form and isn't printed. A record of length
    // zero would never advance a walk, so it gives -5 (EIO). Flags convert bit by bit: 577 is 512
    // + 64 + 1 (truncate, create, write only) and becomes 1024 + 512 + 1 = 1537.
    EXPECT_EQ(out.out,
              "dev 17 ino 4886718345 links 3 mode 33188\n"
              "uid 501 gid 20 rdev 7 size 4242\n"
              "blksize 4096 blocks 9\n"
              "atime 100.1 mtime 200.2 ctime 300.3\n"
              "records 56\n"
              "type 4 name hello\n"
              "type 8 name x\n"
              "empty record -5\n"
              "flags 577 -> 1537\n"
              "flags 1089 -> 521\n"
              "flags 64 -> 512\n"
              "flags 192 -> 2560\n"
              "flags 65536 -> 1048576\n"
              "flags 131072 -> 256\n"
              "flags 524288 -> 16777216\n"
              "at flags 32 128 0\n");
}

}  // namespace
}  // namespace zyl::rt_test
