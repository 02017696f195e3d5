// Name resolution in the runtime, run for real without network access:
// IPv4 literals, the hosts text, DNS queries and which replies count.
#include "built.hpp"

using namespace zyl;

namespace {

using rt_test::Built;

// The address as the runtime holds it: the first octet in the lowest byte.
int64_t ip(int a, int b, int c, int d) { return a + b * 256 + c * 65536 + (int64_t)d * 16777216; }

// One check. The call text is pasted unchanged into print(...), so its quotes are escaped for C++
// only, and it must print a single line holding an integer.
struct Line {
    std::string call;  // a zyl expression printed by the program
    int64_t want;
};

// Runs each expression in one program and compares the printed numbers.
void expect_lines(const std::string& setup, const std::vector<Line>& lines) {
    // The setup lands directly under `fn main()`, so each of its lines needs the four-space indent
    // and a closing newline; names it binds are visible to all the calls.
    std::string program = "use rt\nfn main()\n" + setup;
    for (const Line& l : lines) program += "    print(" + l.call + ")\n";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    proc::Output out = b.run("");
    ASSERT_EQ(out.status, 0) << out.err;
    std::vector<std::string> got = text::split(out.out, "\n");
    // Output ends in a newline, so the split leaves one empty piece after the last number.
    // Stopping on a mismatch also keeps got[k] below within range.
    ASSERT_EQ(got.size(), lines.size() + 1) << out.out;
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(got[k], std::to_string(lines[k].want)) << lines[k].call;
}

std::string rep(char c, int n) { return std::string((size_t)n, c); }

}  // namespace

TEST(RuntimeNet, LiteralsAndLocalhostResolveWithoutLookingFurther) {
    expect_lines("", {
                         {"rt.dns_resolve(\"localhost\")", ip(127, 0, 0, 1)},
                         {"rt.dns_resolve(\"10.1.2.3\")", ip(10, 1, 2, 3)},
                         {"rt.dns_resolve(\"127.0.0.1\")", ip(127, 0, 0, 1)},
                         {"rt.ipv4_parse(\"0.0.0.0\")", 0},
                         {"rt.ipv4_parse(\"010.0.0.1\")", ip(10, 0, 0, 1)},
                         {"rt.ipv4_parse(\"255.255.255.255\")", ip(255, 255, 255, 255)},
                         {"rt.ipv4_parse(\"1.2.3\")", -1},
                         {"rt.ipv4_parse(\"1.2.3.256\")", -1},
                         {"rt.ipv4_parse(\"1.2.3.4.5\")", -1},
                         {"rt.ipv4_parse(\"1..2.3\")", -1},
                         {"rt.ipv4_parse(\"0123.1.1.1\")", -1},
                         {"rt.ipv4_parse(\"1.2.3.\")", -1},
                         {"rt.ipv4_parse(\"1.2.3.4 \")", -1},
                         {"rt.ipv4_parse(\"\")", -1},
                     });
}

TEST(RuntimeNet, TheHostsTextGivesTheFirstLineThatNamesTheHost) {
    // The doubled backslashes leave the escapes for zyl to read, so the hosts text stays on one
    // source line; the last plain newline ends the statement.
    std::string setup =
        "    h := \"# local names\\n10.0.0.5 box alias # box2\\nbogus name2\\n"
        "127.0.0.1\\tlocal.domain\\r\\n10.0.0.6 box\\n10.0.0.9 #hidden\\n10.0.0.10 tail#cut\"\n";
    // box stands on two lines and the first wins. A # ends the line even inside a word, so
    // tail#cut names tail. The name2 line starts with no address and is skipped. Names match whole
    // and by case.
    expect_lines(setup, {
                            {"rt.hosts_find(h, \"box\")", ip(10, 0, 0, 5)},
                            {"rt.hosts_find(h, \"alias\")", ip(10, 0, 0, 5)},
                            {"rt.hosts_find(h, \"local.domain\")", ip(127, 0, 0, 1)},
                            {"rt.hosts_find(h, \"tail\")", ip(10, 0, 0, 10)},
                            {"rt.hosts_find(h, \"box2\")", -1},
                            {"rt.hosts_find(h, \"hidden\")", -1},
                            {"rt.hosts_find(h, \"name2\")", -1},
                            {"rt.hosts_find(h, \"BOX\")", -1},
                            {"rt.hosts_find(h, \"bo\")", -1},
                            {"rt.hosts_find(\"\", \"box\")", -1},
                        });
}

TEST(RuntimeNet, QueriesAreBuiltOnlyForHostsThatEncode) {
    std::string label63 = rep('a', 63), label64 = rep('a', 64);
    // Three labels of 63, one of 61 and three dots make 253 characters. Encoded, that is 3 * 64 +
    // 62 + 1 = 255 bytes, the most DNS allows. The added e keeps its label at 62, so only the
    // total length refuses host254.
    std::string host253 = rep('a', 63) + "." + rep('b', 63) + "." + rep('c', 63) + "." + rep('d', 61);
    std::string host254 = host253 + "e";
    // The wanted size is a 12-byte header, the encoded name, then 4 bytes of type and class: a.b
    // takes 5, giving 21. All calls reuse one buffer, whose 320 bytes hold the largest query, 271.
    expect_lines("    q := rt.bytes_alloc(320) + 8\n",
                 {
                     {"rt.dns_query_build(q, \"a.b\", 1)", 21},
                     {"rt.dns_query_build(q, \"a.b.\", 1)", 21},
                     {"rt.dns_query_build(q, \"" + label63 + "\", 1)", 12 + 65 + 4},
                     {"rt.dns_query_build(q, \"" + host253 + "\", 1)", 12 + 255 + 4},
                     {"rt.dns_query_build(q, \"" + host254 + "\", 1)", -1},
                     {"rt.dns_query_build(q, \"" + label64 + "\", 1)", -1},
                     {"rt.dns_query_build(q, \".a\", 1)", -1},
                     {"rt.dns_query_build(q, \"a..b\", 1)", -1},
                     {"rt.dns_query_build(q, \".\", 1)", -1},
                     {"rt.dns_query_build(q, \"\", 1)", -1},
                 });
}

// Replies to a query for a.b with ID 0x1234: only one with that ID and the
// reply bit counts, an error reply or one whose answers hold no A record
// included; one cut short or with counts past its end doesn't.
TEST(RuntimeNet, OnlyTheQuerysOwnReplyDecides) {
    const std::string question = "0161016200" "00010001";
    const std::string a7 = "c00c" "0001" "0001" "00000e10" "0004" "0a000007";
    const std::string cname = "c00c" "0005" "0001" "00000e10" "0003" "016300";
    const std::string a8 = "c00c" "0001" "0001" "00000e10" "0004" "0a000008";
    // An address means the reply decides with it, -2 that it counts but gives no address, and -1
    // that it is not accepted as the answer.
    struct Reply {
        std::string hex;
        int64_t want;
    };
    // Each header is ID, flags, then four counts, questions and answers first. Flags 0100 lack the
    // reply bit. Dropping two hex digits cuts one byte off the address, and the answer claiming
    // 0fff bytes has four left.
    const std::vector<Reply> replies{
        {"1234" "8180" "0001" "0001" "0000" "0000" + question + a7, ip(10, 0, 0, 7)},
        {"1235" "8180" "0001" "0001" "0000" "0000" + question + a7, -1},
        {"1234" "0100" "0001" "0001" "0000" "0000" + question + a7, -1},
        {"1234" "8183" "0001" "0000" "0000" "0000" + question, -2},
        {"4321" "8183" "0001" "0000" "0000" "0000" + question, -1},
        {"1234" "8180" "0001" "0002" "0000" "0000" + question + cname + a8, ip(10, 0, 0, 8)},
        {"1234" "8180" "0001" "0001" "0000" "0000" + question + a7.substr(0, a7.size() - 2), -1},
        {"1234" "8180" "0001" "0000" "0000" "0000" + question, -2},
        {"1234" "8180" "0001" "0001" "0000" "0000" + question + cname, -2},
        {"1234" "8180" "0001" "0002" "0000" "0000" + question + cname, -1},
        {"1234" "8180" "ffff" "ffff" "0000" "0000" + question, -1},
        {"1234" "8180" "0001" "0001" "0000" "0000" "c00c00010001" + a7, ip(10, 0, 0, 7)},
        {"1234" "8180" "0001" "0001" "0000" "0000" + question + "c00c00010001000000000fff0a000007", -1},
        {"1234" "8180" "0001" "0001" "0000" "0000" "4161" + question.substr(4) + a7, -1},
        {"12348180", -1},
    };
    std::vector<Line> lines;
    // Two hex digits make one byte, hence the halved length; 4660 is 0x1234, the ID the query
    // used.
    for (const Reply& r : replies)
        lines.push_back({"rt.dns_reply_addr(rt.bytes_from_hex(\"" + r.hex + "\") + 8, " +
                             std::to_string(r.hex.size() / 2) + ", 4660)",
                         r.want});
    expect_lines("", lines);
}
