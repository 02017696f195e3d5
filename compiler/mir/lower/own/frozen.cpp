// Fields no code changes after the record is built (ZYL_OPT_OFF=frozenfield).
// The program's bodies are scanned once: a field counts as changed when any
// place that names it, anywhere in its path, is assigned, walked with `for
// mut`, given `mut` or `move`, or receives a method that may change its
// receiver. Where the check told which record a field read goes to, only
// that record's field counts (ZYL_OPT_OFF=fieldowner); elsewhere (a trait's
// `self`, a type parameter, code the check did not see) the field of every
// record of that name does. The object such a field holds is then changed by nothing, so
// a binding may share it where a copy would only guard against changes; the
// collector scans roots conservatively, so a shared object stays alive even
// when its record is replaced.
#include <map>
#include <set>

#include "ast/narrow.hpp"
#include "ast/walk.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Methods of the built-in types that leave their receiver as it was.
bool reads_only(const std::string& name) {
    static const std::set<std::string> names{
        "len",      "is_empty", "get",      "get_or",   "first",     "last",      "contains",  "index_of",
        "sorted",   "reversed", "join",     "sum",      "min",       "max",       "map",       "filter",
        "any",      "all",      "find",     "count",    "fold",      "enumerate", "zip",       "take",
        "skip",     "slice",    "chunks",   "windows",  "counts",    "group_by",  "flatten",   "keys",
        "values",   "top",      "union",    "intersect", "difference", "is_subset", "to_list", "to_str",
        "to_int",   "to_float", "chars",    "words",    "lines",     "split",
        "trim",     "starts_with", "ends_with", "strip_prefix", "strip_suffix", "to_upper", "to_lower",
        "replace",  "repeat",   "pad_left", "pad_right", "char_at",  "byte_len",  "to_bytes",  "hex",
        "abs",      "to_json",  "as_str",   "as_int",   "as_num",    "as_arr",    "as_obj",    "kind"};
    return names.count(name) > 0;
}

struct FieldScan {
    OrderedSet& changed;
    OrderedSet& owned;
    OrderedSet& moved_names;
    const std::set<std::string>& mut_methods;
    // The source's field reads the check resolved, when the scan may use them.
    const std::map<int64_t, std::string>* owners = nullptr;
    // In a method a bare name may be a field of the receiver.
    bool in_method = false;
    bool all = false;
};

// A record's key as both the check and the lowering can name it: no module
// and no type arguments, so two records of one name count as one.
std::string record_base(const std::string& key) {
    std::string s = key.substr(0, key.find('['));
    size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}

void mark_changed(FieldScan& sc, const ast::Expr::Member& m) {
    if (sc.owners) {
        auto it = sc.owners->find(ast::narrow_key(m.name_pos));
        if (it != sc.owners->end() && !it->second.empty()) {
            sc.owned.add(record_base(it->second) + "." + m.name);
            return;
        }
    }
    sc.changed.add(m.name);
}

void member_names(FieldScan& sc, const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) {
        sc.all = true;
        return;
    }
    if (e.kind() == ast::Expr::Kind::Member) mark_changed(sc, std::get<ast::Expr::Member>(e.v));
    if (e.kind() == ast::Expr::Kind::Name && sc.in_method) sc.changed.add(std::get<ast::Expr::Name>(e.v).name);
    ast::for_each_child(
        e, [&](const ast::Expr& x) { member_names(sc, x, depth + 1); return false; },
        [&](const ast::Stmt&) { return false; });
}

void scan_stmt(FieldScan& sc, const ast::Stmt& s, int64_t depth);

void scan_args(FieldScan& sc, const std::vector<ast::Arg>& args) {
    for (const auto& a : args) {
        if (!a.mutable_ && !a.moved) continue;
        member_names(sc, a.value, 0);
        if (a.moved && a.value.kind() == ast::Expr::Kind::Name)
            sc.moved_names.add(std::get<ast::Expr::Name>(a.value.v).name);
    }
}

void scan_expr(FieldScan& sc, const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) {
        sc.all = true;
        return;
    }
    using K = ast::Expr::Kind;
    if (e.kind() == K::Call) {
        scan_args(sc, std::get<ast::Expr::Call>(e.v).args);
    } else if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        scan_args(sc, m.args);
        if (!reads_only(m.name) || sc.mut_methods.count(m.name)) member_names(sc, *m.recv, 0);
    }
    ast::for_each_child(
        e, [&](const ast::Expr& x) { scan_expr(sc, x, depth + 1); return false; },
        [&](const ast::Stmt& x) { scan_stmt(sc, x, depth + 1); return false; });
}

void scan_body(FieldScan& sc, const std::vector<ast::Stmt>& body, int64_t depth) {
    for (const auto& s : body)
        scan_stmt(sc, s, depth + 1);
}

void scan_stmt(FieldScan& sc, const ast::Stmt& s, int64_t depth) {
    if (depth > lower_depth_limit()) {
        sc.all = true;
        return;
    }
    using K = ast::Stmt::Kind;
    switch (s.kind()) {
        case K::Assign: member_names(sc, *std::get<ast::Stmt::Assign>(s.v).target, 0); break;
        case K::For: {
            const auto& f = std::get<ast::Stmt::For>(s.v);
            if (f.mutable_) member_names(sc, *f.iter, 0);
            break;
        }
        case K::With: member_names(sc, *std::get<ast::Stmt::With>(s.v).mutex, 0); break;
        case K::Unsafe:
        case K::Select: sc.all = true; return;
        default: break;
    }
    ast::for_each_child(
        s, [&](const ast::Expr& x) { scan_expr(sc, x, depth + 1); return false; },
        [&](const ast::Stmt& x) { scan_stmt(sc, x, depth + 1); return false; });
}

}  // namespace

void scan_changed_fields(Lower& lw, const std::vector<Source>& srcs) {
    lw.changed_fields = {};
    lw.changed_owned = {};
    lw.moved_names = {};
    lw.fields_scanned = false;
    if (lw.opts.off("frozenfield")) return;
    std::set<std::string> mut_methods;
    for (const auto& s : srcs)
        for (const auto& f : s.prog.fns)
            if (f.receiver && (f.receiver->mutable_ || f.receiver->moved))
                mut_methods.insert(f.name.substr(f.name.rfind('.') + 1));
    FieldScan sc{lw.changed_fields, lw.changed_owned, lw.moved_names, mut_methods};
    bool owners = !lw.opts.off("fieldowner");
    for (const auto& s : srcs) {
        sc.owners = owners && !s.field_owners.empty() ? &s.field_owners : nullptr;
        for (const auto& f : s.prog.fns) {
            sc.in_method = f.receiver.has_value();
            if (f.body) scan_body(sc, *f.body, 0);
        }
        sc.in_method = false;
        for (const auto& c : s.prog.consts)
            scan_expr(sc, c.value, 0);
    }
    lw.fields_scanned = !sc.all;
}

bool field_changed(const Lower& lw, const std::string& record, const std::string& field) {
    return lw.changed_fields.has(field) || lw.changed_owned.has(record_base(record) + "." + field);
}

bool frozen_path(Lower& lw, const ast::Expr& e) {
    if (!lw.fields_scanned || lw.cells || lw.in_rt) return false;
    const ast::Expr* x = &e;
    while (x->kind() == ast::Expr::Kind::Member || x->kind() == ast::Expr::Kind::Index) {
        if (x->kind() == ast::Expr::Kind::Index) {
            x = &*std::get<ast::Expr::Index>(x->v).recv;
            continue;
        }
        const auto& m = std::get<ast::Expr::Member>(x->v);
        auto r = path_ty(lw, *m.recv);
        if (r && r->tag == TyTag::Struct && !field_changed(lw, r->n, m.name)) return true;
        x = &*m.recv;
    }
    return false;
}

}  // namespace zyl::mir
