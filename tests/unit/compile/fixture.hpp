#pragma once
// A throwaway directory tree for the build road's readers, and the lowering
// seen from the driver: the fake in fake_lowering.cpp records each call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "compile/unbuilt.hpp"
#include "host/stop.hpp"
#include "mir/lower/core/lower.hpp"
#include "temp_dir.hpp"

namespace build_test {

// "STATUS TEXT" of the failure a call stops its command with, as the
// command prints it; "(none)" when it didn't stop.
inline std::string stop_of(const zyl::Stop& s) { return std::to_string(s.status) + " " + s.text; }
inline std::string stop_of(const zyl::compile::Unbuilt& u) { return u.stop ? stop_of(*u.stop) : "(none)"; }
template <class T, class E>
std::string stopped(const zyl::Result<T, E>& r) {
    return r.ok() ? "(none)" : stop_of(r.error());
}
// Whether the stop's "STATUS TEXT" matches a pattern somewhere.
inline bool stops_with(const std::string& got, const std::string& pattern) {
    return std::regex_search(got, std::regex(pattern));
}

class Tree {
public:
    Tree() {
        root_ = zyl::test_support::make_temp_dir("zyl-build");
    }
    ~Tree() { std::filesystem::remove_all(root_); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Writes ROOT/REL, making its directories.
    std::string put(const std::string& rel, const std::string& text) const {
        std::filesystem::path p = std::filesystem::path(root_) / rel;
        std::filesystem::create_directories(p.parent_path());
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p.string();
    }
    std::string at(const std::string& rel) const { return root_ + "/" + rel; }

private:
    std::string root_;
};

// What the driver handed to the lowering on its last call.
struct LowerCall {
    std::vector<zyl::mir::Source> input;
    std::optional<zyl::ast::Program> rt;
    int64_t lazy = -1;
    std::set<std::string> auto_par;
};
LowerCall& last_call();
// The answer of the next call; none gives the standing module when one is
// set, else a module named after the first path.
std::optional<zyl::Result<zyl::mir::Module, zyl::mir::Problems>>& next_answer();
std::optional<zyl::mir::Module>& standing_module();
// How often the lowering was called.
int64_t& lower_calls();
// Run by the next call of the lowering, once: an edit made while a build runs.
std::function<void()>& during_lowering();

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        if (old) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace build_test
