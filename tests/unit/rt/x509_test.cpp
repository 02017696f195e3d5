// Certificate chains and handshake signatures against fixtures made once
// by an independent implementation (tests/unit/rt/x509/make.sh): a test
// root of each key kind, intermediates and leaves for a name, a wildcard,
// an address, an expired one and the ways a chain goes wrong. A program
// lowered with the whole runtime calls the entries; SSL_CERT_FILE points
// at roots written into the test's own folder.
#include <fstream>
#include <sstream>

#include "built.hpp"
#include "run_limit.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace x509_fix {

using rt_test::Built;

const std::string FIX = std::string(ZYL_SOURCE_DIR) + "/tests/unit/rt/x509/";

std::string read_file(const std::string& name) {
    std::ifstream f(FIX + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

std::string fx(const std::string& name) { return hex(read_file(name)); }

// PEM with lines of 64 characters, ended by eol.
std::string pem(const std::string& der, const std::string& eol = "\n") {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b;
    for (size_t i = 0; i < der.size(); i += 3) {
        unsigned v = (unsigned char)der[i] << 16;
        if (i + 1 < der.size()) v |= (unsigned char)der[i + 1] << 8;
        if (i + 2 < der.size()) v |= (unsigned char)der[i + 2];
        b += t[(v >> 18) & 63];
        b += t[(v >> 12) & 63];
        b += i + 1 < der.size() ? t[(v >> 6) & 63] : '=';
        b += i + 2 < der.size() ? t[v & 63] : '=';
    }
    std::string out = "-----BEGIN CERTIFICATE-----" + eol;
    for (size_t i = 0; i < b.size(); i += 64) out += b.substr(i, 64) + eol;
    return out + "-----END CERTIFICATE-----" + eol;
}

const char* const HELPERS = R"(use rt

fn p(s str) int
    rt.bytes_parse_hex(s) + 8

# The chain of certificates given in hexadecimal, the server's first.
fn check(host str, certs List[str]) str
    words := rt.alloc(certs.len() * 16 + 8, 4)
    mut i := 0
    for h in certs
        rt.fill(words + i * 16, 1, p(h), 8)
        rt.fill(words + i * 16 + 8, 1, h.len() / 2, 8)
        i += 1
    rt.x509_check_chain(words, certs.len(), host)

fn show(what str, why str)
    if why == ""
        print("{what}: ok")
    else
        print("{what}: {why}")

fn sig(leaf str, scheme int, msg str, s str) str
    rt.x509_check_signature(p(leaf), leaf.len() / 2, scheme, p(msg), msg.len() / 2, p(s), s.len() / 2)

)";

// A folder of the test's own with the roots file.
class Dir {
public:
    Dir() {
        dir_ = zyl::test_support::make_temp_dir("zyl-x509");
    }
    ~Dir() { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) const {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
};

// Runs the program with SSL_CERT_FILE set to roots (SSL_CERT_DIR to dir), a
// stubs file and grants.
proc::Output run_with(const Built& b, const std::string& roots, const std::string& stubs = "",
                      const std::string& grants = "", const std::string& gc_stress = "",
                      const std::string& dir = "") {
    proc::Options opts;
    opts.timeout_ms = zyl::test_support::RUN_LIMIT_MS;
    opts.env = {{"SSL_CERT_FILE", roots}, {"SSL_CERT_DIR", dir},         {"ZYL_STUBS", stubs},
                {"ZYL_ALLOW", grants},    {"ZYL_GC_STRESS", gc_stress}};
    auto out = proc::run(b.exe(), {}, opts);
    if (!out.ok()) return proc::Output{-1, "", "can't run: " + out.error().to_str()};
    return *out;
}

std::string list(const std::vector<std::string>& names) {
    std::string s = "[";
    for (size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + ("\"" + fx(names[i] + ".der") + "\"");
    return s + "]";
}

struct Case {
    const char* what;
    const char* host;
    std::vector<std::string> chain;
    const char* want;  // "ok" or the reason
};


TEST(RuntimeX509, ChainsLeadToATrustedRootOrSayWhyNot) {
    // The roots file holds the RSA, the P-384 and the Ed25519 root, one
    // with CR LF line ends, between text that isn't a certificate.
    Dir d;
    std::string roots = d.write("roots.pem", "a bundle\n" + pem(read_file("root.der")) + "junk -----\n" +
                                                 pem(read_file("root384.der"), "\r\n") + pem(read_file("rooted.der")));
    const std::vector<Case> cases{
        {"name", "example.com", {"leaf", "inter"}, "ok"},
        {"second name, other case, final dot", "WWW.Example.COM.", {"leaf", "inter"}, "ok"},
        {"wrong name", "example.org", {"leaf", "inter"},
         "the server's certificate is for example.com (and 1 other name), not example.org"},
        {"only name", "example.com", {"wrong", "inter"},
         "the server's certificate is for example.org, not example.com"},
        {"unrelated and out of order", "example.com", {"leaf", "other", "root", "inter"}, "ok"},
        {"wildcard", "a.example.net", {"wild", "inter"}, "ok"},
        {"wildcard covers one label", "a.b.example.net", {"wild", "inter"},
         "the server's certificate is for *.example.net, not a.b.example.net"},
        {"wildcard needs a label", "example.net", {"wild", "inter"},
         "the server's certificate is for *.example.net, not example.net"},
        {"address", "127.0.0.1", {"ip", "inter"}, "ok"},
        {"other address", "127.0.0.2", {"ip", "inter"},
         "the server's certificate is for 127.0.0.1 (and 1 other name), not 127.0.0.2"},
        {"a name is no address", "localhost.test", {"ip", "inter"}, "ok"},
        {"RSA-4096 leaf under the P-384 root", "example.com", {"leaf384"}, "ok"},
        {"SHA-512 under the RSA root", "example.com", {"leaf512"}, "ok"},
        {"Ed25519 under the Ed25519 root", "example.com", {"leafed"}, "ok"},
        {"expired", "example.com", {"expired", "inter"}, "the server's certificate expired on 2025-01-02"},
        {"not yet valid", "example.com", {"future", "inter"},
         "the server's certificate isn't valid before 2110-01-01"},
        {"intermediate missing", "example.com", {"leaf"},
         "the server's certificate isn't signed by a trusted authority"},
        {"issuer not a CA", "example.com", {"undernotca", "notca"},
         "the certificate of the authority \"Zyl Not A CA\" isn't one of an authority (basicConstraints lacks CA)"},
        {"path too long", "example.com", {"deep", "inter2", "inter"},
         "the certificate of the authority \"Zyl Test Intermediate\" allows fewer authorities below it than the "
         "chain has (pathLen)"},
        {"client only", "example.com", {"client", "inter"},
         "the server's certificate isn't meant for TLS servers (extendedKeyUsage lacks serverAuth)"},
        {"unknown critical extension", "example.com", {"crit", "inter"},
         "the server's certificate uses a critical extension this client doesn't know"},
        {"SHA-1 signature", "example.com", {"sha1leaf", "inter"},
         "the server's certificate is signed with an algorithm this client doesn't check"},
        {"RSA-1024 issuer", "example.com", {"leaf1024", "inter1024"},
         "the server's certificate can't be checked: the RSA key's size isn't supported (2048 to 8192 bits are)"},
        {"the root itself", "example.com", {"root"},
         "the server's certificate names no host, so it isn't for example.com"},
    };
    std::string program = std::string(HELPERS) + "fn main()\n";
    std::string want;
    for (const Case& c : cases) {
        program += "    show(\"" + std::string(c.what) + "\", check(\"" + c.host + "\", " + list(c.chain) + "))\n";
        want += std::string(c.what) + ": " + c.want + "\n";
    }
    // One flipped byte in the leaf's signature; a chain that ends at a
    // root only by the name.
    std::string leaf = fx("leaf.der");
    std::string bad = leaf;
    bad[bad.size() - 10] = bad[bad.size() - 10] == '0' ? '1' : '0';
    program += "    show(\"flipped signature\", check(\"example.com\", [\"" + bad + "\", \"" + fx("inter.der") + "\"]))\n";
    want += "flipped signature: the server's certificate has a signature that doesn't check out under its issuer's key\n";
    program += "    show(\"no certificate\", check(\"example.com\", []))\n";
    want += "no certificate: the server sent no certificate\n";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    // Also with a collection at every allocation, which finds a block the
    // checks hold only through a word the collector doesn't see.
    for (const char* stress : {"", "1"}) {
        proc::Output o = run_with(b, roots, "", "", stress);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, want) << "stress " << stress;
    }
}

TEST(RuntimeX509, WithoutTheRootNothingIsTrusted) {
    // The same good chain against a store that lacks its root, one that
    // can't be read, and one of another shape.
    Dir d;
    std::string program = std::string(HELPERS) + "fn main()\n    show(\"chain\", check(\"example.com\", " +
                          list({"leaf", "inter"}) + "))\n";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    std::string other = d.write("other.pem", pem(read_file("other.der")));
    std::string empty = d.write("empty.pem", "no certificates here\n");
    EXPECT_EQ(run_with(b, other).out,
              "chain: the certificate of the authority \"Zyl Test Intermediate\" isn't signed by a trusted "
              "authority\n");
    const std::string none =
        "chain: no trusted certificates were found to check the server's against (set SSL_CERT_FILE to a file of "
        "them)\n";
    EXPECT_EQ(run_with(b, empty).out, none);
    EXPECT_EQ(run_with(b, d.write("missing/none.pem", "")).out, none);
    // The store is the runtime's own read: grants that name no file of it
    // neither deny it nor hide it.
    std::string roots = d.write("roots.pem", pem(read_file("root.der")));
    proc::Output o = run_with(b, roots, "", "net=example.com:443");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "chain: ok\n");
    // A folder of roots is read by the names of certificate files only:
    // the root under a hashed name, the other root beside it, and the root
    // again under a name that isn't read.
    Dir f;
    f.write("9d8c7b6a.0", pem(read_file("root.der")));
    f.write("other.crt", pem(read_file("other.der")));
    EXPECT_EQ(run_with(b, "", "", "", "", f.path()).out, "chain: ok\n");
    // With the file too, each root counts once however often it's named.
    Built count(std::string(HELPERS) + "fn main()\n    print(rt.list_len(rt.x509_roots()) / 5)\n");
    ASSERT_EQ(count.why(), "");
    f.write("9d8c7b6a.1", pem(read_file("root.der")));
    std::string both = d.write("both.pem", pem(read_file("other.der")) + pem(read_file("root.der")));
    EXPECT_EQ(run_with(count, both, "", "", "", f.path()).out, "2\n");
    Dir g;
    g.write("root.txt", pem(read_file("root.der")));
    g.write("other.pem", pem(read_file("other.der")));
    EXPECT_EQ(run_with(b, "", "", "", "", g.path()).out,
              "chain: the certificate of the authority \"Zyl Test Intermediate\" isn't signed by a trusted "
              "authority\n");
}

TEST(RuntimeX509, TheClockDecidesValidity) {
    // The stubbed clock moves the run before the chain's start and past
    // its end.
    Dir d;
    std::string roots = d.write("roots.pem", pem(read_file("root.der")));
    std::string program = std::string(HELPERS) + "fn main()\n    show(\"chain\", check(\"example.com\", " +
                          list({"leaf", "inter"}) + "))\n";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    EXPECT_EQ(run_with(b, roots, d.write("s1", "C\t946684800000\n")).out,
              "chain: the server's certificate isn't valid before 2026-12-20\n");
    std::string late = run_with(b, roots, d.write("s2", "C\t7258118400000\n")).out;
    EXPECT_EQ(late.rfind("chain: the server's certificate expired on 2126-", 0), 0u) << late;
}

TEST(RuntimeX509, HostileCertificatesGiveReasons) {
    // Every prefix of each certificate of a good chain, and the chain with
    // each byte of one certificate changed in turn, is refused with a
    // reason: no change to signed bytes, signatures or keys goes through,
    // and no length read runs past the end. An EC, an RSA and an Ed25519
    // chain.
    Dir d;
    std::string roots = d.write("roots.pem", pem(read_file("root.der")) + pem(read_file("rooted.der")));
    std::string program = std::string(HELPERS) + R"(# The two certificates with the one at which replaced.
fn swap_in(certs List[str], which int, c str) List[str]
    if which == 0
        return [c, certs[1]]
    [certs[0], c]

# How many of the changed chains pass.
fn tamper(certs List[str], which int) int
    c := certs[which]
    n := c.len() / 2
    mut passed := 0
    mut k := 0
    while k < n
        mut digit := "0"
        if c[k * 2 + 1..k * 2 + 2] == "0"
            digit = "1"
        if check("example.com", swap_in(certs, which, c[..k * 2])) == ""
            passed += 1
        if check("example.com", swap_in(certs, which, c[..k * 2 + 1] + digit + c[k * 2 + 2..])) == ""
            passed += 1
        k += 1
    passed

fn main()
    ec := [")" + fx("leaf.der") + R"(", ")" + fx("inter.der") + R"("]
    rsa := [")" + fx("leafrsa.der") + R"(", ")" + fx("interrsa.der") + R"("]
    ed := [")" + fx("leafed.der") + R"(", ")" + fx("rooted.der") + R"("]
    print("{check("example.com", ec)}|{check("example.com", rsa)}|{check("example.com", ed)}")
    print("{tamper(ec, 0)} {tamper(ec, 1)} {tamper(rsa, 0)} {tamper(rsa, 1)} {tamper(ed, 0)}")
    # Lengths that claim more than there is.
    print(check("example.com", ["3084ffffffff", ec[1]]))
    print(check("example.com", ["30820100" + ec[0][8..], ec[1]]))
    # A name that isn't UTF-8 in a reason: "Intermediate" ends in FF.
    odd := ec[1].replace("496e7465726d656469617465", "496e7465726d6564696174ff")
    print(rt.x509_fail(rt.x509_parse(p(odd), odd.len() / 2), false, "fails"))
)";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    proc::Output o = run_with(b, roots);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out,
              "||\n0 0 0 0 0\nthe server's certificate is malformed\nthe server's certificate is malformed\n"
              "the certificate of the authority \"Zyl Test Intermediat\xEF\xBF\xBD\" fails\n");
}

TEST(RuntimeX509, HandshakeSignaturesCheckUnderTheLeafKey) {
    // Signatures over a CertificateVerify message made by the fixtures'
    // keys with each scheme; a changed message, a scheme that doesn't fit
    // the key and one not offered fail. The RFC 6979 P-256 example (SHA-256,
    // "sample") checks with a certificate-free point through the curve code.
    std::string msg = fx("msg");
    std::string bad_msg = msg;
    bad_msg[0] = 'f';
    struct Sig {
        const char* what;
        const char* leaf;
        int scheme;
        const char* sig;
        bool changed;
        const char* want;
    };
    const std::vector<Sig> sigs{
        {"ecdsa p256", "leaf", 0x0403, "sig_p256", false, "ok"},
        {"ecdsa p384", "root384", 0x0503, "sig_p384", false, "ok"},
        {"pss sha256 2048", "wild", 0x0804, "sig_pss256", false, "ok"},
        {"pss sha384 4096", "leaf384", 0x0805, "sig_pss384", false, "ok"},
        {"pss sha512 4096", "leaf384", 0x0806, "sig_pss512", false, "ok"},
        {"ed25519", "leafed", 0x0807, "sig_ed25519", false, "ok"},
        {"ed25519 changed", "leafed", 0x0807, "sig_ed25519", true,
         "the server's handshake signature doesn't check out: the Ed25519 signature doesn't match"},
        {"ecdsa changed", "leaf", 0x0403, "sig_p256", true,
         "the server's handshake signature doesn't check out: the ECDSA signature doesn't match"},
        {"pss changed", "leaf384", 0x0806, "sig_pss512", true,
         "the server's handshake signature doesn't check out: the RSA signature doesn't match"},
        {"pss with the wrong hash", "leaf384", 0x0805, "sig_pss512", false,
         "the server's handshake signature doesn't check out: the RSA signature doesn't match"},
        {"scheme of another key", "leaf", 0x0804, "sig_p256", false,
         "the server signed with a scheme that doesn't fit its certificate's key"},
        {"curve of another key", "leaf", 0x0503, "sig_p256", false,
         "the server signed with a scheme that doesn't fit its certificate's key"},
        {"pkcs1 in a handshake", "wild", 0x0401, "sig_pss256", false,
         "the server signed with the scheme 0x0401, which this client didn't offer"},
    };
    std::string program = std::string(HELPERS) + "fn main()\n";
    std::string want;
    for (const Sig& s : sigs) {
        program += "    show(\"" + std::string(s.what) + "\", sig(\"" + fx(std::string(s.leaf) + ".der") + "\", " +
                   std::to_string(s.scheme) + ", \"" + (s.changed ? bad_msg : msg) + "\", \"" +
                   fx(s.sig) + "\"))\n";
        want += std::string(s.what) + ": " + s.want + "\n";
    }
    // RFC 6979, A.2.5: the key and the signature of "sample" with SHA-256.
    program += R"(    q := "0460fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb67903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299"
    d := rt.bytes_alloc(64) + 8
    rt.sha256(p("73616d706c65"), 6, d)
    s := "3046022100efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716022100f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8"
    show("rfc 6979", rt.ecdsa_verify(1, p(q), 65, d, 32, p(s), s.len() / 2))
    # r and s out of range, and a point off the curve.
    z := "3006020100020101"
    show("r zero", rt.ecdsa_verify(1, p(q), 65, d, 32, p(z), 8))
    off := q[..128] + "00"
    show("off the curve", rt.ecdsa_verify(1, p(off), 65, d, 32, p(s), s.len() / 2))
)";
    // RFC 8032, 7.1, the second test: one byte, 0x72.
    program += R"(    ek := "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"
    es := "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"
    show("rfc 8032", rt.ed25519_verify(p(ek), 32, p("72"), 1, p(es), 64))
    show("rfc 8032 other byte", rt.ed25519_verify(p(ek), 32, p("73"), 1, p(es), 64))
)";
    want += "rfc 6979: ok\nr zero: the ECDSA signature doesn't match\n"
            "off the curve: the server's elliptic-curve key isn't a point of its curve\n"
            "rfc 8032: ok\nrfc 8032 other byte: the Ed25519 signature doesn't match\n";
    Built b(program);
    ASSERT_EQ(b.why(), "");
    Dir d;
    for (const char* stress : {"", "1"}) {
        proc::Output o = run_with(b, d.write("roots.pem", ""), "", "", stress);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, want) << "stress " << stress;
    }
}

}  // namespace x509_fix
