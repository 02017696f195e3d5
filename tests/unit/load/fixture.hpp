#pragma once
// Programs written to a fresh directory and loaded with the checkout's
// standard library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "temp_dir.hpp"

namespace load_test {

using namespace zyl;

inline std::string std_dir() { return std::string(ZYL_SOURCE_DIR) + "/std"; }

// The directories made by one test binary, removed when it ends.
struct Made {
    std::vector<std::string> dirs;
    ~Made() {
        for (auto& d : dirs) std::filesystem::remove_all(d);
    }
};
inline Made& made() {
    static Made m;
    return m;
}

// Writes each relative path with its text below a new directory.
inline std::string write_tree(const std::map<std::string, std::string>& files) {
    std::string root = zyl::test_support::make_temp_dir("zyl-load");
    made().dirs.push_back(root);
    for (auto& [rel, text] : files) {
        std::string p = root;
        auto parts = text::split(rel, "/");
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            p = path::join(p, parts[i]);
            (void)fs::make_dir(p);
        }
        (void)fs::write_text(path::join(root, rel), text);
    }
    return root;
}

inline load::Loaded load_tree(const std::map<std::string, std::string>& files, const std::string& arg = "") {
    std::string root = write_tree(files);
    auto r = load::load(arg.empty() ? root : path::join(root, arg), std_dir());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? *r : load::Loaded{};
}

// The diagnostics of loading outside the prelude, which the parser's own
// progress should not decide.
inline std::vector<syntax::Diag> program_diags(const load::Loaded& l) {
    std::vector<syntax::Diag> out;
    for (auto& d : l.diags)
        if (d.pos.line < ast::PRELUDE_BASE) out.push_back(d);
    return out;
}

}  // namespace load_test
