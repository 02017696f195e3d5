// Fields private to the module of their struct: every private field of one
// struct that one module uses is named in a single report.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/testing/assert.hpp"
#include "check/core/privacy.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

// Prelude lines give an empty module name, a case `pub_line` has to allow for.
std::string module_at_line(const ast::Program& p, int64_t line) {
    return ast::in_prelude({line, 1}) ? "" : module_of(p, line);
}

std::string file_label(const ast::Program& p, ast::Pos at) {
    std::optional<std::string> path;
    for (const auto& f : p.files)
        if (f.base < at.line) path = f.path;
    return path ? "`" + *path + "`" : "its module";
}

// Turns a note's position back into a field index. A position matching no field of `s` gives
// nullopt, which is how `private_field_use` tells reports on other structs apart.
std::optional<size_t> field_at(const ast::StructDecl& s, ast::Pos at) {
    for (size_t k = 0; k < s.fields.size(); ++k)
        if (s.fields[k].pos.line == at.line && s.fields[k].pos.col == at.col) return k;
    return std::nullopt;
}

std::string pub_line(const std::string& module, const ast::Field& f) {
    std::string t = written_type(f.ty);
    if (t.empty()) return "pub " + f.name + " ...";
    // The line is meant for the struct's own module, so `shop.Item` is shown as `Item` when the
    // module is `shop`. An empty name must skip the loop, or the search for a lone `.` would strip
    // every dot.
    if (!module.empty())
        for (size_t at = t.find(module + "."); at != std::string::npos; at = t.find(module + ".", at))
            t.erase(at, module.size() + 1);
    return "pub " + f.name + " " + t;
}

// A `pub` method of the struct named like the field that takes nothing but
// its receiver: the reader the module offers in the field's place.
bool has_reader(const ast::Program& p, const ast::StructDecl& s, const std::string& field) {
    // The binary search needs `public_` sorted by line.
    for (const auto& f : p.fns)
        if (f.owner && f.owner->name == s.name && f.name == field && f.receiver && f.params.empty() &&
            std::binary_search(p.public_.begin(), p.public_.end(), f.pos.line))
            return true;
    return false;
}

}  // namespace

Diag private_fields_diag(const Checker& c, int64_t s, const std::vector<size_t>& fields, ast::Pos at) {
    const ast::StructDecl& decl = c.prog.structs[size_t(s)];
    std::string module = module_at_line(c.prog, decl.pos.line);
    std::string names, lines;
    for (size_t i : fields) {
        names += (names.empty() ? "`" : ", `") + decl.fields[i].name + "`";
        lines += (lines.empty() ? "`" : ", `") + pub_line(module, decl.fields[i]) + "`";
    }
    std::string where = file_label(c.prog, decl.pos);
    bool one = fields.size() == 1;
    // A reader is looked for only with a single field; with two or more, the help is to mark them
    // `pub`.
    bool reader = one && has_reader(c.prog, decl, decl.fields[fields[0]].name);
    Diag d = Diag::new_(rules::code(Rule::mod_vis_1), at,
                        one ? "field " + names + " of `" + decl.name + "` is private to its module"
                            : "fields " + names + " of `" + decl.name + "` are private to module `" + module + "`")
                 .with_help(reader ? "call the method the module offers to read it: `." + decl.fields[fields[0]].name + "()`"
                                   : std::string(one ? "mark the field `pub` in " : "mark the fields `pub` in ") + where +
                                         (one ? " to use it here: " : " to use them here: ") + lines);
    // `private_field_use` reads these positions back to learn which fields a report already names,
    // so dropping or moving the notes would break the merging.
    for (size_t i : fields)
        d = d.with_note(decl.fields[i].pos, "`" + decl.fields[i].name + "` is declared here without `pub`");
    // Making a field public changes what its module offers, so the fix is
    // offered but never applied on its own.
    if (!reader && std::binary_search(c.prog.public_.begin(), c.prog.public_.end(), decl.pos.line)) {
        std::vector<fix::Edit> edits;
        for (size_t i : fields)
            edits.push_back(fix::replace(decl.fields[i].pos, decl.fields[i].name, "pub " + decl.fields[i].name));
        d = d.with_fix("mark " + names + " `pub`", edits);
    }
    return d;
}

void private_field_use(Checker& c, int64_t s, int64_t i, ast::Pos at) {
    const ast::StructDecl& decl = c.prog.structs[size_t(s)];
    if (!in_other_module(c, decl.fields[size_t(i)].pos, at)) return;
    std::string user = module_at_line(c.prog, at.line);
    for (auto& d : c.diags) {
        // A report is extended only if it has this rule, comes from the same using module and has
        // a first note on a field of this struct. One note is enough to test, as a report covers
        // one struct; `notes.empty()` must come first to guard `notes[0]`.
        if (d.rule != rules::code(Rule::mod_vis_1) || d.notes.empty() || module_at_line(c.prog, d.pos.line) != user ||
            !field_at(decl, d.notes[0].pos))
            continue;
        std::vector<size_t> fields;
        for (const auto& n : d.notes)
            if (auto k = field_at(decl, n.pos)) fields.push_back(*k);
        if (std::count(fields.begin(), fields.end(), size_t(i))) return;
        fields.push_back(size_t(i));
        // The report is rebuilt rather than appended to, because its wording depends on the count:
        // `a` alone reads "field `a`", and a later use of `b` makes it "fields `a`, `b`". It stays
        // at the first use, `d.pos`.
        d = private_fields_diag(c, s, fields, d.pos);
        return;
    }
    c.push(private_fields_diag(c, s, {size_t(i)}, at));
}

void prelude_param_clash(Checker& c, const std::string& name) {
    const TypeDef* d = c.type_defs.find(name);
    const int64_t* t = c.trait_ids.find(name);
    if (!d && !t) return;
    // A type is preferred over a trait of the same name, and a type of a kind other than `DStruct`
    // is looked up among the enums.
    ast::Pos pos = !d ? c.prog.traits[size_t(*t)].pos
                   : d->kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d->index)].pos
                                                       : c.prog.enums[size_t(d->index)].pos;
    if (ast::in_prelude(pos)) return;
    const std::string code = rules::code(Rule::gen_decl_2);
    // A declaration already reported under this code is not reported again, however often the name
    // comes up.
    if (std::any_of(c.diags.begin(), c.diags.end(), [&](const Diag& x) { return x.rule == code && x.pos == pos; })) return;
    c.err_help(Rule::gen_decl_2, pos,
             "`" + name + "` names a type parameter in the standard library, so a " + (d ? "type" : "trait") +
                 " can't have that name",
             "rename the " + std::string(d ? "type" : "trait") +
                 "; one-letter capitals such as `T`, `K` and `V` are type parameter names");
}

}  // namespace zyl::check
