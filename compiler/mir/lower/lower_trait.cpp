// Trait values and the display text of values. An `any` value is a record
// of two words: the implementer's tag (its index among the trait's
// implementers) and the value; a method call on it goes through one
// generated "any." dispatch function per trait method. The text of a
// struct or enum is its own `to_str`, else one generated "text." function
// per type that shows the fields (`P(x: 1, name: "a")`) or the variant.
#include "host/text.hpp"
#include "mir/lower/errors.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/strings.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t ANY_BYTES = 16;

}  // namespace

bool is_trait_decl(const ast::FnDecl& f) { return f.within.kind() == ast::Within::Kind::InTrait; }

// Methods of an impl become methods of the implementing type. The trait's
// own declarations stay in place (other declarations refer to them by
// index) and produce no code.
std::vector<Source> impl_owned(const std::vector<Source>& input) {
    std::vector<Source> out = input;
    for (auto& src : out) {
        ast::Program& p = src.prog;
        for (const auto& im : p.impls)
            for (int64_t m : im.methods)
                if (m >= 0 && m < (int64_t)p.fns.size() && !p.fns[m].owner) p.fns[m].owner = im.target;
    }
    return out;
}

std::string Lower::trait_key(const std::string& name) {
    auto parts = text::split(name, ".");
    if (parts.size() >= 2)
        if (const std::string* mod = this->aliases.find(parts[0])) {
            std::vector<std::string> rest(parts.begin() + 1, parts.end());
            return *mod + "." + text::join(rest, ".");
        }
    return this->prefix + name;
}

void Lower::declare_impls(const ast::Program& prog) {
    for (const auto& t : prog.traits)
        if (!this->trait_impls.has(this->prefix + t.name)) this->trait_impls.set(this->prefix + t.name, {});
    static const OrderedSet builtin{"int", "float", "bool", "str"};
    for (const auto& im : prog.impls) {
        if (im.target.params && !im.target.params->empty()) continue;
        std::string name;
        if (auto k = this->type_key(im.target.name))
            name = *k;
        else if (auto e = this->enum_key(im.target.name))
            name = *e;
        else if (builtin.has(im.target.name))
            name = im.target.name;
        else
            continue;
        std::string tk = this->trait_key(im.trait_name);
        auto list = this->trait_impls.get_or(tk, {});
        list.push_back(name);
        this->trait_impls.set(tk, list);
        this->impl_at.set(tk + " " + name, {im.pos, this->file});
    }
}

std::optional<Ty> Lower::any_type_of(const std::string& name) {
    std::string t = this->trait_key(name);
    if (!this->trait_impls.has(t)) return std::nullopt;
    return Ty::Any(t);
}

Ty Lower::impl_ty(const std::string& name) {
    if (name == "int") return Ty::Int();
    if (name == "float") return Ty::Float();
    if (name == "bool") return Ty::Bool();
    if (name == "str") return Ty::Str();
    if (this->enums.has(name)) return Ty::Enum(name);
    return Ty::Struct(name);
}

int64_t Lower::box_any(const Val& v, const std::string& t, const ast::Pos& pos) {
    std::string name;
    if (tag_in(v.ty, {TyTag::Struct, TyTag::Enum}))
        name = v.ty.n;
    else if (tag_in(v.ty, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str}))
        name = v.ty.name();
    if (name.empty()) {
        this->unsupported(pos, "converting a `" + v.ty.name() + "` to `any " + t + "`");
        return v.id;
    }
    const auto impls = this->trait_impls.get_or(t, {});
    int64_t tag = -1;
    for (size_t k = 0; k < impls.size(); k++)
        if (impls[k] == name) tag = (int64_t)k;
    if (tag < 0) {
        this->unsupported(pos, "converting a `" + name + "` to `any " + t + "`");
        return v.id;
    }
    int64_t inner = v.ty.tag == TyTag::Struct ? this->copy_value(v) : v.id;
    int64_t obj = this->call("rt.obj_new", {this->konst(ANY_BYTES, Ty::Int()), this->konst(RECORD_KIND, Ty::Int())}, Ty::Any(t));
    this->store(obj, 0, this->konst(tag, Ty::Int()));
    this->store(obj, 1, inner);
    return obj;
}

OptVal Lower::any_call(const std::string& t, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos) {
    const auto impls = this->trait_impls.get_or(t, {});
    if (impls.empty()) return this->unsupported(pos, "`." + name + "()` on `any " + t + "`, which nothing implements");
    const Sig* first = this->sigs.find(impls[0] + "." + name);
    if (!first || first->params.empty()) return this->unsupported(pos, "`." + name + "()` on `any " + t + "`");
    std::string key = "any." + t + "." + name;
    if (!this->sigs.has(key)) {
        Sig d = *first;
        d.params[0] = Ty::Any(t);
        this->sigs.set(key, d);
        this->dispatch_fns.set(key, {t, name});
    }
    return this->call_fn(key, name, r, args, pos, pos);
}

// Loads the wrapped value as the implementer's type and calls its method.
void Lower::any_tail(const std::string& tk, const Sig& target, const Ids& ps) {
    Ids args{this->load(ps[0], 1, target.params[0])};
    for (size_t k = 1; k < ps.size(); k++)
        args.push_back(ps[k]);
    int64_t r = this->call(tk, args, target.ret);
    this->finish(return_of(target.ret.is_unit() ? -1 : r));
}

void Lower::gen_dispatch() {
    for (; this->dispatch_next < this->dispatch_fns.size(); this->dispatch_next++) {
        std::string key = this->dispatch_fns.keys()[this->dispatch_next];
        auto [t, name] = *this->dispatch_fns.find(key);
        Sig sig = *this->sigs.find(key);
        Ids ps = this->begin_fn(key, sig.ret, sig.params);
        int64_t tag = this->load(ps[0], 0, Ty::Int());
        const auto impls = this->trait_impls.get_or(t, {});
        for (size_t k = 0; k < impls.size(); k++) {
            std::string tk = impls[k] + "." + name;
            const Sig* target = this->sigs.find(tk);
            if (!target || this->refused.has(tk)) {
                // A trait default the implementer relies on, or a method that
                // failed to declare: the dispatch can't be made, so say so.
                auto at = this->impl_at.get_or(t + " " + impls[k], {ast::Pos{1, 1}, 0});
                int64_t saved = this->file;
                this->note_problem_files();
                this->file = at.second;
                if (!this->refused.has(tk))
                    this->unsupported(at.first, "the trait default `" + name + "` of `" + t + "`, used by `" + impls[k] + "`");
                else
                    this->broken = true;
                this->note_problem_files();
                this->file = saved;
                continue;
            }
            Sig ts = *target;
            if (k + 1 < impls.size()) {
                int64_t yes = this->new_block(), no = this->new_block();
                this->branch(this->op("eq", {tag, this->konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
                this->sealed[yes] = this->sealed[no] = true;
                this->cur = yes;
                this->any_tail(tk, ts, ps);
                this->cur = no;
            } else {
                this->any_tail(tk, ts, ps);
            }
        }
        for (size_t b = 0; b < this->sealed.size(); b++)
            this->sealed[b] = true;
        this->end_fn(key, {1, 1});
    }
    this->gen_texts();
}

void Lower::gen_any_copy(int64_t x, const std::string& t) {
    int64_t tag = this->load(x, 0, Ty::Int());
    int64_t out = this->call("rt.obj_new", {this->konst(ANY_BYTES, Ty::Int()), this->konst(RECORD_KIND, Ty::Int())}, Ty::Any(t));
    this->store(out, 0, tag);
    const auto impls = this->trait_impls.get_or(t, {});
    for (size_t k = 0; k < impls.size(); k++) {
        Ty st = this->impl_ty(impls[k]);
        int64_t no = -1;
        if (k + 1 < impls.size()) {
            int64_t yes = this->new_block();
            no = this->new_block();
            this->branch(this->op("eq", {tag, this->konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
            this->sealed[yes] = this->sealed[no] = true;
            this->cur = yes;
        }
        int64_t inner = this->load(x, 1, st);
        if (st.tag == TyTag::Struct) inner = this->copy_value(Val{inner, st});
        this->store(out, 1, inner);
        this->finish(return_of(out));
        if (no >= 0) this->cur = no;
    }
    this->finish(return_of(out));
    for (size_t b = 0; b < this->sealed.size(); b++)
        this->sealed[b] = true;
}

int64_t Lower::any_text(const std::string& t, const Val& v) {
    const auto impls = this->trait_impls.get_or(t, {});
    int64_t join = this->new_block();
    int64_t res = this->new_value(Ty::Str(), "");
    this->blocks[join].params.push_back(res);
    int64_t tag = this->load(v.id, 0, Ty::Int());
    for (size_t k = 0; k < impls.size(); k++) {
        Ty st = this->impl_ty(impls[k]);
        int64_t no = -1;
        if (k + 1 < impls.size()) {
            int64_t yes = this->new_block();
            no = this->new_block();
            this->branch(this->op("eq", {tag, this->konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
            this->seal(yes);
            this->seal(no);
            this->cur = yes;
        }
        this->jump(join, {this->plain_text(Val{this->load(v.id, 1, st), st})});
        if (no >= 0) this->cur = no;
    }
    if (!done()) this->jump(join, {this->str_value("")});
    this->seal(join);
    this->cur = join;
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
        case TyTag::Ref: return this->text_gap(t.t(), seen);
        case TyTag::Any:
        case TyTag::Struct:
        case TyTag::Enum: {
            std::string key = t.name();
            if (seen.has(key)) return "";
            seen.add(key);
            if (t.tag == TyTag::Any) {
                for (const auto& n : this->trait_impls.get_or(t.n, {}))
                    if (auto g = this->text_gap(this->impl_ty(n), seen); !g.empty()) return g;
                return "";
            }
            if (this->sigs.has(t.n + ".to_str")) return "";
            if (t.tag == TyTag::Struct) {
                for (const auto& [n, ft] : this->structs.get_or(t.n, {}))
                    if (auto g = this->text_gap(ft, seen); !g.empty()) return g;
                return "";
            }
            for (const auto& c : this->enums.get_or(t.n, {}))
                for (const auto& f : c.fields)
                    if (auto g = this->text_gap(f.ty, seen); !g.empty()) return g;
            return "";
        }
        case TyTag::Opt: return this->text_gap(t.t(), seen);
        case TyTag::List:
        case TyTag::Set: return t.e().is_unknown() ? "" : this->text_gap(t.e(), seen);
        case TyTag::Map: {
            if (auto g = this->text_gap(t.k(), seen); !g.empty()) return g;
            return this->text_gap(t.v(), seen);
        }
        case TyTag::Tuple:
            for (const Ty& x : t.ts)
                if (auto g = this->text_gap(x, seen); !g.empty()) return g;
            return "";
        default: return t.name();
    }
}

std::string Lower::text_gap(const Ty& t) {
    OrderedSet seen;
    return this->text_gap(t, seen);
}

int64_t Lower::value_text(const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Str: return this->call("rt.str_quoted", {v.id}, Ty::Str());
        case TyTag::Char: return this->call("rt.char_quoted", {v.id}, Ty::Str());
        default: return is_compound_text(v.ty) ? compound_text(*this, v) : this->plain_text(v);
    }
}

// The text `print` shows for the value; -1 for a type without one.
int64_t Lower::plain_text(const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Int: return this->call("rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Sized: return this->call(v.ty.n == "u64" ? "rt.fmt_u64" : "rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Float: return this->call("rt.fmt_float", {v.id}, Ty::Str());
        case TyTag::Bool: return this->call("rt.fmt_bool", {v.id}, Ty::Str());
        case TyTag::Str: return v.id;
        case TyTag::Char: return this->call("rt.str_char", {v.id}, Ty::Str());
        case TyTag::Struct:
        case TyTag::Enum: {
            std::string own = v.ty.n + ".to_str";
            if (this->sigs.has(own)) return this->call(own, {v.id}, Ty::Str());
            // An error value shows the text it is raised with.
            if (is_error_ty(v.ty))
                if (auto d = display_call(*this, v, {0, 0})) return *d;
            return this->text_fn_for(v.ty.n, v);
        }
        case TyTag::Any: return this->any_text(v.ty.n, v);
        case TyTag::Ref: return this->ref_text_call(v.ty, v.id);
        default: return -1;
    }
}

int64_t Lower::text_fn_for(const std::string& key, const Val& v) {
    std::string name = "text." + key;
    if (!this->sigs.has(name)) {
        this->sigs.set(name, Sig{{v.ty}, Ty::Str(), false});
        this->text_queue.push_back(key);
    }
    return this->call(name, {v.id}, Ty::Str());
}

void Lower::gen_texts() {
    for (; this->text_next < this->text_queue.size(); this->text_next++) {
        std::string key = this->text_queue[this->text_next];
        if (const Ty* rt = this->ref_texts.find("text." + key)) {
            this->gen_ref_text("text." + key, *rt);
            continue;
        }
        bool is_enum = this->enums.has(key);
        Ty t = is_enum ? Ty::Enum(key) : Ty::Struct(key);
        std::string name = "text." + key;
        Ids ps = this->begin_fn(name, Ty::Str(), {t});
        if (std::string gap = this->text_gap(t); !gap.empty()) {
            // Never a call of a function that isn't there: say what is missing.
            this->problem({1, 1}, "not in the native subset yet: the text of a `" + gap + "` inside a `" + key + "`");
            this->end_fn(name, {1, 1});
            continue;
        }
        // The shown type name and the fields, as an error value shows.
        auto r = default_text(*this, key, Val{ps[0], t}, {1, 1});
        this->finish(return_of(r ? *r : this->str_value("")));
        this->end_fn(name, {1, 1});
    }
}


}  // namespace zyl::mir
