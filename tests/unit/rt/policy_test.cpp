// The access policy's network and listening rules, run for real: a small
// program lowered with the whole runtime calls its entries through the
// runtime's module name (the lowering resolves `rt.NAME` to the runtime's
// NAME; user programs have no `use rt`, so only a test can), is built for
// x86-64 Linux and run under chosen grants.
#include "built.hpp"

using namespace zyl;

namespace {

using rt_test::Built;

struct Cover {
    const char* grants;
    const char* kind;
    int form;  // 2 connecting, 4 listening
    const char* host;
    int port;
    bool covered;
};

// Listening is checked here under the kind word "listen".
const std::vector<Cover>& COVER_CASES() {
    static const std::vector<Cover> t{
        {"net=*.b.c:443", "net", 2, "a.b.c", 443, true},
        {"net=*.b.c:443", "net", 2, "x.y.b.c", 443, true},
        {"net=*.b.c:443", "net", 2, "b.c", 443, false},
        {"net=*.b.c:443", "net", 2, ".b.c", 443, false},
        {"net=*.b.c:443", "net", 2, "ab.c", 443, false},
        {"net=*.b.c:443", "net", 2, "a.b.c", 80, false},
        {"net=*.B.C.:443", "net", 2, "A.b.c..", 443, true},
        {"net=[::1]", "net", 2, "::1", 8080, true},
        {"net=[::1]", "net", 2, "[::1]", 1, true},
        {"net=[::1]", "net", 2, "::2", 8080, false},
        {"net=[::1]:443", "net", 2, "::1", 443, true},
        {"net=[::1]:443", "net", 2, "::1", 444, false},
        {"net=a.b:*", "net", 2, "a.b", 65535, true},
        {"net=a.b:*", "net", 2, "c.b", 65535, false},
        {"net=*", "net", 2, "anything.example", 7, true},
        {"net=*:443", "net", 2, "x.example", 80, false},
        {"net", "net", 2, "x.example", 80, true},
        // Port texts that are no port from 0 to 65535 cover nothing, not even
        // the number they wrap to.
        {"net=a.b:99999", "net", 2, "a.b", 99999, false},
        {"net=a.b:99999", "net", 2, "a.b", 34463, false},
        {"net=a.b:65536", "net", 2, "a.b", 0, false},
        {"net=a.b:-1", "net", 2, "a.b", -1, false},
        {"net=a.b:", "net", 2, "a.b", 0, false},
        {"net=a.b:8o", "net", 2, "a.b", 8, false},
        {"net=a.b:0", "net", 2, "a.b", 0, true},
        // Items are trimmed and add up; other kinds say nothing.
        {"fs, net=c.d:80 ,\\tnet=e.f:81 ", "net", 2, "e.f", 81, true},
        {"netx=c.d, fs=c.d, net.get=c.d", "net", 2, "c.d", 80, false},
        {"listen=*", "listen", 4, "0.0.0.0", 9, true},
        {"listen=8080", "listen", 4, "0.0.0.0", 8080, true},
        {"listen=8080", "listen", 4, "0.0.0.0", 8081, false},
        {"listen=99999", "listen", 4, "0.0.0.0", 34463, false},
        {"listen=localhost:8080", "listen", 4, "LocalHost", 8080, true},
        {"listen=localhost:8080", "listen", 4, "other", 8080, false},
        {"listen=[::1]", "listen", 4, "::1", 8080, false},
        {"listen=[::1]:*", "listen", 4, "::1", 8080, true},
    };
    return t;
}

}  // namespace

TEST(RuntimePolicy, NetworkAndPortRulesCoverExactlyTheirEndpoints) {
    std::string program = "use rt\nfn main()\n";
    for (const Cover& c : COVER_CASES())
        program += std::string("    print(rt.pol_covered(\"") + c.grants + "\", \"" + c.kind + "\", " +
                   std::to_string(c.form) + ", \"" + c.host + "\", " + std::to_string(c.port) + "))\n";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    // Collections after every allocation must not change an answer.
    for (const char* stress : {"", "1"}) {
        proc::Output out = b.run("", stress);
        ASSERT_EQ(out.status, 0) << out.err;
        std::vector<std::string> lines = text::split(out.out, "\n");
        ASSERT_EQ(lines.size(), COVER_CASES().size() + 1) << out.out;
        for (size_t k = 0; k < COVER_CASES().size(); ++k) {
            const Cover& c = COVER_CASES()[k];
            EXPECT_EQ(lines[k], c.covered ? "true" : "false")
                << c.grants << " for " << c.kind << " " << c.host << ":" << c.port << " (stress " << stress << ")";
        }
    }
}

TEST(RuntimePolicy, AConnectionNoGrantCoversEndsWithTheGrantThatWouldAllowIt) {
    Built b("use rt\nfn main()\n    print(\"before\")\n    rt.pol_net(\"net.get\", \"b.c\", 443)\n"
            "    print(\"after\")\n");
    ASSERT_EQ(b.why(), "");
    struct Case {
        const char* grants;
        int status;
        const char* out;
        const char* err;
    };
    const std::vector<Case> cases{
        {"", 0, "before\nafter\n", ""},
        {"net=*.c:443", 0, "before\nafter\n", ""},
        {"fs.read=/tmp, net=*.b.c:443", 1, "before\n",
         "trap[eff.allow.4]: net: net.get to `b.c:443` is not allowed; allow it with --allow net=b.c:443 (this run "
         "allows: fs.read=/tmp, net=*.b.c:443)\n  at 4:8 in main()\n"},
        {"manifest=/p/zyl.pkg, net=b.c:80", 1, "before\n",
         "trap[eff.allow.4]: net: net.get to `b.c:443` is not allowed; add `net=b.c:443` to the `caps` of the "
         "`package` line in /p/zyl.pkg if the program should reach it (this run allows: net=b.c:80)\n"
         "  at 4:8 in main()\n"},
    };
    for (const Case& c : cases) {
        proc::Output out = b.run(c.grants);
        EXPECT_EQ(out.status, c.status) << c.grants << "\n" << out.err;
        EXPECT_EQ(out.out, c.out) << c.grants;
        EXPECT_EQ(out.err, c.err) << c.grants;
    }
}

// A path checked while it held no link, then changed before it is used: a
// link to a file outside the grant swapped in for the last part, or for a
// directory on the way. Each way the file layer opens, stats, sets modes and
// writes with fails there and the outside files keep their bytes and mode;
// the same calls on a path left alone succeed. The walk and the chmod
// through a descriptor are the ways taken where openat2 or fchmodat2 are
// missing (an older kernel, an emulator), called here directly.
TEST(RuntimePolicy, APathChangedAfterItsCheckIsNotFollowedOutOfTheGrant) {
    Built b(R"(use rt

fn show(what str, r int)
    print("{what} {r >= 0}")

# Each way of using the checked path c (a C string in the scratch block).
fn use_all(checked str)
    c := rt.os_cstr(0, checked)
    show("open", rt.os_open_checked(c, 2, 0))
    show("walked", rt.os_open_walked(c, 2, 0))
    show("lstat", rt.os_lstat(c, rt.os_cstr(8192, "x")))
    d := rt.os_dir_of(c)
    show("dir", d)
    if d >= 0
        show("chmod", rt.os_chmod_at(d, rt.os_leaf(c), 511))
        show("chmod by fd", rt.os_chmod_by_fd(d, rt.os_leaf(c), 511))
    rt.file_write(checked, rt.os_cstr(4096, "changed"), 7, 1)
    show("write", rt.os_succeeded() - 1)

fn main() ! fs.IoError
    g := rt.env_raw("GRANT")
    out := rt.env_raw("OUTSIDE")
    print("-- untouched")
    use_all(rt.pol_fs("fs.write_text", "{g}/plain", true))
    print("-- last part")
    leaf := rt.pol_fs("fs.write_text", "{g}/x", true)
    fs.remove(leaf)?
    fs.symlink("{out}/secret", leaf)?
    use_all(leaf)
    print("-- a directory")
    deep := rt.pol_fs("fs.write_text", "{g}/sub/secret", true)
    fs.rename("{g}/sub", "{g}/was")?
    fs.symlink(out, "{g}/sub")?
    use_all(deep)
    c := rt.os_cstr(0, deep)
    show("walk", rt.os_walk_dir(c, rt.cstr_len(c) - 7))
)");
    ASSERT_EQ(b.why(), "");
    namespace sfs = std::filesystem;
    std::string grant = b.dir() + "/grant", outside = b.dir() + "/outside";
    sfs::create_directories(grant + "/sub");
    sfs::create_directories(outside);
    for (const std::string& f : {grant + "/plain", grant + "/x", grant + "/sub/secret", outside + "/secret"}) {
        ASSERT_TRUE(fs::write_text(f, "kept").ok());
        ASSERT_TRUE(fs::set_mode(f, 0600).ok());
    }
    proc::Output out = b.run("fs=" + grant, "", {{"GRANT", grant}, {"OUTSIDE", outside}});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out,
              "-- untouched\nopen true\nwalked true\nlstat true\ndir true\nchmod true\nchmod by fd true\nwrite true\n"
              "-- last part\nopen false\nwalked false\nlstat true\ndir true\nchmod false\nchmod by fd false\n"
              "write false\n"
              "-- a directory\nopen false\nwalked false\nlstat false\ndir false\nwrite false\nwalk false\n");
    EXPECT_EQ(*fs::read_text(outside + "/secret"), "kept");
    EXPECT_EQ(sfs::status(outside + "/secret").permissions(), sfs::perms::owner_read | sfs::perms::owner_write);
    EXPECT_EQ(*fs::read_text(grant + "/plain"), "changed");
    EXPECT_EQ(sfs::status(grant + "/plain").permissions(), sfs::perms::all);
}

// C reaches past every check, so a built program that calls C runs under
// grants only when they hold `unsafe`: otherwise it ends before main, its
// first line unprinted. A program without C calls is not stopped.
TEST(RuntimePolicy, AProgramThatCallsCEndsBeforeMainUnderGrantsWithoutUnsafe) {
    Built c("extern c fn getenv(name *u8) *u8\n\nfn main()\n    print(\"main\")\n    unsafe\n"
            "        print(getenv(mem.cstr(\"NO_SUCH_VARIABLE_ZYL\")) == 0)\n");
    ASSERT_EQ(c.why(), "");
    Built plain("fn main()\n    print(\"main\")\n");
    ASSERT_EQ(plain.why(), "");
    struct Case {
        const char* grants;
        int status;
        const char* out;
    };
    const std::vector<Case> cases{
        {"", 0, "main\ntrue\n"},
        {"unsafe", 0, "main\ntrue\n"},
        {"fs.read=/tmp, unsafe ", 0, "main\ntrue\n"},
        {"fs.read=/tmp", 1, ""},
        {"unsafe=x,fs", 1, ""},
    };
    for (const Case& k : cases) {
        proc::Output out = c.run(k.grants);
        EXPECT_EQ(out.status, k.status) << k.grants << "\n" << out.err;
        EXPECT_EQ(out.out, k.out) << k.grants;
        EXPECT_EQ(out.err, k.status == 0 ? std::string()
                                          : std::string("trap[eff.allow.7]: this program calls C functions, which the "
                                                        "grants can't confine; it runs under them only when they hold "
                                                        "the item `unsafe` (this run allows: ") +
                                                k.grants + ")\n")
            << k.grants;
        proc::Output p = plain.run(k.grants);
        EXPECT_EQ(p.status, 0) << k.grants << "\n" << p.err;
        EXPECT_EQ(p.out, "main\n") << k.grants;
    }
}
