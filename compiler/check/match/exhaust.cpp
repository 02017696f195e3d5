// Exhaustiveness and usefulness of `match` arms over pattern shapes: a
// matrix of rows is specialised by a constructor or reduced to its default
// rows, as in Maranget's usefulness algorithm.
#include <algorithm>

#include "check/checker.hpp"
#include "check/match/exhaust.hpp"
#include "check/match/nested.hpp"
#include "check/match/patterns.hpp"
#include "check/match/patterns_ops.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Decides whether a row of pattern shapes matches some value that earlier rows leave over, and
// writes sample values that no row matches. np_useful and np_missing both work on the first
// column: heads gathers its constructor keys, complete compares them with the type's full set, and
// the walk recurses on spec_rows or default_rows until no column is left. Rows and the type list
// must keep equal width, so the joined helpers swap the first column in both. irrefutable stands
// apart: a tuple or struct shape passes if all its parts do, an alternative list if one does.
bool irrefutable(const NCov& s) {
    switch (s.kind) {
        case NCov::Kind::Wild: return true;
        case NCov::Kind::Con:
            return (s.key == "rec" || s.key == "()") && std::all_of(s.args.begin(), s.args.end(), irrefutable);
        case NCov::Kind::Or: return std::any_of(s.args.begin(), s.args.end(), irrefutable);
    }
    return false;
}

// A wildcard adds no key, since it names no constructor and must not make a column look complete.
// Keys are kept once, in the order first seen.
static void head_keys(const NCov& s, std::vector<std::string>& out) {
    if (s.kind == NCov::Kind::Con) {
        if (std::find(out.begin(), out.end(), s.key) == out.end()) out.push_back(s.key);
    } else if (s.kind == NCov::Kind::Or) {
        for (const auto& a : s.args) head_keys(a, out);
    }
}

std::vector<std::string> heads(const std::vector<NRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) head_keys(r[0], out);
    return out;
}

static NRow rest_of(const NRow& r) { return NRow(r.begin() + 1, r.end()); }

// Keeps a row only if its first shape can match the constructor `key`, and puts that constructor's
// fields in place of the column. With key `v0` and arity 1, the row [v0(i1), _] becomes [i1, _],
// and [v1, _] is dropped.
static void spec_row(const NCov& first, const NRow& rest, const std::string& key, size_t arity, std::vector<NRow>& out) {
    NRow row;
    switch (first.kind) {
        // One wildcard becomes `arity` of them, or the row would be narrower than the others; with
        // arity 0 the column just vanishes.
        case NCov::Kind::Wild: row.assign(arity, NCov::wild()); break;
        case NCov::Kind::Con:
            if (first.key != key) return;
            row = first.args;
            break;
        case NCov::Kind::Or:
            for (const auto& a : first.args) spec_row(a, rest, key, arity, out);
            return;
    }
    row.insert(row.end(), rest.begin(), rest.end());
    out.push_back(std::move(row));
}

std::vector<NRow> spec_rows(const std::vector<NRow>& rows, const std::string& key, size_t arity) {
    std::vector<NRow> out;
    for (const auto& r : rows) spec_row(r[0], rest_of(r), key, arity, out);
    return out;
}

// Constructor rows are dropped because they can't match a value whose constructor is absent from
// the column; an alternative list gives one row for each wildcard in it.
static void default_row(const NCov& first, const NRow& rest, std::vector<NRow>& out) {
    if (first.kind == NCov::Kind::Wild) out.push_back(rest);
    else if (first.kind == NCov::Kind::Or)
        for (const auto& a : first.args) default_row(a, rest, out);
}

std::vector<NRow> default_rows(const std::vector<NRow>& rows) {
    std::vector<NRow> out;
    for (const auto& r : rows) default_row(r[0], rest_of(r), out);
    return out;
}

// These keys must be spelled as npat, nvariant and nstruct spell them in shapes. No value means
// the type can't be listed, as with integers, so only a wildcard can cover it.
std::optional<std::vector<std::string>> ctors(const Checker& c, const Ty& t) {
    std::vector<std::string> out;
    if (t.is(K::Enum)) {
        for (size_t k = 0; k < c.prog.enums[size_t(t.index)].variants.size(); ++k) out.push_back("v" + std::to_string(k));
        return out;
    }
    if (t.is(K::Bool)) return std::vector<std::string>{"true", "false"};
    if (t.is(K::Tuple)) return std::vector<std::string>{"()"};
    if (t.is(K::Struct)) return std::vector<std::string>{"rec"};
    return std::nullopt;
}

bool complete(const Checker& c, const Ty& t, const std::vector<std::string>& keys) {
    auto cs = ctors(c, t);
    if (!cs) return false;
    return std::all_of(cs->begin(), cs->end(),
                       [&](const std::string& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); });
}

// Turns a key back into field types, in the order of the shape's arguments. Literals, ranges and
// bools have no fields and give an empty list.
std::vector<Ty> ctor_types(const Checker& c, const Ty& t, const std::string& key) {
    if (t.is(K::Enum)) {
        size_t n = c.prog.enums[size_t(t.index)].variants.size();
        for (size_t k = 0; k < n; ++k)
            if (key == "v" + std::to_string(k)) return variant_fields(c, t, int64_t(k));
        return {};
    }
    if (t.is(K::Tuple)) return t.args;
    if (t.is(K::Struct)) return struct_fields(c, t);
    return {};
}

static std::vector<Ty> joined_types(std::vector<Ty> first, const std::vector<Ty>& types) {
    first.insert(first.end(), types.begin() + 1, types.end());
    return first;
}

static NRow joined_row(NRow first, const NRow& q) {
    first.insert(first.end(), q.begin() + 1, q.end());
    return first;
}

bool np_useful(Checker& c, const std::vector<NRow>& rows, const NRow& q, const std::vector<Ty>& types) {
    // With no columns left, one remaining row is enough to cover everything `q` matches.
    if (q.empty()) return rows.empty();
    WalkDepth g(c.depth);
    if (c.depth > WALK_DEPTH_LIMIT) {
        // Answering true past the limit keeps the caller from reporting an arm as unreachable on
        // an unfinished test.
        c.gap("a pattern too wide to test");
        return true;
    }
    const NCov& first = q[0];
    switch (first.kind) {
        case NCov::Kind::Con: {
            size_t n = first.args.size();
            auto args = ctor_types(c, types[0], first.key);
            // An ill-typed or unknown value can give a different field count than the shape has;
            // unknown types then keep the type list as wide as the row.
            if (args.size() != n) args.assign(n, unknown_ty());
            return np_useful(c, spec_rows(rows, first.key, n), joined_row(first.args, q), joined_types(args, types));
        }
        case NCov::Kind::Or:
            for (const auto& a : first.args)
                if (np_useful(c, rows, joined_row({a}, q), types)) return true;
            return false;
        case NCov::Kind::Wild: {
            // If the column names every constructor, `_` is useful when it is useful under at
            // least one of them. Otherwise a value with an unnamed constructor exists, and only
            // the default rows can cover that.
            auto hs = heads(rows);
            if (!complete(c, types[0], hs))
                return np_useful(c, default_rows(rows), rest_of(q), std::vector<Ty>(types.begin() + 1, types.end()));
            auto cs = ctors(c, types[0]);
            for (const auto& k : *cs) {
                auto args = ctor_types(c, types[0], k);
                NRow wilds(args.size(), NCov::wild());
                if (np_useful(c, spec_rows(rows, k, args.size()), joined_row(wilds, q), joined_types(args, types)))
                    return true;
            }
            return false;
        }
    }
    return false;
}

// Each result holds one text per column. For a bool column with the single row [true], the default
// rows are empty, the recursion returns one empty witness, and the answer is [false].
std::vector<std::vector<std::string>> np_missing(Checker& c, const std::vector<NRow>& rows, const std::vector<Ty>& types,
                                                          size_t max) {
    std::vector<std::vector<std::string>> out;
    if (types.empty()) {
        if (rows.empty()) out.push_back({});
        return out;
    }
    WalkDepth g(c.depth);
    if (c.depth > WALK_DEPTH_LIMIT) {
        c.gap("a pattern too wide to test");
        return out;
    }
    const Ty& t = types[0];
    std::vector<Ty> rest(types.begin() + 1, types.end());
    auto hs = heads(rows);
    auto cs = ctors(c, t);
    if (complete(c, t, hs)) {
        for (const auto& k : *cs) {
            auto args = ctor_types(c, t, k);
            size_t n = args.size();
            auto ws = np_missing(c, spec_rows(rows, k, n), joined_types(args, types), max - out.size());
            for (const auto& w : ws) {
                // The first n texts belong to the constructor's fields and fold into one; the rest
                // already stand for the later columns.
                std::vector<std::string> row{ctor_text(c, t, k, std::vector<std::string>(w.begin(), w.begin() + int64_t(n)))};
                row.insert(row.end(), w.begin() + int64_t(n), w.end());
                out.push_back(std::move(row));
                if (out.size() >= max) return out;
            }
        }
        return out;
    }
    auto ws = np_missing(c, default_rows(rows), rest, max);
    if (ws.empty()) return out;
    std::vector<std::string> hts;
    // With no constructor named, or none that can be listed, `_` is the plainest witness;
    // otherwise each unnamed constructor is shown with blank fields.
    if (hs.empty() || !cs) {
        hts.push_back("_");
    } else {
        for (const auto& k : *cs)
            if (std::find(hs.begin(), hs.end(), k) == hs.end())
                hts.push_back(ctor_text(c, t, k, std::vector<std::string>(ctor_types(c, t, k).size(), "_")));
    }
    for (const auto& h : hts)
        for (const auto& w : ws) {
            std::vector<std::string> row{h};
            row.insert(row.end(), w.begin(), w.end());
            out.push_back(std::move(row));
            if (out.size() >= max) return out;
        }
    return out;
}

std::string ctor_text(const Checker& c, const Ty& t, const std::string& key, const std::vector<std::string>& args) {
    auto join = [](const std::vector<std::string>& xs) {
        std::string s;
        for (size_t k = 0; k < xs.size(); ++k) s += (k ? ", " : "") + xs[k];
        return s;
    };
    if (t.is(K::Enum)) {
        const auto& en = c.prog.enums[size_t(t.index)];
        for (size_t k = 0; k < en.variants.size(); ++k) {
            if (key != "v" + std::to_string(k)) continue;
            if (args.empty()) return en.name + "." + en.variants[k].name;
            return en.variants[k].name + "(" + join(args) + ")";
        }
        return key;
    }
    if (t.is(K::Tuple)) return "(" + join(args) + ")";
    if (t.is(K::Struct)) {
        const auto& sd = c.prog.structs[size_t(t.index)];
        std::vector<std::string> parts;
        for (size_t j = 0; j < args.size() && j < sd.fields.size(); ++j)
            if (args[j] != "_") parts.push_back(sd.fields[j].name + ": " + args[j]);
        if (parts.empty()) return "_";
        return sd.name + "(" + join(parts) + ")";
    }
    return key;
}

}  // namespace zyl::check
