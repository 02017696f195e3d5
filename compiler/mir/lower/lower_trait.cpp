// The display text of struct and enum values: a type's own `to_str` when
// it declares one, else one generated "text." function per type that
// shows the fields (`P(x: 1, name: "a")`) or the variant (`Circle(r: 2.0)`).
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Why a value of this type has no text yet, or "" when it has one.
std::string Lower::text_gap(const Ty& t, int64_t depth) {
    if (depth > 64) return "";
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Sized:
        case TyTag::Float:
        case TyTag::Bool:
        case TyTag::Str:
        case TyTag::Char: return "";
        case TyTag::Struct:
        case TyTag::Enum: {
            if (sigs.has(t.n + ".to_str")) return "";
            if (t.tag == TyTag::Struct) {
                for (const auto& [n, ft] : structs.get_or(t.n, {}))
                    if (auto g = text_gap(ft, depth + 1); !g.empty()) return g;
                return "";
            }
            for (const auto& c : enums.get_or(t.n, {}))
                for (const auto& f : c.fields)
                    if (auto g = text_gap(f.ty, depth + 1); !g.empty()) return g;
            return "";
        }
        default: return t.name();
    }
}

int64_t Lower::value_text(const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Str: return call("rt.str_quoted", {v.id}, Ty::Str());
        case TyTag::Char:
            return call("rt.str_cat3", {str_value("'"), call("rt.str_char", {v.id}, Ty::Str()), str_value("'")},
                        Ty::Str());
        default: return plain_text(v);
    }
}

// The text `print` shows for the value; -1 for a type without one.
int64_t Lower::plain_text(const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Int: return call("rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Sized: return call(v.ty.n == "u64" ? "rt.fmt_u64" : "rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Float: return call("rt.fmt_float", {v.id}, Ty::Str());
        case TyTag::Bool: return call("rt.fmt_bool", {v.id}, Ty::Str());
        case TyTag::Str: return v.id;
        case TyTag::Char: return call("rt.str_char", {v.id}, Ty::Str());
        case TyTag::Struct:
        case TyTag::Enum: {
            std::string own = v.ty.n + ".to_str";
            if (sigs.has(own)) return call(own, {v.id}, Ty::Str());
            return text_fn_for(v.ty.n, v);
        }
        default: return -1;
    }
}

int64_t Lower::text_fn_for(const std::string& key, const Val& v) {
    std::string name = "text." + key;
    if (!sigs.has(name)) {
        sigs.set(name, Sig{{v.ty}, Ty::Str(), false});
        text_queue.push_back(key);
    }
    return call(name, {v.id}, Ty::Str());
}

namespace {

int64_t concat(Lower& lw, const Ids& parts) {
    int64_t s = parts[0];
    for (size_t k = 1; k < parts.size(); k++)
        s = lw.call("rt.str_cat", {s, parts[k]}, Ty::Str());
    return s;
}

}  // namespace

// Name, then each field as `name: text` between parentheses.
int64_t Lower::fields_text(const std::string& head, int64_t obj, const std::vector<Slot>& fields, int64_t base) {
    if (fields.empty()) return str_value(head);
    Ids parts{str_value(head + "(")};
    for (size_t k = 0; k < fields.size(); k++) {
        parts.push_back(str_value((k ? ", " : "") + fields[k].name + ": "));
        parts.push_back(value_text(Val{load(obj, (int64_t)k + base, fields[k].ty), fields[k].ty}));
    }
    parts.push_back(str_value(")"));
    return concat(*this, parts);
}

void Lower::gen_texts() {
    for (; text_next < text_queue.size(); text_next++) {
        std::string key = text_queue[text_next];
        bool is_enum = enums.has(key);
        Ty t = is_enum ? Ty::Enum(key) : Ty::Struct(key);
        std::string name = "text." + key;
        Ids ps = begin_fn(name, Ty::Str(), {t});
        if (std::string gap = text_gap(t, 0); !gap.empty()) {
            // Never a call of a function that isn't there: say what is missing.
            problem({1, 1}, "not in the native subset yet: the text of a `" + gap + "` inside a `" + key + "`");
            end_fn(name, {1, 1});
            continue;
        }
        if (!is_enum) {
            std::vector<Slot> fields;
            for (const auto& [n, ft] : structs.get_or(key, {}))
                fields.push_back(Slot{n, ft});
            finish(return_of(fields_text(key, ps[0], fields, 0)));
        } else {
            const auto cases = enums.get_or(key, {});
            int64_t tag = enum_tag(key, ps[0]);
            for (size_t k = 0; k < cases.size(); k++) {
                int64_t hit = new_block(), next = new_block();
                branch(op("eq", {tag, konst((int64_t)k, Ty::Int())}, Ty::Bool()), hit, {}, next, {});
                seal(hit);
                seal(next);
                cur = hit;
                finish(return_of(fields_text(cases[k].name, ps[0], cases[k].fields, 1)));
                cur = next;
            }
            // A tag outside the declared range has no name.
            finish(return_of(str_value("")));
        }
        end_fn(name, {1, 1});
    }
}

void Lower::gen_dispatch() { gen_texts(); }

}  // namespace zyl::mir
