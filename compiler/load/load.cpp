// Reading the files of a program: the root module's files, then the modules
// their `use` lines reach, depth first, each file lexed at its line base.
#include "load/load.hpp"

#include <algorithm>

#include "host/memory.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/expand.hpp"
#include "load/tables.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::load {

ZYL_COPY_MEMBERS_DEFS(Loaded)

std::string LoadError::to_str() const { return "load.LoadError(message: " + quote_display(message) + ")"; }

LoadResult load(const std::string& path, const std::string& std_dir) { return load_full(path, std_dir, {}, {}); }

LoadResult load_derived(const std::string& path, const std::string& std_dir, const TextMap& generators) {
    return load_full(path, std_dir, generators, {});
}

LoadResult load_texts(const std::string& path, const std::string& std_dir, const TextMap& texts) {
    return load_full(path, std_dir, {}, texts);
}

LoadResult load_for_build(const std::string& path, const std::string& std_dir) {
    return load_full(path, std_dir, {}, {}, true);
}

// A path ending in .zyl loads that one file as the root module; anything else is taken as a
// directory whose .zyl files together form it.
LoadResult load_full(const std::string& path, const std::string& std_dir, const TextMap& generators,
                     const TextMap& texts, bool keep_tokens) {
    std::string root;
    std::vector<std::string> files;
    if (text::ends_with(path, ".zyl")) {
        auto parts = text::split(path, "/");
        // The file's directory becomes the root: `app/src/main.zyl` gives `app/src`, and a bare
        // `main.zyl` gives ".".
        if (parts.size() >= 2) {
            parts.pop_back();
            root = text::join(parts, "/");
        } else {
            root = ".";
        }
        files.push_back(path);
    } else {
        root = path;
        files = source_files(path);
        // A directory that can't be listed ends up here too, as source_files returns an empty list
        // for it.
        if (files.empty()) return err(LoadError{path + " has no .zyl files (mod.unit.5)"});
    }
    return load_package(root, files, std_dir, generators, texts, keep_tokens);
}

std::vector<std::string> source_files(const std::string& dir) {
    auto names = fs::list_dir(dir);
    if (!names) return {};
    std::vector<std::string> sorted = *names;
    // File order decides each file's line base, so it must not depend on the order in which the
    // system lists names.
    text::sort_bytes(sorted);
    std::vector<std::string> out;
    for (auto& n : sorted)
        if (text::ends_with(n, ".zyl") && n != ".zyl") out.push_back(path::tidy(path::join(dir, n)));
    return out;
}

std::optional<std::string> std_file_of(const std::string& name) {
    for (auto& r : STD_FILES())
        if (r.module == name) return r.path;
    return std::nullopt;
}

std::string shown_path(const std::string& path, const std::string& std_dir) {
    // The slash keeps a sibling directory apart: with std_dir `lib/std`, `lib/std/io.zyl` becomes
    // `<std>/io.zyl` while `lib/std2/io.zyl` stays as it is.
    if (!std_dir.empty() && text::starts_with(path, std_dir + "/")) return "<std>/" + path.substr(std_dir.size() + 1);
    return path;
}

// Expects the path as shown_path gives it; a standard file's path on disk would pass as a user
// file.
bool is_user_file(const std::string& shown) {
    return !text::starts_with(shown, "<") && !text::starts_with(shown, "gen:");
}

namespace {

struct Queued {
    std::string module;
    std::vector<std::string> paths;
};

// The state of one load.
struct Reader {
    // Both references are to load_package's arguments, so a Reader must not outlive that call.
    const std::string& std_dir;
    const TextMap& texts;
    Packages k;
    std::vector<Queued> queue;
    // Modules enter when they are queued, not when they are read, so modules that use each other
    // are queued once and the load ends.
    OrderedSet seen;
    // Source text made for C header modules, by module name; read takes it instead of a file on
    // disk.
    OrderedMap<std::string, std::string> made;
    // files, file_texts and tokens run in parallel, and a file's index times FILE_LINES is its
    // line base.
    std::vector<ast::SourceFile> files;
    std::vector<std::string> file_texts;
    std::vector<std::vector<syntax::Token>> tokens;  // by file
    std::vector<syntax::Diag> lex_diags;
    std::vector<ast::Use> implicit;
    // Each file's tokens at its own lines, for a build that parses the
    // files again one by one; none unless asked for.
    bool keep_tokens = false;
    std::vector<std::vector<syntax::Token>> kept;

    Result<Unit, LoadError> read(const std::string& module, const std::string& p);
    void follow(const std::string& module, const std::string& p, const std::vector<std::string>& use);
};

namespace {

// The code the built-in `FromArgs` derive writes calls `args.parse`, so a
// file that derives it mentions std.args as if it named it itself.
void add_derived_mentions(const std::vector<syntax::Token>& toks, const std::string& std_dir,
                          std::vector<int64_t>& rows) {
    if (std_dir.empty()) return;
    bool derives = false;
    // Any identifier `FromArgs` counts, wherever it stands in the file.
    for (const auto& t : toks) derives = derives || (t.tok.tag == syntax::TokTag::Ident && t.tok.text == "FromArgs");
    if (!derives) return;
    const auto& table = IMPLICIT_STD();
    for (size_t r = 0; r < table.size(); r++)
        if (table[r].module == "std.args" && std::find(rows.begin(), rows.end(), int64_t(r)) == rows.end())
            rows.push_back(int64_t(r));
}

}  // namespace

// The text given for a file, also under another spelling of its path
// (`./geo/a.zyl` for `geo/a.zyl`, as a walk of `.` names it).
static const std::string* given_text(const TextMap& texts, const std::string& p) {
    // The exact key is tried first; otherwise the keys are tidied one by one, while p is compared
    // as it stands.
    if (auto t = texts.find(p)) return t;
    for (const auto& [k, v] : texts)
        if (path::tidy(k) == p) return &v;
    return nullptr;
}

// Reads one file, queues the modules it leads to and appends it to the parallel lists. A given
// text comes before a made one, and that before the disk. Lexer diagnostics are only collected; an
// unreadable or oversized file or too many files make it fail.
Result<Unit, LoadError> Reader::read(const std::string& module, const std::string& p) {
    int64_t count = int64_t(files.size());
    // A file past the limit would share its lines with the prelude.
    if ((count + 1) * ast::FILE_LINES >= ast::PRELUDE_BASE)
        return err(LoadError{"the program has more than " + std::to_string(count) + " files"});
    std::string shown = shown_path(p, std_dir);
    std::string src;
    if (auto t = given_text(texts, p)) {
        src = *t;
    } else if (auto m = made.find(module)) {
        src = *m;
    } else {
        auto r = fs::read_text(p);
        if (!r) return err(LoadError{"can't read " + shown});
        src = std::move(*r);
    }
    // At most FILE_LINES - 1 lines leaves room for the end token one line further, still within
    // the file's own range.
    if (text::line_count(src) >= ast::FILE_LINES)
        return err(LoadError{shown + " has more than " + std::to_string(ast::FILE_LINES - 1) + " lines"});
    int64_t base = count * ast::FILE_LINES;
    syntax::Lexed lexed = lex_at(src, base, keep_tokens ? &kept.emplace_back() : nullptr);
    std::vector<syntax::Token>& toks = lexed.tokens;
    lex_diags.insert(lex_diags.end(), lexed.diags.begin(), lexed.diags.end());
    for (auto& use : scan_uses(toks)) follow(module, p, use);
    // Standard modules get no implicit uses and must name what they need.
    if (!text::starts_with(module, "std.")) {
        auto rows = std_mentions(toks, std_dir);
        add_derived_mentions(toks, std_dir, rows);
        for (int64_t r : rows) {
            const auto& row = IMPLICIT_STD()[size_t(r)];
            // A module already queued isn't queued again, but its row still counts below: this
            // file needs its own implicit use either way.
            if (seen.has(row.module)) continue;
            seen.add(row.module);
            queue.push_back({row.module, {path::join(std_dir, row.path)}});
        }
        for (auto& u : implicit_uses(rows, base + 1)) implicit.push_back(u);
    }
    // The tokens are moved away last, since the scans above still read them through `toks`.
    tokens.push_back(std::move(toks));
    file_texts.push_back(std::move(src));
    files.push_back(ast::SourceFile{shown, module, base});
    return Unit{};
}

// Queues the module a `use` names, if it isn't known yet. A path that leads nowhere is passed over
// without an error here. `use` must have at least one segment.
void Reader::follow(const std::string& module, const std::string& p, const std::vector<std::string>& use) {
    if (use.size() == 1 && text::starts_with(use[0], "__c_")) {
        const std::string& name = use[0];
        if (seen.has(name)) return;
        // Marked before the lookup, so a header that gives no module isn't looked up again.
        seen.add(name);
        size_t slash = p.rfind('/');
        std::string dir = slash == std::string::npos ? "." : p.substr(0, slash);
        if (auto text = c_module_for(header_of(name), dir)) {
            made.set(name, *text);
            // The path in angle brackets is no file on disk: read finds the text in `made`, and
            // is_user_file says no to such a name.
            queue.push_back({name, {"<" + name + ">"}});
        }
        return;
    }
    if (use[0] == "std") {
        std::string name = text::join(use, ".");
        auto file = std_file_of(name);
        if (!file || seen.has(name)) return;
        seen.add(name);
        queue.push_back({name, {path::join(std_dir, *file)}});
        return;
    }
    Target t = target(k, module, use);
    if (t.not_dep || seen.has(t.module)) return;
    seen.add(t.module);
    auto found = source_files(t.dir);
    if (!found.empty()) {
        queue.push_back({t.module, found});
        return;
    }
    // When the path names a file instead of a directory, nothing is queued and no shorter path is
    // tried.
    if (fs::exists(t.dir + ".zyl")) return;
    // A second try with leading segments taken off, so `a.b.c` may be found as `b.c`.
    auto rest = rooted_rest(k, module, use);
    if (!rest) return;
    Target t2 = target(k, module, *rest);
    if (seen.has(t2.module)) return;
    seen.add(t2.module);
    queue.push_back({t2.module, source_files(t2.dir)});
}

syntax::Token end_token(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts) {
    int64_t end_line = files.empty() || texts.empty() ? int64_t(files.size()) * ast::FILE_LINES
                                                      : files.back().base + text::line_count(texts.back()) + 1;
    return syntax::Token{syntax::Tok::of(syntax::TokTag::Eof), ast::Pos{end_line, 1}};
}

// The files' tokens as one stream, each file's list let go once moved, with
// room in front for the prelude's: the list is sized once, and neither it nor
// the parser's input is copied to grow.
std::vector<syntax::Token> joined(std::vector<std::vector<syntax::Token>>& parts, syntax::Token end) {
    // Counts one for the end token, and below one more per file for the line end it may need in
    // front.
    size_t total = 1 + prelude_room();
    for (auto& p : parts) total += p.size() + 1;
    std::vector<syntax::Token> out;
    out.reserve(total);
    for (auto& p : parts) {
        if (starts_indented(p)) out.push_back(line_end_before(p));
        out.insert(out.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
        // Moved from, a file's tokens own nothing: their pages go back at
        // once, so the two lists don't take room together.
        mem::return_heap_pages(p.data(), p.data() + p.capacity());
        // Swapping with an empty list frees the storage, which clear() would keep.
        std::vector<syntax::Token>().swap(p);
    }
    out.push_back(std::move(end));
    return out;
}

}  // namespace

bool starts_indented(const std::vector<syntax::Token>& part) {
    return !part.empty() && part[0].tok.tag == syntax::TokTag::Indent;
}

// Needs a part with at least one token; a true starts_indented ensures that.
syntax::Token line_end_before(const std::vector<syntax::Token>& part) {
    return syntax::Token{syntax::Tok::of(syntax::TokTag::Newline), part[0].pos};
}

syntax::Lexed lex_at(const std::string& text, int64_t base, std::vector<syntax::Token>* kept) {
    syntax::Lexed lexed = syntax::lex(text);
    // Copied before the shift and the pop, so the kept tokens have the file's own lines and still
    // include the end token.
    if (kept) *kept = lexed.tokens;
    lexed.tokens = shift(std::move(lexed.tokens), base);
    // The end token goes because joined adds a single one after all files.
    if (!lexed.tokens.empty()) lexed.tokens.pop_back();
    for (auto& d : lexed.diags) d = at_line(d, base);
    return lexed;
}

std::vector<syntax::Token> lex_files(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts) {
    std::vector<std::vector<syntax::Token>> parts;
    for (size_t k = 0; k < files.size() && k < texts.size(); ++k)
        parts.push_back(std::move(lex_at(texts[k], files[k].base).tokens));
    return joined(parts, end_token(files, texts));
}

LoadResult load_package(const std::string& root, const std::vector<std::string>& files,
                        const std::string& std_dir, const TextMap& generators, const TextMap& texts,
                        bool keep_tokens) {
    // The values follow the order of Reader's fields, so a field added or moved there must be
    // matched here.
    Reader r{std_dir, texts, read_packages(root), {}, {}, {}, {}, {}, {}, {}, {}, keep_tokens, {}};
    // The root module counts as seen from the start, so a `use` that leads back to it doesn't read
    // it twice.
    r.seen.add("");
    r.queue.push_back({"", files});
    while (!r.queue.empty()) {
        // The last module queued is read first: if the root uses a and then b, b and what it leads
        // to come before a. The entry is copied out because read pushes to the queue and may move
        // its storage.
        Queued q = r.queue.back();
        r.queue.pop_back();
        for (auto& p : q.paths) {
            auto ok = r.read(q.module, p);
            if (!ok) return err(ok.error());
        }
    }
    std::vector<syntax::Token> tokens = joined(r.tokens, end_token(r.files, r.file_texts));
    // The tokens go to the parser whole; derive expansion keeps only where
    // each impl's methods would go.
    bool may_expand = r.lex_diags.empty() && wanted(tokens);
    std::vector<ImplHead> heads;
    // Must happen before the next step, which gives the tokens away to the parser.
    if (may_expand) heads = impl_heads(tokens);
    auto parsed = parse_program(std::move(tokens), r.files, r.lex_diags, std_dir, r.k, r.implicit);
    if (!parsed) return err(parsed.error());
    Loaded out = std::move(*parsed);
    out.texts = std::move(r.file_texts);
    // Expansion runs only on a program that lexed and parsed without diagnostics; otherwise those
    // are returned as they are.
    if (may_expand && out.diags.empty()) {
        auto expanded = expand_derives(std::move(out), heads, r.files, std_dir, generators, r.k);
        if (!expanded) return err(expanded.error());
        out = std::move(*expanded);
    }
    // Set after expansion, which replaces `out` as a whole. The list covers the files read from
    // the queue and has no entry for generated ones.
    out.file_tokens = std::move(r.kept);
    // The first pass's tables, prelude names and generic types served only a possible expansion,
    // so they are let go here.
    out.tables.reset();
    out.prelude = {};
    out.generic_types.clear();
    finish(r.k, out.program, out.diags, out.texts);
    return out;
}

}  // namespace zyl::load
