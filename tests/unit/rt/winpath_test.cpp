// The UTF-16 form of a path that the Windows branch of the file layer hands
// to kernel32: `/` turned into `\`, and the \\?\ prefix, without which
// Windows refuses 260 units or more, on a long absolute path that needs no
// tidying (the prefix turns that off). The conversion is plain memory work,
// so a Linux build shows it; the other long paths are made whole by Windows
// first (the wine test LongPaths), so here they stay as they are.
#include "built.hpp"

using namespace zyl;

namespace {

using rt_test::Built;

TEST(WindowsPaths, LongAbsolutePathsGetThePrefix) {
    const std::string long_part(250, 'a');
    struct Case {
        std::string path, want;
    };
    const std::vector<Case> cases = {
        {"C:/x/y.txt", "C:\\x\\y.txt"},
        {"C:/" + long_part, "\\\\?\\C:\\" + long_part},
        {"d:\\" + long_part + "\\", "\\\\?\\d:\\" + long_part + "\\"},
        {"//srv/share/" + long_part, "\\\\?\\UNC\\srv\\share\\" + long_part},
        // Already a device or prefixed path, left as it is; relative,
        // drive-relative, or one Windows would tidy, left to Windows.
        {"\\\\?\\C:\\" + long_part, "\\\\?\\C:\\" + long_part},
        {"\\\\.\\C:\\" + long_part, "\\\\.\\C:\\" + long_part},
        {"rel/" + long_part, "rel\\" + long_part},
        {"C:" + long_part, "C:" + long_part},
        {"C:/a/../" + long_part, "C:\\a\\..\\" + long_part},
        {"C:/./" + long_part, "C:\\.\\" + long_part},
        {"C:/a//" + long_part, "C:\\a\\\\" + long_part},
        {"C:/a. /" + long_part, "C:\\a. \\" + long_part},
        {"C:/" + long_part + ".", "C:\\" + long_part + "."},
        // One that the prefix would carry past the path region.
        {"C:/" + std::string(1013, 'a'), "C:\\" + std::string(1013, 'a')},
    };
    std::string prog = "use rt\n\nfn main()\n";
    std::string want;
    for (const Case& c : cases) {
        prog += "    show(\"" + c.path + "\")\n";
        want += c.want + "\n";
    }
    prog +=
        "\n"
        "fn show(p str)\n"
        "    w := rt.win_wpath(rt.os_cstr(0, p), 0)\n"
        "    buf := rt.thread_scratch(49408)\n"
        "    print(rt.str_from_buf(buf, rt.utf16_to_utf8(w, buf)))\n";
    // The program's texts hold backslashes as escapes.
    std::string escaped;
    for (char ch : prog) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    Built b(escaped);
    ASSERT_EQ(b.why(), "");
    auto out = b.run("all");
    EXPECT_EQ(out.out, want) << out.err;
    EXPECT_EQ(out.status, 0);
}

}  // namespace
