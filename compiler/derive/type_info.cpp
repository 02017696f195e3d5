// The description of a struct or enum that every generator receives.
#include <algorithm>

#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

// Turns parsed declarations into the TypeInfo that generators work from. type_info finds a struct
// or enum by its bare name, the part after the last dot, and field_infos describes its fields,
// rendering each type with show_type and dropping the declaring module's prefix with unqualify.
// The `modules` and `progs` vectors run in parallel: the same index means the same module. The
// remaining lookups tell whether a module declares a free function and which fields of a struct
// have defaults.
std::string last(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Gives the same answer as comparing last(name) with `want`, without building a string. For
// `app.Point` the tail starts at 4 and has 5 characters, so `Point` matches; a `want` containing a
// dot can't.
bool last_is(const std::string& name, const std::string& want) {
    size_t dot = name.rfind('.');
    size_t from = dot == std::string::npos ? 0 : dot + 1;
    return name.size() - from == want.size() && name.compare(from, want.size(), want) == 0;
}

namespace {

// Types from the parser are already bounded; the cap keeps a hand-built
// tree from recursing without end.
constexpr int64_t MAX_TYPE_DEPTH = 256;

// Declared ahead because show_list and show_at call each other.
std::string show_at(const ast::TypeRef& t, int64_t depth);

// Elements are rendered one level deeper, so nesting through argument lists counts towards the
// depth cap as well.
std::string show_list(const std::vector<ast::TypeRef>& ts, const std::string& sep, int64_t depth) {
    std::vector<std::string> parts;
    for (auto& t : ts) parts.push_back(show_at(t, depth + 1));
    return text::join(parts, sep);
}

std::string show_at(const ast::TypeRef& t, int64_t depth) {
    // Past the cap the rest of the type is cut to `_`, so the text stays finite but no longer
    // spells the full type.
    if (depth > MAX_TYPE_DEPTH) return "_";
    using K = ast::TypeShape::Kind;
    const auto& v = t.shape.v;
    switch (t.shape.kind()) {
    case K::Named: {
        auto& n = std::get<ast::TypeShape::Named>(v);
        if (n.args.empty()) return n.name;
        return n.name + "[" + show_list(n.args, ", ", depth) + "]";
    }
    case K::Optional:
        return show_at(*std::get<ast::TypeShape::Optional>(v).inner, depth + 1) + "?";
    // The four forms are `int ! A | B` with both parts, `!int` with a result alone, `! A` with
    // errors alone, and a bare `!`. The test for both has to come first, or the error list would
    // be dropped.
    case K::Fallible: {
        auto& f = std::get<ast::TypeShape::Fallible>(v);
        std::string errs = f.errors ? show_list(*f.errors, " | ", depth) : "";
        if (f.ok && f.errors) return show_at(**f.ok, depth + 1) + " ! " + errs;
        if (f.ok) return "!" + show_at(**f.ok, depth + 1);
        if (f.errors) return "! " + errs;
        return "!";
    }
    case K::AnyTrait:
        return "any " + std::get<ast::TypeShape::AnyTrait>(v).trait_name;
    case K::RefTo:
        return "ref " + show_at(*std::get<ast::TypeShape::RefTo>(v).inner, depth + 1);
    case K::PtrTo:
        return "*" + show_at(*std::get<ast::TypeShape::PtrTo>(v).inner, depth + 1);
    case K::FnType: {
        auto& f = std::get<ast::TypeShape::FnType>(v);
        std::string out = "fn(" + show_list(f.params, ", ", depth) + ")";
        if (f.ret) out += " " + show_at(**f.ret, depth + 1);
        return out;
    }
    case K::TupleType:
        return "(" + show_list(std::get<ast::TypeShape::TupleType>(v).elems, ", ", depth) + ")";
    }
    return "";
}

// These characters before a match mean it is the tail of a longer name or path, not the module
// itself.
bool keeps_prefix(char32_t c) { return text::is_alpha(c) || text::is_ascii_digit(c) || c == U'_' || c == U'.'; }

}  // namespace

std::string show_type(const ast::TypeRef& t) { return show_at(t, 0); }

// With module `geo`, `List[geo.Point]` becomes `List[Point]`, while `mygeo.Point` stays whole
// because a letter precedes the match.
std::string unqualify(const std::string& text_in, const std::string& module) {
    // Without this, the prefix would be a lone dot and dots would be cut out of other qualified
    // names.
    if (module.empty()) return text_in;
    const std::string prefix = module + ".";
    std::string out;
    std::string rest = text_in;
    size_t at;
    while ((at = rest.find(prefix)) != std::string::npos) {
        bool keep = false;
        if (at > 0) {
            // Step back to the start of the code point before the match.
            size_t b = at - 1;
            while (b > 0 && (static_cast<unsigned char>(rest[b]) & 0xC0) == 0x80) b--;
            // Decoding a whole code point lets a non-ASCII letter count as part of a name; its
            // last byte alone wouldn't show that.
            size_t i = b;
            keep = keeps_prefix(text::decode(rest, i));
        }
        out += rest.substr(0, at);
        if (keep) out += prefix;
        // Moves past the match whether or not it was kept, so each round shortens `rest` and the
        // loop ends.
        rest = rest.substr(at + prefix.size());
    }
    return out + rest;
}

std::vector<FieldInfo> field_infos(const ast::Program& program, const std::vector<ast::Field>& fields,
                                   const std::string& module) {
    std::vector<FieldInfo> out;
    for (auto& f : fields) {
        // `public_` holds line numbers, so a field is public when the line it is declared on is
        // listed.
        bool pub = std::find(program.public_.begin(), program.public_.end(), f.pos.line) != program.public_.end();
        out.push_back(field_info(f, module, pub));
    }
    return out;
}

FieldInfo field_info(const ast::Field& f, const std::string& module, bool public_) {
    FieldInfo fi;
    fi.name = f.name;
    fi.type_text = unqualify(show_type(f.ty), module);
    fi.public_ = public_;
    fi.doc = f.doc.value_or("");
    return fi;
}

namespace {

std::vector<std::string> param_names(const std::vector<ast::GenericParam>& gs) {
    std::vector<std::string> out;
    for (auto& g : gs) out.push_back(g.name);
    return out;
}

}  // namespace

// Returns nullopt if no program declares the name. If modules `a` and `b` both declare Point and
// `b` asks, the one in `a` is taken first and then replaced; if `c` asks, the first one found
// stays.
std::optional<TypeInfo> type_info(const std::vector<std::string>& modules,
                                  const std::vector<ast::Program>& progs, const std::string& name,
                                  const std::string& module) {
    // Candidates as (program, index); one in the asking module wins over an
    // earlier one elsewhere.
    auto mod_of = [&](size_t k) { return k < modules.size() ? modules[k] : std::string(); };
    std::optional<std::pair<size_t, size_t>> st, en;
    for (size_t k = 0; k < progs.size(); k++) {
        std::string mod = mod_of(k);
        for (size_t i = 0; i < progs[k].structs.size(); i++)
            if (last(progs[k].structs[i].name) == name &&
                (!st || (mod == module && mod_of(st->first) != module)))
                st = {k, i};
        for (size_t i = 0; i < progs[k].enums.size(); i++)
            if (last(progs[k].enums[i].name) == name && (!en || (mod == module && mod_of(en->first) != module)))
                en = {k, i};
    }
    TypeInfo t;
    t.name = name;
    t.id = "type:" + name;
    // A struct wins over an enum of the same name, even when the enum is in the asking module.
    if (st) {
        auto& p = progs[st->first];
        auto& s = p.structs[st->second];
        // This is the declaring module, which may differ from the asking one, and its prefix is
        // the one removed from the field types.
        t.module = mod_of(st->first);
        t.kind = TypeKind::Struct;
        t.is_error = s.is_error;
        t.params = param_names(s.generics);
        t.fields = field_infos(p, s.fields, t.module);
        return t;
    }
    if (en) {
        auto& p = progs[en->first];
        auto& e = p.enums[en->second];
        t.module = mod_of(en->first);
        t.kind = TypeKind::Enum;
        t.is_error = e.is_error;
        t.params = param_names(e.generics);
        for (auto& v : e.variants) t.variants.push_back(VariantInfo{v.name, field_infos(p, v.fields, t.module)});
        return t;
    }
    return std::nullopt;
}

// The name is compared whole, and functions with an owner are passed over, so a method of the same
// name doesn't count.
bool declares_fn(const std::vector<std::string>& modules, const std::vector<ast::Program>& progs,
                 const std::string& module, const std::string& name) {
    for (size_t k = 0; k < progs.size() && k < modules.size(); k++) {
        // Goes on after a module without a match, so a module listed twice is searched in both
        // places.
        if (modules[k] != module) continue;
        for (auto& f : progs[k].fns)
            if (f.name == name && !f.owner) return true;
    }
    return false;
}

// An empty list means the struct exists but has no defaults; nullopt means this program doesn't
// declare it.
std::optional<std::vector<std::string>> defaulted_fields(const ast::Program& p, const std::string& name) {
    for (auto& s : p.structs)
        if (last_is(s.name, name)) {
            std::vector<std::string> out;
            for (auto& f : s.fields)
                if (f.default_) out.push_back(f.name);
            return out;
        }
    return std::nullopt;
}

// The first program that declares the struct decides, even if its list is empty. An unknown struct
// also gives an empty list, so callers can't tell the two apart.
std::vector<std::string> defaulted_fields(const std::vector<ast::Program>& progs, const std::string& name) {
    for (auto& p : progs)
        if (auto out = defaulted_fields(p, name)) return *out;
    return {};
}

}  // namespace zyl::derive
