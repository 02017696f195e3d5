/*
 * Gives a test its own temporary root, fills it with files on request and removes it with
 * everything inside when the object goes out of scope.
 */
#pragma once
// A throwaway directory tree for the commands' tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.hpp"

namespace main_test {

class Tree {
public:
    Tree() {
        root_ = zyl::test_support::make_temp_dir("zyl-main");
    }
    ~Tree() { std::filesystem::remove_all(root_); }
    // A copy would hold the same root, and the first of the two destroyed would delete the other's
    // files.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Writes ROOT/REL, making its directories.
    std::string put(const std::string& rel, const std::string& text) const {
        std::filesystem::path p = std::filesystem::path(root_) / rel;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps the bytes exactly as given; an existing file is replaced.
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p.string();
    }
    std::string at(const std::string& rel) const { return root_ + "/" + rel; }

private:
    std::string root_;
};

}  // namespace main_test
