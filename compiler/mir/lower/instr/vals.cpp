// Function-level instrumentation: the entry calls of "calls" and "tests",
// and the value-trace frames of "values" and "verbose", whose describer
// functions "vd.N" print a frame's variables in a trap's frame line.
#include "host/num.hpp"
#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/traps.hpp"

namespace zyl::mir {

namespace {

// At most this many variables are spilled; a frame has one more slot.
constexpr size_t VALS_CAP = 32;

// The receiver comes first, so that label i belongs to parameter i.
std::vector<std::string> entry_labels(const ast::FnDecl& f) {
    std::vector<std::string> labels;
    if (f.receiver) labels.push_back("self");
    for (const auto& p : f.params) labels.push_back(p.name);
    return labels;
}

// The ending of the rt.instr_arg_ entry that takes such a value: a Char goes to rt.instr_arg_int.
// An empty result makes instr_call leave the argument out.
std::string arg_kind(const Ty& t) {
    if (t.tag == TyTag::Int || t.tag == TyTag::U8 || t.tag == TyTag::Char) return "int";
    if (t.tag == TyTag::Bool) return "bool";
    if (t.tag == TyTag::Str) return "str";
    return "";
}

// The number after the last `#` of a variable's key: `x#7` gives 7. A key without a readable
// number gives 0, which sorts first and counts as an entry variable in vals_spill.
int64_t decl_no(const std::string& key) {
    size_t h = key.rfind('#');
    if (h == std::string::npos) return 0;
    return num::parse_int(key.substr(h + 1)).value_or(0);
}

// Names with a space, `$` or dot, and the plain `_`, are kept out of the value frames.
bool own_temp(const std::string& name) {
    return name == "_" || name.find_first_of(" $.") != std::string::npos;
}

}  // namespace

void instr_call(Lower& lw, const ast::FnDecl& f, const std::vector<Ty>& tys, const Ids& params) {
    auto& in = lw.instr;
    // Under "tests" these functions get no value frame and no trace events either, because the
    // return comes before all three parts.
    if (in.tests && (lw.fn_name == "main" || text::starts_with(lw.fn_name, "zyl_"))) return;
    if (!instr_gate(lw)) return;
    if (in.vals) {
        in.sp = lw.call(in.verbose ? "rt.vals_enter_verbose" : "rt.vals_enter", {}, Ty::Int());
        in.frame_fn = lw.fn_name;
        // Variables numbered up to this count exist at entry; vals_spill tells parameters from
        // later locals by it.
        in.entry_vars = lw.nvars;
    }
    if (in.trace) {
        trace_call(lw, f, tys, params);
        trace_entry_requires(lw, f);
    }
    if (in.calls) {
        int64_t name = lw.str_value(lw.fn_name);
        int64_t line = lw.konst(f.pos.line, Ty::Int());
        int64_t col = lw.konst(f.pos.col, Ty::Int());
        lw.call("rt.instr_call", {name, line, col}, Ty::Unit());
        std::vector<std::string> labels = entry_labels(f);
        for (size_t i = 0; i < std::min(labels.size(), std::min(params.size(), tys.size())); i++) {
            std::string kind = arg_kind(tys[i]);
            if (kind.empty()) continue;
            lw.call("rt.instr_arg_" + kind, {lw.str_value(labels[i]), params[i]}, Ty::Unit());
        }
        lw.call("rt.instr_call_end", {}, Ty::Unit());
    }
}

// Runs before a statement of the function that owns the frame, and stores the variables then in
// scope, with the address of a describer that knows their names and types. Each run adds a
// description of its own, since the scope may differ from one statement to the next.
void vals_spill(Lower& lw) {
    auto& in = lw.instr;
    OrderedMap<std::string, std::string> seen;
    // One key is kept per name, the one from the last scope that holds it, so a shadowed variable
    // isn't shown beside the one that hides it.
    for (const auto& scope : lw.scopes)
        for (const auto& [name, key] : scope.entries()) seen.set(name, key);
    struct Pair {
        int64_t n;
        std::string key;
        std::string name;
    };
    std::vector<Pair> order;
    for (const auto& [name, key] : seen.entries()) {
        if (own_temp(name)) continue;
        const Ty* t = lw.var_ty.find(key);
        if (!t || !vals_printable(*t, lw)) continue;
        Pair p{decl_no(key), key, name};
        auto at = order.begin();
        while (at != order.end() && at->n <= p.n) ++at;
        // Keeps the list sorted by declaration number, with equal numbers in the order met: 3, 1,
        // 2 ends as 1, 2, 3. The cap below thus drops the latest declarations first.
        order.insert(at, p);
    }
    ValsDesc d;
    std::vector<std::string> keys;
    for (const auto& p : order) {
        if (d.names.size() == VALS_CAP) break;
        // As the list is sorted, the entry variables are its first `np` names; gen_describers
        // relies on that to place the closing parenthesis.
        if (p.n <= in.entry_vars) d.np++;
        d.names.push_back(p.name);
        d.tys.push_back(*lw.var_ty.find(p.key));
        keys.push_back(p.key);
    }
    in.descs.push_back(d);
    // The index in `descs` is the describer's number. The function is only named here;
    // gen_describers makes it later under the same number.
    std::string name = "vd." + std::to_string(in.descs.size() - 1);
    int64_t fa = lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, name, -1), Ty::Int());
    // Slot 0 holds the describer and slot k + 1 holds variable k, so 32 variables fill 33 slots.
    // gen_describers loads with the same offsets.
    store(lw, in.sp, 0, fa);
    for (size_t k = 0; k < keys.size(); k++) store(lw, in.sp, (int64_t)k + 1, lw.read_var(keys[k], lw.cur));
}

namespace {

// Appends code before the return of every block that ends in one; the code
// may branch, so the return moves to the block it ends in.
template <class F>
void before_returns(Lower& lw, F&& add) {
    // The blocks are collected before anything is added, so a return that moves to a new block
    // isn't handled twice.
    std::vector<int64_t> rets;
    for (int64_t b = 0; b < (int64_t)lw.blocks.size(); b++)
        if (lw.closed[b] && lw.blocks[b].term.kind == TermKind::Return) rets.push_back(b);
    for (int64_t b : rets) {
        // The return is saved and the block reopened before `add` emits into it; finish then puts
        // the return on whichever block is current afterwards.
        Term t = lw.blocks[b].term;
        lw.closed[b] = false;
        lw.blocks[b].term = Term{};
        lw.cur = b;
        add(t.value);
        lw.finish(t);
    }
}

}  // namespace

void instr_end(Lower& lw) {
    auto& in = lw.instr;
    // Does nothing for a function other than the one that set up the frame or the call event.
    if (in.frame_fn.empty() || in.frame_fn != lw.fn_name) return;
    if (in.trace) {
        in.frame_fn = "";
        // The return events go in before the vals_leave calls, and the second pass finds the
        // returns where the first moved them. At run time the event is printed first and the value
        // frame left after it.
        trace_returns(lw);
    }
    if (in.sp < 0) return;
    in.sp = -1;
    in.frame_fn = "";
    before_returns(lw, [&](int64_t) { lw.call("rt.vals_leave", {}, Ty::Unit()); });
}

void trace_returns(Lower& lw) {
    before_returns(lw, [&](int64_t value) {
        auto& in = lw.instr;
        std::string name = plain_name(lw.fn_name);
        lw.call("rt.tr_ret_open", {}, Ty::Unit());
        say(lw, in.tjson ? "{\"api\":1,\"trace\":\"return\",\"fn\":\"" + name + "\",\"depth\":" : name + " returned ");
        if (in.tjson) {
            lw.call("rt.tr_depth_out", {}, Ty::Unit());
            say(lw, ",\"value\":\"");
        }
        const Ty& r = lw.ret;
        // A failing return carries no value of the result type: only words
        // that print from any bits are shown there.
        bool any_bits = r.tag == TyTag::Int || r.tag == TyTag::Bool || r.tag == TyTag::Float || r.tag == TyTag::Char;
        // A negative value id means that the return carries no value.
        if (value < 0 || r.is_unit())
            say(lw, "()");
        else if (flat_printable(r, lw) && (!lw.fails || any_bits))
            trace_value(lw, Val{value, r}, {});
        else
            say(lw, "\u2026");
        say(lw, in.tjson ? "\"}\n" : "\n");
        lw.call("rt.tr_ret_done", {}, Ty::Unit());
    });
}

void gen_describers(Lower& lw) {
    auto& in = lw.instr;
    if (in.descs_made == in.descs.size()) return;
    // `d` below refers into this copy, so it doesn't depend on `in.descs` staying in place while
    // functions are lowered.
    std::vector<ValsDesc> descs = in.descs;
    bool keep_rt = lw.in_rt;
    lw.in_rt = false;
    // Starts after the describers already made, so a repeated call adds only the new ones.
    for (size_t n = in.descs_made; n < descs.size(); n++) {
        in.descs_made = n + 1;
        const ValsDesc& d = descs[n];
        std::string name = "vd." + std::to_string(n);
        Ids ps = lw.begin_fn(name, Ty::Unit(), {Ty::Int()});
        int64_t frame = ps[0];
        say(lw, "(");
        for (size_t k = 0; k < d.names.size(); k++) {
            // With names a, b, x and `np` 2, the frame prints as `(a = 1, b = 2); x = 3`; in
            // verbose mode x goes on an indented line of its own after the parenthesis.
            bool param = (int64_t)k < d.np;
            if (param)
                say(lw, (k > 0 ? ", " : "") + d.names[k] + " = ");
            else if (in.verbose)
                say(lw, std::string(k == (size_t)d.np ? ")" : "") + "\n      " + d.names[k] + " = ");
            else
                say(lw, std::string(k == (size_t)d.np ? "); " : ", ") + d.names[k] + " = ");
            describe(lw, Val{load(lw, frame, (int64_t)k + 1, d.tys[k]), d.tys[k]}, {});
        }
        // With no locals the loop never closed the parenthesis; an empty frame prints as `()`.
        if ((int64_t)d.names.size() == d.np) say(lw, ")");
        lw.finish(return_of(-1));
        lw.end_fn(name, {});
    }
    lw.in_rt = keep_rt;
}

}  // namespace zyl::mir
