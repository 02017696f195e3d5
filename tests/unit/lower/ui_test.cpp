// The UI module's functions whose bodies the runtime provides: which entry
// each body calls, when the record mode announces the call site first, and
// that only the UI module's own functions are replaced.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.hpp"

namespace lower_test {
namespace {

const std::string& UI_RT() {
    static const std::string t = std::string(PRINT_RT) +
                                 "fn ui_clip_set(text str)\n    return\n"
                                 "fn ui_clip_get() int\n    0\n"
                                 "fn rec_ui_clip_set(text str)\n    return\n"
                                 "fn rec_ui_clip_get() int\n    0\n"
                                 "fn rec_at(path str, line int, col int)\n    return\n"
                                 "fn chan_ready(c int) bool\n    false\n";
    return t;
}

// The UI module's three functions with the source bodies the lowering
// must not use, and a program calling them.
const char* UI_SRC =
    "fn chan_ready(ch Channel[str]) bool\n    false\n"
    "pub fn clipboard_set(text str)\n    _ := text\n"
    "pub fn clipboard_get() str?\n    none\n"
    "pub fn poll(ch Channel[str]) bool\n    chan_ready(ch)\n";

const char* MAIN_SRC =
    "use std.ui\n"
    "fn main()\n"
    "    ui.clipboard_set(\"a\")\n"
    "    print(ui.clipboard_get() else \"-\")\n"
    "    print(ui.poll(Channel[str](1)))\n";

// ZYL_INSTRUMENT for one lowering.
struct Instr {
    explicit Instr(const char* v) {
        if (v)
            ::setenv("ZYL_INSTRUMENT", v, 1);
        else
            ::unsetenv("ZYL_INSTRUMENT");
    }
    ~Instr() { ::unsetenv("ZYL_INSTRUMENT"); }
};

// The instructions of one function's text without the header and the block
// labels, a string constant "str #N" shown as the text it names.
std::string body_of(const Result<mir::Module, mir::Problems>& r, const std::string& name) {
    std::string text = fns(r, {name});
    if (!r.ok() || text.empty()) return "(no " + name + ") " + text;
    std::vector<std::string> out;
    for (std::string line : text::split(text, "\n")) {
        if (!text::starts_with(line, "    ")) continue;
        line = line.substr(4);
        size_t at = line.find("str #");
        if (at != std::string::npos) {
            size_t k = std::stoul(line.substr(at + 5));
            line = line.substr(0, at) + "str \"" + (k < r->strs.size() ? r->strs[k] : "?") + "\"";
        }
        out.push_back(line);
    }
    return text::join(out, "\n");
}

TEST(LowerUi, BuiltinBodiesWithAndWithoutRecording) {
    const struct {
        const char* modes;
        const char* fn;
        const char* body;
    } cases[] = {
        {nullptr, "std.ui.clipboard_get", "v0 str? = call rt.ui_clip_get()\nreturn v0"},
        {"record", "std.ui.clipboard_get",
         "v0 str = str \"std/ui/ui.zyl\"\nv1 int = const 5\nv2 int = const 8\ncall rt.rec_at(v0, v1, v2)\n"
         "v3 str? = call rt.rec_ui_clip_get()\nreturn v3"},
        {nullptr, "std.ui.clipboard_set", "call rt.ui_clip_set(v0:text)\nreturn"},
        {"record", "std.ui.clipboard_set",
         "v1 str = str \"std/ui/ui.zyl\"\nv2 int = const 3\nv3 int = const 8\ncall rt.rec_at(v1, v2, v3)\n"
         "call rt.rec_ui_clip_set(v0:text)\nreturn"},
        // The readiness test reads the program's own channel: never recorded.
        {nullptr, "std.ui.chan_ready", "v1 bool = call rt.chan_ready(v0:ch)\nreturn v1"},
        {"record", "std.ui.chan_ready", "v1 bool = call rt.chan_ready(v0:ch)\nreturn v1"},
    };
    for (const auto& c : cases) {
        Instr mode(c.modes);
        auto r = lower({source(MAIN_SRC), source(UI_SRC, "std.ui", "std/ui/ui.zyl")}, UI_RT().c_str());
        EXPECT_EQ(body_of(r, c.fn), c.body) << c.fn << " with " << (c.modes ? c.modes : "no modes");
    }
}

TEST(LowerUi, SameNamesElsewhereKeepTheirBodies) {
    // A user module's `clipboard_get` and `chan_ready` have other keys: their
    // source bodies are lowered, and nothing reaches the runtime's entries.
    Instr mode("record");
    auto r = lower({source("use clip\nfn clipboard_get() str?\n    \"mine\"\n"
                           "fn main()\n    print(clipboard_get() else \"-\")\n"
                           "    print(clip.clipboard_get() else \"-\")\n    print(clip.chan_ready(1))\n"),
                    source("pub fn clipboard_get() str?\n    none\npub fn chan_ready(n int) bool\n    n > 0\n",
                           "clip")},
                   UI_RT().c_str());
    ASSERT_TRUE(r.ok()) << problems(r.error());
    for (const char* fn : {"clipboard_get", "clip.clipboard_get", "clip.chan_ready"}) {
        std::string body = body_of(r, fn);
        EXPECT_EQ(body.find("call rt."), std::string::npos) << fn << ":\n" << body;
    }
    EXPECT_NE(body_of(r, "clipboard_get").find("\"mine\""), std::string::npos) << body_of(r, "clipboard_get");
    EXPECT_NE(body_of(r, "clip.chan_ready").find("gt"), std::string::npos) << body_of(r, "clip.chan_ready");
}

}  // namespace
}  // namespace lower_test
