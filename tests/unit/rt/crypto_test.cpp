// The runtime's ciphers, MACs and key derivation against published vectors
// (FIPS 197, NIST SP 800-38D, RFC 8439, RFC 4231, RFC 8446's
// HKDF-Expand-Label), run for real: a program lowered with the whole runtime
// calls the entries through the runtime's module name, one result a line.
// The vectors of other lengths were made with an independent implementation.
#include "built.hpp"
#include "run_limit.hpp"

using namespace zyl;

namespace {

using rt_test::Built;

// Hex texts in, hex text out; "fail" when an AEAD refuses to open.
const char* const HELPERS = R"(use rt

fn p(s str) int
    rt.bytes_parse_hex(s) + 8

fn n(s str) int
    rt.str_byte_len(s) / 2

fn out(len int) int
    rt.bytes_alloc(len + 1) + 8

fn t_ecb(k str, m str, hw bool) str
    key := key_of(k, hw)
    o := out(16)
    rt.aes_blocks(key, p(m), n(m), o)
    rt.hex_text(o, n(m))

# A key record; with hw false the software path even where AES-NI is.
fn key_of(k str, hw bool) int
    key := rt.aes_key_new(p(k), n(k))
    if not hw
        rt.fill(key + 1240, 1, 0, 8)
    key

fn t_gcm_seal(k str, iv str, a str, m str) str
    t_gcm_seal_on(k, iv, a, m, true)

fn t_gcm_open(k str, iv str, a str, c str) str
    t_gcm_open_on(k, iv, a, c, true)

fn t_gcm_seal_on(k str, iv str, a str, m str, hw bool) str
    key := key_of(k, hw)
    o := out(n(m) + 16)
    rt.gcm_seal(key, p(iv), p(a), n(a), p(m), n(m), o)
    rt.hex_text(o, n(m) + 16)

fn t_gcm_open_on(k str, iv str, a str, c str, hw bool) str
    key := key_of(k, hw)
    o := out(n(c))
    if rt.gcm_open(key, p(iv), p(a), n(a), p(c), n(c), o) != 0
        return "fail"
    rt.hex_text(o, n(c) - 16)

# The tag and the ciphertext's SHA-256 of len bytes "a" sealed with no
# additional data, as "TAG DIGEST-PREFIX".
fn t_gcm_long(k str, iv str, len int, hw bool) str
    key := key_of(k, hw)
    m := out(len)
    rt.fill(m, len, 97, 1)
    o := out(len + 16)
    rt.gcm_seal(key, p(iv), p(""), 0, m, len, o)
    d := out(32)
    rt.sha256(o, len, d)
    "{rt.hex_text(o + len, 16)} {rt.hex_text(d, 8)}"

# len bytes "a" sealed under key 00..1f (its first 16 bytes for AES) with
# alen bytes "b" of additional data, as "TAG DIGEST-PREFIX OPENED", where
# OPENED tells whether opening gives the plaintext back.
fn t_long(gcm bool, len int, alen int, hw bool) str
    kb := p("000102030405060708090aafe1ce644da7de1aff8aa5161718191a1b1c1d1e1f")
    iv := p("0aafe1ce644da7de1aff8aa5")
    m := out(len)
    rt.fill(m, len, 97, 1)
    ad := out(alen)
    rt.fill(ad, alen, 98, 1)
    o := out(len + 16)
    back := out(len)
    mut opened := -1
    if gcm
        key := key_of("000102030405060708090a0b0c0d0e0f", hw)
        rt.gcm_seal(key, iv, ad, alen, m, len, o)
        opened = rt.gcm_open(key, iv, ad, alen, o, len + 16, back)
    else
        rt.chapoly_seal(kb, iv, ad, alen, m, len, o)
        opened = rt.chapoly_open(kb, iv, ad, alen, o, len + 16, back)
    d := out(32)
    rt.sha256(m, len, d)
    want := rt.hex_text(d, 32)
    rt.sha256(back, len, d)
    same := opened == 0 and rt.hex_text(d, 32) == want
    rt.sha256(o, len, d)
    "{rt.hex_text(o + len, 16)} {rt.hex_text(d, 8)} {same}"

# Whether ChaCha20 over len bytes gives the same key stream at every level
# of kernel this processor offers (none, AVX2, AVX-512VL).
fn t_levels(len int) bool
    kb := p("000102030405060708090aafe1ce644da7de1aff8aa5161718191a1b1c1d1e1f")
    iv := p("0aafe1ce644da7de1aff8aa5")
    m := out(len)
    o := out(len)
    d := out(32)
    rt.chacha20_xor_in(kb, 7, iv, m, len, o, 0)
    rt.sha256(o, len, d)
    want := rt.hex_text(d, 32)
    mut same := true
    mut level := 1
    while level <= rt.chacha_hw_ok()
        rt.chacha20_xor_in(kb, 7, iv, m, len, o, level)
        rt.sha256(o, len, d)
        if rt.hex_text(d, 32) != want
            same = false
        level += 1
    same

fn t_cp_seal(k str, iv str, a str, m str) str
    o := out(n(m) + 16)
    rt.chapoly_seal(p(k), p(iv), p(a), n(a), p(m), n(m), o)
    rt.hex_text(o, n(m) + 16)

fn t_cp_open(k str, iv str, a str, c str) str
    o := out(n(c))
    if rt.chapoly_open(p(k), p(iv), p(a), n(a), p(c), n(c), o) != 0
        return "fail"
    rt.hex_text(o, n(c) - 16)

fn t_block(k str, counter int, iv str) str
    o := out(64)
    rt.chacha20_block(p(k), counter, p(iv), o)
    rt.hex_text(o, 64)

fn t_poly(k str, m str) str
    o := out(16)
    rt.poly1305(p(k), p(m), n(m), o)
    rt.hex_text(o, 16)

fn t_hmac(len int, k str, m str, keep int) str
    o := out(64)
    rt.hmac(len, p(k), n(k), p(m), n(m), o)
    rt.hex_text(o, keep)

fn t_label(len int, secret str, label str, olen int) str
    o := out(olen)
    rt.hkdf_expand_label(len, p(secret), label, 0, 0, olen, o)
    rt.hex_text(o, olen)

)";

// n counts copies and not characters: rep("00", 16) is 32 digits, which the helpers read as 16
// bytes. A longer text works too, so a 16-byte key repeated twice makes a 32-byte one.
std::string rep(const std::string& byte, size_t n) {
    std::string s;
    for (size_t k = 0; k < n; ++k) s += byte;
    return s;
}

// Nothing is escaped, so s must hold no quote, backslash or brace; a brace would start an
// interpolation in the generated program. Hex digits and the plain labels used here meet this.
std::string q(const std::string& s) { return "\"" + s + "\""; }

// The arguments are pasted in as source text, so strings must go through q first, while numbers
// and true or false go in bare: call("f", {q("00"), "1"}) gives f("00", 1).
std::string call(const std::string& fn, const std::vector<std::string>& args) {
    return fn + "(" + text::join(args, ", ") + ")";
}

// `expr` is source text for the generated program and `want` the exact line it must print. `name`
// is more than a failure label: the AArch64 test picks its rows by the prefix "chapoly", so
// renaming a case can change what runs there.
struct Case {
    std::string name, expr, want;
};

// Runs the cases in one program; with stress, collections after every
// allocation must not change a result.
void run_cases(const std::vector<Case>& cases, const std::vector<std::string>& stresses) {
    std::string program = HELPERS;
    program += "fn main()\n";
    // Each case prints one line, and this order is what pairs output line k with case k. An
    // expression whose result held a newline would shift every later comparison.
    for (const Case& c : cases) program += "    print(" + c.expr + ")\n";
    Built b(program);
    // A failed ASSERT returns from this function, which therefore has to return void. Without the
    // check, a program that wasn't built would show up as a failed run and hide the reason.
    ASSERT_EQ(b.why(), "");
    for (const std::string& stress : stresses) {
        // The same executable serves each setting: the stress value reaches it through the
        // environment, so nothing is rebuilt between runs.
        proc::Output o = b.run("", stress);
        ASSERT_EQ(o.status, 0) << o.err;
        std::vector<std::string> lines = text::split(o.out, "\n");
        // The output ends in a newline, and splitting there leaves an empty last piece, hence one
        // more than the cases. The size has to be asserted before the loop indexes `lines`.
        ASSERT_EQ(lines.size(), cases.size() + 1) << o.out;
        for (size_t k = 0; k < cases.size(); ++k)
            EXPECT_EQ(lines[k], cases[k].want) << cases[k].name << " (stress " << stress << ")";
    }
}

// Sixteen bytes, so an AES-128 key as it stands; case 16 joins it to itself for AES-256.
const std::string K3 = "feffe9928665731c6d6a8f9467308308";
const std::string IV3 = "cafebabefacedbaddecaf888";
// Sixty-four bytes, four whole AES blocks. Cases 4 and 16 take the first 120 digits, 60 bytes, so
// their last block holds just 12.
const std::string P3 =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b"
    "391aafd255";
// Twenty bytes, which is one block and four more, so authenticating it needs zero padding up to
// the next 16-byte boundary.
const std::string A4 = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
// The bytes 00 to 1f in order. It serves as an AES-256 key, a ChaCha20 key and an HKDF secret.
const std::string KEY32 = "000102030405060708090aafe1ce644da7de1aff8aa5161718191a1b1c1d1e1f";

// Plaintexts of the lengths around blocks and four-block steps.
std::string pattern(size_t len) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < len; ++i) {
        // Byte i is 7 * i + 3 modulo 256, so the text starts 03, 0a, 11. As 7 is odd, the values
        // repeat only after 256 bytes, and a block that is repeated or out of place changes the
        // result.
        unsigned v = (i * 7 + 3) & 255;
        s += hex[v >> 4];
        s += hex[v & 15];
    }
    return s;
}

// An expected sealed text is the ciphertext followed directly by the 16-byte tag, in one hex
// string, the form the seal helpers print and the open helpers take.
std::vector<Case> aead_cases() {
    std::vector<Case> t;
    // Turns one vector into four cases: seal and open, each with hw true and false. Opening swaps
    // the roles, so `want` is the input and `m` the expected line. For an empty message that is an
    // empty line, which can't be confused with "fail".
    auto gcm = [&](const std::string& name, const std::string& k, const std::string& iv, const std::string& a,
                   const std::string& m, const std::string& want) {
        // The hardware path where the machine has one, and the software path.
        for (const char* hw : {"true", "false"}) {
            std::string path = std::string(hw) == "true" ? "" : " software";
            t.push_back({name + " seal" + path, call("t_gcm_seal_on", {q(k), q(iv), q(a), q(m), hw}), want});
            t.push_back({name + " open" + path, call("t_gcm_open_on", {q(k), q(iv), q(a), q(want), hw}), m});
        }
    };
    // NIST SP 800-38D: the published GCM test cases 1 to 4, 13, 14 and 16.
    gcm("gcm 1", rep("00", 16), rep("00", 12), "", "", "58e2fccefa7e3061367f1d57a4e7455a");
    gcm("gcm 2", rep("00", 16), rep("00", 12), "", rep("00", 16),
        "0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf");
    // Whole blocks and no additional data, so no padding is involved on either side.
    gcm("gcm 3", K3, IV3, "", P3,
        "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0a"
        "ac973d58e091473f59854d5c2af327cd64a62cf35abd2ba6fab4");
    // Both inputs end in a partial block, 12 bytes of plaintext and 4 of additional data. A
    // mistake in the padding, or in the lengths that go into the tag, shows here and not in case
    // 3.
    gcm("gcm 4", K3, IV3, A4, P3.substr(0, 120),
        "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0a"
        "ac973d58e0915bc94fbc3221a5db94fae95ae7121a47");
    gcm("gcm 13", rep("00", 32), rep("00", 12), "", "", "530f8afbc74536b9a963b4f1c4cb738b");
    gcm("gcm 14", rep("00", 32), rep("00", 12), "", rep("00", 16),
        "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
    gcm("gcm 16", K3 + K3, IV3, A4, P3.substr(0, 120),
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba"
        "7a0abcc9f66276fc6ece0f4e1768cddf8853bb2d551b");
    // A row of length n holds n + 16 bytes per text, so the 15-byte row has 62 digits. With the
    // same key and nonce the key stream is the same, so one column's ciphertexts begin alike at
    // every length while the tags differ.
    struct Sized {
        size_t len;
        const char* gcm128;  // key 00..0f, additional data a1a2a3
        const char* gcm256;  // key 00..0f twice, no additional data
        const char* chapoly;  // key 00..1f, additional data a1a2a3
    };
    // 15, 16 and 17 lie around one AES block; 63, 64 and 65 lie around four of them and around one
    // ChaCha20 block. 200 leaves 8 bytes over in both: 12 * 16 + 8 and 3 * 64 + 8.
    static const Sized sized[] = {
        {15, "23e8392f465c3ff46ab034bd7a629e1e79a6cd2626ae1431fe6cc60d9536eb",
         "cff2453ccd3abce1e978e9dacccf3308501709fbed9935faec3832a639453a",
         "214540eb5f3df4d5149c6e3fef3d78c0499d70a9801666f3dede8ae4a93fc2"},
        {16, "23e8392f465c3ff46ab034bd7a629ec28daf6911b099c0b7dc1c2a195c00a101",
         "cff2453ccd3abce1e978e9dacccf33a584b0389afb707d11e9e65fbd0af55359",
         "214540eb5f3df4d5149c6e3fef3d78813dfcb47b49595d9c6b5edfb80c5dca9a"},
        {17, "23e8392f465c3ff46ab034bd7a629ec24bd7f0d9c14781e07f539fd4979563d37b",
         "cff2453ccd3abce1e978e9dacccf33a585110eae242461d951589218142a7fb952",
         "214540eb5f3df4d5149c6e3fef3d7881ff6dfe7ca1e537a4d6c6722692926fca7a"},
        {63, "23e8392f465c3ff46ab034bd7a629ec24b40a1ae1ec4c694536f1024a511c54f0dc157820f657096f58991041717a40f0e031bd47a0bacdd2107ed2960dd61210aed72ffd6c03705cf119e035a5bb5",
         "cff2453ccd3abce1e978e9dacccf33a585acbbb07480eabe7d657efcd1a2b1d2c1699a5b8df1824e294c8e36844679eb5018d311f221d6aa4fc4ffada4c119b77ab4e626f9eb921db9c02d724bfed5",
         "214540eb5f3df4d5149c6e3fef3d7881ff699e0ab2ba9b46d5fd732c593d1aa469d1fb5b8d660786ae5b5dfdda15d6782a16db28a948494961b3b5ec57d3f4d591bcfb276026d6f1d6b14408e3e50d"},
        {64, "23e8392f465c3ff46ab034bd7a629ec24b40a1ae1ec4c694536f1024a511c54f0dc157820f657096f58991041717a40f0e031bd47a0bacdd2107ed2960dd6196fcd3156c3d62a8b4323e8c1540842a97",
         "cff2453ccd3abce1e978e9dacccf33a585acbbb07480eabe7d657efcd1a2b1d2c1699a5b8df1824e294c8e36844679eb5018d311f221d6aa4fc4ffada4c119ee740a86eb539f2a12b327fcc0b639fd24",
         "214540eb5f3df4d5149c6e3fef3d7881ff699e0ab2ba9b46d5fd732c593d1aa469d1fb5b8d660786ae5b5dfdda15d6782a16db28a948494961b3b5ec57d3f40b7683a05cc4226db4dff8fc26211e7652"},
        {65, "23e8392f465c3ff46ab034bd7a629ec24b40a1ae1ec4c694536f1024a511c54f0dc157820f657096f58991041717a40f0e031bd47a0bacdd2107ed2960dd6196e2732eff230880bf24f66d75b5415c18f3",
         "cff2453ccd3abce1e978e9dacccf33a585acbbb07480eabe7d657efcd1a2b1d2c1699a5b8df1824e294c8e36844679eb5018d311f221d6aa4fc4ffada4c119ee8d30f3d287583b4072ff8787ce87d26815",
         "214540eb5f3df4d5149c6e3fef3d7881ff699e0ab2ba9b46d5fd732c593d1aa469d1fb5b8d660786ae5b5dfdda15d6782a16db28a948494961b3b5ec57d3f40baa6b6376cd1c38e0ad6c8c8605f4311cf6"},
        {200, "23e8392f465c3ff46ab034bd7a629ec24b40a1ae1ec4c694536f1024a511c54f0dc157820f657096f58991041717a40f0e031bd47a0bacdd2107ed2960dd6196e2fe1504f0f896a6a166046c25a9eb65774923bcc64cb7b3ef4f616b11e99457281d941feb20ef2d3c5ec37e09c4f9b1e90e29323167272dd11e0060f50116dc497bc7e1244936e291e19c6b18832045539985da097008a75bec95fb9de38f5319ecdb1750b2ec0f1f3d5e46161347c883da392c6ee444d4f711610d6b1c5a5902dcf12bc29fcc5ee83f9e872c64abe03e07b1a350ce9207",
         "cff2453ccd3abce1e978e9dacccf33a585acbbb07480eabe7d657efcd1a2b1d2c1699a5b8df1824e294c8e36844679eb5018d311f221d6aa4fc4ffada4c119ee8d4410f3a781a3b57c27d859f4f12f0007c523e268d216388fe0e64607e9f9972d3ae275a84a51e331979cb8d8e9dcd0ef75f4d654169414be4033cd77fea677383896da8df40e0483fa19e4c76cf8deaa229ee322e904ca2b04c44149bc66164783461e411227311d86967b3e1f7709991f671161400a67165d531a6cc91bf7ef0a4eb938b23badea19a69d34751b3c78d06011b576c43f",
         "214540eb5f3df4d5149c6e3fef3d7881ff699e0ab2ba9b46d5fd732c593d1aa469d1fb5b8d660786ae5b5dfdda15d6782a16db28a948494961b3b5ec57d3f40baa6ca547e085e2b5d9c8f738fb53e15215ee75253fefd117989bbcba4382ccd99a21df62a545e15d1a85033d67e37b27e079552b5c1627e5c3a9e5885effb1914b6797d4f13530f48ab72731908e16095a548a4ece5bb06ebd1af3ef4104748c691822d58749032403ce97d8c5781ba99e5a9723755761134a2f9f9c29fb5e2fed99a4bfa5eb6428df7590173bc9a576d9a5c8ffb90091b7"},
    };
    for (const Sized& s : sized) {
        std::string m = pattern(s.len), len = std::to_string(s.len) + " bytes";
        gcm("gcm-128 " + len, "000102030405060708090a0b0c0d0e0f", "0aafe1ce644da7de1aff8aa5", "a1a2a3", m, s.gcm128);
        // The 256-bit key is the 128-bit one written twice, and the additional data is empty,
        // unlike in the two other columns. Changing either means new values for the whole column.
        gcm("gcm-256 " + len, rep("000102030405060708090a0b0c0d0e0f", 2), "0aafe1ce644da7de1aff8aa5", "", m, s.gcm256);
        t.push_back({"chapoly " + len, call("t_cp_seal", {q(KEY32), q("000000000000004a00000000"), q("a1a2a3"), q(m)}),
                     s.chapoly});
        // The sealed text of the row goes back in, so both directions are tied to the same vector
        // and not just to each other.
        t.push_back({"chapoly open " + len,
                     call("t_cp_open", {q(KEY32), q("000000000000004a00000000"), q("a1a2a3"), q(s.chapoly)}), m});
    }
    // Past the kernel path's 4096-byte steps.
    for (const char* hw : {"true", "false"}) {
        // 4200 is 4096 + 104, so one full step is followed by a tail that ends in half a block. To
        // keep the text short, the program prints the tag and the first 8 bytes of the
        // ciphertext's SHA-256.
        t.push_back({std::string("gcm 4200 bytes hw ") + hw,
                     call("t_gcm_long", {q("000102030405060708090a0b0c0d0e0f"), q("0aafe1ce644da7de1aff8aa5"), "4200", hw}),
                     "6f0759faee5d4086a0f89fc5cdd27dde 0d7a1e831ce7944d"});
        // 9000 is 2 * 4096 + 808, so the counter and the running hash have to carry over from one
        // full step to the next and then into the tail.
        t.push_back({std::string("gcm 9000 bytes hw ") + hw,
                     call("t_gcm_long", {q("000102030405060708090a0b0c0d0e0f"), q("0aafe1ce644da7de1aff8aa5"), "9000", hw}),
                     "42e8ee554bbe49412fdae6d749054e68 000922ddb083b096"});
    }
    // With neither plaintext nor additional data, the output is the 16-byte tag alone.
    t.push_back({"chapoly empty", call("t_cp_seal", {q(KEY32), q("000000000000004a00000000"), q(""), q("")}),
                 "e9dfc72a53d4cec416165db4717cb0c2"});
    // RFC 8439, 2.8.2.
    const std::string sunscreen =
        "4c616469657320616e642047656e746c656d656e206f662074686520636c617373206f66202739393a204966204920636f756c64206f"
        "6666657220796f75206f6e6c79206f6e652074697020666f7220746865206675747572652c2073756e73637265656e20776f756c6420"
        "62652069742e";
    const std::string sealed =
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e06"
        "0b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d265"
        "86cec64b61161ae10b594f09e26a7e902ecbd0600691";
    const std::string k8 = "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f";
    // The plaintext is 114 bytes, one ChaCha20 block and 50 bytes more, and the additional data is
    // 12 bytes, so both have to be padded for the tag.
    t.push_back({"rfc 8439 aead seal",
                 call("t_cp_seal", {q(k8), q("070000004041424344454647"), q("50515253c0c1c2c3c4c5c6c7"), q(sunscreen)}),
                 sealed});
    t.push_back({"rfc 8439 aead open",
                 call("t_cp_open", {q(k8), q("070000004041424344454647"), q("50515253c0c1c2c3c4c5c6c7"), q(sealed)}),
                 sunscreen});
    // Fewer than 16 bytes hold no tag.
    t.push_back({"gcm short", call("t_gcm_open", {q(rep("00", 16)), q(rep("00", 12)), q(""), q(rep("00", 15))}), "fail"});
    // The helper returns "fail" before it works out the plaintext length, which would be 15 - 16 =
    // -1 here. So the refusal has to come from the length check and not from a later step.
    t.push_back({"chapoly short", call("t_cp_open", {q(KEY32), q(rep("00", 12)), q(""), q(rep("00", 15))}), "fail"});
    return t;
}

// The building blocks by themselves. When an AEAD case fails as well, these tell whether the block
// cipher, the key stream or the MAC is at fault.
std::vector<Case> primitive_cases() {
    std::vector<Case> t;
    // FIPS 197, appendix C.
    for (const char* hw : {"true", "false"}) {
        t.push_back({std::string("aes-128 hw ") + hw,
                     call("t_ecb", {q("000102030405060708090a0b0c0d0e0f"), q("00112233445566778899aabbccddeeff"), hw}),
                     "69c4e0d86a7b0430d8cdb78070b4c55a"});
        // The same plaintext as for AES-128 with a key twice as long, so a failure in this case
        // alone points to the longer key schedule or its extra rounds.
        t.push_back({std::string("aes-256 hw ") + hw,
                     call("t_ecb", {q(KEY32), q("00112233445566778899aabbccddeeff"), hw}),
                     "8ea2b7ca516745bfeafc49904b496089"});
        // A partial block always takes the software path.
        t.push_back({std::string("aes-128 partial hw ") + hw,
                     call("t_ecb", {q("000102030405060708090a0b0c0d0e0f"), q("00112233445566778899aabbccdd"), hw}),
                     "e83d3fe04ebbe357ea2e774bdb32"});
    }
    // RFC 8439, 2.3.2 and 2.5.2.
    t.push_back({"chacha20 block", call("t_block", {q(KEY32), "1", q("000000090000004a00000000")}),
                 "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4ed2826446079faa0914c2d705d98b02a2b5129cd1de16"
                 "4eb9cbd083e8a2503c4e"});
    // The message is 34 bytes, two 16-byte blocks and a rest of two, so the handling of a short
    // last block is covered too.
    t.push_back({"poly1305",
                 call("t_poly", {q("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b"),
                                 q("43727970746f6772617068696320466f72756d2052657365617263682047726f7570")}),
                 "a8061dc1305136c6c22b8baf0c0127a9"});
    // RFC 4231: each key and message with SHA-256, SHA-384 and SHA-512;
    // case 5 keeps 128 bits.
    struct Hmac {
        // The case number is used for more than the name: 5 selects the shortened output below.
        int n;
        std::string key, data, sha256, sha384, sha512;
    };
    // The 131-byte keys of cases 6 and 7 exceed the block size of all three hashes, 64 bytes for
    // SHA-256 and 128 for the two others, so each has to hash the key first. The other keys are
    // shorter than a block and get padded.
    const std::vector<Hmac> hmacs{
        {1, rep("0b", 20), "4869205468657265", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7", "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6", "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {2, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843", "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649", "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {3, rep("aa", 20), rep("dd", 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe", "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27", "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
        {4, "0102030405060708090aafe1ce644da7de1aff8aa516171819", rep("cd", 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b", "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb", "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
        {5, rep("0c", 20), "546573742057697468205472756e636174696f6e", "a3b6167473100ee06e0c796c2955552b", "3abf34c3503b2a23a46efc619baef897", "415fad6271580a531d4179bc891d87a6"},
        {6, rep("aa", 131), "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54", "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952", "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {7, rep("aa", 131), "5468697320697320612074657374207573696e672061206c6172676572207468616e20626c6f636b2d73697a65206b657920616e642061206c6172676572207468616e20626c6f636b2d73697a6520646174612e20546865206b6579206e6565647320746f20626520686173686564206265666f7265206265696e6720757365642062792074686520484d414320616c676f726974686d2e", "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2", "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e", "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
    };
    for (const Hmac& h : hmacs) {
        // For case 5 this is 16 bytes, the 128 bits its expected values hold. Empty means the full
        // MAC, whose size differs for each hash and so is filled in below.
        std::string keep = h.n == 5 ? "16" : "";
        // The first argument is the digest size in bytes, and it also selects the hash: 32, 48 and
        // 64 stand for SHA-256, SHA-384 and SHA-512. The last argument is how many bytes get
        // printed.
        t.push_back({"rfc 4231 case " + std::to_string(h.n) + " sha256",
                     call("t_hmac", {"32", q(h.key), q(h.data), keep.empty() ? "32" : keep}), h.sha256});
        t.push_back({"rfc 4231 case " + std::to_string(h.n) + " sha384",
                     call("t_hmac", {"48", q(h.key), q(h.data), keep.empty() ? "48" : keep}), h.sha384});
        t.push_back({"rfc 4231 case " + std::to_string(h.n) + " sha512",
                     call("t_hmac", {"64", q(h.key), q(h.data), keep.empty() ? "64" : keep}), h.sha512});
    }
    // Keys of the block size are used as they are, longer ones hashed first.
    t.push_back({"hmac key 64", call("t_hmac", {"32", q(rep("61", 64)), q("6d7367"), "32"}),
                 "a999f1623f29424e2bb06144b76eda5671d4a67e448b7d35f13a316feeb67690"});
    // One byte over the block. Treating this key like the 64-byte one would cut it or overrun the
    // padded block, and the result would differ.
    t.push_back({"hmac key 65", call("t_hmac", {"32", q(rep("61", 65)), q("6d7367"), "32"}),
                 "d7673dbaf2a54bca3e33667e6d8365c76ed5cb57bca284eadce56f0af6474742"});
    // SHA-384 works on 128-byte blocks, so its boundary lies between 128 and 129 and not between
    // 64 and 65.
    t.push_back({"hmac key 128", call("t_hmac", {"48", q(rep("61", 128)), q("6d7367"), "48"}),
                 "4078bbddf3f27c18589b7f47af10a1794f3e29fc1983c207ba01b3d0cc9cdd4e7a5e9e1d4243ba3dbf61118912e3bc5e"});
    t.push_back({"hmac key 129", call("t_hmac", {"48", q(rep("61", 129)), q("6d7367"), "48"}),
                 "d6fa5d0a1c822cb01b660766a8371096d255b90901f2e819e2ec0d71a7db5c612080a2179bfe500b233101157d7cce9f"});
    // HKDF-Expand-Label: one HMAC block, two, and SHA-384.
    std::string s32 = KEY32, s48 = KEY32 + "202122232425262728292a2b2c2d2e2f";
    // The secret is hex but the label is plain text. No length is passed for the secret, so it
    // must hold as many bytes as the digest, 32 here. The 12 bytes are cut from one 32-byte HMAC
    // output.
    t.push_back({"label 12", call("t_label", {"32", q(s32), q("iv"), "12"}), "2f41c846a431a163814bcd71"});
    // 48 bytes take the whole first HMAC output and 16 bytes of a second, which is chained to the
    // first, so a mistake in the chaining shows from byte 33 on.
    t.push_back({"label 48", call("t_label", {"32", q(s32), q("key"), "48"}),
                 "7846381a614db1e15b13d550178394e0c4c825f49b66c248b054b7814365fe9a050455e8b640f90753e46e275ada39b6"});
    // 48 bytes are exactly one SHA-384 output, so no second one is needed. The secret is the
    // 32-byte key extended by 16 bytes to the 48 this digest calls for.
    t.push_back({"label sha384", call("t_label", {"48", q(s48), q("traffic upd"), "48"}),
                 "401331b63e9d59f202e8f041042d9516f4cd7fa2e2ee14631d3b49fc340d7af37fc2c0c9f252d8036f81ec5b85cbe5db"});
    return t;
}

// Lengths around the six-block ChaCha20 steps (from 1536 bytes), the
// Poly1305 kernel (from 256), the eight-block AES and GHASH steps and the
// 32 KiB pieces of a seal, with and without additional data long enough for
// the eight-block GHASH; tags made with Go's crypto packages.
std::vector<Case> long_cases() {
    // Both texts are "TAG DIGEST-PREFIX", without the third word that t_long prints; the loop
    // below appends it.
    struct Long {
        int len, alen;
        const char *gcm, *chapoly;
    };
    // 255 stays under the Poly1305 kernel's limit, and 1535 and 1536 lie on either side of the
    // ChaCha20 one. 40000 is one 32 KiB piece and 7232 bytes, 70000 two pieces and 4464. Rows of
    // equal length share their digest prefix, because additional data changes the tag and not the
    // ciphertext.
    static const Long rows[] = {
        {255, 0, "861254de4dee6e7464df69f8c5f21f6d ee65b1f1c6ba153c", "751fb772b26bd545c8911cbd9b2bbacc 2c7d7ddb68921f0d"},
        {255, 300, "bf73ccf27b293f02af4adeb1f698db95 ee65b1f1c6ba153c", "74e69ce4605eeb4e06ce71c1c80bf613 2c7d7ddb68921f0d"},
        {1000, 0, "d4117f3a79505c3e5ef1ca10a5e446bd 0010dc431b60c873", "35739a849ec8c95d594127a52e57abbf 62f0c0736da3c33f"},
        {1000, 300, "1661cbfbdb0cfc936bf3ba9db2403f34 0010dc431b60c873", "c71bcbd5084ba56ebc42b6fa8fcffa67 62f0c0736da3c33f"},
        {1535, 0, "10fc0a702a44f7af62261251f0452933 9c7f2515ea158ef2", "9d9cefdfb7a66ef4f62067c334aa7849 4d02223a1086d1e4"},
        {1536, 0, "d99fb5c7afe7bea2845f4b1ccb1b55a6 002ea6d1475dd977", "064fbb469e78380bddc2b4e8a250c72f 300dd6b79eeddcb8"},
        {1600, 300, "7ee196608bba4c88c6a915b57bd411b7 ecf5563452d567a2", "99ce45255c449ab7673aa876492ec4a1 fb13e9d8ca039568"},
        {4200, 300, "5299b2e94a8555d773471533c07f7cf6 0d7a1e831ce7944d", "2cd7e60569f89a53536a90aaf12b0a15 630da759051f9005"},
        {40000, 0, "c98844b39aec52a81aa5269382225025 9c057aa4aaff5575", "5e6b7215d6e5ac96fdf71f2df659d553 b280d190779d318d"},
        {70000, 300, "f95531fa6913282d65fa0cad24a0a96f 9bb3bf7f594990cf", "d217760d7ccf7c565fe8c57d9b1371f2 4b2be943385ffa1e"},
    };
    std::vector<Case> t;
    // These compare the kernels with each other and not with a fixed value. The helper takes level
    // 0 as the reference and goes up to what the processor offers, so where it offers none the
    // answer is true with nothing compared. 384 is exactly six blocks; 5000 is 78 blocks and 8
    // bytes.
    for (const char* n : {"384", "5000"}) t.push_back({std::string("chacha20 levels ") + n, call("t_levels", {n}), "true"});
    for (const Long& r : rows) {
        std::string n = std::to_string(r.len), a = std::to_string(r.alen), at = n + " bytes, " + a + " of data";
        // The word "true" added to the expected text is t_long's own check: it opens what it has
        // sealed and compares the SHA-256 of the two plaintexts.
        for (const char* hw : {"true", "false"})
            t.push_back({"gcm " + at + " hw " + hw, call("t_long", {"true", n, a, hw}), std::string(r.gcm) + " true"});
        // One case a row is enough, since t_long uses its last argument just for the AES key; the
        // "true" here has no effect on ChaCha20-Poly1305.
        t.push_back({"chapoly " + at, call("t_long", {"false", n, a, "true"}), std::string(r.chapoly) + " true"});
    }
    return t;
}

// s with bit b (0 = the low bit of the first byte) flipped.
std::string flip(const std::string& s, size_t b) {
    // The digits are looked up in this lowercase table, so s must be lowercase hex, and b must be
    // less than four times its length.
    static const std::string hex = "0123456789abcdef";
    std::string r = s;
    size_t byte = b / 8, bit = b % 8;
    // Hex puts the high half of a byte first, so bits 0 to 3 are in the second digit. In "23", bit
    // 0 turns the 3 into 2 and gives "22"; bit 5 changes the first digit, 2 ^ 2 = 0, and gives
    // "03".
    size_t at = byte * 2 + (bit < 4 ? 1 : 0);
    r[at] = hex[hex.find(r[at]) ^ (1u << (bit % 4))];
    return r;
}

}  // namespace

TEST(RuntimeCiphers, PrimitivesMatchThePublishedVectors) { run_cases(primitive_cases(), {"", "1"}); }

TEST(RuntimeCiphers, AeadsSealAndOpenThePublishedAndSizedVectors) { run_cases(aead_cases(), {"", "1"}); }

// Without the collection stress that the two tests above add as a second run; these inputs go up
// to 70000 bytes.
TEST(RuntimeCiphers, LongInputsSealAndOpenThroughTheMultiBlockPaths) { run_cases(long_cases(), {""}); }

// AArch64 has none of these kernels: the ChaCha20-Poly1305 rows run there
// (under qemu) through the runtime's own bodies of the kernel entries.
TEST(RuntimeCiphers, LongChachaPolyRowsAgreeOnAarch64) {
    // The emulator is looked for at this one path. Where it is missing the test is skipped, not
    // failed, and the skip leaves the test before anything is built.
    const std::string qemu = "/usr/bin/qemu-aarch64";
    if (!fs::exists(qemu)) GTEST_SKIP() << "no qemu-aarch64 (package qemu-user)";
    std::vector<Case> t;
    // The prefix drops the AES-GCM rows and also the "chacha20 levels" cases, leaving one case for
    // each of the ten lengths.
    for (const Case& c : long_cases())
        if (text::starts_with(c.name, "chapoly")) t.push_back(c);
    std::string program = HELPERS;
    program += "fn main()\n";
    for (const Case& c : t) program += "    print(" + c.expr + ")\n";
    Built b(program, "aarch64-linux");
    ASSERT_EQ(b.why(), "");
    proc::Options opts;
    opts.timeout_ms = zyl::test_support::RUN_LIMIT_MS;
    // The executable is an argument here because the emulator is the process to start. Built::run
    // would start the file directly, so its time limit is set again by hand above.
    auto o = proc::run(qemu, {b.exe()}, opts);
    ASSERT_TRUE(o.ok());
    ASSERT_EQ(o->status, 0) << o->err;
    std::vector<std::string> lines = text::split(o->out, "\n");
    ASSERT_EQ(lines.size(), t.size() + 1) << o->out;
    for (size_t k = 0; k < t.size(); ++k) EXPECT_EQ(lines[k], t[k].want) << t[k].name;
}

TEST(RuntimeCiphers, AnyFlippedBitOfCiphertextTagOrAdditionalDataFailsToOpen) {
    // Twenty bytes are one block and 4 bytes, so flips reach both a whole and a partial block. The
    // additional data is a single partial block of 5 bytes.
    const std::string iv = "0aafe1ce644da7de1aff8aa5", ad = "a1a2a3a4a5", m = pattern(20);
    struct Aead {
        const char* name;
        const char* open;
        std::string key, sealed;  // 20 bytes of ciphertext, then the tag
    };
    const std::vector<Aead> aeads{
        {"gcm", "t_gcm_open", "000102030405060708090a0b0c0d0e0f",
         "23e8392f465c3ff46ab034bd7a629ec24b40a1ae8ebe86b9fd0e9900f223f77e826c5891"},
        {"chapoly", "t_cp_open", KEY32, "9fbd9958cf120334184b78a630bb28a45b55cb4a6437da242cba324820cf0b0eb756d8c8"},
    };
    std::vector<Case> t;
    for (const Aead& a : aeads) {
        // The untouched text must open first. If the vector itself were wrong, each flipped case
        // would still print "fail" and the test would prove nothing.
        t.push_back({std::string(a.name) + " unflipped", call(a.open, {q(a.key), q(iv), q(ad), q(a.sealed)}), m});
        // Each hex digit stands for 4 bits: 72 digits give 288 cases, 160 in the ciphertext and
        // 128 in the tag. Every bit is tried, so a tag comparison that skips part of the tag can't
        // pass.
        for (size_t b = 0; b < a.sealed.size() * 4; ++b)
            t.push_back({std::string(a.name) + " sealed bit " + std::to_string(b),
                         call(a.open, {q(a.key), q(iv), q(ad), q(flip(a.sealed, b))}), "fail"});
        // The sealed text stays whole and just the additional data differs, 40 cases for its 5
        // bytes. They fail only if that data really goes into the tag.
        for (size_t b = 0; b < ad.size() * 4; ++b)
            t.push_back({std::string(a.name) + " additional data bit " + std::to_string(b),
                         call(a.open, {q(a.key), q(iv), q(flip(ad, b)), q(a.sealed)}), "fail"});
    }
    // Both ciphers go into one program of 658 printed lines, 329 for each.
    run_cases(t, {""});
}
