// What the checker does to its diagnostics once every analysis has run:
// those inside derive-generated code move onto the `impl` that asked for the
// code, and two kinds of cascade are dropped.
#include <algorithm>
#include <set>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/final.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Lines of one generated file: above its base, up to a file's span.
static bool in_generated(const ast::Program& prog, const ast::Generated& g, int64_t line) {
    if (g.file < 0 || size_t(g.file) >= prog.files.size()) return false;
    int64_t base = prog.files[size_t(g.file)].base;
    return line > base && line <= base + ast::FILE_LINES;
}

// Derived JSON code fails in one way only: a field type without a JSON
// form, which reads better as what it is.
Diag json_field_problem(const ast::Generated& g, const Diag& d) {
    std::string method, trait;
    Rule rule;
    if (g.generator == "derive_to_json") {
        method = "to_json", trait = "ToJson", rule = Rule::json_derive_1;
    } else if (g.generator == "derive_from_json") {
        method = "from_json", trait = "FromJson", rule = Rule::json_derive_2;
    } else {
        return d;
    }
    std::string assoc = " has no associated function `" + method + "`";
    std::string suffix = text::ends_with(d.message, assoc) ? assoc : " has no method `" + method + "`";
    if (d.rule != rules::code(Rule::expr_name_1) || !text::ends_with(d.message, suffix)) return d;
    std::string ty = d.message.substr(0, d.message.size() - suffix.size());
    std::string owner = g.label.substr(0, g.label.find('.'));
    Diag out = d;
    out.rule = rules::code(rule);
    out.message = "can't derive `" + trait + "` for `" + owner + "`: a field has type " + ty + ", which has no JSON form";
    out.help = "give " + ty + " its own `impl " + trait +
               "`, or change the field to `int`, `float`, `bool`, `str`, `Json`, a `List`, a `Map[str, _]`, an "
               "optional or a derived type";
    return out;
}

void remap_generated(Checker& c) {
    std::vector<bool> from_impl(c.diags.size(), false);
    for (const auto& g : c.prog.generated) {
        if (g.file < 0 || size_t(g.file) >= c.prog.files.size()) continue;
        int64_t base = c.prog.files[size_t(g.file)].base;
        for (size_t k = 0; k < from_impl.size(); ++k) {
            Diag& d = c.diags[k];
            if (!in_generated(c.prog, g, d.pos.line)) continue;
            d = d.with_note(d.pos, "in the code `" + g.generator + "` generated for this `impl`, at gen:impl:" +
                                       ast::place_text(g.label, ast::Pos{d.pos.line - base, d.pos.col}));
            d.pos = g.impl_pos;
            d = json_field_problem(g, d);
            from_impl[k] = true;
        }
    }
    auto is_json = [](const Diag& d) { return text::starts_with(d.rule, "json.derive."); };
    std::vector<ast::Pos> named;
    for (size_t k = 0; k < from_impl.size(); ++k)
        if (from_impl[k] && is_json(c.diags[k])) named.push_back(c.diags[k].pos);
    if (named.empty()) return;
    // The readers straight from text derived beside a from_json make its
    // calls again: their json.derive diagnostics repeat its own.
    std::vector<Diag> kept;
    std::vector<bool> kept_json;
    for (size_t k = 0; k < c.diags.size(); ++k) {
        const Diag& d = c.diags[k];
        bool mine = k < from_impl.size() && from_impl[k];
        bool shadowed = mine && !is_json(d) && std::count(named.begin(), named.end(), d.pos);
        for (size_t j = 0; j < kept.size() && mine && is_json(d) && !shadowed; ++j)
            shadowed = kept_json[j] && kept[j].pos == d.pos && kept[j].rule == d.rule && kept[j].message == d.message;
        if (shadowed) continue;
        kept.push_back(d);
        kept_json.push_back(mine && is_json(d));
    }
    c.diags = std::move(kept);
}

std::vector<int64_t> gapped_impl_lines(const Checker& c) {
    std::vector<int64_t> out;
    for (const auto& g : c.prog.generated)
        for (int64_t k : c.gapped_fns)
            if (in_generated(c.prog, g, c.prog.fns[size_t(k)].pos.line) && !std::count(out.begin(), out.end(), g.impl_pos.line))
                out.push_back(g.impl_pos.line);
    return out;
}

std::vector<Diag> drop_unused_on_errors(const std::vector<Diag>& diags) {
    bool any_error = std::any_of(diags.begin(), diags.end(), [](const Diag& d) { return !d.warning; });
    if (!any_error) return diags;
    std::vector<Diag> out;
    for (const auto& d : diags)
        if (d.rule != rules::code(Rule::expr_bind_14) && d.rule != rules::code(Rule::expr_bind_15)) out.push_back(d);
    return out;
}

std::vector<Diag> drop_clash_cascade(const std::vector<Diag>& diags) {
    const std::string clash = rules::code(Rule::mod_unit_1);
    std::vector<std::string> names, traits;
    for (const auto& d : diags) {
        bool type = d.message.find("is a prelude type") != std::string::npos;
        if (d.rule != clash || (!type && d.message.find("is a prelude trait") == std::string::npos)) continue;
        auto parts = text::split(d.message, "`");
        if (parts.size() < 2) continue;
        // A trait's name (`Add`, `Eq`) is a common word: only its quoted
        // form counts, as the uses that now name the trait quote it.
        if (type) names.push_back(text::to_lower(parts[1]));
        else traits.push_back("`" + parts[1] + "`");
    }
    if (names.empty() && traits.empty()) return diags;
    std::vector<Diag> out;
    std::set<int64_t> lines;  // those of the uses dropped
    for (const auto& d : diags) {
        std::string said = d.message + " " + d.help.value_or("");
        std::string lower = text::to_lower(said);
        bool cascade = d.rule != clash && (std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                                               return lower.find(n) != std::string::npos;
                                           }) ||
                                           std::any_of(traits.begin(), traits.end(), [&](const std::string& n) {
                                               return d.message.find(n) != std::string::npos;
                                           }));
        if (cascade) lines.insert(d.pos.line);
        else out.push_back(d);
    }
    // `Sub(names: [])` of a struct named like a prelude trait: with no type
    // to give its fields, each empty `[]` or `{}` given them is unknown too.
    std::vector<Diag> kept;
    for (auto& d : out)
        if (d.rule != rules::code(Rule::type_coll_3) || !lines.count(d.pos.line)) kept.push_back(std::move(d));
    return kept;
}

}  // namespace zyl::check
