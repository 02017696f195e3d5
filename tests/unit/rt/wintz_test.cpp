// Time zones of a Windows build under wine, where there are no zone files:
// offsets from the rules KERNEL32 keeps for a zone, checked against the same
// program built for Linux, which reads the host's zone files; and the zone
// Windows runs in, as a zoneinfo name, for a few zones wine is started in.
// Without wine the test skips.
#include "wine.hpp"

using namespace zyl;

namespace {

using rt_test::Built;
using rt_test::read_file;
using rt_test::shell;
using rt_test::wine_limit;
using rt_test::wine_shell;

class WineTimeZones : public rt_test::WinePrefix {};

// Winter and summer in both hemispheres, aliases of one Windows zone, half-
// and quarter-hour zones, zones without summer time, an unknown name; zones
// with a half-hour summer shift (Lord Howe), a 45-minute offset (Chatham,
// Eucla), a southern summer west of UTC (Easter Island), and zones whose
// rules changed lately (Kazakhstan's one offset, Sudan, Volgograd); then
// instants either side of a switch, and southern summer at the new year.
const char* OFFSETS =
    "fn main()\n"
    "    jan := 1768478400000\n"
    "    jul := 1784116800000\n"
    "    for z in [\"UTC\", \"Europe/Berlin\", \"Europe/Paris\", \"Europe/Madrid\", \"Europe/London\", \"America/New_York\",\n"
    "            \"America/Los_Angeles\", \"America/St_Johns\", \"America/Sao_Paulo\", \"Australia/Sydney\",\n"
    "            \"Pacific/Auckland\", \"Asia/Tokyo\", \"Asia/Kolkata\", \"Asia/Kathmandu\", \"Africa/Johannesburg\",\n"
    "            \"Asia/Bishkek\", \"Asia/Almaty\", \"Asia/Omsk\", \"Africa/Khartoum\", \"Africa/Juba\",\n"
    "            \"Pacific/Chatham\", \"Australia/Lord_Howe\", \"Australia/Eucla\", \"Pacific/Marquesas\",\n"
    "            \"Pacific/Norfolk\", \"Pacific/Easter\", \"America/Havana\", \"America/Adak\", \"Asia/Pyongyang\",\n"
    "            \"Europe/Volgograd\", \"Etc/GMT-13\", \"Mars/Olympus\", \"\"]\n"
    "        print(\"{z} {tz.offset(z, jan)} {tz.offset(z, jul)}\")\n"
    "    zones := [\"Europe/Berlin\", \"Australia/Sydney\", \"Pacific/Auckland\", \"America/New_York\", \"Australia/Sydney\",\n"
    "            \"Pacific/Auckland\", \"Pacific/Chatham\", \"Pacific/Chatham\", \"Australia/Lord_Howe\",\n"
    "            \"Australia/Lord_Howe\", \"America/Havana\", \"Pacific/Easter\"]\n"
    "    ats := [1743296400000, 1743868800000, 1758981600000, 1762063200000, 1767189600000, 1767184200000,\n"
    "            1775311200000, 1790431200000, 1775314800000, 1791041400000, 1772946000000, 1775358000000]\n"
    "    mut i := 0\n"
    "    while i < zones.len()\n"
    "        print(\"{zones[i]} {tz.offset(zones[i], ats[i] - 1000)} {tz.offset(zones[i], ats[i])}\")\n"
    "        i += 1\n";

const char* EXPECTED =
    "UTC 0 0\n"
    "Europe/Berlin 3600 7200\n"
    "Europe/Paris 3600 7200\n"
    "Europe/Madrid 3600 7200\n"
    "Europe/London 0 3600\n"
    "America/New_York -18000 -14400\n"
    "America/Los_Angeles -28800 -25200\n"
    "America/St_Johns -12600 -9000\n"
    "America/Sao_Paulo -10800 -10800\n"
    "Australia/Sydney 39600 36000\n"
    "Pacific/Auckland 46800 43200\n"
    "Asia/Tokyo 32400 32400\n"
    "Asia/Kolkata 19800 19800\n"
    "Asia/Kathmandu 20700 20700\n"
    "Africa/Johannesburg 7200 7200\n"
    "Asia/Bishkek 21600 21600\n"
    "Asia/Almaty 18000 18000\n"
    "Asia/Omsk 21600 21600\n"
    "Africa/Khartoum 7200 7200\n"
    "Africa/Juba 7200 7200\n"
    "Pacific/Chatham 49500 45900\n"
    "Australia/Lord_Howe 39600 37800\n"
    "Australia/Eucla 31500 31500\n"
    "Pacific/Marquesas -34200 -34200\n"
    "Pacific/Norfolk 43200 39600\n"
    "Pacific/Easter -18000 -21600\n"
    "America/Havana -18000 -14400\n"
    "America/Adak -36000 -32400\n"
    "Asia/Pyongyang 32400 32400\n"
    "Europe/Volgograd 10800 10800\n"
    "Etc/GMT-13 46800 46800\n"
    "Mars/Olympus none none\n"
    " none none\n"
    "Europe/Berlin 3600 7200\n"
    "Australia/Sydney 39600 36000\n"
    "Pacific/Auckland 43200 46800\n"
    "America/New_York -14400 -18000\n"
    "Australia/Sydney 39600 39600\n"
    "Pacific/Auckland 46800 46800\n"
    "Pacific/Chatham 49500 45900\n"
    "Pacific/Chatham 45900 49500\n"
    "Australia/Lord_Howe 39600 37800\n"
    "Australia/Lord_Howe 37800 39600\n"
    "America/Havana -18000 -14400\n"
    "Pacific/Easter -18000 -21600\n";

TEST_F(WineTimeZones, OffsetsFromTheWindowsRules) {
    Built lin(OFFSETS);
    ASSERT_EQ(lin.why(), "");
    if (std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) {
        auto out = lin.run("all", "", {{"TZDIR", ""}});
        EXPECT_EQ(out.out, EXPECTED) << out.err;
    }
    Built win(OFFSETS, "x86_64-windows");
    ASSERT_EQ(win.why(), "");
    int st = wine_shell("cd '" + win.dir() + "' && " + env() +
                            "env -u TZDIR " + wine_limit() + "wine main.exe </dev/null >out.txt 2>err.txt",
                        win.dir() + "/out.txt", win.dir() + "/err.txt");
    EXPECT_EQ(read_file(win.dir() + "/out.txt"), EXPECTED);
    EXPECT_EQ(read_file(win.dir() + "/err.txt"), "");
    EXPECT_EQ(st, 0);
}

// Wine takes its zone from the host's TZ and picks the first Windows zone
// with the same rules (for Berlin's, Central Europe); the program asks
// Windows, not TZ.
TEST_F(WineTimeZones, SystemZoneFromWindows) {
    Built b(
        "use rt\n"
        "\n"
        "fn main()\n"
        "    print(rt.tz_win_system())\n",
        "x86_64-windows");
    ASSERT_EQ(b.why(), "");
    struct Case {
        std::string host, windows;
    };
    for (const Case& c : std::vector<Case>{{"Europe/Berlin", "Europe/Budapest"},
                                           {"America/New_York", "America/New_York"},
                                           {"Australia/Sydney", "Australia/Sydney"},
                                           {"Asia/Tokyo", "Asia/Tokyo"},
                                           {"Asia/Kolkata", "Asia/Kolkata"},
                                           {"Pacific/Chatham", "Pacific/Chatham"},
                                           {"America/Havana", "America/Havana"},
                                           {"Pacific/Marquesas", "Pacific/Marquesas"},
                                           {"Australia/Eucla", "Australia/Eucla"}}) {
        int st = wine_shell("cd '" + b.dir() + "' && " + env() + "TZ='" + c.host +
                                "' " + wine_limit() + "wine main.exe </dev/null >out.txt 2>err.txt",
                            b.dir() + "/out.txt", b.dir() + "/err.txt");
        EXPECT_EQ(read_file(b.dir() + "/out.txt"), c.windows + "\n") << c.host << ": " << read_file(b.dir() + "/err.txt");
        EXPECT_EQ(st, 0);
    }
}

}  // namespace
