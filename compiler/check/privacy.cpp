// Struct fields are private to the module of their struct unless marked
// `pub`. Every private field of one struct that one module uses is named in
// a single diagnostic, at the first use; a program type may not bear the name
// of a standard type parameter.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

// Prelude positions give an empty module name, so they compare equal to each other.
std::string module_at(const ast::Program& p, ast::Pos at) { return ast::in_prelude(at) ? "" : module_of(p, at.line); }

std::string file_label(const ast::Program& p, ast::Pos at) {
    std::optional<std::string> path;
    for (const auto& f : p.files)
        if (f.base < at.line) path = f.path;
    return path ? "`" + *path + "`" : "its module";
}

std::optional<size_t> field_at(const ast::StructDecl& s, ast::Pos at) {
    for (size_t k = 0; k < s.fields.size(); ++k)
        if (s.fields[k].pos == at) return k;
    return std::nullopt;
}

// Shows the field as its own module would write it: in module `geo`, a field `at` of type
// `geo.Point` becomes `pub at Point`. Dots stand in for a type that has no written form.
std::string pub_line(const std::string& module, const ast::Field& f) {
    std::string t = written_type(f.ty);
    if (t.empty()) return "pub " + f.name + " ...";
    if (!module.empty()) t = text::replace_all(t, module + ".", "");
    return "pub " + f.name + " " + t;
}

}  // namespace

// Builds the whole diagnostic anew from the list of fields. It adds one note per field at the
// field's declaration, and `private_field_use` reads the list back from those notes, so their
// positions must stay as they are.
Diag Checker::private_fields_diag(int64_t s, const std::vector<size_t>& fields, ast::Pos at) const {
    const ast::StructDecl& decl = prog.structs[size_t(s)];
    std::string module = module_at(prog, decl.pos);
    std::string names, lines;
    for (size_t k : fields) {
        names += (names.empty() ? "" : ", ") + ("`" + decl.fields[k].name + "`");
        lines += (lines.empty() ? "" : ", ") + ("`" + pub_line(module, decl.fields[k]) + "`");
    }
    std::string where = file_label(prog, decl.pos);
    bool one = fields.size() == 1;
    std::string message = one ? "field " + names + " of `" + decl.name + "` is private to its module"
                              : "fields " + names + " of `" + decl.name + "` are private to module `" + module + "`";
    std::string help = one ? "mark the field `pub` in " + where + " to use it here: " + lines
                           : "mark the fields `pub` in " + where + " to use them here: " + lines;
    Diag d = Diag::new_(rules::code(Rule::mod_vis_1), at, message).with_help(help);
    for (size_t k : fields)
        d = d.with_note(decl.fields[k].pos, "`" + decl.fields[k].name + "` is declared here without `pub`");
    // The binary search needs `public_` to be sorted. If the struct's own line isn't in it, the
    // help text stands without an edit.
    if (std::binary_search(prog.public_.begin(), prog.public_.end(), decl.pos.line)) {
        std::vector<fix::Edit> edits;
        for (size_t k : fields)
            edits.push_back(fix::replace(decl.fields[k].pos, decl.fields[k].name, "pub " + decl.fields[k].name));
        d = d.with_sure_fix("mark " + names + " `pub`", edits);
    }
    return d;
}

// Folds a use into an existing diagnostic for the same struct and using module. If a module uses
// `a` and later `b`, the second call finds the first diagnostic, collects `a` from its notes, adds
// `b` and rebuilds it at the position of the first use.
void Checker::private_field_use(int64_t s, size_t i, ast::Pos at) {
    const ast::StructDecl& decl = prog.structs[size_t(s)];
    if (!in_other_module(decl.fields[i].pos, at)) return;
    std::string user = module_at(prog, at);
    const std::string code = rules::code(Rule::mod_vis_1);
    for (auto& d : diags) {
        if (d.rule != code || d.notes.empty() || module_at(prog, d.pos) != user) continue;
        // The first note is enough to identify the struct, since the notes of one diagnostic
        // belong to a single struct.
        if (!field_at(decl, d.notes[0].pos)) continue;
        std::vector<size_t> fields;
        for (const auto& n : d.notes)
            if (auto k = field_at(decl, n.pos)) fields.push_back(*k);
        // A field that is already listed adds nothing, however often it is used.
        if (std::count(fields.begin(), fields.end(), i)) return;
        fields.push_back(i);
        d = private_fields_diag(s, fields, d.pos);
        return;
    }
    push(private_fields_diag(s, {i}, at));
}

void Checker::prelude_param_clash(const std::string& name) {
    const TypeDef* d = type_defs.find(name);
    if (!d) return;
    // `index` counts within structs or within enums, so the kind must choose the list.
    ast::Pos pos = d->kind == TypeDef::Kind::DStruct ? prog.structs[size_t(d->index)].pos : prog.enums[size_t(d->index)].pos;
    if (ast::in_prelude(pos)) return;
    const std::string code = rules::code(Rule::gen_decl_2);
    // The same type can clash more than once; rule and position together keep it to one report.
    if (std::any_of(diags.begin(), diags.end(), [&](const Diag& x) { return x.rule == code && x.pos == pos; })) return;
    err_help(Rule::gen_decl_2, pos,
             "`" + name + "` names a type parameter in the standard library, so a type can't have that name",
             "rename the type; one-letter capitals such as `T`, `K` and `V` are type parameter names");
}

}  // namespace zyl::check
