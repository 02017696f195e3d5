// The TLS record layer against recorded records: records sealed by an
// independent implementation under known traffic secrets are read from a
// file standing in for the socket, and records the layer writes are read
// back by a second state that holds the writer's secret. A program lowered
// with the whole runtime calls the entries through the runtime's module name.
#include <fstream>

#include "built.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

using rt_test::Built;

// The server's traffic secret for the SHA-256 suites, and the first 48 bytes
// counting from 0 for SHA-384; the client writes under CLIENT.
const std::string SERVER32 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// Suite 4866 hashes with SHA-384, so its secret is 48 bytes: the 32 of SERVER32 and the 16 that
// follow in the count.
const std::string SERVER48 = SERVER32 + "202122232425262728292a2b2c2d2e2f";
// A writer gets this as its write secret (direction 1) and the state reading the file back gets it
// as its read secret (direction 0), so both derive the same keys.
const std::string CLIENT = "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0";

// A KeyUpdate with update_requested under SERVER32 (suite 0x1301).
const std::string KEY_UPDATE_REQUEST = "17030300163d08e73faa20979120df4efccaa30462f7f8932ec632";

// Goes in front of each program that expect_run builds. `p` and `out` return addresses 8 past what
// the runtime hands back, and these are what the record calls take as data; `out` asks for one
// byte more, so `out(0)` still has a buffer. `conn` fills only the descriptor at 0, the wait at 8
// and the state at 80, so a test that needs another field sets it itself. `drain` reads on after
// the first end to show that the end is lasting, stops at a failure, and gives up after 8 reads so
// that a faulty reader can't loop for ever.
const char* const HELPERS = R"(use rt

fn p(s str) int
    rt.bytes_parse_hex(s) + 8

fn out(len int) int
    rt.bytes_alloc(len + 1) + 8

fn open(path str, flags int) int
    rt.os_open(rt.os_cstr(0, path), flags, 420)

# A connection record over fd with an idle time-out of 2 s.
fn conn(fd int, st int) int
    c := rt.alloc(120, 4)
    rt.fill(c, 1, fd, 8)
    rt.fill(c + 8, 1, 2000, 8)
    rt.fill(c + 80, 1, st, 8)
    c

# A state of the suite, with read or write keys when a secret is given.
fn state(suite int, dir int, secret str) int
    st := rt.tls_state_new(suite)
    if secret != ""
        rt.tls_set_keys(st, dir, p(secret))
    st

# Reads until a failure or the end, and once more after the end.
fn drain(c int, st int)
    buf := out(65536)
    mut ends := 0
    mut k := 0
    while k < 8 and ends < 2
        r := rt.tls_read(c, buf, 65536)
        if r > 64
            print("data {r}")
        elif r > 0
            print("data {r} {rt.str_from_buf(buf, r)}")
        elif r == 0
            print("end")
            ends += 1
        else
            print("fail {rt.tls_message(st)}")
            return
        k += 1

fn read_file(path str, suite int, secret str)
    st := state(suite, 0, secret)
    drain(conn(open(path, 0), st), st)

# The file's length and its first n bytes in hexadecimal.
fn head(path str, n int) str
    fd := open(path, 0)
    buf := out(65536)
    mut len := 0
    mut r := 1
    while r > 0
        r = rt.os_read(fd, buf + len, 65536 - len)
        if r > 0
            len += r
    rt.os_close(fd)
    "{len} {rt.hex_text(buf, n)}"

)";

// One row: the bytes put in the file, as hexadecimal, and the exact text `drain` must print for
// them, final newline included.
struct Recorded {
    const char* name;
    int suite;  // 0: no read keys
    const char* records;
    const char* want;
};

// The last two bytes of a record's 5-byte header are its length. In the first row 0016 is 22: 5
// bytes of "hello", 1 of content type and a 16-byte tag. The next, 001e, is 30 for the 6 bytes of
// " world", so 7 bytes of padding must be stripped. The oversized rows sit one past the limits:
// 4101 is 16641 against 16384 + 256 for a protected record, and 4001 is 16385 against 16384 for an
// unprotected one. Changing a protected byte breaks its tag, so new cases have to be sealed anew.
const std::vector<Recorded>& RECORDED() {
    static const std::vector<Recorded> t{
        {"data then close_notify 1301", 4865,
         "17030300164d6d8b52c4219f73abf497337bed8c6d80d86f23fcba170303001e758a516dc1063e938ab0ea145eeeea619999"
         "1ded44d59c075ef374333a67170303001342f054d2ac3cade543ec93320fa81bc1b70a1417030300162dfb05cb4d0a1fbe7b"
         "12827b1d01ddf6ad881418af93",
         "data 5 hello\ndata 6  world\nend\nend\n"},
        {"data then close_notify 1302", 4866,
         "1703030016205213507a1ab2a128abae5928a72bee1710dead4c7b170303001ebd661682a82a1a29545cdadba84dbc3f510f"
         "e8f67dff5fecadd40bffe1ca170303001394261a51a6983a8e197f9a61e3fafcc313982017030300162c7290f572cb512343"
         "5394e93d06a3f7456aabf5cc74",
         "data 5 hello\ndata 6  world\nend\nend\n"},
        {"data then close_notify 1303", 4867,
         "1703030016dacb07926862dd4d07b1c3dded36b9846d879dc2d04f170303001e2bc25aa8eb48d4d38e0b3f187ab4fa0627aa"
         "99f6ae96cb30f98656a7f9231703030013a70e71fa6c36a277777c001790d84698d63fef1703030016ed946e14bf3bcd0ebb"
         "7b3c8e4849749271c882a89e6d",
         "data 5 hello\ndata 6  world\nend\nend\n"},
        {"end between records", 4865,
         "1703030014446a842932408a9455d4fbcc898463cc4f3641d7",
         "data 3 abc\nend\nend\n"},
        {"end inside a record", 4865,
         "1703030014446a842932",
         "fail the server closed the connection during the TLS exchange\n"},
        {"end inside a header", 4865,
         "1703030014446a842932408a9455d4fbcc898463cc4f3641d71703",
         "data 3 abc\nfail the server closed the connection during the TLS exchange\n"},
        {"http answer", 4865,
         "485454502f312e31203430302042616420526571756573740d0a0d0a",
         "fail the server didn't answer with TLS (its first bytes were 48 54 54); is this an `http` port?\n"},
        {"oversized protected", 4865,
         "17030341010000000000000000000000000000000000000000000000000000000000000000",
         "fail the server sent a 16641-byte record (record_overflow)\n"},
        {"flipped bit", 4865,
         "17030300164d6d8b52c5219f73abf497337bed8c6d80d86f23fcba",
         "fail a record from the server failed authentication (bad_record_mac)\n"},
        {"no content type", 4865,
         "17030300152508e73eabaf017a0ab183a26102c2848c523c1283",
         "fail the server sent a record with no content type (unexpected_message)\n"},
        {"unprotected after keys", 4865,
         "160303000404000000",
         "fail the server sent an unprotected record of type 22 after the keys were agreed (unexpected_message)\n"},
        {"change_cipher_spec after keys", 4865,
         "140303000101",
         "fail the server sent a record of type 20 after the handshake (unexpected_message)\n"},
        {"alert of 3 bytes", 4865,
         "17030300142720e72be6d636824871385f1a9640e9762d65e3",
         "fail the server sent a malformed alert\n"},
        {"alert handshake_failure", 4865,
         "17030300132720f2ad992aa035fe37095839460361198da7",
         "fail the server sent the alert handshake_failure (40)\n"},
        {"alert unknown", 4865,
         "17030300132737f274fe757446ff250b54a31f08f9608505",
         "fail the server sent the alert unknown alert (63)\n"},
        {"alert 1 0", 4865,
         "17030300132408f2aa3dd3cafdc5c77866053f952a6056cc17030300163b98487adf751143961ba714ac709f05131be9614d"
         "8c",
         "end\nend\n"},
        {"ticket split", 4867,
         "1703030017b6ae6bf45321ac8b878ce8e21e568cd7a756ab25cab28217030300195fe1618ed378978798ba04103857700bbc"
         "e8508cb42548426b170303001dc76810907c1da2eba6d83b8001000477b899fb4e7c289c7aa26ac45ba7",
         "data 12 after ticket\nend\nend\n"},
        {"key update", 4865,
         "17030300163d08e73fab200457eb55c2c28b9f66b01e078fef03381703030019b45118467257a3d692080624a8613af5e7fd"
         "9bd93a749a33f9",
         "data 8 new keys\nend\nend\n"},
        {"key update sha384", 4866,
         "170303001650377f3d151b7273b7585788804d08a6fc7f620f72a5170303001942f0d4a7ec63e605bd80b0e3484b151ce154"
         "b69832daa08c77",
         "data 8 new keys\nend\nend\n"},
        {"key update byte 2", 4865,
         "17030300163d08e73fa920e1da7c40dabe09e7a315cdf9b66c892d",
         "fail the server sent a malformed KeyUpdate (decode_error)\n"},
        {"key update spanning", 4865,
         "170303001a3d08e73fab326f9de62bc799d89f5760392ce9999136facdcee6",
         "fail a KeyUpdate spanned a key change (unexpected_message)\n"},
        {"other handshake message", 4865,
         "17030300153108e73ebd6ee66caafc870f23de192bf8e8adb70c",
         "fail the server sent handshake message 20 after the handshake (unexpected_message)\n"},
        {"record type 24", 4865,
         "17030300125d105137f2c0157c930c0da1710f6a30d624",
         "fail the server sent a record of type 24 after the handshake (unexpected_message)\n"},
        {"oversized post-handshake", 4865,
         "1703030015210ae73fbd86d18962972d09633ed507c20ce535f0",
         "fail the server sent an oversized post-handshake message\n"},
        {"encrypted before keys", 0,
         "17030300147878787878787878787878787878787878787878",
         "fail the server sent encrypted data before the keys were agreed\n"},
        {"oversized handshake before keys", 0,
         "16030340010000000000000000000000000000000000000000000000000000000000000000",
         "fail the server sent a 16385-byte record (record_overflow)\n"},
    };
    return t;
}

// Owns a temporary folder and deletes it with its contents when it goes. The programs open files
// there by path, so the object has to outlive expect_run.
class Dir {
public:
    Dir() {
        dir_ = zyl::test_support::make_temp_dir("zyl-tlsrec");
    }
    ~Dir() { std::filesystem::remove_all(dir_); }
    // Turns pairs of digits into bytes, so "1703" becomes 0x17, 0x03; an odd last digit is
    // dropped. The path returned can be pasted into a program.
    std::string write_hex(const std::string& name, const std::string& hex) const {
        std::string bytes;
        for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes += char(std::stoi(hex.substr(k, 2), nullptr, 16));
        std::string path = dir_ + "/" + name;
        // Binary mode keeps bytes such as 0x0a as they are. The unnamed stream is destroyed at the
        // end of this statement, which closes the file before a program opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Only builds the name; the file need not exist, since the programs create theirs.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// The secret must fit the suite's hash. Suite 0 gives an empty one, which makes the program's
// `state` skip setting keys.
std::string secret_of(int suite) { return suite == 4866 ? SERVER48 : suite == 0 ? "" : SERVER32; }

// Builds once and runs twice, the second time with frequent collections. Both runs see the same
// folder, so a program that writes must start its files over or the second output differs. A
// failed ASSERT leaves only this function, which is why the tests call it last.
void expect_run(const std::string& program, const std::string& want) {
    Built b(std::string(HELPERS) + program);
    ASSERT_EQ(b.why(), "");
    for (const char* stress : {"", "1"}) {
        proc::Output o = b.run("", stress);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, want) << "stress " << stress;
    }
}

}  // namespace

// All rows go through one program, which saves a build per row. A failing row doesn't stop it,
// since `drain` prints the failure and returns; the "== name" lines show which row a difference
// belongs to.
TEST(RuntimeTls, RecordedRecordsReadAsDataEndsOrTheirFailures) {
    Dir d;
    std::string program = "fn main()\n", want;
    for (size_t k = 0; k < RECORDED().size(); ++k) {
        const Recorded& r = RECORDED()[k];
        // Written once for both runs, which is enough because the program only reads these files.
        std::string path = d.write_hex("r" + std::to_string(k), r.records);
        // The name lands inside a string literal of the program, so it must hold no quotes,
        // backslashes or braces; braces would be taken as an expression to print.
        program += "    print(\"== " + std::string(r.name) + "\")\n";
        // A state needs a real suite even without keys, so suite 0 is created as 4865, while
        // secret_of still sees the 0 and returns no secret.
        program += "    read_file(\"" + path + "\", " + std::to_string(r.suite == 0 ? 4865 : r.suite) + ", \"" +
                   secret_of(r.suite) + "\")\n";
        want += "== " + std::string(r.name) + "\n" + r.want;
    }
    expect_run(program, want);
}

// Checks both the raw bytes and what a reader makes of them. Each protected record adds 22 bytes:
// a 5-byte header, the content type and a 16-byte tag. 40000 bytes are cut into 16384, 16384 and
// 7232, so the file has 40000 + 3 * 22 = 40066 bytes, and the first header carries 16384 + 17 =
// 0x4011.
TEST(RuntimeTls, WrittenRecordsAreCutAt16384BytesAndReadBack) {
    Dir d;
    // 40000 bytes under keys, an empty write, and plaintext records before
    // the keys: a ClientHello carries the legacy version 3, 1.
    std::string big = d.path("big"), empty = d.path("empty"), plain = d.path("plain");
    std::string program = "fn main()\n";
    program += "    data := out(40000)\n";
    program += "    rt.fill(data, 40000, 97, 1)\n";
    program += "    w := state(4865, 1, \"" + CLIENT + "\")\n";
    program += "    print(rt.tls_write(conn(open(\"" + big + "\", 577), w), 23, data, 40000))\n";
    program += "    print(head(\"" + big + "\", 5))\n";
    // No close_notify was written, so the ends printed come from the file stopping between
    // records. Though the buffer has room for all the data, each read returns one record's worth.
    program += "    read_file(\"" + big + "\", 4865, \"" + CLIENT + "\")\n";
    program += "    e := state(4867, 1, \"" + CLIENT + "\")\n";
    // Writing nothing still produces a record, of 22 bytes with length 0x0011. The reader passes
    // over it and reports the end, not a read of 0 bytes followed by more.
    program += "    print(rt.tls_write(conn(open(\"" + empty + "\", 577), e), 23, data, 0))\n";
    program += "    print(head(\"" + empty + "\", 5))\n";
    program += "    read_file(\"" + empty + "\", 4867, \"" + CLIENT + "\")\n";
    // With no secret the state has no write keys, so the next two records go out unprotected and
    // can be compared byte for byte.
    program += "    n := state(4865, 1, \"\")\n";
    program += "    c := conn(open(\"" + plain + "\", 577), n)\n";
    program += "    hello := p(\"0100000161\")\n";
    program += "    print(rt.tls_write(c, 22, hello, 5))\n";
    // Goes through the same connection after the ClientHello, but its header says 3, 3. The file
    // then has 5 + 5 bytes of the first record and 5 + 2 of this one, 17 in all.
    program += "    print(rt.tls_write(c, 21, p(\"0100\"), 2))\n";
    program += "    print(head(\"" + plain + "\", 17))\n";
    expect_run(program,
               "0\n40066 1703034011\ndata 16384\ndata 16384\ndata 7232\nend\nend\n"
               "0\n22 1703030011\nend\nend\n"
               "0\n0\n17 1603010005010000016115030300020100\n");
}

// One state holds read keys from SERVER32 and write keys from CLIENT, so the update request drives
// both directions.
TEST(RuntimeTls, AKeyUpdateRequestIsAnsweredUnderTheOldKeysThenWritesMoveOn) {
    Dir d;
    // The server asks for an update; the client's answer and its next write
    // land after the recorded record, where a reader with the client's
    // secret finds KeyUpdate(update_not_requested) and then data under the
    // next secret.
    std::string rec = KEY_UPDATE_REQUEST, path = d.path("ku"), len = std::to_string(rec.size() / 2);
    // Written afresh by every run, since a run appends to it.
    std::string program = "fn main()\n";
    program += "    f := open(\"" + path + "\", 577)\n";
    program += "    rt.os_write(f, p(\"" + rec + "\"), " + len + ")\n";
    program += "    rt.os_close(f)\n";
    program += "    st := state(4865, 0, \"" + SERVER32 + "\")\n";
    program += "    rt.tls_set_keys(st, 1, p(\"" + CLIENT + "\"))\n";
    // One descriptor both reads and writes, sharing a file position. After the recorded record is
    // read the position is at the end, so the answer is appended there and the next read finds the
    // end. `drain` must run before the write below, since reading the request is what triggers the
    // answer and the change of write keys.
    program += "    c := conn(open(\"" + path + "\", 2), st)\n";
    program += "    drain(c, st)\n";
    program += "    print(rt.tls_write(c, 23, p(\"6166746572\"), 5))\n";
    program += "    r := state(4865, 0, \"" + CLIENT + "\")\n";
    program += "    fd := open(\"" + path + "\", 0)\n";
    // Skips the server's 27 bytes, which are sealed under SERVER32 and would fail authentication
    // in a reader that has only CLIENT.
    program += "    rt.os_read(fd, out(" + len + "), " + len + ")\n";
    // The reader starts with CLIENT's first keys and changes them on the KeyUpdate, so "after"
    // opens only if the answer used the old keys and the data the new ones.
    program += "    drain(conn(fd, r), r)\n";
    expect_run(program, "end\nend\n0\ndata 5 after\nend\nend\n");
}

// The waits finish before the file is read, so the reader sees all 4 * 200 records of 100 bytes,
// 80000 in total. The tasks send identical data, so the order in which they get their turn doesn't
// matter. A task whose wait fails counts as 1 in `bad`. The final `got` of 0 and the empty
// message, which leaves the trailing space in the expected line, tell a proper end from a failed
// record.
TEST(RuntimeTls, WritersOnSeveralThreadsNeverShareASequenceNumber) {
    Dir d;
    // Four tasks write through one connection at once; every record must
    // open in order, which fails as soon as two records are sealed with one
    // sequence number or one record's bytes land inside another's.
    std::string path = d.path("shared");
    std::string program =
        "fn writer(c int, data int, times int) int\n"
        "    mut bad := 0\n"
        "    mut k := 0\n"
        "    while k < times\n"
        "        if rt.tls_write(c, 23, data, 100) != 0\n"
        "            bad += 1\n"
        "        k += 1\n"
        "    bad\n"
        "\n"
        "fn main()\n"
        "    data := out(100)\n"
        "    rt.fill(data, 100, 120, 1)\n"
        "    w := state(4867, 1, \"" + CLIENT + "\")\n"
        "    c := conn(open(\"" + path + "\", 577), w)\n"
        "    t1 := spawn writer(c, data, 200)\n"
        "    t2 := spawn writer(c, data, 200)\n"
        "    t3 := spawn writer(c, data, 200)\n"
        "    t4 := spawn writer(c, data, 200)\n"
        "    bad := (t1.wait() else 1) + (t2.wait() else 1) + (t3.wait() else 1) + (t4.wait() else 1)\n"
        "    r := state(4867, 0, \"" + CLIENT + "\")\n"
        "    rc := conn(open(\"" + path + "\", 0), r)\n"
        "    buf := out(65536)\n"
        "    mut total := 0\n"
        "    mut got := 1\n"
        "    while got > 0\n"
        "        got = rt.tls_read(rc, buf, 65536)\n"
        "        if got > 0\n"
        "            total += got\n"
        "    print(\"{bad} {total} {got} {rt.tls_message(r)}\")\n";
    expect_run(program, "0 80000 0 \n");
}

// Round 0 keeps the 2000 ms wait of `conn`, passes over the empty records and returns the 2 bytes.
// Round 1 sets the wait at offset 8 to 0 and round 2 puts a deadline 1 ms in the past at offset
// 96; both must give -110. Each round opens the file again with a new state, because the file
// position and the record sequence have to start from the beginning together.
TEST(RuntimeTls, RecordsWithoutDataEndAReadOnceItsWaitOrDeadlineHasPassed) {
    Dir d;
    // Three empty records before the data: each comes at once, so no wait
    // runs out, yet a read that may wait no more (a wait of 0 ms, or a
    // deadline gone by) must end rather than read such records for ever.
    std::string path = d.path("empty");
    std::string program = R"(fn main()
    w := state(4865, 1, "CLIENT")
    c := conn(open("PATH", 577), w)
    for _ in 0..3
        rt.tls_write(c, 23, out(0), 0)
    rt.tls_write(c, 23, p("6f6b"), 2)
    for k in 0..3
        r := state(4865, 0, "CLIENT")
        rc := conn(open("PATH", 0), r)
        if k == 1
            rt.fill(rc + 8, 1, 0, 8)
        if k == 2
            rt.fill(rc + 96, 1, rt.mono_ms() - 1, 8)
        print(rt.tls_read(rc, out(16), 16))
)";
    // CLIENT is replaced first, so a folder path that happened to contain that word stays intact;
    // the secret is lower-case hexadecimal and can't contain PATH.
    expect_run(text::replace_all(text::replace_all(program, "CLIENT", CLIENT), "PATH", path), "2\n-110\n-110\n");
}
