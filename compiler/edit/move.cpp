// Move: top-level declarations go to another module of the package; their
// uses are requalified, `use` lines follow and what stays in use outside
// the target module becomes `pub`.
#include <algorithm>

#include "edit/edit.hpp"
#include "edit/frame.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::edit {

namespace {

// One planned rewrite of a use: the name at this position gets `qual.` in front, or stands bare
// when qual is empty. Positions refer to the texts before any edit.
struct Requal {
    int64_t file, line, col;
    std::string name, qual;
};

std::string last_segment(const std::string& m) {
    auto d = m.rfind('.');
    return d == std::string::npos ? m : m.substr(d + 1);
}

// Returns the name by which src refers to the module, or an empty string if no `use` line names
// it: `use a.b` gives `b`, and `use a.b as c` gives `c`. The 8 is the length of `use ` plus ` as
// `.
std::string import_name(const std::string& src, const std::string& module) {
    for (auto& l : split_lines(src)) {
        std::string t = text::trim(l);
        if (t == "use " + module) return last_segment(module);
        if (text::starts_with(t, "use " + module + " as ")) return text::trim(t.substr(module.size() + 8));
    }
    return "";
}

// The line with the text of its string literals blanked and its comment
// cut off; the interpolation holes of a string are code and stay.
std::string code_and_holes(const std::string& line) {
    auto cs = text::chars(line);
    // A stack, because a hole can hold a string that has holes of its own. Outside all strings it
    // is empty.
    std::vector<int64_t> modes;  // -1: inside a string; d >= 0: a hole opened at brace depth d
    int64_t depth = 0;
    Cs out;
    for (size_t i = 0; i < cs.size(); ++i) {
        char32_t c = cs[i];
        if (!modes.empty() && modes.back() == -1) {
            // An escape blanks two characters at once, so an escaped quote doesn't end the string
            // and an escaped brace doesn't open a hole.
            if (c == '\\') {
                out.push_back(' ');
                if (i + 1 < cs.size()) out.push_back(' '), ++i;
            } else if (c == '"') {
                modes.pop_back();
                out.push_back(' ');
            } else if (c == '{') {
                modes.push_back(depth);
                out.push_back(' ');
            } else out.push_back(' ');
            continue;
        }
        if (c == '"') {
            modes.push_back(-1);
            out.push_back(' ');
        } else if (c == '#') break;
        else if (c == '}' && !modes.empty() && modes.back() == depth) {
            modes.pop_back();
            out.push_back(' ');
        } else {
            if (c == '{' || c == '(' || c == '[') ++depth;
            if (c == '}' || c == ')' || c == ']') --depth;
            out.push_back(c);
        }
    }
    return text::from_chars(out);
}

bool uses_qualifier(const std::string& src, const std::string& name) {
    if (name.empty()) return false;
    for (auto& l : split_lines(src)) {
        // A `use` line holds dotted module paths, which would otherwise count as uses of the
        // qualifier.
        if (text::starts_with(l, "use ")) continue;
        auto cs = text::chars(code_and_holes(l));
        auto q = text::chars(name + ".");
        // The character before must not be part of an identifier, so `audio.` isn't a use of `io`.
        for (int64_t i = 0; i < int64_t(cs.size()); ++i)
            if (text_at(cs, i, q) && (i == 0 || !ident_char(cs[size_t(i - 1)]))) return true;
    }
    return false;
}

// Returns src unchanged if the module isn't imported or its name still qualifies something, in
// string holes too.
std::string drop_unused_use(const std::string& src, const std::string& module) {
    std::string name = import_name(src, module);
    if (name.empty() || uses_qualifier(src, name)) return src;
    auto lines = split_lines(src);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string t = text::trim(lines[i]);
        if (t == "use " + module || t == "use " + module + " as " + name) return splice(src, int64_t(i), int64_t(i) + 1, {});
    }
    return src;
}

// Puts `pub` after leading attributes, so `@x fn f()` becomes `@x pub fn f()`. A line that is
// already `pub` comes back unchanged, and move_decl relies on that to test whether a declaration
// is public.
std::string make_pub(const std::string& line) {
    std::string front, rest = line;
    while (text::starts_with(rest, "@")) {
        auto sp = rest.find(' ');
        if (sp == std::string::npos) return line;
        front += rest.substr(0, sp + 1);
        rest = rest.substr(sp + 1);
    }
    if (text::starts_with(rest, "pub ")) return line;
    return front + "pub " + rest;
}

// Fields are the lines below the head indented by exactly 4; deeper lines, comments and fields
// already `pub` are left alone. After `@observe` the `pub` goes behind the attribute.
std::vector<std::string> pub_fields(std::vector<std::string> block, size_t head) {
    for (size_t i = head + 1; i < block.size(); ++i) {
        const std::string& l = block[i];
        if (indent_of(l) != 4 || text::trim(l).empty()) continue;
        std::string t = l.substr(4);
        if (text::starts_with(t, "#") || text::starts_with(t, "pub ")) continue;
        if (text::starts_with(t, "@observe ")) {
            std::string r = t.substr(9);
            if (!text::starts_with(r, "pub ")) block[i] = "    @observe pub " + r;
        } else block[i] = "    pub " + t;
    }
    return block;
}

std::string after_colon(const std::string& id) {
    auto c = id.find(':');
    return c == std::string::npos ? id : id.substr(c + 1);
}

std::string id_name(const std::string& id) { return last_segment(after_colon(id)); }

// For `fn:a.b.f` this gives `a.b` and id_name gives `f`. An id without a dot belongs to the root
// module, shown as an empty string. A method id has its type before the dot, so callers test
// top_kind first.
std::string id_module(const std::string& id) {
    std::string r = after_colon(id);
    auto d = r.rfind('.');
    return d == std::string::npos ? "" : r.substr(0, d);
}

// These are the kinds whose uses are written with a module qualifier; uses of other ids, such as
// methods, get no rewrite.
bool top_kind(const std::string& id) {
    std::string k = id.substr(0, id.find(':'));
    return k == "fn" || k == "type" || k == "const" || k == "trait";
}

// The package's import edges (module of a file -> module it uses), from
// the `use` lines of the texts; only modules of the package count.
std::vector<std::pair<std::string, std::string>> import_edges(const Work& work, const std::vector<std::string>& texts) {
    std::vector<std::string> mods;
    for (auto& p : work.paths) mods.push_back(work.module(p));
    std::vector<std::pair<std::string, std::string>> edges;
    for (size_t f = 0; f < texts.size(); ++f) {
        std::string from = work.module(work.paths[f]);
        for (auto& l : split_lines(texts[f])) {
            std::string t = text::trim(code_of(l));
            if (!text::starts_with(t, "use ")) continue;
            std::string m = text::trim(t.substr(4));
            m = m.substr(0, m.find_first_of(" \t"));
            // Drops segments from the right until a module of the package is left, so `use a.b.c`
            // counts as an edge to `a.b` if `a.b.c` is no module. A path from elsewhere shrinks to
            // nothing and is skipped.
            while (!m.empty() && std::find(mods.begin(), mods.end(), m) == mods.end()) {
                auto d = m.rfind('.');
                m = d == std::string::npos ? "" : m.substr(0, d);
            }
            if (m.empty() || m == from) continue;
            std::pair<std::string, std::string> e{from, m};
            if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
        }
    }
    return edges;
}

// A cycle of the edges as "a -> b -> a", empty when there is none.
std::string first_cycle(const std::vector<std::pair<std::string, std::string>>& edges) {
    for (auto& start : edges) {
        // Breadth-first from the edge's end back to its start: the shortest cycle through it.
        std::vector<std::string> queue{start.second};
        // parent[i] is the queue index from which queue[i] was reached, -1 for the first. For a ->
        // b and b -> a the queue becomes b, a; walking back gives a, b, reversed b, a, and the
        // start in front makes a -> b -> a.
        std::vector<int64_t> parent{-1};
        for (size_t k = 0; k < queue.size(); ++k) {
            if (queue[k] == start.first) {
                std::vector<std::string> path;
                for (int64_t at = int64_t(k); at >= 0; at = parent[size_t(at)]) path.push_back(queue[size_t(at)]);
                std::reverse(path.begin(), path.end());
                path.insert(path.begin(), start.first);
                std::vector<std::string> shown;
                for (auto& m : path) shown.push_back(m.empty() ? "(root)" : m);
                return text::join(shown, " -> ");
            }
            for (auto& e : edges)
                if (e.first == queue[k] && std::find(queue.begin(), queue.end(), e.second) == queue.end()) {
                    queue.push_back(e.second);
                    parent.push_back(int64_t(k));
                }
        }
    }
    return "";
}

}  // namespace

// All edits are made on a copy of the texts, which replaces work.texts only in the last statement,
// so any failure leaves the package as it was. Uses are rewritten while the declarations are still
// in place, because the checked positions hold only for the unmoved text; then the blocks are cut,
// pasted, and the `use` lines settled.
void move_decl(Work& work, const J& op) {
    auto to_s = op.str("to");
    if (!to_s) work.fail("`move` needs \"to\" (edit.in.1)");
    std::string to = to_s.value_or("");
    std::vector<std::string> ids;
    const char* ids_msg = "`move` takes \"ids\" as a list of ids (edit.op.10)";
    if (auto arr = op.get("ids")) {
        if (arr->kind != J::Kind::Arr) work.fail(ids_msg);
        else
            for (auto& v : arr->items) {
                if (v.kind == J::Kind::Str) ids.push_back(v.text);
                else work.fail(ids_msg);
            }
        if (ids.empty()) work.fail("`move` needs an id in \"ids\" (edit.op.10)");
    } else if (auto one = op.str("id")) ids.push_back(*one);
    else work.fail("`move` needs \"id\" (edit.in.1)");
    if (!work.err.empty()) return;
    if (!work.is_dir) return work.fail("`move` works on a package; give its directory as PATH (edit.op.10)");
    std::vector<Hit> hits;
    for (auto& id : ids) {
        Hit h = work.find(id);
        if (h.file < 0) return;
        if (!text::starts_with(h.decl.id, "fn:") && !text::starts_with(h.decl.id, "const:") &&
            !text::starts_with(h.decl.id, "type:"))
            return work.fail("`move` moves a function, constant or type, not `" + h.decl.id + "` (edit.op.10)");
        if (!hits.empty() && h.file != hits[0].file)
            return work.fail("`" + h.decl.id + "` is in another file than `" + hits[0].decl.id +
                             "`; one `move` takes declarations of one file (edit.op.10)");
        // An id given twice is kept once; otherwise its block would be cut a second time from text
        // that has already shifted.
        bool dup = false;
        for (auto& o : hits) dup = dup || o.decl.id == h.decl.id;
        if (!dup) hits.push_back(h);
    }
    int64_t sf = hits[0].file;
    std::string smod = work.module(work.paths[size_t(sf)]);
    if (smod == to) return work.fail("`" + hits[0].decl.id + "` is already in module `" + to + "` (edit.op.10)");
    int64_t tf = -1;
    if (auto file = op.str("file")) {
        tf = work.index(work.root + "/" + *file);
        if (tf < 0 || work.module(work.paths[size_t(tf)]) != to)
            return work.fail("`" + *file + "` is no file of module `" + to + "` (edit.op.10)");
    } else {
        // Without "file", the first file in the order of work.paths that belongs to the target
        // module receives the declarations.
        for (size_t i = 0; i < work.paths.size() && tf < 0; ++i)
            if (work.module(work.paths[i]) == to) tf = int64_t(i);
        if (tf < 0) return work.fail("the package has no module `" + to + "`; add a file to its directory first (edit.op.10)");
    }
    auto src_lines = split_lines(work.texts[size_t(sf)]);
    auto src_decls = decls(work.texts[size_t(sf)]);
    std::vector<Decl> moving;
    for (auto& h : hits) {
        moving.push_back(h.decl);
        if (!text::starts_with(h.decl.id, "type:")) continue;
        // Looks for the type's name as a whole word in each `impl` line of the source file. One
        // match stops the move, since `impl` blocks aren't carried along.
        for (auto& l : src_lines) {
            std::string t = text::trim(l);
            if (!text::starts_with(t, "impl ")) continue;
            auto cs = text::chars(t);
            for (size_t i = 0; i < cs.size();) {
                size_t j = i;
                while (j < cs.size() && ident_char(cs[j])) ++j;
                if (j > i && text::from_chars(cs, i, j) == h.decl.name)
                    return work.fail("`" + h.decl.id + "` has an `impl`; move it by hand (edit.op.10)");
                i = j > i ? j : i + 1;
            }
        }
        // Methods are declarations of their own, so a type's methods must be added here to travel
        // with it.
        for (auto& d : src_decls)
            if (text::starts_with(d.id, "method:" + h.decl.name + ".")) moving.push_back(d);
    }
    std::vector<std::string> moving_ids;
    // Ids are brought to the form in which places names its uses, so that the two can be compared
    // as strings.
    for (auto& d : moving) moving_ids.push_back(want_id(work, d.id, sf));
    auto ck = checked(work, "move", rules::code(Rule::edit_op_10));
    if (!ck) return;
    auto uses = places(work, *ck);
    std::vector<std::string> pubs;
    for (size_t f = 0; f < work.paths.size(); ++f) {
        auto ls = split_lines(work.texts[f]);
        // make_pub returning the line unchanged marks the declaration as already public.
        for (auto& d : decls(work.texts[f]))
            if (make_pub(ls[size_t(d.head)]) == ls[size_t(d.head)]) pubs.push_back(want_id(work, d.id, int64_t(f)));
    }
    std::vector<Requal> plan;
    std::vector<int64_t> need_use;
    std::vector<std::string> others;
    bool make_public = false, target_needs_src = false;
    auto contains = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    for (auto& u : uses) {
        const Decl* encl = nullptr;
        if (u.file == sf)
            for (auto& d : moving)
                if (d.start < u.line && u.line <= d.end) {
                    encl = &d;
                    break;
                }
        bool inside = encl != nullptr;
        bool other_module = work.module(work.paths[size_t(u.file)]) != to;
        if (contains(moving_ids, u.name)) {
            // Uses among the moved declarations stay unqualified, since both ends land in the same
            // module. A method or similar id gets no qualifier either, but its use outside the
            // target still forces the moved code to be `pub`.
            if (inside || !top_kind(u.name)) {
                if (other_module && !inside) make_public = true;
                continue;
            }
            if (other_module) make_public = true;
            std::string qual;
            // Files of the target module drop the qualifier. Others use the name under which they
            // already import the target, or its last segment together with a new `use` line.
            if (!other_module) qual = "";
            else {
                qual = import_name(work.texts[size_t(u.file)], to);
                if (qual.empty()) {
                    qual = last_segment(to);
                    if (std::find(need_use.begin(), need_use.end(), u.file) == need_use.end()) need_use.push_back(u.file);
                }
            }
            plan.push_back({u.file, u.line, u.col, id_name(u.name), qual});
        } else if (inside && top_kind(u.name)) {
            std::string m = id_module(u.name);
            if (m == smod) {
                if (smod.empty())
                    return work.fail("`" + encl->id + "` uses `" + u.name +
                                     "` of the root module, which no module can import; move `" + id_name(u.name) +
                                     "` with it (edit.op.10)");
                if (!contains(pubs, u.name))
                    return work.fail("`" + encl->id + "` uses `" + u.name +
                                     "`, which isn't `pub`; move it too or make it `pub` first (edit.op.10)");
                std::string qual = import_name(work.texts[size_t(tf)], smod);
                if (qual.empty()) {
                    qual = last_segment(smod);
                    target_needs_src = true;
                }
                plan.push_back({u.file, u.line, u.col, id_name(u.name), qual});
            } else if (m == to) {
                plan.push_back({u.file, u.line, u.col, id_name(u.name), ""});
            } else if (!m.empty() && !contains(others, m)) {
                others.push_back(m);
            }
        }
    }
    auto next = work.texts;
    for (size_t f = 0; f < next.size(); ++f) {
        std::vector<Requal> mine;
        for (auto& r : plan)
            if (r.file == int64_t(f)) mine.push_back(r);
        if (mine.empty()) continue;
        // Edits run from the bottom right to the top left, so each one leaves the positions still
        // to come valid.
        std::stable_sort(mine.begin(), mine.end(), [](const Requal& a, const Requal& b) {
            return a.line != b.line ? a.line > b.line : a.col > b.col;
        });
        auto cs = text::chars(next[f]);
        int64_t pl = -1, pc = -1;
        for (auto& r : mine) {
            // Sorting puts repeated positions next to each other; a second pass over one would act
            // on text already rewritten.
            if (r.line == pl && r.col == pc) continue;
            pl = r.line;
            pc = r.col;
            int64_t at = offset_of(cs, r.line, r.col);
            int64_t nm = at < 0 ? -1 : name_at(cs, at, text::chars(r.name));
            if (nm < 0)
                return work.fail(work.paths[f] + ":" + std::to_string(r.line) + ":" + std::to_string(r.col) +
                                 " doesn't hold `" + r.name + "`; nothing was moved (edit.op.10)");
            auto q = text::chars(r.qual.empty() ? "" : r.qual + ".");
            // Text between the start of the use and the bare name is its old qualifier and is left
            // out, so `old.f(1)` becomes `new.f(1)`.
            Cs out(cs.begin(), cs.begin() + at);
            out.insert(out.end(), q.begin(), q.end());
            out.insert(out.end(), cs.begin() + nm, cs.end());
            cs = std::move(out);
        }
        next[f] = text::from_chars(cs);
    }
    std::string src = next[size_t(sf)];
    auto order = moving;
    // Cutting from the bottom up keeps the remaining start and end values right. The rewrites
    // above changed text only within lines, so line numbers from decls still hold.
    std::sort(order.begin(), order.end(), [](const Decl& a, const Decl& b) { return a.start > b.start; });
    std::vector<std::vector<std::string>> blocks;
    for (auto& d : order) {
        auto ls = split_lines(src);
        std::vector<std::string> block(ls.begin() + d.start, ls.begin() + std::min<int64_t>(d.end, int64_t(ls.size())));
        if (make_public) {
            // The head can lie below the block's first line, so its place inside the block is the
            // difference of the two.
            size_t hi = size_t(d.head - d.start);
            block[hi] = make_pub(block[hi]);
            if (text::starts_with(d.id, "type:") && text::contains(block[hi], "struct ")) block = pub_fields(block, hi);
        }
        // Inserting at the front undoes the bottom-up order, so the blocks are pasted in their
        // source order.
        blocks.insert(blocks.begin(), block);
        src = splice(src, d.start, d.end, {});
    }
    std::vector<std::string> use_lines;
    if (target_needs_src) use_lines.push_back("use " + smod);
    std::string moved_code;
    for (auto& b : blocks) moved_code += text::join(b, "\n") + "\n";
    for (auto& l : src_lines) {
        std::string t = text::trim(l);
        if (!text::starts_with(t, "use ")) continue;
        std::string rest = text::trim(t.substr(4));
        std::string m = rest.substr(0, rest.find(' '));
        // The target can't import itself and needs no second import of a module it already has.
        if (m == to || !import_name(next[size_t(tf)], m).empty()) continue;
        // An import follows if a checked use named its module or its qualifier appears in the
        // moved text. The line is copied whole, so an `as` name stays valid.
        if (contains(others, m) || uses_qualifier(moved_code, import_name(work.texts[size_t(sf)], m))) use_lines.push_back(t);
    }
    next[size_t(sf)] = src;
    std::string target = next[size_t(tf)];
    while (!target.empty() && target.back() == '\n') target.pop_back();
    for (auto& b : blocks) target += "\n\n" + text::join(b, "\n");
    for (auto& u : use_lines) target = with_use(target, u);
    next[size_t(tf)] = target + "\n";
    // This runs after the source file's shortened text is stored in next, because that file may
    // need the new `use` line too.
    for (auto f : need_use) next[size_t(f)] = with_use(next[size_t(f)], "use " + to);
    // Only now do the texts show which qualifiers remain. Files of the source module don't import
    // it, and a root source can't be imported, so both are passed over.
    if (!smod.empty())
        for (size_t f = 0; f < next.size(); ++f)
            if (work.module(work.paths[f]) != smod) next[f] = drop_unused_use(next[f], smod);
    // Tested on the finished texts, because both the added and the dropped `use` lines change the
    // edges.
    std::string cycle = first_cycle(import_edges(work, next));
    if (!cycle.empty())
        return work.fail("moving `" + moving_ids[0] + "` to `" + to + "` would make the imports a cycle: " + cycle +
                         "; move what both modules use into a third module first (edit.op.10)");
    work.texts = std::move(next);
}

}  // namespace zyl::edit
