// Which program a source file without `main` is checked as part of: the
// package root above it, or a file in a folder above that uses its module
// (the main file of the program whose module folder holds it), or the folder
// program beside it. Loading the candidate confirms it: its files must
// include the file.
#include <algorithm>
#include <string_view>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_check.hpp"
#include "pkg/graph.hpp"

namespace zyl::main {

namespace {

// How many folders above its own a file's program is looked for in.
constexpr int64_t UP_LIMIT = 8;

std::string text_of(const std::string& path, const load::TextMap& texts) {
    if (const std::string* t = texts.find(pkg::canonical(path))) return *t;
    auto t = fs::read_text(path);
    return t ? *t : std::string();
}

// Calls `each` with every line of the text as a view, until it answers
// true; a file of millions of lines is not split into strings for a look
// at their starts.
template <typename F>
bool any_line(const std::string& text, F each) {
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (each(std::string_view(text).substr(at, end - at))) return true;
        at = end + 1;
    }
    return false;
}

bool declares_main(const std::string& text) {
    return any_line(text, [](std::string_view l) { return l.starts_with("fn main(") || l.starts_with("fn main ("); });
}

// The first segment of each module a file's top-level `use` lines name
// (standard and C header modules left out).
std::vector<std::string> used_heads(const std::string& text) {
    std::vector<std::string> out;
    any_line(text, [&](std::string_view l) {
        if (!l.starts_with("use ")) return false;
        std::string rest = text::trim(std::string(l.substr(4)));
        size_t end = 0;
        while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
        std::string head = rest.substr(0, end);
        if (!head.empty() && head != "std" && head != "c") out.push_back(head);
        return false;
    });
    return out;
}

std::vector<std::string> sources_in(const std::string& dir) {
    std::vector<std::string> out;
    if (auto names = fs::list_dir(dir))
        for (const std::string& n : *names)
            if (text::ends_with(n, ".zyl") && n != ".zyl") out.push_back(path::join(dir, n));
    return out;
}

// A path as the user would write it: relative to the working folder, up
// through `..` when it lies in a folder above.
std::string shown(const std::string& abs) {
    std::vector<std::string> here, there;
    for (const std::string& seg : text::split(pkg::canonical(env::cwd()), "/"))
        if (!seg.empty()) here.push_back(seg);
    for (const std::string& seg : text::split(abs, "/"))
        if (!seg.empty()) there.push_back(seg);
    size_t common = 0;
    while (common < here.size() && common < there.size() && here[common] == there[common]) ++common;
    // A program is looked for a few folders above the file at most; one
    // further off is named in full.
    if (here.size() - common > size_t(UP_LIMIT) + 1) return abs;
    std::vector<std::string> out(here.size() - common, "..");
    out.insert(out.end(), there.begin() + int64_t(common), there.end());
    return out.empty() ? "." : text::join(out, "/");
}

}  // namespace

std::optional<ModuleHome> module_home(const std::string& file, const std::string& std_dir,
                                      const load::TextMap& texts, bool relative) {
    if (!text::ends_with(file, ".zyl") || fs::is_dir(file)) return std::nullopt;
    std::string abs = pkg::canonical(file);
    if (declares_main(text_of(abs, texts))) return std::nullopt;
    std::string own = path::dir(abs);
    std::string at = own;
    for (int64_t up = 0; up <= UP_LIMIT; ++up) {
        std::vector<std::string> candidates;
        bool package = fs::exists(path::join(at, "zyl.pkg"));
        std::vector<std::string> sources = sources_in(at);
        if (package) {
            candidates.push_back(at);
        } else if (at == own) {
            // A folder program: one file of it has `main`.
            int64_t mains = 0;
            for (const std::string& s : sources)
                if (pkg::canonical(s) != abs && declares_main(text_of(s, texts))) ++mains;
            if (mains == 1) candidates.push_back(at);
        } else {
            std::string head = text::split(own.substr(at == "/" ? 1 : at.size() + 1), "/")[0];
            for (const std::string& s : sources) {
                auto heads = used_heads(text_of(s, texts));
                if (std::find(heads.begin(), heads.end(), head) != heads.end()) candidates.push_back(s);
            }
        }
        for (const std::string& c : candidates) {
            // An absolute path given stays absolute.
            std::string program = relative && !text::starts_with(file, "/") ? shown(c) : c;
            auto loaded = load::load_texts(program, std_dir, texts);
            if (!loaded) continue;
            for (const auto& f : loaded->program.files)
                if (load::is_user_file(f.path) && pkg::canonical(f.path) == abs)
                    return ModuleHome{program, f.module, f.path};
        }
        // A package's root bounds the search.
        if (package || at == "/") break;
        at = path::dir(at);
        if (at.empty()) at = "/";
    }
    return std::nullopt;
}

}  // namespace zyl::main
