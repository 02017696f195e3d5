// The Windows socket layer under wine, below the `net` module: Winsock
// codes as error numbers (one outside the table as -5), a poll that only
// looks, a connect in progress and its wait, a refused one, the hosts file
// of the Windows folder, and the completion-port poller reporting a
// listener's token, then closed twice; and the root certificates of the
// system store. Without wine the test skips.
#include "wine.hpp"

using namespace zyl;

namespace {

using rt_test::Built;
using rt_test::read_file;
using rt_test::shell;
using rt_test::wine_limit;
using rt_test::wine_shell;

class WineSockets : public rt_test::WinePrefix {};

TEST_F(WineSockets, SocketsHostsAndPoller) {
    std::string hosts = dir() + "/prefix/drive_c/windows/system32/drivers/etc/hosts";
    std::filesystem::create_directories(std::filesystem::path(hosts).parent_path());
    ASSERT_TRUE(fs::write_text(hosts, "127.0.0.1 localhost\r\n10.9.8.7 zyl-box\r\n").ok());
    Built b(
          "use rt\n"
          "\n"
          "fn main()\n"
          "    for code in [0, 10004, 10035, 10036, 10047, 10048, 10053, 10054, 10055, 10058, 10060, 10061, 10065]\n"
          "        print(rt.wsa_errno(code))\n"
          "    print(rt.sock_send_short(rt.wsa_errno(10055)) and not rt.sock_send_short(rt.wsa_errno(10054)))\n"
          "    print(rt.dns_resolve(\"zyl-box\") == rt.ipv4_parse(\"10.9.8.7\"))\n"
          "    ip := rt.ipv4_parse(\"127.0.0.1\")\n"
          "    l := rt.sock_open(1)\n"
          "    print(rt.sock_listen(l, ip, 0))\n"
          "    port := rt.sock_local_text(l).split(\":\")[1].to_int() else 0\n"
          "    print(rt.sock_poll(l, 1, 0))\n"
          "    print(rt.sock_accept(l))\n"
          "    p := rt.poller_new()\n"
          "    print(p != 0)\n"
          "    print(rt.poller_add(p, l, 7, true))\n"
          "    mut got := [99]\n"
          "    print(rt.poller_wait(p, got, 0))\n"
          "    c := rt.sock_open(1)\n"
          "    r := rt.sock_connect(c, ip, port)\n"
          "    print(r == 0 or r == -115)\n"
          "    print(rt.sock_wait_connect(c, 5000))\n"
          "    print(rt.sock_error_of(c))\n"
          "    print(rt.poller_wait(p, got, 5000))\n"
          "    print(got)\n"
          "    a := rt.sock_accept(l)\n"
          "    print(a > 0)\n"
          "    print(rt.sock_peer_text(c) == rt.sock_local_text(l))\n"
          "    print(rt.sock_peer_text(a) == rt.sock_local_text(c))\n"
          "    rt.poller_close(p)\n"
          "    rt.poller_close(p)\n"
          "    print(rt.poller_wait(p, got, 0))\n"
          "    rt.sock_close(a)\n"
          "    rt.sock_close(c)\n"
          "    rt.sock_close(l)\n"
          "    d := rt.sock_open(1)\n"
          "    rt.sock_connect(d, ip, port)\n"
          "    print(rt.sock_wait_connect(d, 5000))\n"
          "    print(rt.sock_error_of(d))\n",
        "x86_64-windows");
    ASSERT_EQ(b.why(), "");
    int st = wine_shell("cd '" + b.dir() + "' && " + env() + wine_limit() +
                            "wine main.exe </dev/null >out.txt 2>err.txt",
                        b.dir() + "/out.txt", b.dir() + "/err.txt");
    EXPECT_EQ(read_file(b.dir() + "/out.txt"),
              "0\n-4\n-11\n-115\n-5\n-98\n-103\n-104\n-105\n-32\n-110\n-111\n-113\n"
              "true\ntrue\n0\n0\n-11\ntrue\n0\n0\ntrue\n1\n0\n1\n[99, 7]\ntrue\ntrue\ntrue\n-9\n1\n111\n");
    EXPECT_EQ(read_file(b.dir() + "/err.txt"), "");
    EXPECT_EQ(st, 0);
}

// Closing a poller with a poll in flight and a task inside a wait without
// end: the close drains the cancelled poll, wakes the task (its wait ends
// with -9), and the poller's state is released (3), its handles closed,
// however long the task took to leave. A close that gave up after 2 s
// left the handles open; one that waited for nobody left the task asleep.
TEST_F(WineSockets, CloseWakesWaitersAndReleases) {
    Built b(
          "use rt\n"
          "\n"
          "fn wait_in(p int) int\n"
          "    mut got := [0]\n"
          "    rt.poller_wait(p, got, -1)\n"
          "\n"
          "fn main() ! Trapped\n"
          "    l := rt.sock_open(1)\n"
          "    print(rt.sock_listen(l, rt.ipv4_parse(\"127.0.0.1\"), 0))\n"
          "    p := rt.poller_new()\n"
          "    print(rt.poller_add(p, l, 7, true))\n"
          "    mut got := [0]\n"
          "    print(rt.poller_wait(p, got, 0))\n"
          "    print(rt.poller_shown(p))\n"
          "    t := spawn wait_in(p)\n"
          "    time.sleep_ms(200)\n"
          "    rt.poller_close(p)\n"
          "    print(t.wait()?)\n"
          "    print(rt.poller_shown(p))\n"
          "    print(rt.poller_wait(p, got, 0))\n"
          "    rt.poller_close(p)\n"
          "    rt.sock_close(l)\n",
        "x86_64-windows");
    ASSERT_EQ(b.why(), "");
    int st = wine_shell("cd '" + b.dir() + "' && " + env() + wine_limit() +
                            "wine main.exe </dev/null >out.txt 2>err.txt",
                        b.dir() + "/out.txt", b.dir() + "/err.txt");
    EXPECT_EQ(read_file(b.dir() + "/out.txt"), "0\n0\n0\n1 0 0\n-9\n0 0 3\n-9\n");
    EXPECT_EQ(read_file(b.dir() + "/err.txt"), "");
    EXPECT_EQ(st, 0);
}

// Without SSL_CERT_FILE or SSL_CERT_DIR a Windows program checks servers
// against the system's ROOT store; wine fills it from the host's roots.
TEST_F(WineSockets, RootsComeFromTheSystemStore) {
    Built b(
          "use rt\n"
          "\n"
          "fn main()\n"
          "    roots := rt.x509_roots()\n"
          "    print(rt.x509_root_count(roots) > 0)\n"
          "    print(rt.x509_root_count(roots) == rt.x509_root_count(rt.x509_roots()))\n",
        "x86_64-windows");
    ASSERT_EQ(b.why(), "");
    // Run from drive C:, where the host's /etc/ssl isn't reachable as \etc\ssl.
    std::string c = dir() + "/prefix/drive_c";
    std::filesystem::copy_file(b.exe(), c + "/roots.exe", std::filesystem::copy_options::overwrite_existing);
    int st = wine_shell("cd '" + c + "' && " + env() +
                            "env -u SSL_CERT_FILE -u SSL_CERT_DIR " + wine_limit() + "wine roots.exe </dev/null >'" +
                            b.dir() + "/out.txt' 2>'" + b.dir() + "/err.txt'",
                        b.dir() + "/out.txt", b.dir() + "/err.txt");
    EXPECT_EQ(read_file(b.dir() + "/out.txt"), "true\ntrue\n");
    EXPECT_EQ(read_file(b.dir() + "/err.txt"), "");
    EXPECT_EQ(st, 0);
}

}  // namespace
