// The refactorings' frame (the edit's texts loaded and checked, resolved
// uses as places in the edit's files) and rename through those uses.
#include <algorithm>

#include "ast/tables.hpp"
#include "edit/edit.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "report/diag.hpp"
#include "rules/rules.hpp"
#include "syntax/lex/keywords.hpp"
#include "syntax/tables.hpp"

namespace zyl::edit {

// Loads and analyses the program as the edit has it now, and gives the resolved references a
// refactoring works from. A program that doesn't load, parse or check is refused: the reason goes
// to `work` and the result is nullopt.
std::optional<Checked> checked(Work& work, const std::string& what, const std::string& code) {
    load::TextMap over;
    // The loader gets the texts held in memory, so changes made by earlier ops are part of what is
    // checked.
    for (size_t i = 0; i < work.paths.size(); ++i) over.set(work.paths[i], work.texts[i]);
    auto loaded = load::load_texts(work.root, work.std, over);
    if (!loaded) {
        work.fail("a " + what + " needs a program that loads: " + loaded.error().message + " (" + code + ")");
        return std::nullopt;
    }
    auto refuse = [&](const report::Diag& d) {
        work.fail("a " + what + " needs a program that checks; first error: " + d.message + " [" + d.rule + "] (" +
                  code + ")");
    };
    if (!loaded->diags.empty()) {
        refuse(report::from_syntax_diag(loaded->diags[0]));
        return std::nullopt;
    }
    auto analysis = check::analyze(loaded->program, true, work.show_gaps);
    for (const auto& cd : analysis.checked.diags) {
        auto d = report::from_check_diag(cd);
        // Warnings don't block a refactoring. The rule excepted here is passed over for a single
        // file but still refuses a directory program.
        if (d.warning || (!work.is_dir && d.rule == rules::code(Rule::mod_main_1))) continue;
        refuse(d);
        return std::nullopt;
    }
    // This has to come before the return below, which moves the program and the analysis out of
    // the objects read here.
    auto refs = api::refs_of(loaded->program, analysis.symbols, analysis.weak_symbols);
    return Checked{std::move(loaded->program), std::move(analysis), std::move(refs)};
}

// Turns resolved references into positions in the edit's files. Reference lines are numbered
// across the whole program, and a file's `base` is the offset at which its lines begin.
std::vector<Place> places(const Work& work, const Checked& ck) {
    std::vector<Place> out;
    for (const auto& r : ck.ref_index.refs) {
        const ast::SourceFile* file = nullptr;
        for (const auto& f : ck.prog.files)
            if (f.base < r.pos.line) file = &f;
        if (!file) continue;
        int64_t f = work.index(file->path);
        if (f < 0) {
            // In a directory program, references from files that aren't part of the edit are
            // dropped.
            if (work.is_dir) continue;
            f = 0;
        }
        out.push_back(Place{r.id, f, r.pos.line - file->base, r.pos.col});
    }
    return out;
}

// Brings an id into the form that references carry, so that `rename` can compare the two as
// strings. In the module `geo`, `fn:origin` is qualified, while `fn:geo.origin` already has the
// prefix and is returned as it is.
std::string want_id(const Work& work, const std::string& id, int64_t f) {
    auto c = id.find(':');
    std::string bare = c == std::string::npos ? "" : id.substr(c + 1);
    std::string m = work.module(work.paths[size_t(f)]);
    if (work.is_dir && !m.empty() && !text::starts_with(bare, m + ".")) return qualified(id, m);
    return id;
}

// An id with a colon is passed through without a check that it exists. One without is looked up,
// and the caller must test `work.err` afterwards.
std::string full_id(Work& work, const std::string& id) {
    if (id.find(':') != std::string::npos) return id;
    return work.find(id).decl.id;
}

namespace {

std::string after_colon_refactor(const std::string& id) {
    auto c = id.find(':');
    return c == std::string::npos ? id : id.substr(c + 1);
}

// The name a member line of a struct or enum declares: after its
// attributes and `pub`; empty for other lines.
std::string member_name(const std::string& l) {
    // Takes the same indent as `declared_at` does for members, and also rules out comment lines.
    if (indent_of(l) != 4 || l.size() <= 4 || l[4] == '\t' || l[4] == '#') return "";
    size_t at = 4;
    while (at < l.size() && l[at] == '@') {
        auto sp = l.find(' ', at);
        // An attribute with nothing after it leaves no name on this line.
        if (sp == std::string::npos) return "";
        at = sp + 1;
    }
    if (l.compare(at, 4, "pub ") == 0) at += 4;
    return word(l.substr(at));
}

// What already answers to `to` where the renamed declaration lives, as
// "`id` at path:line"; empty when the name is free.
std::string taken(const Work& work, const std::string& full, const Spot& spot, const std::string& to) {
    // The kind sets how far the search goes: a member is compared with its siblings, a method with
    // the methods of its owner, and other declarations with the names and imports of their whole
    // module.
    std::string kind = full.substr(0, full.find(':'));
    std::string mod = work.module(work.paths[size_t(spot.file)]);
    auto at = [&](size_t f, int64_t line, const std::string& what) {
        return "`" + what + "` at " + work.paths[f] + ":" + std::to_string(line + 1);
    };
    if (kind == "field" || kind == "variant") {
        std::string owner = after_colon_refactor(full);
        owner = owner.substr(0, owner.rfind('.'));
        auto lines = split_lines(work.texts[size_t(spot.file)]);
        for (auto& d : decls(work.texts[size_t(spot.file)])) {
            if (d.head + 1 > spot.line || spot.line > d.end) continue;
            for (int64_t l = d.head + 1; l < d.end && l < int64_t(lines.size()); ++l)
                if (l + 1 != spot.line && member_name(lines[size_t(l)]) == to)
                    return at(size_t(spot.file), l, kind + ":" + owner + "." + to);
        }
        return "";
    }
    // The ids from `decls` carry no module, so it is cut from the owner as well:
    // `method:geo.Point.len` leaves `Point`, and a new name `size` is looked for as
    // `method:Point.size`.
    std::string owner;
    if (kind == "method") {
        std::string rest = after_colon_refactor(full);
        auto dot = rest.rfind('.');
        owner = dot == std::string::npos ? "" : rest.substr(0, dot);
        auto odot = owner.rfind('.');
        if (odot != std::string::npos) owner = owner.substr(odot + 1);
    }
    for (size_t f = 0; f < work.paths.size(); ++f) {
        // A module can extend over several files, so the clash may be in a file other than the
        // renamed declaration's.
        if (work.module(work.paths[f]) != mod) continue;
        for (auto& d : decls(work.texts[f])) {
            // Methods are matched by their full id. Everything else shares one set of names, so a
            // function clashes with a type of the same name.
            bool method = text::starts_with(d.id, "method:");
            if (kind == "method" ? d.id == "method:" + owner + "." + to : !method && d.name == to)
                return at(f, d.head, work.module(work.paths[f]).empty() ? d.id : qualified(d.id, mod));
        }
        if (kind == "method") continue;
        // A module imported under that name would be hidden.
        auto lines = split_lines(work.texts[f]);
        for (size_t l = 0; l < lines.size(); ++l) {
            std::string t = text::trim(lines[l]);
            if (!text::starts_with(t, "use ")) continue;
            std::string path = text::trim(t.substr(4));
            // The name an import brings in is the one after ` as `, else the last part of its
            // path: `use geo.shapes as s` gives `s`, and `use geo.shapes` gives `shapes`.
            std::string alias = path;
            auto as = path.find(" as ");
            if (as != std::string::npos) alias = text::trim(path.substr(as + 4));
            else {
                path = path.substr(0, path.find(' '));
                auto dot = path.rfind('.');
                alias = dot == std::string::npos ? path : path.substr(dot + 1);
            }
            if (alias == to) return at(f, int64_t(l), t);
        }
    }
    return "";
}

}  // namespace

// Checks the new name by itself, then against its surroundings, then has the whole program
// analysed, and only after that rewrites the uses. A failure at any step leaves the texts as they
// were.
void rename(Work& work, const std::string& id, const std::string& to) {
    if (!is_ident(to)) return work.fail("`" + to + "` is not a name (edit.op.5)");
    std::string full = full_id(work, id);
    if (!work.err.empty()) return;
    // Fields and variants are exempt from the keyword and built-in checks below.
    bool member = text::starts_with(full, "field:") || text::starts_with(full, "variant:");
    if (!member && syntax::KEYWORDS().has(to))
        return work.fail("`" + to + "` is a keyword and can't be a name (edit.op.5)");
    auto built_in = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), to) != names.end();
    };
    if (!member && (ast::base_type(to) || built_in(syntax::BUILTIN_FNS())))
        return work.fail("`" + to + "` is a built-in name; pick another (edit.op.5)");
    Spot spot = work.declared_at(full);
    if (!work.err.empty()) return;
    // Renaming to the same name succeeds without a change.
    if (spot.name == to) return;
    std::string clash = taken(work, full, spot, to);
    if (!clash.empty())
        return work.fail("can't rename `" + spot.name + "` to `" + to + "`: " + clash +
                         " already has that name (edit.op.5)");
    auto ck = checked(work, "rename", rules::code(Rule::edit_op_5));
    if (!ck) return;
    std::string want = want_id(work, full, spot.file);
    std::vector<std::vector<std::pair<int64_t, int64_t>>> sites(work.paths.size());
    for (const auto& p : places(work, *ck))
        if (p.name == want) sites[size_t(p.file)].push_back({p.line, p.col});
    // The declaration's own name has to change along with its uses. If the references list it too,
    // the repeat is skipped in the loop below.
    sites[size_t(spot.file)].push_back({spot.line, spot.col});
    auto old = text::chars(spot.name);
    auto repl = text::chars(to);
    // Every file is rewritten aside; the Work takes them only when all hold.
    auto next = work.texts;
    for (size_t f = 0; f < sites.size(); ++f) {
        auto& s = sites[f];
        if (s.empty()) continue;
        std::sort(s.begin(), s.end());
        auto lines = split_lines(next[f]);
        std::pair<int64_t, int64_t> prev{-1, -1};
        // Sites are handled from the last to the first, so a change in length doesn't move the
        // ones still to come. With `ab` renamed to `abcd` at columns 3 and 10 of a line, doing 3
        // first would shift the other to 12.
        for (auto it = s.rbegin(); it != s.rend(); ++it) {
            // Sorting puts equal positions next to each other; a second pass over one would find
            // the new name in place of the old.
            if (*it == prev) continue;
            prev = *it;
            auto [line, col] = *it;
            if (line < 1 || line > int64_t(lines.size())) continue;
            auto cs = text::chars(lines[size_t(line - 1)]);
            int64_t i = col - 1;
            // A reference may point at the start of a qualified name, so the search steps over
            // leading parts that end in a dot: from the `g` of `geo.origin` it moves four
            // characters on to `origin`. It stops at the first part not followed by a dot.
            while (i >= 0 && i < int64_t(cs.size()) && !text_at(cs, i, old)) {
                int64_t j = i;
                while (j < int64_t(cs.size()) && ident_char(cs[size_t(j)])) ++j;
                if (j == i || j >= int64_t(cs.size()) || cs[size_t(j)] != '.') break;
                i = j + 1;
            }
            // One site without the old name gives up the whole rename; the files already rewritten
            // exist only in `next`, which is dropped.
            if (i < 0 || !text_at(cs, i, old))
                return work.fail(work.paths[f] + ":" + std::to_string(line) + ":" + std::to_string(col) +
                                 " doesn't hold `" + spot.name + "`; nothing was renamed (edit.op.5)");
            std::vector<char32_t> out(cs.begin(), cs.begin() + i);
            out.insert(out.end(), repl.begin(), repl.end());
            out.insert(out.end(), cs.begin() + i + int64_t(old.size()), cs.end());
            lines[size_t(line - 1)] = text::from_chars(out);
        }
        next[f] = text::join(lines, "\n");
    }
    // The single point where the Work changes, reached once the sites in all files have been
    // rewritten.
    work.texts = std::move(next);
}

}  // namespace zyl::edit
