// The constant-table files of the compiler (compiler/**/tables.cpp and
// tables_*.cpp) hold only tables that some code reads: a table kept beside
// a copy of it elsewhere, or left behind when its reader went, fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;

struct Source {
    std::string path;
    std::vector<std::string> lines;
};

std::vector<Source> compiler_sources() {
    std::vector<Source> out;
    for (const auto& e : fsys::recursive_directory_iterator(std::string(ZYL_SOURCE_DIR) + "/compiler")) {
        std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".def" && ext != ".inc")) continue;
        std::ifstream in(e.path());
        Source s{e.path().string(), {}};
        for (std::string line; std::getline(in, line);) s.lines.push_back(line);
        out.push_back(std::move(s));
    }
    return out;
}

bool table_file(const std::string& path) {
    std::string name = fsys::path(path).filename().string();
    return name == "tables.cpp" || (name.rfind("tables_", 0) == 0 && name.size() > 11 &&
                                    name.substr(name.size() - 4) == ".cpp");
}

bool upper_name(const std::string& s) {
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'Z') return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The table a line defines: `const T& NAME() {` at the start of a line.
std::string defined_table(const std::string& line) {
    if (line.rfind("const ", 0) != 0) return "";
    size_t open = line.find("() {");
    size_t amp = line.rfind("& ", open);
    if (open == std::string::npos || amp == std::string::npos) return "";
    std::string name = line.substr(amp + 2, open - amp - 2);
    return upper_name(name) ? name : "";
}

bool ident_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Whether a line calls NAME(), other than declaring or defining it.
bool reads(const std::string& line, const std::string& name) {
    if (line.find("& " + name + "()") != std::string::npos) return false;
    for (size_t at = line.find(name + "("); at != std::string::npos; at = line.find(name + "(", at + 1))
        if (at == 0 || !ident_char(line[at - 1])) return true;
    return false;
}

}  // namespace

TEST(ConstTables, EveryTableHasAReader) {
    std::vector<Source> sources = compiler_sources();
    std::map<std::string, std::string> tables;  // name -> file
    for (const Source& s : sources) {
        if (!table_file(s.path)) continue;
        for (const std::string& line : s.lines) {
            std::string name = defined_table(line);
            if (!name.empty()) tables[name] = s.path;
        }
    }
    // The files exist and the scan finds their tables.
    ASSERT_GT(tables.size(), 20u);
    ASSERT_TRUE(tables.count("BASE_TYPES"));
    for (const auto& [name, file] : tables) {
        bool read = false;
        for (const Source& s : sources) {
            for (const std::string& line : s.lines)
                if (reads(line, name)) {
                    read = true;
                    break;
                }
            if (read) break;
        }
        EXPECT_TRUE(read) << name << " in " << file << " has no reader";
    }
}

// The scan itself: what counts as a definition and as a reader.
TEST(ConstTables, ScanTellsDefinitionsFromReaders) {
    EXPECT_EQ(defined_table("const std::vector<std::string>& BASE_TYPES() {"), "BASE_TYPES");
    EXPECT_EQ(defined_table("const OrderedSet& PURE_METHODS() {"), "PURE_METHODS");
    EXPECT_EQ(defined_table("const std::vector<std::string>& BASE_TYPES();"), "");
    EXPECT_EQ(defined_table("    const auto& t = BASE_TYPES();"), "");
    EXPECT_EQ(defined_table("const Foo& make_foo() {"), "");
    EXPECT_FALSE(reads("const std::vector<std::string>& BASE_TYPES();", "BASE_TYPES"));
    EXPECT_FALSE(reads("const std::vector<std::string>& BASE_TYPES() {", "BASE_TYPES"));
    EXPECT_FALSE(reads("    return MY_BASE_TYPES();", "BASE_TYPES"));
    EXPECT_TRUE(reads("    for (const auto& t : BASE_TYPES())", "BASE_TYPES"));
    EXPECT_TRUE(reads("built_in(syntax::BASE_TYPES())", "BASE_TYPES"));
    EXPECT_TRUE(table_file("/x/compiler/load/tables_derive.cpp"));
    EXPECT_TRUE(table_file("/x/compiler/syntax/tables.cpp"));
    EXPECT_FALSE(table_file("/x/compiler/codegen/image_tables.cpp"));
    EXPECT_FALSE(table_file("/x/compiler/syntax/tables.hpp"));
}
