// The program model: outline items of a checked program, with stable ids.
#include <algorithm>
#include <set>
#include <stdexcept>

#include "api/api.hpp"
#include "host/text.hpp"

namespace zyl::api {

// Turns a checked program into a position-ordered list of outline items, each with an id, a
// signature and extra key/value entries. make_api copies the program and its facts and gives each
// function an id; Api::items then walks functions, structs, enums, traits, impls and constants and
// builds an Item for each listed one. Function indexes are the shared key: prog.fns, fn_ids,
// facts.fails and facts.effects all use the same number, so none of them may be reordered alone.
// Methods declared at top level wait in a map until the struct or enum that owns them takes them.
// The all_files and expanded flags are set after make_api and change which lines are listed and
// how impl methods are gathered.
ZYL_COPY_MEMBERS_DEFS(J)

J J::boolean(bool v) {
    J j;
    j.kind = Kind::Bool;
    j.b = v;
    return j;
}
J J::integer(int64_t v) {
    J j;
    j.kind = Kind::Int;
    j.i = v;
    return j;
}
J J::str(std::string v) {
    J j;
    j.kind = Kind::Str;
    j.s = std::move(v);
    return j;
}
J J::arr(std::vector<J> v) {
    J j;
    j.kind = Kind::Arr;
    j.items = std::move(v);
    return j;
}
J J::obj(std::vector<Kv> v) {
    J j;
    j.kind = Kind::Obj;
    j.members = std::move(v);
    return j;
}

Kv kv(std::string key, J val) { return Kv{std::move(key), std::move(val)}; }

J strs(const std::vector<std::string>& xs) {
    std::vector<J> out;
    for (const auto& x : xs) out.push_back(J::str(x));
    return J::arr(std::move(out));
}


int64_t Item::pos_key() const {
    int64_t k = 0;
    // The addition runs only if the multiplication fitted, and either overflow throws instead of
    // returning a wrapped key that would sort wrongly.
    if (__builtin_mul_overflow(line, int64_t(100000), &k) || __builtin_add_overflow(k, col, &k))
        throw std::runtime_error("internal error: outline position key overflows (expr.arith.1)");
    return k;
}

// Ids are made in two passes, because a clash is known only once every short id has been counted.
// If impls of Show and Debug for T both define put, both start as method:T.put and end as
// method:T.Show.put and method:T.Debug.put.
static Api make_api(const ast::Program& prog, const Facts& facts) {
    Api a;
    a.prog = prog;
    a.facts = facts;
    std::map<std::string, int64_t> count;
    for (const auto& f : prog.fns) {
        a.fn_ids.push_back(fn_id(prog, f, false));
        count[a.fn_ids.back()] += 1;
    }
    // Only impl functions get the longer id; another function sharing the short one keeps it. Each
    // step rewrites just its own entry, so the lookup in count still sees the short id.
    for (size_t k = 0; k < prog.fns.size(); ++k)
        if (is_impl(prog.fns[k]) && count[a.fn_ids[k]] >= 2) a.fn_ids[k] = fn_id(prog, prog.fns[k], true);
    return a;
}

Api new_api(const ast::Program& prog, const Facts& facts) { return make_api(prog, facts); }

// Setting all_files makes listed() accept every line below PRELUDE_BASE instead of only the first
// FILE_LINES lines.
Api new_api_of(const ast::Program& prog, const Facts& facts) {
    Api a = make_api(prog, facts);
    a.all_files = true;
    return a;
}

// texts is indexed by the same file number as prog.files, and expanded_methods cuts method bodies
// out of it.
Api new_api_expanded(const ast::Program& prog, const Facts& facts, const std::vector<std::string>& texts) {
    Api a = make_api(prog, facts);
    a.expanded = true;
    a.texts = texts;
    return a;
}

bool is_impl(const ast::FnDecl& f) { return f.within.kind() == ast::Within::Kind::InImpl; }

// The negative test comes before the cast, since a negative index would turn into a huge size_t.
// The reference points into prog and lives no longer than it does.
static const ast::TraitDecl& trait_at(const ast::Program& prog, int64_t k) {
    if (k < 0 || size_t(k) >= prog.traits.size())
        throw std::runtime_error("internal error: trait index out of range in the outline (type.coll.4)");
    return prog.traits[size_t(k)];
}

static const ast::ImplDecl& impl_at(const ast::Program& prog, int64_t k) {
    if (k < 0 || size_t(k) >= prog.impls.size())
        throw std::runtime_error("internal error: impl index out of range in the outline (type.coll.4)");
    return prog.impls[size_t(k)];
}

// A top-level function may still name an owner, as a method written outside any trait or impl.
// Functions inside a trait or impl take the trait's name or the impl's target name, and a bad
// index there throws.
std::optional<std::string> owner_name(const ast::Program& prog, const ast::FnDecl& f) {
    switch (f.within.kind()) {
        case ast::Within::Kind::TopLevel:
            if (f.owner) return f.owner->name;
            return std::nullopt;
        case ast::Within::Kind::InTrait: return trait_at(prog, std::get<ast::Within::InTrait>(f.within.v).index).name;
        case ast::Within::Kind::InImpl: return impl_at(prog, std::get<ast::Within::InImpl>(f.within.v).index).target.name;
    }
    return std::nullopt;
}

// Without an owner the id is fn:name, otherwise method:Owner.name. The qualified flag adds the
// trait name for impl functions and has no effect on others.
std::string fn_id(const ast::Program& prog, const ast::FnDecl& f, bool qualified) {
    auto owner = owner_name(prog, f);
    if (!owner) return "fn:" + f.name;
    if (qualified && is_impl(f))
        return "method:" + *owner + "." + impl_at(prog, std::get<ast::Within::InImpl>(f.within.v).index).trait_name +
               "." + f.name;
    return "method:" + *owner + "." + f.name;
}

// Removes the entry as well as returning it, so whatever is still in the map after all types are
// visited belongs to no listed type. An unknown name gives an empty list.
std::vector<Item> take(std::map<std::string, std::vector<Item>>& methods, const std::string& name) {
    auto it = methods.find(name);
    if (it == methods.end()) return {};
    std::vector<Item> out = std::move(it->second);
    methods.erase(it);
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.pos_key() < b.pos_key(); });
    return out;
}

// Line numbers run across files: in_generated places a file at base + 1 through base + FILE_LINES.
// The default therefore keeps the first such range only.
bool Api::listed(int64_t line) const { return all_files ? line < PRELUDE_BASE : line <= FILE_LINES; }

static std::vector<std::string> clause_texts(const std::vector<ast::Contract>& cs, bool ensures) {
    std::vector<std::string> out;
    for (const auto& c : cs)
        if (c.is_ensures == ensures) out.push_back(c.text);
    return out;
}

// An item's position, kind, name, id and doc.
static Item head(const ast::Pos& pos, std::string kind, std::string name, std::string id,
                 const ast::OptBox<std::string>& doc) {
    Item it;
    it.line = pos.line;
    it.col = pos.col;
    it.kind = std::move(kind);
    it.name = std::move(name);
    it.id = std::move(id);
    if (doc) it.doc = *doc;
    return it;
}

// The index must be valid for both prog.fns and fn_ids; at() throws otherwise, also for a negative
// i, which casts to a huge value. Item::json writes extra entries in the order they are pushed
// here, so moving a push changes the output.
Item Api::fn_item(int64_t i) const {
    const auto& f = prog.fns.at(size_t(i));
    auto owner = owner_name(prog, f);
    Item it = head(f.pos, owner ? "method" : "fn", f.name, fn_ids.at(size_t(i)), f.doc);
    it.signature = signature_text(f);
    // The receiver key exists only on methods; null there means a method that declares no
    // receiver.
    if (owner) it.extra.push_back(kv("receiver", f.receiver ? J::str(receiver_text(*f.receiver)) : J::null()));
    std::vector<J> params;
    for (const auto& p : f.params) {
        std::vector<Kv> m{kv("name", J::str(p.name)), kv("type", J::str(type_text(p.ty))),
                          kv("mut", J::boolean(p.mutable_))};
        if (p.default_) m.push_back(kv("default", J::str(const_value(*p.default_))));
        if (p.moved) m.push_back(kv("move", J::boolean(true)));
        params.push_back(J::obj(std::move(m)));
    }
    it.extra.push_back(kv("params", J::arr(std::move(params))));
    it.extra.push_back(kv("returns", f.ret ? J::str(type_text(*f.ret)) : J::null()));
    // fails_with is left out when the facts have no entry for this function, while effects is
    // always written, as an empty list if the facts are too short.
    if (auto e = facts.fails.find(i); e != facts.fails.end()) it.extra.push_back(kv("fails_with", strs(e->second)));
    it.extra.push_back(kv("effects", size_t(i) < facts.effects.size() ? strs(facts.effects[size_t(i)]) : strs({})));
    auto req = clause_texts(f.contracts, false), ens = clause_texts(f.contracts, true);
    if (!req.empty()) it.extra.push_back(kv("requires", strs(req)));
    if (!ens.empty()) it.extra.push_back(kv("ensures", strs(ens)));
    // An inherits index outside prog.fns is skipped rather than reported. Inherited clauses get
    // their own keys so the text form can mark them apart from the function's own.
    if (f.inherits && *f.inherits >= 0 && size_t(*f.inherits) < prog.fns.size()) {
        const auto& t = prog.fns[size_t(*f.inherits)];
        if (t.within.kind() == ast::Within::Kind::InTrait)
            it.extra.push_back(kv(
                "inherits",
                J::str(trait_at(prog, std::get<ast::Within::InTrait>(t.within.v).index).name + "." + t.name)));
        auto ireq = clause_texts(t.contracts, false), iens = clause_texts(t.contracts, true);
        if (!ireq.empty()) it.extra.push_back(kv("inherited_requires", strs(ireq)));
        if (!iens.empty()) it.extra.push_back(kv("inherited_ensures", strs(iens)));
    }
    // For a trait method, default tells whether the trait supplies a body.
    if (f.within.kind() == ast::Within::Kind::InTrait) it.extra.push_back(kv("default", J::boolean(f.body.has_value())));
    return it;
}

// owner is a type name for struct fields and Enum.Variant for variant fields, so field r of
// Shape.Circle gets the id field:Shape.Circle.r.
static Item field_item(const ast::Field& f, const std::string& owner) {
    Item it = head(f.pos, "field", f.name, "field:" + owner + "." + f.name, f.doc);
    it.signature = f.name + " " + type_text(f.ty);
    it.extra.push_back(kv("type", J::str(type_text(f.ty))));
    return it;
}

// Each mark carries its own trailing space, so the result can be put straight before struct or
// enum, as in "error unique struct".
static std::string type_marks(bool is_error, bool is_unique) {
    return std::string(is_error ? "error " : "") + (is_unique ? "unique " : "");
}

// Tells whether pos lies in the file generated for this impl. The impl's own line and column
// identify the record, and the first match decides. The range excludes base itself: with base 2000
// the first line inside is 2001.
bool Api::in_generated(const ast::ImplDecl& im, const ast::Pos& pos) const {
    for (const auto& g : prog.generated) {
        if (g.impl_pos.line != im.pos.line || g.impl_pos.col != im.pos.col) continue;
        if (g.file < 0 || size_t(g.file) >= prog.files.size()) return false;
        int64_t base = prog.files[size_t(g.file)].base;
        return base < pos.line && pos.line <= base + FILE_LINES;
    }
    return false;
}

std::optional<ast::Generated> generated_of(const Api& model, const ast::ImplDecl& im) {
    for (const auto& g : model.prog.generated)
        if (g.impl_pos.line == im.pos.line && g.impl_pos.col == im.pos.col) return g;
    return std::nullopt;
}

// Methods written by hand come first in impl order, followed by the generated ones in line order.
// Generated functions are found by scanning all of prog.fns by position, not through im.methods.
// Unlike impl_methods, this skips an invalid method index instead of throwing.
std::vector<Item> Api::expanded_methods(const ast::ImplDecl& im) const {
    std::vector<Item> out;
    for (int64_t m : im.methods)
        if (m >= 0 && size_t(m) < prog.fns.size() && !in_generated(im, prog.fns[size_t(m)].pos)) out.push_back(fn_item(m));
    auto g = generated_of(*this, im);
    if (!g) return out;
    // A file number out of range gives base 0, but in_generated then returns false for every
    // function, so made stays empty and the base is not used.
    int64_t base = g->file >= 0 && size_t(g->file) < prog.files.size() ? prog.files[size_t(g->file)].base : 0;
    std::vector<std::string> lines;
    if (g->file >= 0 && size_t(g->file) < texts.size()) lines = text::lines(texts[size_t(g->file)]);
    std::vector<size_t> made;
    for (size_t i = 0; i < prog.fns.size(); ++i)
        if (in_generated(im, prog.fns[i].pos)) made.push_back(i);
    // The slicing below ends each method where the next one starts, so the functions must be in
    // line order first.
    std::stable_sort(made.begin(), made.end(),
                     [&](size_t a, size_t b) { return prog.fns[a].pos.line < prog.fns[b].pos.line; });
    for (size_t n = 0; n < made.size(); ++n) {
        const auto& pos = prog.fns[made[n]].pos;
        int64_t start = pos.line - base;
        int64_t end = n + 1 < made.size() ? prog.fns[made[n + 1]].pos.line - base : int64_t(lines.size()) + 1;
        // A generated text shorter than its positions gives the lines it has.
        std::vector<std::string> slice;
        for (int64_t k = start - 1; k < end - 1 && k < int64_t(lines.size()); ++k)
            if (k >= 0) slice.push_back(lines[size_t(k)]);
        Item it = fn_item(int64_t(made[n]));
        // The item shows its line within the generated text, not the program-wide one. Its id and
        // column stay as fn_item set them.
        it.line = start;
        std::string at = "gen:impl:" + g->label + ":" + std::to_string(start) + ":" + std::to_string(pos.col);
        it.extra.push_back(kv("origin", J::obj({kv("kind", J::str("derive")), kv("impl", J::str("impl:" + g->label)),
                                                 kv("generator", J::str("fn:" + g->generator)), kv("at", J::str(at))})));
        it.extra.push_back(kv("text", J::str(text::trim_end(text::join(slice, "\n")) + "\n")));
        out.push_back(std::move(it));
    }
    return out;
}

// Takes the entries by value and returns the full list, so the caller must assign the result back.
// Outside the expanded model the list comes back unchanged.
std::vector<Kv> derived_by(const Api& model, const ast::ImplDecl& im, std::vector<Kv> extra) {
    if (!model.expanded) return extra;
    if (auto g = generated_of(model, im)) {
        extra.push_back(kv("derived_by", J::str("fn:" + g->generator)));
        return extra;
    }
    // An impl with no methods and no generated record is marked built-in only when its trait is a
    // non-derive trait declared at or past PRELUDE_BASE.
    if (im.methods.empty())
        for (const auto& t : model.prog.traits)
            if (t.name == im.trait_name && !t.derive && t.pos.line >= PRELUDE_BASE) {
                extra.push_back(kv("derived_by", J::str("built-in")));
                break;
            }
    return extra;
}

// The plain outline leaves generated methods out, and an invalid index is an internal error.
std::vector<Item> Api::impl_methods(const ast::ImplDecl& im) const {
    if (expanded) return expanded_methods(im);
    std::vector<Item> out;
    for (int64_t m : im.methods) {
        if (m < 0 || size_t(m) >= prog.fns.size())
            throw std::runtime_error("internal error: impl method index out of range in the outline (type.coll.4)");
        if (in_generated(im, prog.fns[size_t(m)].pos)) continue;
        out.push_back(fn_item(m));
    }
    return out;
}

std::vector<Item> Api::items() const {
    // Holds the names of unlisted types too. A listed method on such a type goes into methods, is
    // never taken by its type, and comes out at the top level near the end.
    std::set<std::string> types;
    for (const auto& s : prog.structs) types.insert(s.name);
    for (const auto& e : prog.enums) types.insert(e.name);
    std::vector<Item> out;
    std::map<std::string, std::vector<Item>> methods;
    for (size_t i = 0; i < prog.fns.size(); ++i) {
        const auto& f = prog.fns[i];
        // Trait and impl functions are skipped here because they appear under their trait or impl.
        if (!listed(f.pos.line) || f.within.kind() != ast::Within::Kind::TopLevel) continue;
        auto owner = owner_name(prog, f);
        if (owner && types.count(*owner)) methods[*owner].push_back(fn_item(int64_t(i)));
        else out.push_back(fn_item(int64_t(i)));
    }
    for (const auto& s : prog.structs) {
        if (!listed(s.pos.line)) continue;
        Item it = head(s.pos, "struct", s.name, "type:" + s.name, s.doc);
        it.signature = type_marks(s.is_error, s.is_unique) + "struct " + s.name + generics_text(s.generics);
        it.extra.push_back(kv("error", J::boolean(s.is_error)));
        if (s.is_unique) it.extra.push_back(kv("unique", J::boolean(true)));
        std::vector<std::string> inv;
        for (const auto& c : s.invariants) inv.push_back(c.text);
        if (!inv.empty()) it.extra.push_back(kv("invariants", strs(inv)));
        Group fields{"fields", {}};
        for (const auto& f : s.fields) fields.items.push_back(field_item(f, s.name));
        it.groups.push_back(std::move(fields));
        it.groups.push_back(Group{"methods", take(methods, s.name)});
        out.push_back(std::move(it));
    }
    for (const auto& e : prog.enums) {
        if (!listed(e.pos.line)) continue;
        Item it = head(e.pos, "enum", e.name, "type:" + e.name, e.doc);
        it.signature = type_marks(e.is_error, e.is_unique) + "enum " + e.name + generics_text(e.generics);
        it.extra.push_back(kv("error", J::boolean(e.is_error)));
        if (e.is_unique) it.extra.push_back(kv("unique", J::boolean(true)));
        Group variants{"variants", {}};
        for (const auto& v : e.variants) {
            Item vi = head(v.pos, "variant", v.name, "variant:" + e.name + "." + v.name, v.doc);
            vi.signature = v.name;
            Group fields{"fields", {}};
            // A variant with fields shows them in its signature, as in Circle(r Float), while one
            // without gets the bare name. The fields group is added either way, so the JSON key is
            // present even when empty.
            if (!v.fields.empty()) {
                std::vector<std::string> parts;
                for (const auto& f : v.fields) parts.push_back(f.name + " " + type_text(f.ty));
                vi.signature += "(" + text::join(parts, ", ") + ")";
                for (const auto& f : v.fields) fields.items.push_back(field_item(f, e.name + "." + v.name));
            }
            vi.groups.push_back(std::move(fields));
            variants.items.push_back(std::move(vi));
        }
        it.groups.push_back(std::move(variants));
        it.groups.push_back(Group{"methods", take(methods, e.name)});
        out.push_back(std::move(it));
    }
    for (const auto& t : prog.traits) {
        if (!listed(t.pos.line)) continue;
        Item it = head(t.pos, "trait", t.name, "trait:" + t.name, t.doc);
        it.signature = "trait " + t.name;
        Group ms{"methods", {}};
        for (int64_t m : t.methods) ms.items.push_back(fn_item(m));
        it.groups.push_back(std::move(ms));
        out.push_back(std::move(it));
    }
    for (const auto& im : prog.impls) {
        if (!listed(im.pos.line)) continue;
        Item it = head(im.pos, "impl", im.trait_name + " for " + im.target.name,
                       "impl:" + im.target.name + "." + im.trait_name, {});
        it.signature = "impl " + im.trait_name + " for " + im.target.name +
                       (im.target.params ? generics_text(*im.target.params) : "");
        it.extra.push_back(kv("trait", J::str("trait:" + im.trait_name)));
        it.extra.push_back(kv("type", J::str("type:" + im.target.name)));
        it.extra = derived_by(*this, im, std::move(it.extra));
        it.groups.push_back(Group{"methods", impl_methods(im)});
        out.push_back(std::move(it));
    }
    for (const auto& c : prog.consts) {
        if (!listed(c.pos.line)) continue;
        Item it = head(c.pos, "const", c.name, "const:" + c.name, c.doc);
        it.signature = c.name + " := " + const_value(c.value);
        out.push_back(std::move(it));
    }
    // std::map iterates its keys in ascending byte order.
    for (auto& [name, items] : methods)
        for (auto& it : items) out.push_back(std::move(it));
    // The list was built kind by kind, so sorting restores source order. Items at the same
    // position keep the order in which they were added. Nested groups are not touched.
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.pos_key() < b.pos_key(); });
    return out;
}

}  // namespace zyl::api
