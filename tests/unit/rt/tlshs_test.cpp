// The TLS 1.3 client handshake: X25519 against the vectors of RFC 7748, the
// key schedule against the secrets of the RFC 8448 trace, and whole
// handshakes against `openssl s_server` in a folder of its own (skipped
// when openssl is missing).
#include "built.hpp"

using namespace zyl;

namespace tlshs_test {

using rt_test::Built;

const char* const HELPERS = R"(use rt

fn p(s str) int
    rt.bytes_parse_hex(s) + 16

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
