// The refactorings' frame (the edit's texts loaded and checked, resolved
// uses as places in the edit's files) and rename through those uses.
#include <algorithm>

#include "edit/edit.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "report/diag.hpp"
#include "rules/rules.hpp"

namespace zyl::edit {

std::optional<Checked> checked(Work& work, const std::string& what, const std::string& code) {
    load::TextMap over;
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
    auto analysis = check::analyze(loaded->program, true);
    for (const auto& cd : analysis.checked.diags) {
        auto d = report::from_check_diag(cd);
        if (d.warning || (!work.is_dir && d.rule == rules::code(Rule::mod_main_1))) continue;
        refuse(d);
        return std::nullopt;
    }
    auto refs = api::refs_of(loaded->program, analysis.symbols, analysis.weak_symbols);
    return Checked{std::move(loaded->program), std::move(analysis), std::move(refs)};
}

std::vector<Place> places(const Work& work, const Checked& ck) {
    std::vector<Place> out;
    for (const auto& r : ck.ref_index.refs) {
        const ast::SourceFile* file = nullptr;
        for (const auto& f : ck.prog.files)
            if (f.base < r.pos.line) file = &f;
        if (!file) continue;
        int64_t f = work.index(file->path);
        if (f < 0) {
            if (work.is_dir) continue;
            f = 0;
        }
        out.push_back(Place{r.id, f, r.pos.line - file->base, r.pos.col});
    }
    return out;
}

std::string want_id(const Work& work, const std::string& id, int64_t f) {
    auto c = id.find(':');
    std::string bare = c == std::string::npos ? "" : id.substr(c + 1);
    std::string m = work.module(work.paths[size_t(f)]);
    if (work.is_dir && !m.empty() && !text::starts_with(bare, m + ".")) return qualified(id, m);
    return id;
}

std::string full_id(Work& work, const std::string& id) {
    if (id.find(':') != std::string::npos) return id;
    return work.find(id).decl.id;
}

void rename(Work& work, const std::string& id, const std::string& to) {
    if (!is_ident(to)) return work.fail("`" + to + "` is not a name (edit.op.5)");
    std::string full = full_id(work, id);
    if (!work.err.empty()) return;
    Spot spot = work.declared_at(full);
    if (!work.err.empty()) return;
    auto ck = checked(work, "rename", rules::code(Rule::edit_op_5));
    if (!ck) return;
    std::string want = want_id(work, full, spot.file);
    std::vector<std::vector<std::pair<int64_t, int64_t>>> sites(work.paths.size());
    for (const auto& p : places(work, *ck))
        if (p.name == want) sites[size_t(p.file)].push_back({p.line, p.col});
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
        for (auto it = s.rbegin(); it != s.rend(); ++it) {
            if (*it == prev) continue;
            prev = *it;
            auto [line, col] = *it;
            if (line < 1 || line > int64_t(lines.size())) continue;
            auto cs = text::chars(lines[size_t(line - 1)]);
            int64_t i = col - 1;
            while (i >= 0 && i < int64_t(cs.size()) && !text_at(cs, i, old)) {
                int64_t j = i;
                while (j < int64_t(cs.size()) && ident_char(cs[size_t(j)])) ++j;
                if (j == i || j >= int64_t(cs.size()) || cs[size_t(j)] != '.') break;
                i = j + 1;
            }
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
    work.texts = std::move(next);
}

}  // namespace zyl::edit
