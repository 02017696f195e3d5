// Edits, searches and orderings of in-place lists of records that work on
// the records where they lie: an insert opens room for one record's words,
// a removal closes it, and what a read gives back (an element of `first`,
// `min`, `remove_at`) is a copy of the record, so no record of the list
// ever becomes an object. Each group of methods has its switch word; with
// it off the records are boxed as before.
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

int64_t record_bytes(const Lower& lw, const std::string& s) { return 8 * (int64_t)flat_slots(lw, s).size(); }

Ids record_words(Lower& lw, int64_t at, const std::string& s) {
    const auto slots = flat_slots(lw, s);
    Ids words;
    for (size_t j = 0; j < slots.size(); j++)
        words.push_back(load(lw, at, (int64_t)j, slots[j].second));
    return words;
}

void store_words(Lower& lw, int64_t at, const Ids& words) {
    for (size_t j = 0; j < words.size(); j++)
        store(lw, at, (int64_t)j, words[j]);
}

// `xs.insert(i, v)`: 0 <= i <= len or the insert's trap; v's words are read
// before the room opens, since v may lie in the list itself.
OptVal flat_insert(Lower& lw, const Val& r, const std::string& s, const ast::Pos& pos,
                   const std::vector<ast::Arg>& written, const std::vector<Val>& vs) {
    Ty st = flat_ty(lw, s);
    int64_t src = lw.convert(vs[1], st, pos);
    if (flat_deep(lw, s)) src = lw.copy_if_place(written[1].value, Val{src, st});
    int64_t i = lw.convert(vs[0], Ty::Int(), pos);
    check_insert_index(lw, i, lw.op(Opcode::Len, {r.id}, Ty::Int()), pos);
    Ids words = record_words(lw, src, s);
    const char* entry = flat_has_refs(lw, s) ? "rt.flat_insert_refs" : "rt.flat_insert";
    int64_t at = lw.call(entry, {r.id, i, lw.konst(record_bytes(lw, s), Ty::Int())}, st);
    store_words(lw, at, words);
    return Val{-1, Ty::Unit()};
}

// `xs.remove_at(i)`: the record, bounds-checked, is copied out before the
// records after it close the gap.
OptVal flat_remove_at(Lower& lw, const Val& r, const std::string& s, const ast::Pos& pos, const std::vector<Val>& vs) {
    Ty st = flat_ty(lw, s);
    int64_t i = lw.convert(vs[0], Ty::Int(), pos);
    int64_t at = flat_at(lw, r.id, i, s, lw.bounds_site(pos));
    int64_t out = flat_is_tuple(s) ? new_tuple(lw, record_words(lw, at, s), st).id : copy_value(lw, Val{at, st});
    int64_t eb = record_bytes(lw, s);
    int64_t kind = flat_has_refs(lw, s) ? 32 + eb / 8 : 11;
    lw.call("rt.flat_remove_at", {r.id, i, lw.konst(eb, Ty::Int()), lw.konst(kind, Ty::Int())}, Ty::Unit());
    return Val{out, st};
}

}  // namespace

bool flat_edit_on(const Lower& lw, const std::string& name, size_t n_args) {
    if ((name == "insert" && n_args == 2) || (name == "remove_at" && n_args == 1) ||
        (n_args == 0 && (name == "reverse" || name == "reversed" || name == "clear")) ||
        (name == "extend" && n_args == 1))
        return lw.opts.on("flatedit");
    if (n_args == 0 && (name == "sort" || name == "sorted" || name == "min" || name == "max"))
        return lw.opts.on("flatorder");
    if (n_args == 1 && (name == "contains" || name == "index_of")) return lw.opts.on("flatsearch");
    if (n_args == 0 && (name == "first" || name == "last")) return lw.opts.on("flatfirst");
    if (n_args == 1 && name == "take") return lw.opts.on("flatruns");
    return false;
}

bool flat_gives_copy(const Lower& lw, const std::string& name, size_t n_args) {
    bool read = n_args == 0 && (name == "first" || name == "last" || name == "min" || name == "max");
    return (read || (name == "remove_at" && n_args == 1)) && flat_edit_on(lw, name, n_args);
}

std::string flat_entry(const Lower& lw, const std::string& s, const std::string& base) {
    return "rt.flat_" + base + (flat_has_refs(lw, s) ? "_refs" : "");
}

OptVal flat_runs(Lower& lw, const Val& r, const std::string& s, int64_t n, bool windows) {
    Ty want = Ty::List(r.ty);
    int64_t flag = lw.konst(windows ? 1 : 0, Ty::Int()), eb = lw.konst(record_bytes(lw, s), Ty::Int());
    int64_t v = lw.call(flat_entry(lw, s, "runs"), {r.id, n, flag, eb}, want);
    return Val{flat_deep(lw, s) ? copy_value(lw, Val{v, want}) : v, want};
}

OptVal flat_flatten(Lower& lw, const Val& r, const std::string& s) {
    Ty want = r.ty.e();
    int64_t v = lw.call(flat_entry(lw, s, "flatten"), {r.id, lw.konst(record_bytes(lw, s), Ty::Int())}, want);
    return Val{flat_deep(lw, s) ? copy_value(lw, Val{v, want}) : v, want};
}

OptVal flat_found(Lower& lw, const Val& r, int64_t idx, const std::string& s, const ast::Pos& pos) {
    Ty st = flat_ty(lw, s);
    return found_or_none(lw, idx, Ty::Opt(st), pos, [&]() {
        return Val{copy_value(lw, Val{flat_at(lw, r.id, idx, s, -1), st}), st};
    });
}

OptVal flat_list_edit(Lower& lw, const Val& r, const Ty& e, const std::string& s, const std::string& name,
                      const ast::Pos& pos, const std::vector<ast::Arg>& written, const std::vector<Val>& vs) {
    if (name == "insert") return flat_insert(lw, r, s, pos, written, vs);
    if (name == "remove_at") return flat_remove_at(lw, r, s, pos, vs);
    if (name == "extend") {
        if (!same_ty(vs[0].ty, r.ty))
            return lw.unsupported(pos, "`.extend()` of a `" + vs[0].ty.name() + "` onto a `" + r.ty.name() + "`");
        // The count is taken first: `xs.extend(xs)` appends the records it
        // had, each read again after the pushes before it moved the storage.
        int64_t n = lw.op(Opcode::Len, {vs[0].id}, Ty::Int());
        bool deep = flat_deep(lw, s);
        count_loop(lw, n, [&](int64_t i) { flat_push_copy(lw, r.id, s, flat_at(lw, vs[0].id, i, s, -1), deep); });
        return Val{-1, Ty::Unit()};
    }
    if (name == "take") {
        auto n = int_arg(lw, vs[0], "take", pos);
        if (!n) return std::nullopt;
        Ids texts = trap_texts(lw, rules::code(Rule::type_coll_15), pos);
        int64_t eb = lw.konst(record_bytes(lw, s), Ty::Int());
        int64_t t = lw.call(flat_entry(lw, s, "take"), {r.id, *n, eb, texts[0], texts[1]}, r.ty);
        return Val{flat_deep(lw, s) ? copy_value(lw, Val{t, r.ty}) : t, r.ty};
    }
    if (name == "clear") {
        // No record of an in-place list is its own object to drop.
        lw.call("rt.list_truncate", {r.id, lw.konst(0, Ty::Int())}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (name == "reverse" || name == "reversed") {
        int64_t t = name == "reverse" ? r.id : copy_value(lw, r);
        lw.call("rt.flat_reverse", {t, lw.konst(record_bytes(lw, s), Ty::Int())}, Ty::Unit());
        return name == "reverse" ? Val{-1, Ty::Unit()} : Val{t, r.ty};
    }
    if (name == "first" || name == "last") {
        int64_t n = lw.op(Opcode::Len, {r.id}, Ty::Int());
        int64_t i = name == "first" ? lw.konst(0, Ty::Int()) : lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int());
        int64_t c = lw.op(Opcode::Lt, {lw.konst(0, Ty::Int()), n}, Ty::Bool());
        return flat_found(lw, r, lw.op(Opcode::Select, {c, i, lw.konst(-1, Ty::Int())}, Ty::Int()), s, pos);
    }
    // Searches by the type's equality and orderings by its order read the
    // records where they lie (list_index_eq, the generated sort, the
    // extreme's loop); what they give back is copied out.
    return tuple_list_edit(lw, r, e, name, pos, vs);
}

}  // namespace zyl::mir
