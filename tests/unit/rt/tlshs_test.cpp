// The TLS 1.3 client handshake: X25519 against the vectors of RFC 7748,
// P-256 against an independent implementation, the key schedule against
// the secrets of the RFC 8448 trace, and whole handshakes against
// `openssl s_server` in a folder of its own (skipped when openssl is
// missing).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "built.hpp"
#include "run_limit.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace tlshs_test {

using rt_test::Built;

const char* const HELPERS = R"(use rt

fn p(s str) int
    rt.bytes_parse_hex(s) + 8

fn hex(a int, n int) str
    rt.hex_text(a, n)

fn x(k str, u str) str
    out := rt.alloc(32, 11)
    rt.x25519(out, p(k), p(u))
    hex(out, 32)

)";

std::vector<std::string> run_lines(const std::string& program) {
    Built b(std::string(HELPERS) + program);
    EXPECT_EQ(b.why(), "");
    proc::Output o = b.run("");
    EXPECT_EQ(o.status, 0) << o.err;
    return text::split(o.out, "\n");
}

}  // namespace tlshs_test

using namespace tlshs_test;

TEST(RuntimeTlsHandshake, X25519GivesTheVectorsOfRfc7748) {
    struct Case {
        const char* expr;
        const char* want;
    };
    const std::vector<Case> cases{
        {"x(\"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4\", "
         "\"e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c\")",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        // The u-coordinate's top bit is set: it is ignored.
        {"x(\"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d\", "
         "\"e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493\")",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
        // Alice's and Bob's public keys and their shared secret.
        {"base(\"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a\")",
         "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"},
        {"base(\"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb\")",
         "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"},
        {"x(\"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a\", "
         "\"de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f\")",
         "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
        {"x(\"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb\", "
         "\"8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a\")",
         "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
        // The iterated vector: k, u := X25519(k, u), k from 9, after 1 and
        // after 1000 rounds; every limb carry and the final reduction run
        // on values no chosen vector reaches.
        {"iterate(1)", "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"},
        {"iterate(1000)", "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51"},
    };
    std::string program =
        "fn base(k str) str\n"
        "    out := rt.alloc(32, 11)\n"
        "    rt.x25519_base(out, p(k))\n"
        "    hex(out, 32)\n"
        "\n"
        "fn iterate(n int) str\n"
        "    mut k := rt.alloc(32, 11)\n"
        "    mut u := rt.alloc(32, 11)\n"
        "    rt.fill(k, 1, 9, 1)\n"
        "    rt.fill(u, 1, 9, 1)\n"
        "    mut i := 0\n"
        "    while i < n\n"
        "        r := rt.alloc(32, 11)\n"
        "        rt.x25519(r, k, u)\n"
        "        u = k\n"
        "        k = r\n"
        "        i += 1\n"
        "    hex(k, 32)\n"
        "\n"
        "fn main()\n";
    for (const Case& c : cases) program += std::string("    print(") + c.expr + ")\n";
    std::vector<std::string> got = run_lines(program);
    ASSERT_EQ(got.size(), cases.size() + 1);
    for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(got[k], cases[k].want) << cases[k].expr;
}

// P-256 public keys and ECDH secrets of two scalars against an independent
// implementation, and the points a share must not be taken as.
TEST(RuntimeTlsHandshake, P256GivesTheKeysAndSecretsAndRefusesWhatIsNoPoint) {
    const std::string k1 = "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";
    const std::string k2 = "9c1c4e2ad0a7e4f0a3f0e7b2d45c3a8a9f8e1b0c2d4e6f8091a2b3c4d5e6f708";
    const std::string p1 =
        "0460fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb67903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9"
        "f5177a3c294d4462299";
    const std::string p2 =
        "04f1836347cacb690f55de9230bedbb609ee256de3a1de178df7ffe083b4f84d690b1ce07da53f9484658b49a291d7db7da72110163fbd7"
        "11ffa393d6af181f352";
    const std::string shared = "6ecd6c328f93a0cd41bf1bfdec345651bd2d05a8a28ffa6f09b0b16f11cf0ef3";
    const std::string off_curve = p2.substr(0, p2.size() - 2) + "53";
    const std::string x_is_p = "04ffffffff00000001000000000000000000000000ffffffffffffffffffffffff" + p2.substr(66);
    struct Case {
        std::string expr;
        std::string want;
    };
    const std::vector<Case> cases{
        {"public(\"" + k1 + "\")", p1},
        {"public(\"" + k2 + "\")", p2},
        {"shared(\"" + k1 + "\", \"" + p2 + "\")", shared},
        {"shared(\"" + k2 + "\", \"" + p1 + "\")", shared},
        {"shared(\"" + k1 + "\", \"" + off_curve + "\")", "refused"},
        {"shared(\"" + k1 + "\", \"" + x_is_p + "\")", "refused"},
        {"shared(\"" + k1 + "\", \"05" + p2.substr(2) + "\")", "refused"},
        {"shared(\"" + k1 + "\", \"" + p2.substr(0, 64) + "\")", "refused"},
    };
    std::string program =
        "fn public(k str) str\n"
        "    out := rt.alloc(65, 11)\n"
        "    rt.p256_public(out, p(k))\n"
        "    hex(out, 65)\n"
        "\n"
        "fn shared(k str, peer str) str\n"
        "    out := rt.alloc(32, 11)\n"
        "    if not rt.p256_shared(out, p(k), p(peer), peer.len() / 2)\n"
        "        return \"refused\"\n"
        "    hex(out, 32)\n"
        "\n"
        "fn main()\n";
    for (const Case& c : cases) program += "    print(" + c.expr + ")\n";
    std::vector<std::string> got = run_lines(program);
    ASSERT_EQ(got.size(), cases.size() + 1);
    for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(got[k], cases[k].want) << cases[k].expr;
}

// The trace's (EC)DHE secret and the hash of its ClientHello and
// ServerHello give its handshake, traffic, master and finished secrets; the
// application secrets and the SHA-384 rows use a transcript hash of bytes
// 0, 1, 2, ... and were computed by an independent HKDF.
TEST(RuntimeTlsHandshake, TheKeyScheduleGivesTheSecretsOfTheTrace) {
    const std::string shared = "8bd4054fb55b9d63fdfbacf9f04b9f0d35e6d63f537563efd46272900f89492d";
    const std::string hello = "860c06edc07858ee8e78f0e7428c58edd6b43f2ca3e6e95f02ed063cf0e1cad8";
    struct Case {
        const char* what;
        std::string want;
    };
    const std::vector<Case> cases{
        {"handshake secret", "1dc826e93606aa6fdc0aadc12f741b01046aa6b99f691ed221a9f0ca043fbeac"},
        {"master secret", "18df06843d13a08bf2a449844c5f8a478001bc4d4c627984d5a41da8d0402919"},
        {"c hs traffic", "b3eddb126e067f35a780b3abf45e2d8f3b1a950738f52e9600746a0e27a55a21"},
        {"s hs traffic", "b67b7d690cc16c4e75e54213cb2d37b4e9c912bcded9105d42befd59d391ad38"},
        {"c ap traffic", "b3f60a5883a89e29311c67189b350f7678284831ca5d0f68da30ec41e986bacf"},
        {"s ap traffic", "9cf231bdabd21226bca7130d305f752fbb9364547bd54c7374fe3a997dfb6a85"},
        {"client finished key applied", "66d4ce2786c10c479df3ad63d0fb0430e6461c5e8def8680a9741917c3f260c5"},
        {"sha384 handshake secret",
         "984e65f4ea6ac0dece14762ac3752b71867a045c60d3fe7808b31949d2ce27d3142e6da6d92a68437f77c26509ce0b2b"},
        {"sha384 master secret",
         "2915f95014de3957dad1c2764430fa490ffbe027a09be69e4da30a27969b40081308dbd17cb65a35332215cfc8cf4a2f"},
        {"sha384 c ap traffic",
         "26ab3dce2de9ae867753ba809287e07fa7a8a24a7101479c0d2b7165df513bc7073cd8030fc36ac98a83d301148ff896"},
        {"sha384 finished over the handshake secret",
         "097647df2e86e045143929842f28ebe3d2f98813142c3d9209c2887183323bb48fb34ccc9bd3115b0944ccbe95c589ef"},
    };
    std::string program =
        "fn main()\n"
        "    counting := rt.alloc(48, 11)\n"
        "    mut i := 0\n"
        "    while i < 48\n"
        "        rt.fill(counting + i, 1, i, 1)\n"
        "        i += 1\n"
        "    for hl in [32, 48]\n"
        "        hs := rt.alloc(128, 11)\n"
        "        rt.tlshs_secrets(hl, p(\"" + shared + "\"), 32, hs)\n"
        "        ms := hs + 64\n"
        "        if hl == 32\n"
        "            th := p(\"" + hello + "\")\n"
        "            print(hex(hs, 32))\n"
        "            print(hex(ms, 32))\n"
        "            c := rt.tlshs_derive(32, hs, \"c hs traffic\", th)\n"
        "            print(hex(c, 32))\n"
        "            print(hex(rt.tlshs_derive(32, hs, \"s hs traffic\", th), 32))\n"
        "            print(hex(rt.tlshs_derive(32, ms, \"c ap traffic\", counting), 32))\n"
        "            print(hex(rt.tlshs_derive(32, ms, \"s ap traffic\", counting), 32))\n"
        "            print(hex(rt.tlshs_finished(32, c, counting), 32))\n"
        "        else\n"
        "            print(hex(hs, 48))\n"
        "            print(hex(ms, 48))\n"
        "            print(hex(rt.tlshs_derive(48, ms, \"c ap traffic\", counting), 48))\n"
        "            print(hex(rt.tlshs_finished(48, hs, counting), 48))\n";
    std::vector<std::string> got = run_lines(program);
    ASSERT_EQ(got.size(), cases.size() + 1);
    for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(got[k], cases[k].want) << cases[k].what;
}

// ---- Whole handshakes against openssl s_server ----

namespace tlshs_test {

// A folder with a test CA, a leaf for localhost and 127.0.0.1 and one for
// another name, made by openssl; empty when openssl is missing.
class Certs {
public:
    Certs() {
        if (proc::which("openssl").empty()) return;
        dir_ = zyl::test_support::make_temp_dir("zyl-tlshs");
        ok_ = sh("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem "
                 "-days 3650 -subj '/CN=zyl test CA'") &&
              leaf("leaf", "localhost", "DNS:localhost,IP:127.0.0.1") &&
              leaf("other", "other.example", "DNS:other.example");
    }
    ~Certs() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs a shell command in the folder; true when it succeeded.
    bool sh(const std::string& cmd) const {
        proc::Options o;
        o.cwd = dir_;
        o.timeout_ms = zyl::test_support::RUN_LIMIT_MS;
        auto r = proc::run("/bin/sh", {"-c", cmd + " 2>/dev/null"}, o);
        return r.ok() && r->status == 0;
    }

private:
    bool leaf(const std::string& name, const std::string& cn, const std::string& san) const {
        return sh("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + name + ".key -out " +
                  name + ".csr -subj '/CN=" + cn + "'") &&
               sh("printf 'subjectAltName=" + san + "\\n' > " + name + ".ext") &&
               sh("openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -out " + name +
                  ".pem -days 3650 -extfile " + name + ".ext");
    }

    std::string dir_;
    bool ok_ = false;
};

const Certs& certs() {
    static Certs c;
    return c;
}

// A free port of 127.0.0.1, as the system hands one out.
int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, (sockaddr*)&a, sizeof a);
    ::getsockname(s, (sockaddr*)&a, &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// `openssl s_server -tls1_3 -www` with the leaf of that name and more
// arguments, until the object goes.
class Server {
public:
    // The port is free when picked but another process may take it before
    // openssl binds it: a server that ends before it accepts is started
    // again on another port.
    Server(const std::string& leaf, const std::vector<std::string>& more) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (start(leaf, more)) return;
        }
    }
    ~Server() { stop(); }
    int port() const { return port_; }

private:
    bool start(const std::string& leaf, const std::vector<std::string>& more) {
        port_ = free_port();
        std::string log = certs().path("server-" + std::to_string(port_) + ".log");
        std::vector<std::string> args{"openssl", "s_server", "-tls1_3", "-www", "-accept",
                                      "127.0.0.1:" + std::to_string(port_), "-cert", certs().path(leaf + ".pem"),
                                      "-key", certs().path(leaf + ".key")};
        args.insert(args.end(), more.begin(), more.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("openssl", argv.data());
            ::_exit(127);
        }
        // Ready once it says it accepts; a slow machine may take a while.
        for (int64_t k = 0; k < zyl::test_support::RUN_LIMIT_MS / 25; ++k) {
            auto t = fs::read_text(log);
            if (t.ok() && t->find("ACCEPT") != std::string::npos) return true;
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            ::usleep(25000);
        }
        return true;
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    int port_ = 0;
    pid_t pid_ = -1;
};

// The runtime with the certificate checks replaced by ones that take any
// chain of DER certificates and write the leaf, the CertificateVerify
// content and its signature into the folder for openssl to check; and an
// exchange that can ask for a HelloRetryRequest. Test-only: no build of
// the product has it.
class AcceptingRuntime {
public:
    AcceptingRuntime() {
        dir_ = zyl::test_support::make_temp_dir("zyl-tlshs-rt");
        for (const auto& e : std::filesystem::directory_iterator(rt_test::RT_DIR)) {
            std::string name = e.path().filename().string();
            if (!text::ends_with(name, ".zyl")) continue;
            std::string t = *fs::read_text(e.path().string());
            t = text::replace_all(t, "fn x509_check_chain(", "fn x509_check_chain_unused(");
            t = text::replace_all(t, "fn x509_check_signature(", "fn x509_check_signature_unused(");
            (void)fs::write_text(dir_ + "/" + name, t);
        }
        std::string d = certs().dir();
        (void)fs::write_text(dir_ + "/zz_accept.zyl", R"(
fn x509_check_chain(chain int, count int, host str) str
    if count < 1 or load8(load64(chain)) != 48 or load64(chain + 8) < 100
        return "not a chain of DER certificates"
    tlstest_save(")" + d + R"(/seen.der", load64(chain), load64(chain + 8))
    ""

fn x509_check_signature(leaf int, leaf_len int, scheme int, msg int, msg_len int, sig int, sig_len int) str
    tlstest_save(")" + d + R"(/cv.msg", msg, msg_len)
    tlstest_save(")" + d + R"(/cv.sig", sig, sig_len)
    ""

fn tlstest_save(path str, p int, n int)
    fd := os_open(os_cstr(0, path), 577, 420)
    os_write(fd, p, n)
    os_close(fd)

# A GET / over a handshake with the flags: the answer, or why it failed.
fn tlstest_exchange(host str, port int, flags int) str
    s := net_open_socket(host, port, "test", "")
    if s < 0
        return "no connection"
    rec := net_record_new(s, "", 0)
    e := tls_handshake(rec, host, flags)
    if e != 0
        sock_close(s)
        return str_cat("handshake failed: ", tls_message(load64(rec + 80)))
    req := "GET / HTTP/1.0\r\n\r\n"
    if tls_write(rec, 23, str_addr(req) + 8, str_byte_len(req)) != 0
        return "write failed"
    buf := alloc(1048576, 11)
    mut n := 0
    while true
        r := tls_read(rec, buf + n, 1048576 - n)
        if r < 0
            sock_close(s)
            return str_cat("read failed: ", tls_message(load64(rec + 80)))
        if r == 0
            sock_close(s)
            return str_from_buf(buf, n)
        n += r
    ""
)");
    }
    ~AcceptingRuntime() { std::filesystem::remove_all(dir_); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// The lines of an answer that tell how it went: the status line, the
// protocol and suite line of s_server, or the failure.
std::string summary(const std::string& answer) {
    std::string out;
    for (const std::string& l : text::split(answer, "\n")) {
        std::string t = text::ends_with(l, "\r") ? l.substr(0, l.size() - 1) : l;
        if (text::starts_with(t, "HTTP/") || text::starts_with(t, "New, ") || text::starts_with(t, "handshake") ||
            text::starts_with(t, "read failed") || text::starts_with(t, "no connection"))
            out += t + "\n";
    }
    return out;
}

// Whether openssl finds the saved signature to be the leaf key's over the
// saved CertificateVerify content, and the saved leaf to be the server's.
bool signature_checks(const std::string& leaf) {
    const Certs& c = certs();
    return c.sh("openssl x509 -inform DER -in seen.der -pubkey -noout > seen.pub") &&
           c.sh("openssl x509 -in " + leaf + ".pem -pubkey -noout > want.pub") && c.sh("cmp -s seen.pub want.pub") &&
           c.sh("openssl dgst -sha256 -verify seen.pub -signature cv.sig cv.msg");
}

}  // namespace tlshs_test

#define NEED_OPENSSL()                                                   \
    if (!certs().ok()) GTEST_SKIP() << "openssl isn't on PATH or failed"

TEST(RuntimeTlsHandshake, EverySuiteAndARetryReachApplicationDataWithOpenssl) {
    NEED_OPENSSL();
    AcceptingRuntime rt;
    struct Case {
        const char* what;
        std::vector<std::string> server;
        int flags;
        const char* want;
        const char* cert = "leaf";  // the server's certificate without a name asked for
    };
    const std::string leaf = certs().path("leaf");
    const std::vector<Case> cases{
        {"AES-128-GCM", {"-ciphersuites", "TLS_AES_128_GCM_SHA256"}, 0,
         "HTTP/1.0 200 ok\nNew, TLSv1.3, Cipher is TLS_AES_128_GCM_SHA256\n"},
        {"AES-256-GCM with SHA-384", {"-ciphersuites", "TLS_AES_256_GCM_SHA384"}, 0,
         "HTTP/1.0 200 ok\nNew, TLSv1.3, Cipher is TLS_AES_256_GCM_SHA384\n"},
        {"ChaCha20-Poly1305", {"-ciphersuites", "TLS_CHACHA20_POLY1305_SHA256"}, 0,
         "HTTP/1.0 200 ok\nNew, TLSv1.3, Cipher is TLS_CHACHA20_POLY1305_SHA256\n"},
        // A first hello without a key share draws a HelloRetryRequest; the
        // SHA-384 suite makes the first hello's hash in the transcript count.
        {"retry", {"-ciphersuites", "TLS_AES_256_GCM_SHA384"}, 1,
         "HTTP/1.0 200 ok\nNew, TLSv1.3, Cipher is TLS_AES_256_GCM_SHA384\n"},
        // A server that takes P-256 only asks for it with a retry.
        {"retry for P-256", {"-groups", "P-256"}, 0,
         "HTTP/1.0 200 ok\nNew, TLSv1.3, Cipher is TLS_AES_128_GCM_SHA256\n"},
        // A CertificateRequest is answered with an empty Certificate, which
        // a server that only asks takes...
        {"certificate asked", {"-verify", "1"}, 0, "HTTP/1.0 200 ok\nNew, TLSv1.3, Cipher is TLS_AES_128_GCM_SHA256\n"},
        // ...and one that requires a certificate refuses.
        {"certificate required", {"-Verify", "1"}, 0,
         "read failed: the server sent the alert certificate_required (116)\n"},
        // The server name picks the leaf for localhost over the default one.
        {"server name",
         {"-servername", "localhost", "-cert2", leaf + ".pem", "-key2", leaf + ".key"},
         0,
         "HTTP/1.0 200 ok\nNew, TLSv1.3, Cipher is TLS_AES_128_GCM_SHA256\n",
         "other"},
    };
    for (const Case& c : cases) {
        Server s(c.cert, c.server);
        std::string program = "use rt\nfn main()\n    print(rt.tlstest_exchange(\"localhost\", " +
                              std::to_string(s.port()) + ", " + std::to_string(c.flags) + "))\n";
        Built b(program, compile::TARGET_X64_LINUX, rt.dir());
        ASSERT_EQ(b.why(), "");
        // With frequent collections too: the handshake holds its buffers
        // in records of its own and in locals only.
        for (const char* stress : {"", "1"}) {
            proc::Output o = b.run("", stress);
            EXPECT_EQ(o.status, 0) << c.what << ": " << o.err;
            EXPECT_EQ(summary(o.out), c.want) << c.what << " stress " << stress << "\n" << o.out.substr(0, 400);
            EXPECT_TRUE(signature_checks("leaf")) << c.what << ": the CertificateVerify content isn't what the server signed";
        }
    }
}

TEST(RuntimeTlsHandshake, HttpsAndConnectTlsGoThroughTheHandshake) {
    NEED_OPENSSL();
    AcceptingRuntime rt;
    Server s("leaf", {});
    std::string port = std::to_string(s.port());
    std::string program =
        "fn main() ! net.NetError\n"
        "    r := net.get(\"https://localhost:" + port + "/\")?\n"
        "    print(r.status)\n"
        "    print(r.body.contains(\"New, TLSv1.3\"))\n"
        "    c := net.connect_tls(\"127.0.0.1\", " + port + ")?\n"
        "    c.write(\"GET / HTTP/1.0\\r\\n\\r\\n\")?\n"
        "    print(c.read_line()? else \"none\")\n"
        "    c.close()\n";
    Built b(program, compile::TARGET_X64_LINUX, rt.dir());
    ASSERT_EQ(b.why(), "");
    for (const char* stress : {"", "1"}) {
        proc::Output o = b.run("", stress);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "200\ntrue\nHTTP/1.0 200 ok\n") << "stress " << stress;
    }
}

// The product's runtime: the test CA's leaf is trusted for its own name
// only, and a leaf for another name is refused before any data goes out.
TEST(RuntimeTlsHandshake, CertificatesAreCheckedBeforeAnyData) {
    NEED_OPENSSL();
    Server good("leaf", {});
    Server other("other", {});
    std::string program =
        "fn get(host str, port int) ! net.NetError\n"
        "    c := net.connect_tls(host, port)?\n"
        "    c.write(\"GET / HTTP/1.0\\r\\n\\r\\n\")?\n"
        "    print(c.read_line()? else \"none\")\n"
        "    c.close()\n"
        "\n"
        "fn main()\n"
        "    get(\"localhost\", " + std::to_string(good.port()) + ") else e\n"
        "        print(\"{e.kind}: {e.message}\")\n"
        "    get(\"localhost\", " + std::to_string(other.port()) + ") else e\n"
        "        print(\"{e.kind}: {e.message}\")\n";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    proc::Output o = b.run("", "", {{"SSL_CERT_FILE", certs().path("ca.pem")}});
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines = text::split(o.out, "\n");
    ASSERT_EQ(lines.size(), 3u) << o.out;
    const std::string refused = "net.NetKind.Tls: the server's certificate isn't trusted: ";
    EXPECT_EQ(lines[0], "HTTP/1.0 200 ok");
    EXPECT_TRUE(text::starts_with(lines[1], refused)) << lines[1];
}
