// The reach graph: one block per top-level declaration of the program's own
// files, linked textually to the blocks that declare the words it holds.
#include <algorithm>
#include <unordered_set>

#include "ast/lines.hpp"
#include "checktests/checktests.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::checktests {

// Only the exact name "std" or a "std." prefix is excluded, so a module named "stdx" still counts
// as the program's own.
bool own_file(const ast::SourceFile& f) { return f.module != "std" && !text::starts_with(f.module, "std."); }

// Looks at column 0 alone: an indented '#' or '@' line doesn't count, and neither does an empty
// one, so a blank line ends the run of lead lines above a declaration.
bool lead_line(const std::string& line) { return !line.empty() && (line[0] == '#' || line[0] == '@'); }

std::string last_part(const std::string& name) {
    size_t k = name.rfind('.');
    return k == std::string::npos ? name : name.substr(k + 1);
}

// Returns each distinct word once, in order of first appearance. A dot ends a word, so "a.b" gives
// "a" and "b"; this is why note_name files a dotted name under its last part.
std::vector<std::string> words_of(const std::string& t) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    std::string word;
    // The added newline is a non-word character that flushes a word ending right at the end of the
    // text.
    std::string all = t + "\n";
    for (size_t i = 0; i < all.size();) {
        size_t start = i;
        // decode moves i past the whole character, so a multi-byte letter is appended with all its
        // bytes.
        char32_t c = text::decode(all, i);
        if (c == '_' || text::is_ascii_digit(c) || text::is_alpha(c)) {
            word.append(all, start, i - start);
            continue;
        }
        if (!word.empty() && seen.insert(word).second) out.push_back(word);
        word.clear();
    }
    return out;
}

// One name may lead to several blocks, but each block is listed once per name, however many
// declarations in it share that name.
void note_name(std::unordered_map<std::string, std::vector<int64_t>>& defs, const std::string& name, int64_t block) {
    auto& list = defs[last_part(name)];
    if (std::find(list.begin(), list.end(), block) == list.end()) list.push_back(block);
}

std::optional<Place> place(const std::vector<ast::SourceFile>& files, const std::vector<int64_t>& sizes, ast::Pos at) {
    if (at.line >= ast::PRELUDE_BASE) return std::nullopt;
    std::optional<size_t> file;
    for (size_t k = 0; k < files.size(); ++k)
        if (files[k].base < at.line) file = k;
    if (!file) return std::nullopt;
    int64_t line = at.line - files[*file].base - 1;
    // A file that graph didn't split has size 0, so positions in it yield no place.
    int64_t size = *file < sizes.size() ? sizes[*file] : 0;
    if (line < 0 || line >= size) return std::nullopt;
    return Place{*file, line};
}

// Gives -1 for a position without a place and for a line above the first block of its file. The
// sizes must match the lengths of the line_block rows, since the row is indexed without a further
// check.
int64_t block_at(const std::vector<std::vector<int64_t>>& line_block, const std::vector<ast::SourceFile>& files,
                 const std::vector<int64_t>& sizes, ast::Pos at) {
    auto p = place(files, sizes, at);
    if (!p || p->file >= line_block.size()) return -1;
    return line_block[p->file][size_t(p->line)];
}

namespace {

std::string text_or_empty(const std::string& p) {
    auto t = fs::read_text(p);
    return t ? *t : std::string();
}

std::string joined(const std::vector<std::string>& lines, size_t from, size_t to) {
    return text::join(std::vector<std::string>(lines.begin() + int64_t(from), lines.begin() + int64_t(to)), "\n");
}

}  // namespace

// Works in passes: split the own files, mark the lines where top-level declarations start, cut
// blocks there, then file the declared names under their blocks. The names come last because
// owner_of needs the finished line_block.
Reach graph(const ast::Program& prog, const std::vector<std::string>& texts,
            const std::vector<std::vector<std::string>>& effects, const std::string& dir) {
    const auto& files = prog.files;
    std::vector<std::vector<std::string>> lines(files.size());
    std::vector<int64_t> sizes(files.size(), 0);
    for (size_t k = 0; k < files.size(); ++k)
        if (k < texts.size() && own_file(files[k])) {
            lines[k] = text::split(texts[k], "\n");
            sizes[k] = int64_t(lines[k].size());
        }
    std::vector<ast::Pos> starts;
    for (const auto& f : prog.fns) starts.push_back(f.pos);
    for (const auto& s : prog.structs) starts.push_back(s.pos);
    for (const auto& e : prog.enums) starts.push_back(e.pos);
    for (const auto& t : prog.traits) starts.push_back(t.pos);
    for (const auto& i : prog.impls) starts.push_back(i.pos);
    for (const auto& c : prog.consts) starts.push_back(c.pos);
    std::vector<std::vector<bool>> top(files.size());
    for (size_t k = 0; k < files.size(); ++k) top[k].assign(lines[k].size(), false);
    for (ast::Pos at : starts) {
        auto p = place(files, sizes, at);
        if (!p) continue;
        const std::string& l = lines[p->file][size_t(p->line)];
        // An indented declaration, such as a method in its impl, starts no block and so belongs to
        // the one around it.
        if (!l.empty() && l[0] != ' ' && l[0] != '\t') top[p->file][size_t(p->line)] = true;
    }
    Reach g;
    std::vector<std::string> loose;
    for (size_t k = 0; k < files.size(); ++k) {
        std::vector<int64_t> owner;
        if (k < texts.size() && own_file(files[k])) {
            const auto& ls = lines[k];
            owner.assign(ls.size(), -1);
            std::vector<size_t> firsts;
            for (size_t t = 0; t < ls.size(); ++t) {
                if (!top[k][t]) continue;
                // Pulls the lead lines directly above a declaration into its block, but never past
                // another declaration's start.
                size_t first = t;
                while (first > 0 && !top[k][first - 1] && lead_line(ls[first - 1])) --first;
                firsts.push_back(first);
            }
            for (size_t j = 0; j < firsts.size(); ++j) {
                size_t end = j + 1 < firsts.size() ? firsts[j + 1] : ls.size();
                int64_t b = int64_t(g.blocks.size());
                for (size_t l = firsts[j]; l < end; ++l) owner[l] = b;
                g.blocks.push_back(Block{joined(ls, firsts[j], end), {}});
            }
            size_t head = firsts.empty() ? ls.size() : firsts[0];
            if (head > 0) loose.push_back(joined(ls, 0, head));
        }
        // Files that aren't split get an empty row too, which keeps line_block indexed like files.
        g.line_block.push_back(std::move(owner));
    }
    // A package or lock file that can't be read adds an empty text instead of failing.
    loose.push_back(text_or_empty(path::join(dir, "zyl.pkg")));
    loose.push_back(text_or_empty(path::join(dir, "zyl.lock")));
    g.loose = text::join(loose, "\n");
    auto owner_of = [&](ast::Pos at) { return block_at(g.line_block, files, sizes, at); };
    for (size_t i = 0; i < prog.fns.size(); ++i) {
        const auto& f = prog.fns[i];
        int64_t b = owner_of(f.pos);
        if (b < 0) continue;
        note_name(g.defs, f.name, b);
        // A method is also filed under its owner's name, so a block that mentions the type reaches
        // the methods' blocks.
        if (f.owner) note_name(g.defs, f.owner->name, b);
        auto& fx = g.blocks[size_t(b)].fx;
        // effects runs parallel to prog.fns. A function that is unsafe, external or has no entry
        // there is given "proc" in place of a computed list.
        if (f.unsafe_fn || f.ext || i >= effects.size()) {
            fx.push_back("proc");
            continue;
        }
        for (const auto& e : effects[i])
            if (std::find(fx.begin(), fx.end(), e) == fx.end()) fx.push_back(e);
    }
    auto note = [&](const std::string& name, ast::Pos at) {
        int64_t b = owner_of(at);
        if (b >= 0) note_name(g.defs, name, b);
    };
    for (const auto& s : prog.structs) note(s.name, s.pos);
    for (const auto& e : prog.enums) {
        note(e.name, e.pos);
        // Variants lead to the enum's block, as a text may name a variant without naming its enum.
        for (const auto& v : e.variants) note(v.name, e.pos);
    }
    for (const auto& t : prog.traits) note(t.name, t.pos);
    // Filed under both names, so mentioning either the trait or the target type reaches the impl.
    for (const auto& i : prog.impls) {
        note(i.trait_name, i.pos);
        note(i.target.name, i.pos);
    }
    for (const auto& c : prog.consts) note(c.name, c.pos);
    return g;
}

// Breadth-first walk in which visit is both the queue and the result, start first. start must be a
// valid block index. The memo holds edges by block number, so it may be shared between calls on
// one graph but not between graphs.
std::vector<int64_t> closure(const Reach& g, int64_t start, EdgeMemo& edges) {
    std::vector<int64_t> visit{start};
    std::unordered_set<int64_t> seen{start};
    // The walk goes by index because push_back below may reallocate visit.
    for (size_t cursor = 0; cursor < visit.size(); ++cursor) {
        int64_t b = visit[cursor];
        auto it = edges.find(b);
        if (it == edges.end()) {
            std::vector<int64_t> out;
            std::unordered_set<int64_t> added;
            for (const auto& w : words_of(g.blocks[size_t(b)].text)) {
                auto d = g.defs.find(w);
                if (d == g.defs.end()) continue;
                for (int64_t to : d->second)
                    if (added.insert(to).second) out.push_back(to);
            }
            it = edges.emplace(b, std::move(out)).first;
        }
        // A block usually holds its own name and so links to itself; seen drops that edge and ends
        // cycles.
        for (int64_t to : it->second)
            if (seen.insert(to).second) visit.push_back(to);
    }
    return visit;
}

}  // namespace zyl::checktests
