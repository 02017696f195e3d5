// `T.from_json(parse_json(text)?)?` of a record whose `from_json` is derived
// reads the record straight from the text through the reader derived beside
// it (`T.json_direct`, `T.json_direct_list` for `List[T]`): the tree of the
// whole text is never made. The reader reads the text through the tree
// after all where it meets anything it doesn't expect, so the value and
// every failure are those of the written form; so only where every reader
// inside is derived.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The one plain argument of a call, or none.
const ast::Expr* sole_arg(const std::vector<ast::Arg>& args) {
    if (args.size() != 1 || args[0].label || args[0].mutable_ || args[0].moved) return nullptr;
    return &args[0].value;
}

// Whether key's method name is in the file that derived its `from_json`.
bool derived_method(Lower& lw, const std::string& key, const std::string& name) {
    if (!lw.sigs.has(key + "." + name)) return false;
    int64_t f = lw.fn_file.get_or(key + "." + name, -1);
    if (f < 0 || f >= (int64_t)lw.src_paths.size()) return false;
    size_t dot = key.rfind('.');
    std::string bare = dot == std::string::npos ? key : key.substr(dot + 1);
    return lw.src_paths[size_t(f)] == "gen:impl:" + bare + ".FromJson";
}

bool derived_from_json(Lower& lw, const std::string& key) { return derived_method(lw, key, "from_json"); }

bool derived_reader(Lower& lw, const std::string& key, const std::string& name) {
    return derived_from_json(lw, key) && derived_method(lw, key, name) &&
           lw.fn_file.get_or(key + "." + name, -1) == lw.fn_file.get_or(key + ".from_json", -2);
}

// Whether every reader that reading a t calls is derived or the prelude's:
// those only read, so a reader that gives up and reads again through the
// tree can't be seen to have read twice. A `from_json` written by hand may
// print or fail differently; with one inside, the tree is read once.
bool derived_reads(Lower& lw, const std::string& key, bool) { return derived_from_json(lw, key); }

bool derived_all_through(Lower& lw, const Ty& t, OrderedSet& busy, int64_t depth) {
    return json_types_through(lw, t, busy, depth, false, derived_reads);
}

}  // namespace

std::optional<ast::Expr> json_read_direct(Lower& lw, const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || m->name != "from_json" || lw.in_rt || !lw.opts.on("jsonread")) return std::nullopt;
    const ast::Expr* a = sole_arg(m->args);
    const auto* t = a ? std::get_if<ast::Expr::Try>(&a->v) : nullptr;
    const auto* c = t && !t->context ? std::get_if<ast::Expr::Call>(&t->expr->v) : nullptr;
    const auto* f = c ? std::get_if<ast::Expr::Name>(&c->callee->v) : nullptr;
    const ast::Expr* text = c ? sole_arg(c->args) : nullptr;
    if (!f || f->name != "parse_json" || !text || lw.lookup("parse_json")) return std::nullopt;
    // `Item.from_json(...)` or `List[Item].from_json(...)`, or `T.from_json(...)`
    // in an instance whose T is such a type (`load_json`).
    ast::Expr::Name owner;
    std::string name = "json_direct";
    std::optional<std::string> key;
    const auto* n = std::get_if<ast::Expr::Name>(&m->recv->v);
    const Ty* found = n && !lw.lookup(n->name) ? lw.gen.tsubst.find(n->name) : nullptr;
    std::optional<Ty> bound = found ? std::optional<Ty>(*found) : std::nullopt;
    if (bound) {
        owner = *n;
        if (bound->tag == TyTag::List && bound->e().tag == TyTag::Struct) {
            // A name no program writes, bound to the element type.
            owner.name = "#json.elem";
            lw.gen.tsubst.set(owner.name, bound->e());
            name = "json_direct_list";
            key = bound->e().n;
        } else if (bound->tag == TyTag::Struct) {
            key = bound->n;
        } else {
            return std::nullopt;
        }
    } else if (n) {
        owner = *n;
    } else if (const auto* ta = std::get_if<ast::Expr::TypeArgs>(&m->recv->v)) {
        if (ta->name != "List" || ta->args.size() != 1) return std::nullopt;
        const auto* s = std::get_if<ast::TypeShape::Named>(&ta->args[0].shape.v);
        if (!s || !s->args.empty()) return std::nullopt;
        owner = ast::Expr::Name{s->name, ta->pos};
        name = "json_direct_list";
    } else {
        return std::nullopt;
    }
    if (lw.lookup(owner.name)) return std::nullopt;
    ast::Expr recv{owner};
    if (!key) key = lw.struct_key_of(recv);
    if (!key || !derived_reader(lw, *key, name) || !lw.structs.has(*key)) return std::nullopt;
    OrderedSet busy;
    if (!derived_all_through(lw, Ty::Struct(*key), busy, 0)) return std::nullopt;
    ast::Arg arg = m->args[0];
    arg.value = *text;
    return ast::Expr{ast::Expr::Method{recv, name, m->name_pos, {arg}}};
}

}  // namespace zyl::mir
