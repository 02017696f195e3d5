#include "stdfn/stdfns.hpp"
#include "stdfn/modules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace zyl {
namespace {

// The names of the top-level functions of the runtime sources: `fn x(...)`
// at the start of a line is the entry "rt.x".
std::set<std::string> runtime_entries() {
    std::set<std::string> out;
    std::filesystem::path dir = std::filesystem::path(ZYL_SOURCE_DIR) / "compiler" / "rt" / "native";
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (f.path().extension() != ".zyl") continue;
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("fn ", 0) != 0) continue;
            size_t end = line.find_first_of("([ ", 3);
            out.insert("rt." + line.substr(3, end == std::string::npos ? std::string::npos : end - 3));
        }
    }
    return out;
}

std::string key(const stdfn::Row& r) { return std::string(r.module) + "." + r.name; }

TEST(StdFns, EveryEntryIsAFunctionOfTheRuntime) {
    std::set<std::string> have = runtime_entries();
    ASSERT_TRUE(have.count("rt.fs_read_text")) << "the runtime sources were not found";
    for (const auto& r : stdfn::ROWS()) {
        if (!*r.entry) continue;
        if (r.later) {
            EXPECT_FALSE(have.count(r.entry)) << key(r) << ": the runtime has `fn " << (r.entry + 3)
                                              << "` now, so the row is no longer STD_FN_LATER";
        } else {
            EXPECT_TRUE(have.count(r.entry)) << key(r) << ": the runtime has no `fn " << (r.entry + 3) << "`";
        }
    }
}

TEST(StdFns, RowsAreWhatTheirReadersNeed) {
    std::set<std::string> seen;
    for (const auto& r : stdfn::ROWS()) {
        SCOPED_TRACE(key(r));
        // A second row of a name would never be found.
        EXPECT_TRUE(seen.insert(key(r)).second);
        if (*r.entry) {
            EXPECT_EQ(std::string(r.entry).rfind("rt.", 0), 0u);
        }
        if (r.typing == stdfn::Typing::Sig || r.lowering == stdfn::Lowering::Row) {
            EXPECT_STRNE(r.params, "");
            EXPECT_STRNE(r.result, "");
        }
        EXPECT_LE(size_t(r.optional), stdfn::param_texts(r).size());
        // The lowering finds a declared entry by this name, not by the row.
        if (r.lowering == stdfn::Lowering::Declared && *r.entry) {
            EXPECT_EQ(r.entry, "rt." + std::string(r.module) + "_" + r.name);
        }
    }
}

// `zyl ask` and `zyl explain` answer for a built-in module's function from
// its paragraph in docs/spec/std-api.md (a module written in zyl is
// documented by its own doc comments): every function row has one, and the
// signature it shows is the one the checker types calls with.
TEST(StdFns, EveryFunctionHasItsParagraph) {
    std::ifstream in(std::filesystem::path(ZYL_SOURCE_DIR) / "docs" / "spec" / "std-api.md");
    std::map<std::string, std::string> shown;  // "fs.read_text" -> "(str) str ! fs.IoError"
    for (std::string line; std::getline(in, line);) {
        const std::string mark = "** — `";
        size_t at = line.find(mark);
        if (line.rfind("**std.", 0) != 0 || at == std::string::npos) continue;
        at += mark.size();
        std::string head = line.substr(at, line.find('`', at) - at);
        size_t open = head.find('(');
        if (open != std::string::npos) shown[head.substr(0, open)] = head.substr(open);
    }
    ASSERT_TRUE(shown.count("fs.read_text")) << "docs/spec/std-api.md was not found";
    const auto& sources = stdfn::source_module_names();
    for (const auto& r : stdfn::ROWS()) {
        if (r.typing == stdfn::Typing::NotFn) continue;
        if (std::find(sources.begin(), sources.end(), "std." + std::string(r.module)) != sources.end()) continue;
        SCOPED_TRACE(key(r));
        auto it = shown.find(key(r));
        if (it == shown.end()) {
            ADD_FAILURE() << "no paragraph `" << key(r) << "(...)` in docs/spec/std-api.md";
            continue;
        }
        if (r.typing != stdfn::Typing::Sig) continue;
        std::string params = std::string(r.params) == "none" ? "" : r.params;
        std::string result = std::string(r.result) == "no value" ? "" : " " + std::string(r.result);
        EXPECT_EQ(it->second, "(" + params + ")" + result);
    }
}

// A row the runtime wraps by hand has its wrapper; a row of a shape has none
// of its own (the gathering writes it: a second would be a double
// definition), and the written ones call only helpers the runtime has.
TEST(StdFns, RecordedRowsHaveOneWrapper) {
    std::set<std::string> have = runtime_entries();
    std::string written = stdfn::recorded_wrappers();
    for (const auto& r : stdfn::ROWS()) {
        SCOPED_TRACE(key(r));
        std::string wrapper = "rt.rec_" + std::string(r.entry).substr(r.entry[0] ? 3 : 0);
        bool shaped = false;
        switch (r.recorded) {
        case stdfn::Recorded::No:
        case stdfn::Recorded::Guard:
            EXPECT_FALSE(have.count(wrapper) && *r.entry) << "the runtime wraps it: the row is WRAP";
            break;
        case stdfn::Recorded::Wrap:
            EXPECT_TRUE(have.count(wrapper));
            break;
        case stdfn::Recorded::Unit:
        case stdfn::Recorded::Opt:
        case stdfn::Recorded::Str:
        case stdfn::Recorded::Text:
            shaped = true;
            EXPECT_FALSE(have.count(wrapper));
            break;
        }
        if (r.recorded != stdfn::Recorded::No) {
            EXPECT_EQ(r.lowering, stdfn::Lowering::Row);
        }
        EXPECT_EQ(written.find("\nfn " + wrapper.substr(3) + "(") != std::string::npos, shaped);
    }
    for (const char* helper : {"rt.rec_replaying", "rt.rec_replay_unit", "rt.rec_note_unit", "rt.rec_replay_opt",
                               "rt.rec_note_opt", "rt.rec_replay_str", "rt.rec_write_ok", "rt.rec_replay_text",
                               "rt.rec_note_text", "rt.err_word"})
        EXPECT_TRUE(have.count(helper)) << helper;
    EXPECT_NE(written.find("fn rec_fs_write_text(a0 str, a1 str, site str)\n"), std::string::npos);
    EXPECT_NE(written.find("fn rec_env_get(a0 str) int\n"), std::string::npos);
}

TEST(StdFns, TypeAndEffectTexts) {
    struct Case {
        const char* text;
        std::string ok, error;
        bool fails;
    } cases[] = {
        {"str ! fs.IoError", "str", "fs.IoError", true},
        {"! compress.CompressError", "", "compress.CompressError", true},
        {"Map[str, str]", "Map[str, str]", "", false},
        {"no value", "no value", "", false},
    };
    for (const auto& c : cases) {
        stdfn::ResultText r = stdfn::result_text(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.fails, c.fails) << c.text;
    }
    EXPECT_EQ(stdfn::top_parts("str, Map[str, List[int]], int?"),
              (std::vector<std::string>{"str", "Map[str, List[int]]", "int?"}));
    const stdfn::Row* listen = stdfn::find("net", "listen");
    ASSERT_NE(listen, nullptr);
    EXPECT_EQ(stdfn::effect_names(*listen), (std::vector<std::string>{"net", "net.serve", "io"}));
    EXPECT_TRUE(stdfn::param_texts(*stdfn::find("fs", "temp_dir")).empty());
    EXPECT_FALSE(stdfn::effects_listed(*stdfn::find("ui", "key_code")));
    EXPECT_TRUE(stdfn::effects_listed(*stdfn::find("path", "join")));
    EXPECT_EQ(stdfn::find("fs", "no_such"), nullptr);
}

// A module the build reads from its source but the checker types from the
// table: each function row gives the source's parameters, by name and type
// and in its order (the source writes its own types bare: `Regex` for
// `regex.Regex`), so that check takes the labels the build does.
TEST(StdFns, RowsOfASourceModuleAreItsDeclarations) {
    const auto& sources = stdfn::source_module_names();
    const auto& packages = stdfn::package_module_names();
    int64_t seen = 0;
    for (const std::string& m : sources) {
        if (std::find(packages.begin(), packages.end(), m) != packages.end()) continue;
        std::string name = m.substr(4);
        std::ifstream in(std::filesystem::path(ZYL_SOURCE_DIR) / "std" / name / (name + ".zyl"));
        std::map<std::string, std::string> declared;  // "compile" -> "pattern str"
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("pub fn ", 0) != 0) continue;
            size_t open = line.find('('), close = line.rfind(')');
            std::string fn = line.substr(7, open - 7);
            if (fn.find('.') == std::string::npos) declared[fn] = line.substr(open + 1, close - open - 1);
        }
        ASSERT_FALSE(declared.empty()) << m;
        for (const auto& r : stdfn::ROWS()) {
            if (name != r.module || r.typing != stdfn::Typing::Sig) continue;
            SCOPED_TRACE(key(r));
            ++seen;
            auto it = declared.find(r.name);
            ASSERT_NE(it, declared.end()) << "no `pub fn " << r.name << "` in " << m;
            std::vector<std::string> want = it->second.empty() ? std::vector<std::string>{} : stdfn::top_parts(it->second);
            std::vector<std::string> names = stdfn::param_names(r), types = stdfn::param_texts(r);
            ASSERT_EQ(names.size(), want.size());
            for (size_t k = 0; k < want.size(); ++k) {
                std::string ty = types[k];
                if (ty.rfind(name + ".", 0) == 0) ty = ty.substr(name.size() + 1);
                EXPECT_EQ(names[k] + " " + ty, want[k]);
            }
        }
    }
    EXPECT_GT(seen, 0);
}

TEST(StdFns, NamedParameters) {
    const stdfn::Row* replace = stdfn::find("regex", "replace");
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(stdfn::param_names(*replace), (std::vector<std::string>{"re", "text", "repl"}));
    EXPECT_EQ(stdfn::param_texts(*replace), (std::vector<std::string>{"regex.Regex", "str", "str"}));
    // A row of bare types names nothing, and keeps each type whole.
    const stdfn::Row* run = stdfn::find("proc", "run");
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(stdfn::param_names(*run).empty());
    EXPECT_EQ(stdfn::param_texts(*run), (std::vector<std::string>{"str", "List[str]", "str?", "int?"}));
    EXPECT_TRUE(stdfn::param_names(*stdfn::find("fs", "temp_dir")).empty());
}

}  // namespace
}  // namespace zyl
