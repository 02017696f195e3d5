// Trait values and the display text of values. An `any` value is a record
// of two words: the implementer's tag (its index among the trait's
// implementers) and the value; a method call on it goes through one
// generated "any." dispatch function per trait method. The text of a
// struct or enum is its own `to_str`, else one generated "text." function
// per type that shows the fields (`P(x: 1, name: "a")`) or the variant.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

// Gives each implementer of a trait a number and uses it to box, call, copy and show `any` values.
// The number is a position in the trait's list in `trait_impls`, so the boxing code and the code
// that tests tags must see the same list in the same order; an implementer added after code was
// generated would be unknown to it. Dispatch and text functions are made on demand: the first use
// registers a signature and queues the key, and the bodies are generated later from those queues.
// Dispatchers are generated first, then texts, whose bodies can queue further texts.
constexpr int64_t ANY_BYTES = 16;

}  // namespace

bool is_trait_decl(const ast::FnDecl& f) { return f.within.kind() == ast::Within::Kind::InTrait; }

// Methods of an impl become methods of the implementing type. The trait's
// own declarations stay in place (other declarations refer to them by
// index) and produce no code.
std::vector<Source> impl_owned(const std::vector<Source>& input) {
    // Works on a copy, so the caller's sources keep their functions without the added owners.
    std::vector<Source> out = input;
    for (auto& src : out) {
        ast::Program& p = src.prog;
        // Impl methods are indexes into the program's `fns`. An index out of range is skipped, and
        // a function that already has an owner keeps it.
        for (const auto& im : p.impls)
            for (int64_t m : im.methods)
                if (m >= 0 && m < (int64_t)p.fns.size() && !p.fns[m].owner) p.fns[m].owner = im.target;
    }
    return out;
}

// Builds the full name of a trait as written in this file. With an alias `s` for `geo.shapes`,
// `s.Area` becomes `geo.shapes.Area`; a name whose first part isn't an alias just gets the current
// prefix.
std::string Lower::trait_key(const std::string& name) {
    auto parts = text::split(name, ".");
    if (parts.size() >= 2)
        if (const std::string* mod = aliases.find(parts[0])) {
            std::vector<std::string> rest(parts.begin() + 1, parts.end());
            return *mod + "." + text::join(rest, ".");
        }
    return prefix + name;
}

void Lower::declare_impls(const ast::Program& prog) {
    // A trait is entered even with an empty list, so that `any_type_of` knows it before anything
    // implements it. An existing list is kept, as it may already hold implementers.
    for (const auto& t : prog.traits)
        if (!trait_impls.has(prefix + t.name)) trait_impls.set(prefix + t.name, {});
    static const OrderedSet builtin{"int", "float", "bool", "str"};
    for (const auto& im : prog.impls) {
        // An impl for a type with parameters gets no tag, so it takes no part in `any` values.
        if (im.target.params && !im.target.params->empty()) continue;
        std::string name;
        if (auto k = type_key(im.target.name))
            name = *k;
        else if (auto e = enum_key(im.target.name))
            name = *e;
        else if (builtin.has(im.target.name))
            name = im.target.name;
        else
            continue;
        std::string tk = trait_key(im.trait_name);
        // The position in this list becomes the implementer's tag, so entries may only be
        // appended, never reordered or removed.
        auto list = trait_impls.get_or(tk, {});
        list.push_back(name);
        trait_impls.set(tk, list);
        // Kept for `gen_dispatch`, which reports a problem at the impl rather than at the call.
        impl_at.set(tk + " " + name, {im.pos, file});
    }
}

std::optional<Ty> Lower::any_type_of(const std::string& name) {
    std::string t = trait_key(name);
    if (!trait_impls.has(t)) return std::nullopt;
    return Ty::Any(t);
}

// Turns a name from a `trait_impls` list back into its type. A name that is neither built in nor
// an enum is taken as a struct, so it must only be given names that `declare_impls` stored.
Ty Lower::impl_ty(const std::string& name) {
    if (name == "int") return Ty::Int();
    if (name == "float") return Ty::Float();
    if (name == "bool") return Ty::Bool();
    if (name == "str") return Ty::Str();
    if (enums.has(name)) return Ty::Enum(name);
    return Ty::Struct(name);
}

// With implementers `int` and `m.P`, an `m.P` value becomes the two words 1 and its address. On a
// refusal the unboxed id is returned after the problem is reported, so lowering can carry on.
int64_t Lower::box_any(const Val& v, const std::string& t, const ast::Pos& pos) {
    std::string name;
    if (tag_in(v.ty, {TyTag::Struct, TyTag::Enum}))
        name = v.ty.n;
    else if (tag_in(v.ty, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str}))
        name = v.ty.name();
    if (name.empty()) {
        unsupported(pos, "converting a `" + v.ty.name() + "` to `any " + t + "`");
        return v.id;
    }
    const auto impls = trait_impls.get_or(t, {});
    int64_t tag = -1;
    for (size_t k = 0; k < impls.size(); k++)
        if (impls[k] == name) tag = (int64_t)k;
    if (tag < 0) {
        unsupported(pos, "converting a `" + name + "` to `any " + t + "`");
        return v.id;
    }
    // A struct is copied so that later changes to the original don't show through the box. Other
    // values are stored as the word they are.
    int64_t inner = v.ty.tag == TyTag::Struct ? copy_value(v) : v.id;
    int64_t obj = call("rt.obj_new", {konst(ANY_BYTES, Ty::Int()), konst(RECORD_KIND, Ty::Int())}, Ty::Any(t));
    store(obj, 0, konst(tag, Ty::Int()));
    store(obj, 1, inner);
    return obj;
}

OptVal Lower::any_call(const std::string& t, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos) {
    const auto impls = trait_impls.get_or(t, {});
    if (impls.empty()) return unsupported(pos, "`." + name + "()` on `any " + t + "`, which nothing implements");
    // The first implementer's signature stands for the trait method, with the receiver's type
    // replaced by the `any` type. Argument checks at the call thus follow that signature.
    const Sig* first = sigs.find(impls[0] + "." + name);
    if (!first || first->params.empty()) return unsupported(pos, "`." + name + "()` on `any " + t + "`");
    std::string key = "any." + t + "." + name;
    if (!sigs.has(key)) {
        Sig d = *first;
        d.params[0] = Ty::Any(t);
        // Both entries are needed: `sigs` lets the call be made now, and `dispatch_fns` makes
        // `gen_dispatch` write the body later.
        sigs.set(key, d);
        dispatch_fns.set(key, {t, name});
    }
    return call_fn(key, name, r, args, pos, pos);
}

// Loads the wrapped value as the implementer's type and calls its method.
void Lower::any_tail(const std::string& tk, const Sig& target, const Ids& ps) {
    // Only the receiver is unwrapped; the other arguments pass on in their order.
    Ids args{load(ps[0], 1, target.params[0])};
    for (size_t k = 1; k < ps.size(); k++)
        args.push_back(ps[k]);
    int64_t r = call(tk, args, target.ret);
    finish(return_of(target.ret.is_unit() ? -1 : r));
}

void Lower::gen_dispatch() {
    // `dispatch_next` is a member, so a second run generates only the dispatchers registered since
    // the first.
    for (; dispatch_next < dispatch_fns.size(); dispatch_next++) {
        std::string key = dispatch_fns.keys()[dispatch_next];
        auto [t, name] = *dispatch_fns.find(key);
        Sig sig = *sigs.find(key);
        Ids ps = begin_fn(key, sig.ret, sig.params);
        int64_t tag = load(ps[0], 0, Ty::Int());
        const auto impls = trait_impls.get_or(t, {});
        for (size_t k = 0; k < impls.size(); k++) {
            std::string tk = impls[k] + "." + name;
            const Sig* target = sigs.find(tk);
            if (!target || refused.has(tk)) {
                // A trait default the implementer relies on, or a method that
                // failed to declare: the dispatch can't be made, so say so.
                auto at = impl_at.get_or(t + " " + impls[k], {ast::Pos{1, 1}, 0});
                // `file` points at the impl's file only while the problem is reported, and is put
                // back before the next implementer.
                int64_t saved = file;
                note_problem_files();
                file = at.second;
                if (!refused.has(tk))
                    unsupported(at.first, "the trait default `" + name + "` of `" + t + "`, used by `" + impls[k] + "`");
                else
                    broken = true;
                note_problem_files();
                file = saved;
                continue;
            }
            Sig ts = *target;
            // The last implementer needs no test, since a tag matching none before it must be its
            // own. Three implementers give two comparisons: 0, 1, else 2.
            if (k + 1 < impls.size()) {
                int64_t yes = new_block(), no = new_block();
                branch(op(Opcode::Eq, {tag, konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
                // Each block is reached only from the branch just made, so no further predecessor
                // can come.
                sealed[yes] = sealed[no] = true;
                cur = yes;
                any_tail(tk, ts, ps);
                cur = no;
            } else {
                any_tail(tk, ts, ps);
            }
        }
        for (size_t b = 0; b < sealed.size(); b++)
            sealed[b] = true;
        end_fn(key, {1, 1});
    }
    // Runs after the dispatchers, so texts queued up to this point get their bodies too.
    gen_texts();
}

// Writes into the function already begun by the caller: a new box with the same tag, then one arm
// per implementer that fills the second word and returns.
void Lower::gen_any_copy(int64_t x, const std::string& t) {
    int64_t tag = load(x, 0, Ty::Int());
    int64_t out = call("rt.obj_new", {konst(ANY_BYTES, Ty::Int()), konst(RECORD_KIND, Ty::Int())}, Ty::Any(t));
    store(out, 0, tag);
    const auto impls = trait_impls.get_or(t, {});
    for (size_t k = 0; k < impls.size(); k++) {
        Ty st = impl_ty(impls[k]);
        // Stays -1 for the last implementer, which is emitted without a test.
        int64_t no = -1;
        if (k + 1 < impls.size()) {
            int64_t yes = new_block();
            no = new_block();
            branch(op(Opcode::Eq, {tag, konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
            sealed[yes] = sealed[no] = true;
            cur = yes;
        }
        int64_t inner = load(x, 1, st);
        // Without this copy both boxes would share one struct, and a change through one would show
        // in the other.
        if (st.tag == TyTag::Struct) inner = copy_value(Val{inner, st});
        store(out, 1, inner);
        finish(return_of(out));
        if (no >= 0) cur = no;
    }
    // With no implementers the loop emits nothing, and this is the function's return.
    finish(return_of(out));
    for (size_t b = 0; b < sealed.size(); b++)
        sealed[b] = true;
}

// Emitted inline at the point of use, not as a function: each arm jumps to `join` with its text as
// the block parameter. It uses `plain_text`, so a boxed `str` shows without quotes even inside a
// list.
int64_t Lower::any_text(const std::string& t, const Val& v) {
    const auto impls = trait_impls.get_or(t, {});
    int64_t join = new_block();
    int64_t res = new_value(Ty::Str(), "");
    blocks[join].params.push_back(res);
    int64_t tag = load(v.id, 0, Ty::Int());
    for (size_t k = 0; k < impls.size(); k++) {
        Ty st = impl_ty(impls[k]);
        int64_t no = -1;
        if (k + 1 < impls.size()) {
            int64_t yes = new_block();
            no = new_block();
            branch(op(Opcode::Eq, {tag, konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
            seal(yes);
            seal(no);
            cur = yes;
        }
        jump(join, {plain_text(Val{load(v.id, 1, st), st})});
        if (no >= 0) cur = no;
    }
    // Only an empty implementer list leaves the block open here; the text is then empty.
    if (!done()) jump(join, {str_value("")});
    // Sealed only now, when all arms have made their jumps into it.
    seal(join);
    cur = join;
    return res;
}

// Why a value of this type has no text yet, or "" when it has one. Each
// named type is looked into once, so types that hold themselves end.
std::string Lower::text_gap(const Ty& t, OrderedSet& seen) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Sized:
        case TyTag::Float:
        case TyTag::Bool:
        case TyTag::Str:
        case TyTag::Char: return "";
        case TyTag::Ref: return text_gap(t.t(), seen);
        case TyTag::Any:
        case TyTag::Struct:
        case TyTag::Enum: {
            std::string key = t.name();
            // A repeated type can answer "" because a gap found on the first look ends the whole
            // search at once.
            if (seen.has(key)) return "";
            seen.add(key);
            if (t.tag == TyTag::Any) {
                for (const auto& n : trait_impls.get_or(t.n, {}))
                    if (auto g = text_gap(impl_ty(n), seen); !g.empty()) return g;
                return "";
            }
            // The type's own `to_str` makes its text, so its fields needn't have one.
            if (sigs.has(t.n + ".to_str")) return "";
            if (t.tag == TyTag::Struct) {
                for (const auto& [n, ft] : structs.get_or(t.n, {}))
                    if (auto g = text_gap(ft, seen); !g.empty()) return g;
                return "";
            }
            for (const auto& c : enums.get_or(t.n, {}))
                for (const auto& f : c.fields)
                    if (auto g = text_gap(f.ty, seen); !g.empty()) return g;
            return "";
        }
        case TyTag::Opt: return text_gap(t.t(), seen);
        case TyTag::List:
        // An unknown element type is no gap: a list of it is shown as `[]` without looking at
        // elements.
        case TyTag::Set: return t.e().is_unknown() ? "" : text_gap(t.e(), seen);
        case TyTag::Map: {
            if (auto g = text_gap(t.k(), seen); !g.empty()) return g;
            return text_gap(t.v(), seen);
        }
        case TyTag::Tuple:
            for (const Ty& x : t.ts)
                if (auto g = text_gap(x, seen); !g.empty()) return g;
            return "";
        // The type itself is the gap. For a struct with a list of `Bytes`, the name of `Bytes`
        // comes back through both levels.
        default: return t.name();
    }
}

std::string Lower::text_gap(const Ty& t) {
    OrderedSet seen;
    return text_gap(t, seen);
}

// The nested form of a text: a `str` holding a is shown in quotes here but bare by `plain_text`.
// It can return -1 as `plain_text` does, so callers must test for that or rule it out with
// `text_gap`.
int64_t Lower::value_text(const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Str: return call("rt.str_quoted", {v.id}, Ty::Str());
        case TyTag::Char: return call("rt.char_quoted", {v.id}, Ty::Str());
        default: return is_compound_text(v.ty) ? compound_text(v) : plain_text(v);
    }
}

// The text `print` shows for the value; -1 for a type without one.
int64_t Lower::plain_text(const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Int: return call("rt.fmt_int", {v.id}, Ty::Str());
        // A `u64` above the signed range needs its own formatter, as the signed one would show the
        // largest `u64` as -1.
        case TyTag::Sized: return call(v.ty.n == "u64" ? "rt.fmt_u64" : "rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Float: return call("rt.fmt_float", {v.id}, Ty::Str());
        case TyTag::Bool: return call("rt.fmt_bool", {v.id}, Ty::Str());
        case TyTag::Str: return v.id;
        case TyTag::Char: return call("rt.str_char", {v.id}, Ty::Str());
        case TyTag::Struct:
        case TyTag::Enum: {
            std::string own = v.ty.n + ".to_str";
            // The program's own `to_str` wins, then an error's display text if there is one, then
            // the generated function.
            if (sigs.has(own)) return call(own, {v.id}, Ty::Str());
            // An error value shows the text it is raised with.
            if (is_error_ty(v.ty))
                if (auto d = display_call(v, {0, 0})) return *d;
            return text_fn_for(v.ty.n, v);
        }
        case TyTag::Any: return any_text(v.ty.n, v);
        case TyTag::Ref: return ref_text_call(v.ty, v.id);
        default: return -1;
    }
}

int64_t Lower::text_fn_for(const std::string& key, const Val& v) {
    std::string name = "text." + key;
    if (!sigs.has(name)) {
        // The signature is set before the body exists. A type that holds itself then finds its
        // name while its body is generated, and emits a plain call instead of queueing it again.
        sigs.set(name, Sig{{v.ty}, Ty::Str(), false});
        text_queue.push_back(key);
    }
    return call(name, {v.id}, Ty::Str());
}

void Lower::gen_texts() {
    // The size is read again on each pass, because generating one text can queue the texts of its
    // fields' types.
    for (; text_next < text_queue.size(); text_next++) {
        std::string key = text_queue[text_next];
        // A key such as `ref.int` is no type name; it is recognised through `ref_texts` before the
        // enum or struct lookup.
        if (const Ty* rt = ref_texts.find("text." + key)) {
            gen_ref_text("text." + key, *rt);
            continue;
        }
        bool is_enum = enums.has(key);
        Ty t = is_enum ? Ty::Enum(key) : Ty::Struct(key);
        std::string name = "text." + key;
        Ids ps = begin_fn(name, Ty::Str(), {t});
        // Tested after `begin_fn`, so `end_fn` must close the function on this path as well.
        if (std::string gap = text_gap(t); !gap.empty()) {
            // Never a call of a function that isn't there: say what is missing.
            problem({1, 1}, "not in the native subset yet: the text of a `" + gap + "` inside a `" + key + "`");
            end_fn(name, {1, 1});
            continue;
        }
        // The shown type name and the fields, as an error value shows.
        auto r = default_text(key, Val{ps[0], t}, {1, 1});
        // The empty text keeps the function returning a `str` when `default_text` gives nothing.
        finish(return_of(r ? *r : str_value("")));
        end_fn(name, {1, 1});
    }
}


}  // namespace zyl::mir
