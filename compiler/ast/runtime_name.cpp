/*
 * Finds the places where a program declares the runtime's name and drops those that lie in C
 * header modules. `declared` goes through the program's lists kind by kind, so results are grouped
 * by kind and not sorted by position. `runtime_name_decls` then maps each position to its file
 * through the line bases in `prog.files`, and `runtime_name_message` words one result for a
 * report.
 */
#include "ast/runtime_name.hpp"

#include "host/text.hpp"

namespace zyl::ast {

namespace {

void fields(std::vector<RuntimeNameDecl>& out, const std::vector<Field>& fs) {
    for (const Field& f : fs)
        if (f.name == RUNTIME_NAME) out.push_back({f.pos, "field"});
}

std::vector<RuntimeNameDecl> declared(const Program& prog) {
    std::vector<RuntimeNameDecl> out;
    for (const StructDecl& s : prog.structs) {
        if (s.name == RUNTIME_NAME) out.push_back({s.pos, "type"});
        fields(out, s.fields);
    }
    for (const EnumDecl& e : prog.enums) {
        if (e.name == RUNTIME_NAME) out.push_back({e.pos, "type"});
        for (const Variant& v : e.variants) {
            if (v.name == RUNTIME_NAME) out.push_back({v.pos, "variant"});
            fields(out, v.fields);
        }
    }
    for (const TraitDecl& t : prog.traits)
        if (t.name == RUNTIME_NAME) out.push_back({t.pos, "trait"});
    for (const FnDecl& f : prog.fns) {
        // A method of an undeclared type `rt` still takes the key of a
        // runtime entry.
        if (f.owner && f.owner->name == RUNTIME_NAME) out.push_back({f.owner->pos, "type"});
        if (f.name == RUNTIME_NAME) out.push_back({f.pos, f.owner ? "method" : "function"});
    }
    for (const ConstDecl& c : prog.consts)
        if (c.name == RUNTIME_NAME) out.push_back({c.pos, "constant"});
    for (const Use& u : prog.uses) {
        // Such a use binds no name, and the skip also keeps path.back() below from running on an
        // empty path.
        if (u.path.empty() && !u.alias) continue;
        // `use rt` itself is refused where uses are followed; the runtime's
        // own tests lower through it.
        if (u.path.size() == 1 && !u.alias && u.path[0].name == RUNTIME_NAME) continue;
        // Only the name bound locally counts: `use a.rt` is reported as a module, `use rt as x` is
        // not reported.
        const Ident& local = u.alias ? *u.alias : u.path.back();
        if (local.name == RUNTIME_NAME) out.push_back({local.pos, u.alias ? "alias" : "module"});
    }
    return out;
}

bool from_header(const Program& prog, Pos p) {
    const SourceFile* in = nullptr;
    for (const SourceFile& f : prog.files)
        if (f.base < p.line) in = &f;
    return in && is_header_module(in->module);
}

}  // namespace

bool is_header_module(const std::string& module) { return text::starts_with(module, "__c_"); }

std::vector<RuntimeNameDecl> runtime_name_decls(const Program& prog) {
    std::vector<RuntimeNameDecl> out;
    for (const RuntimeNameDecl& d : declared(prog))
        if (!from_header(prog, d.pos)) out.push_back(d);
    return out;
}

std::string runtime_name_message(const RuntimeNameDecl& d) {
    return "`" + RUNTIME_NAME + "` is the runtime's name; a program's " + d.what + " needs another name";
}

}  // namespace zyl::ast
