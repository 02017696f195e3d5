// `v.to_json().to_text()` (or `.to_str()`, the same text) of a value whose
// JSON form is derived writes the text straight from the value into one
// builder: the tree that `to_json` builds, a few objects for every field, is
// never made. The written text is the tree's: members in field order,
// strings through the same quoting and numbers through `json_num`. An int
// that a JSON number can't hold makes the writer give up, and the tree is
// built after all, so that `to_json` stops the run where it would have.
#include "host/text.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// ±(2^53 - 1): the ints whose JSON numbers are exact.
constexpr int64_t JSON_INT_MAX = 9007199254740991;

std::string bare_name(const std::string& key) {
    size_t dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(dot + 1);
}

// Whether the type's `to_json` is the derived one: its text is a derive's
// file, it gives the prelude's Json, and its body has the built-in derive's
// shape (one `Json.Obj(...)` for a record, one `match` for an enum), which a
// program's own generator of a trait of that name need not have.
bool derived_to_json(Lower& lw, const std::string& key, bool is_enum) {
    const Sig* s = lw.sigs.find(key + ".to_json");
    if (!s || s->ret.tag != TyTag::Enum || s->ret.n != "Json") return false;
    int64_t f = lw.fn_file.get_or(key + ".to_json", -1);
    if (f < 0 || f >= (int64_t)lw.src_paths.size()) return false;
    if (lw.src_paths[size_t(f)] != "gen:impl:" + bare_name(key) + ".ToJson") return false;
    const ast::FnDecl* d = lw.fn_decl.find(key + ".to_json");
    if (!d || !d->body || d->body->size() != 1) return false;
    const auto* ev = std::get_if<ast::Stmt::Eval>(&(*d->body)[0].v);
    if (!ev) return false;
    if (is_enum) return ev->value.kind() == ast::Expr::Kind::Match;
    const auto* m = std::get_if<ast::Expr::Method>(&ev->value.v);
    const auto* n = m ? std::get_if<ast::Expr::Name>(&m->recv->v) : nullptr;
    return m && m->name == "Obj" && n && n->name == "Json";
}

// Whether the text of every value of the type can be written without its
// tree: scalars, `Json`, lists, optionals, maps of str keys and tuples of
// such, and records and enums with derived writers whose fields are such.
bool writable(Lower& lw, const Ty& t, OrderedSet& busy, int64_t depth) {
    return json_types_through(lw, t, busy, depth, true, derived_to_json);
}

int64_t both(Lower& lw, int64_t ok, int64_t more) {
    if (more < 0) return ok;
    if (ok < 0) return more;
    return lw.op(Opcode::Select, {ok, more, lw.konst(0, Ty::Bool())}, Ty::Bool());
}

int64_t put_json(Lower& lw, int64_t b, const Val& v);

// The object members of slots read from obj (field k at word k + skip),
// after the text head; gives the flag that every int fitted (-1: no int).
int64_t put_members(Lower& lw, int64_t b, std::string head, const std::vector<std::pair<std::string, Ty>>& slots,
                    int64_t obj, int64_t skip) {
    int64_t ok = -1;
    for (size_t k = 0; k < slots.size(); k++) {
        head += (k > 0 || head.size() > 1 ? "," : "") + std::string("\"") + slots[k].first + "\":";
        put_const(lw, b, head);
        head.clear();
        ok = both(lw, ok, put_json(lw, b, Val{load(lw, obj, (int64_t)k + skip, slots[k].second), slots[k].second}));
    }
    put_const(lw, b, head + "}");
    return ok;
}

// The loop's carried flags: whether a piece is written (the next one needs
// a comma before it) and whether every int so far fitted.
struct Carried {
    int64_t any = -1;
    int64_t ok = -1;
};

// open, the pieces of 0 .. n-1, close. A piece starts in the loop body with
// the flags so far and gives them after it, in the block it ends in; the
// loop gives the last flag that the ints fitted.
int64_t put_json_loop(Lower& lw, int64_t b, int64_t n, const std::string& open, const std::string& close,
                      const std::function<Carried(int64_t, Carried)>& piece) {
    put_const(lw, b, open);
    int64_t head = lw.new_block();
    int64_t i = lw.new_value(Ty::Int(), "");
    Carried in{lw.new_value(Ty::Bool(), ""), lw.new_value(Ty::Bool(), "")};
    lw.blocks[head].params = {i, in.any, in.ok};
    lw.jump(head, {lw.konst(0, Ty::Int()), lw.konst(0, Ty::Bool()), lw.konst(1, Ty::Bool())});
    lw.cur = head;
    int64_t body = lw.new_block(), exit = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, exit, {});
    lw.seal(body);
    lw.cur = body;
    Carried out = piece(i, in);
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int()), out.any, out.ok});
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
    put_const(lw, b, close);
    return in.ok;
}

// The comma before a piece that is not the first.
void put_comma(Lower& lw, int64_t b, int64_t any) {
    put_str(lw, b, lw.op(Opcode::Select, {any, lw.str_value(","), lw.str_value("")}, Ty::Str()));
}

// A map's entries in order; a removed entry adds nothing, not even a comma.
int64_t put_json_map(Lower& lw, int64_t b, const Val& m) {
    const Ty vt = m.ty.v();
    int64_t n = lw.call("rt.map_used", {m.id}, Ty::Int());
    return put_json_loop(lw, b, n, "{", "}", [&](int64_t i, Carried in) {
        int64_t e = lw.call("rt.map_live", {m.id, i}, Ty::Int());
        int64_t live = lw.new_block(), next = lw.new_block();
        Carried out{lw.new_value(Ty::Bool(), ""), lw.new_value(Ty::Bool(), "")};
        lw.blocks[next].params = {out.any, out.ok};
        lw.branch(lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool()), live, {}, next, {in.any, in.ok});
        lw.seal(live);
        lw.cur = live;
        put_comma(lw, b, in.any);
        int64_t key = table_word(lw, lw.op(Opcode::Add, {e, lw.konst(8, Ty::Int())}, Ty::Int()), Ty::Str());
        lw.call("rt.tb_json_str", {b, key}, Ty::Unit());
        put_const(lw, b, ":");
        int64_t value = table_word(lw, lw.op(Opcode::Add, {e, lw.konst(16, Ty::Int())}, Ty::Int()), vt);
        int64_t fits = put_json(lw, b, Val{value, vt});
        lw.jump(next, {lw.konst(1, Ty::Bool()), both(lw, in.ok, fits)});
        lw.seal(next);
        lw.cur = next;
        return out;
    });
}

// The number text of json_num, written straight into the builder rather
// than made a string first: a record's numbers left a string each behind.
void put_num(Lower& lw, int64_t b, int64_t f) {
    if (lw.opts.on("jsonnum"))
        lw.call("rt.tb_json_num", {b, f}, Ty::Unit());
    else
        put_str(lw, b, lw.call("json_num", {f}, Ty::Str()));
}

// The writer of a record or enum, made once per type.
int64_t put_json_fn(Lower& lw, int64_t b, const Val& v) {
    std::string name = "jsontext." + v.ty.n;
    if (!lw.sigs.has(name)) {
        lw.sigs.set(name, Sig{{builder_ty(), v.ty}, Ty::Bool(), false});
        lw.json_text_tys.set(name, v.ty);
    }
    return call_guarded(lw, name, {b, v.id}, Ty::Bool());
}

// Appends the JSON text of v; gives the flag that every int in it fitted,
// or -1 when it holds no int.
int64_t put_json(Lower& lw, int64_t b, const Val& v) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Int: {
            int64_t f = lw.op(Opcode::Itof, {v.id}, Ty::Float());
            put_num(lw, b, f);
            int64_t hi = lw.op(Opcode::Le, {v.id, lw.konst(JSON_INT_MAX, Ty::Int())}, Ty::Bool());
            int64_t lo = lw.op(Opcode::Ge, {v.id, lw.konst(-JSON_INT_MAX, Ty::Int())}, Ty::Bool());
            return both(lw, hi, lo);
        }
        case TyTag::Float: put_num(lw, b, v.id); return -1;
        case TyTag::Bool:
            put_str(lw, b, lw.op(Opcode::Select, {v.id, lw.str_value("true"), lw.str_value("false")}, Ty::Str()));
            return -1;
        case TyTag::Str: lw.call("rt.tb_json_str", {b, v.id}, Ty::Unit()); return -1;
        case TyTag::Opt: {
            int64_t absent = lw.new_block(), present = lw.new_block(), join = lw.new_block();
            int64_t ok = lw.new_value(Ty::Bool(), "");
            lw.blocks[join].params = {ok};
            lw.branch(lw.op(Opcode::Eq, {v.id, lw.konst(0, Ty::Int())}, Ty::Bool()), absent, {}, present, {});
            lw.seal(absent);
            lw.seal(present);
            lw.cur = absent;
            put_const(lw, b, "null");
            lw.jump(join, {lw.konst(1, Ty::Bool())});
            lw.cur = present;
            int64_t fits = put_json(lw, b, Val{opt_unwrap(lw, v), t.t()});
            lw.jump(join, {fits < 0 ? lw.konst(1, Ty::Bool()) : fits});
            lw.seal(join);
            lw.cur = join;
            return ok;
        }
        case TyTag::Tuple: {
            int64_t ok = -1;
            put_const(lw, b, "[");
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) put_const(lw, b, ",");
                ok = both(lw, ok, put_json(lw, b, Val{load(lw, v.id, (int64_t)k, t.ts[k]), t.ts[k]}));
            }
            put_const(lw, b, "]");
            return ok;
        }
        case TyTag::List: {
            int64_t n = lw.op(Opcode::Len, {v.id}, Ty::Int());
            return put_json_loop(lw, b, n, "[", "]", [&](int64_t i, Carried in) {
                Val x{list_elem_in_range(lw, v.id, i, t.e()), t.e()};
                put_comma(lw, b, in.any);
                return Carried{lw.konst(1, Ty::Bool()), both(lw, in.ok, put_json(lw, b, x))};
            });
        }
        case TyTag::Map: return put_json_map(lw, b, v);
        case TyTag::Enum:
            if (t.n == "Json") {
                put_str(lw, b, lw.call("Json.to_text", {v.id}, Ty::Str()));
                return -1;
            }
            return put_json_fn(lw, b, v);
        default: return put_json_fn(lw, b, v);
    }
}

// The body of a record's or enum's writer: an object of its fields, a
// variant without fields as its name, one with fields as an object whose
// first member "kind" names it.
int64_t put_json_body(Lower& lw, int64_t b, const Val& v) {
    const std::string& k = v.ty.n;
    if (const auto* slots = lw.structs.find(k)) return put_members(lw, b, "{", *slots, v.id, 0);
    const auto& cases = *lw.enums.find(k);
    int64_t join = lw.new_block();
    int64_t ok = lw.new_value(Ty::Bool(), "");
    lw.blocks[join].params = {ok};
    tag_chain(lw, enum_tag(lw, k, v.id), cases.size(), [&](size_t c) {
        const Case& cs = cases[c];
        int64_t fits = -1;
        if (cs.fields.empty()) {
            put_const(lw, b, "\"" + cs.name + "\"");
        } else {
            std::vector<std::pair<std::string, Ty>> slots;
            for (const auto& s : cs.fields) slots.push_back({s.name, s.ty});
            fits = put_members(lw, b, "{\"kind\":\"" + cs.name + "\"", slots, v.id, 1);
        }
        lw.jump(join, {fits < 0 ? lw.konst(1, Ty::Bool()) : fits});
        return true;
    });
    lw.seal(join);
    lw.cur = join;
    return ok;
}

// The writer of a whole `Json` tree, the prelude's own enum.
constexpr const char* TREE_FN = "jsontree.Json";

// The slot of a record's field by name; -1 when it has none.
int64_t slot_of(const std::vector<std::pair<std::string, Ty>>& slots, const std::string& name) {
    for (size_t k = 0; k < slots.size(); k++)
        if (slots[k].first == name) return (int64_t)k;
    return -1;
}

// Whether the enum Json and the record JsonMember have the prelude's shape,
// which the tree's writer reads.
bool prelude_json(Lower& lw) {
    const auto* cases = lw.enums.find("Json");
    const auto* member = lw.structs.find("JsonMember");
    if (!cases || !member || member->size() != 2 || slot_of(*member, "key") < 0 || slot_of(*member, "value") < 0)
        return false;
    static const std::vector<std::pair<const char*, size_t>> want{{"Null", 0}, {"Bool", 1}, {"Num", 1},
                                                                  {"Str", 1},  {"Arr", 1},  {"Obj", 1}};
    if (cases->size() != want.size()) return false;
    for (size_t c = 0; c < want.size(); c++)
        if ((*cases)[c].name != want[c].first || (*cases)[c].fields.size() != want[c].second) return false;
    return true;
}

// A call of the tree's writer, its site at the prelude's Json.to_text: a
// tree too deep for the stack traps there, with the message the prelude's
// writer gave (its recursive call was `self.value(...)`).
void tree_call(Lower& lw, int64_t b, int64_t v) {
    int64_t site = lw.add_site(RULE_CALL, SiteKind::Call, "value", lw.json_tree_pos);
    if (site >= 0) lw.sites[size_t(site)].func = "Json.to_text";
    lw.emit(packed(-1, Opcode::Call, {b, v}, 0, 0.0, TREE_FN, site), Ty::Bool());
}

// The body of the tree's writer: the text the prelude's JsonOut writes,
// every string, key and number put straight into the one builder (the
// prelude's writer made a text of each, quoted strings with escapes
// through a list of pieces, and a list of the pieces of the whole).
void put_tree_body(Lower& lw, int64_t b, const Val& v) {
    const auto& cases = *lw.enums.find("Json");
    const auto& member = *lw.structs.find("JsonMember");
    int64_t join = lw.new_block();
    tag_chain(lw, enum_tag(lw, "Json", v.id), cases.size(), [&](size_t c) {
        const Case& cs = cases[c];
        auto field = [&] { return Val{load(lw, v.id, 1, cs.fields[0].ty), cs.fields[0].ty}; };
        auto element = [&](int64_t i, const Ty& list) { return Val{list_elem_in_range(lw, field().id, i, list.e()), list.e()}; };
        if (cs.name == "Null") {
            put_const(lw, b, "null");
        } else if (cs.name == "Bool") {
            put_str(lw, b, lw.op(Opcode::Select, {field().id, lw.str_value("true"), lw.str_value("false")}, Ty::Str()));
        } else if (cs.name == "Num") {
            put_num(lw, b, field().id);
        } else if (cs.name == "Str") {
            lw.call("rt.tb_json_str", {b, field().id}, Ty::Unit());
        } else {
            const Ty list = cs.fields[0].ty;
            bool obj = cs.name == "Obj";
            int64_t n = lw.op(Opcode::Len, {field().id}, Ty::Int());
            put_json_loop(lw, b, n, obj ? "{" : "[", obj ? "}" : "]", [&](int64_t i, Carried in) {
                Val x = element(i, list);
                put_comma(lw, b, in.any);
                Val item = x;
                if (obj) {
                    const auto& [_, kt] = member[size_t(slot_of(member, "key"))];
                    lw.call("rt.tb_json_str", {b, load(lw, x.id, slot_of(member, "key"), kt)}, Ty::Unit());
                    put_const(lw, b, ":");
                    const Ty& vt = member[size_t(slot_of(member, "value"))].second;
                    item = Val{load(lw, x.id, slot_of(member, "value"), vt), vt};
                }
                tree_call(lw, b, item.id);
                return Carried{lw.konst(1, Ty::Bool()), in.ok};
            });
        }
        lw.jump(join, {});
        return true;
    });
    lw.seal(join);
    lw.cur = join;
}

}  // namespace

bool json_tree_body(Lower& lw, const ast::FnDecl& f, const std::string& key, const std::string& name,
                    const Ids& params) {
    if (key != "Json.to_text" || lw.path != "<prelude>" || lw.in_rt || !lw.opts.on("jsontree") || params.size() != 1 ||
        !prelude_json(lw))
        return false;
    const Ty& t = lw.vals[params[0]];
    if (!lw.sigs.has(TREE_FN)) {
        lw.sigs.set(TREE_FN, Sig{{builder_ty(), t}, Ty::Bool(), false});
        lw.json_text_tys.set(TREE_FN, t);
    }
    lw.json_tree_file = lw.file;
    lw.json_tree_path = lw.path;
    lw.json_tree_pos = f.pos;
    int64_t b = new_builder(lw);
    tree_call(lw, b, params[0]);
    lw.finish(return_of(lw.call("rt.tb_take", {b}, Ty::Str())));
    lw.end_fn(name, f.pos);
    return true;
}

void gen_json_texts(Lower& lw) {
    drain(lw.json_text_tys, lw.json_texts_done, [&](const std::string& name, const Ty& t) {
        Ids ps = lw.begin_fn(name, Ty::Bool(), {builder_ty(), t});
        if (name == TREE_FN) {
            int64_t file = lw.file;
            std::string path = lw.path;
            lw.file = lw.json_tree_file;
            lw.path = lw.json_tree_path;
            put_tree_body(lw, ps[0], Val{ps[1], t});
            lw.finish(return_of(lw.konst(1, Ty::Bool())));
            lw.end_fn(name, lw.json_tree_pos);
            lw.file = file;
            lw.path = path;
            return;
        }
        int64_t ok = put_json_body(lw, ps[0], Val{ps[1], t});
        lw.finish(return_of(ok < 0 ? lw.konst(1, Ty::Bool()) : ok));
        lw.end_fn(name, {1, 1});
    });
}

namespace {

// `r.to_json().name()` of the value r already read, through the tree. The
// value is named "#json...", a name no user writes, which keeps the text
// of this call from being written straight again.
OptVal by_tree(Lower& lw, const ast::Expr::Method& m, const Val& r, const std::string& name, const ast::Pos& npos) {
    lw.push_scope();
    lw.nvars++;
    std::string held = "#json" + std::to_string(lw.nvars);
    lw.declare(held, r.ty, r.id);
    ast::Expr again{ast::Expr::Method{ast::Expr{ast::Expr::Name{held, m.name_pos}}, "to_json", m.name_pos, {}}};
    auto s = lw.lower_method(again, name, npos, {}, Ty::Str());
    lw.pop_scope();
    return s;
}

}  // namespace

std::optional<OptVal> json_text_direct(Lower& lw, const ast::Expr& recv, const std::string& name,
                                       const ast::Pos& npos) {
    const auto* m = std::get_if<ast::Expr::Method>(&recv.v);
    if (!m || m->name != "to_json" || !m->args.empty() || lw.in_rt || !lw.opts.on("jsontext")) return std::nullopt;
    if (const auto* n = std::get_if<ast::Expr::Name>(&m->recv->v); n && text::starts_with(n->name, "#json"))
        return std::nullopt;
    auto t = static_ty(lw, *m->recv);
    OrderedSet busy;
    if (!t || !writable(lw, *t, busy, 0)) return std::nullopt;
    auto r = lw.lower_value(*m->recv, std::nullopt);
    if (!r) return OptVal{};
    r = deref_use(lw, *r, m->name_pos);
    if (!same_ty(r->ty, *t)) return by_tree(lw, *m, *r, name, npos);
    int64_t b = new_builder(lw);
    int64_t fits = put_json(lw, b, *r);
    if (fits < 0) return OptVal{Val{lw.call("rt.tb_take", {b}, Ty::Str()), Ty::Str()}};
    int64_t fast = lw.new_block(), slow = lw.new_block(), join = lw.new_block();
    int64_t res = lw.new_value(Ty::Str(), "");
    lw.blocks[join].params = {res};
    lw.branch(fits, fast, {}, slow, {});
    lw.seal(fast);
    lw.seal(slow);
    lw.cur = fast;
    lw.jump(join, {lw.call("rt.tb_take", {b}, Ty::Str())});
    // The tree after all, where `to_json` stops the run.
    lw.cur = slow;
    auto s = by_tree(lw, *m, *r, name, npos);
    if (!s) return OptVal{};
    if (!lw.done()) lw.jump(join, {s->id});
    lw.seal(join);
    lw.cur = join;
    return OptVal{Val{res, Ty::Str()}};
}

bool json_types_through(Lower& lw, const Ty& t, OrderedSet& busy, int64_t depth, bool str_keys, JsonDerived derived) {
    if (depth > 64) return false;
    auto through = [&](const Ty& u) { return json_types_through(lw, u, busy, depth + 1, str_keys, derived); };
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Float:
        case TyTag::Str:
        case TyTag::Bool: return true;
        case TyTag::Opt:
        case TyTag::List: return through(t.ts[0]);
        case TyTag::Map: return (!str_keys || t.k().tag == TyTag::Str) && through(t.v());
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (!through(e)) return false;
            return true;
        case TyTag::Struct:
        case TyTag::Enum: {
            if (t.tag == TyTag::Enum && t.n == "Json") return true;
            if (busy.has(t.n)) return true;
            if (!derived(lw, t.n, t.tag == TyTag::Enum)) return false;
            busy.add(t.n);
            if (const auto* slots = lw.structs.find(t.n)) {
                for (const auto& [_, ft] : *slots)
                    if (!through(ft)) return false;
                return true;
            }
            const auto* cases = lw.enums.find(t.n);
            if (!cases) return false;
            for (const Case& c : *cases)
                for (const Slot& f : c.fields)
                    if (!through(f.ty)) return false;
            return true;
        }
        default: return false;
    }
}

}  // namespace zyl::mir
