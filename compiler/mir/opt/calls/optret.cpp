// Optional results through caller cells: a function that returns a fresh box
// gets a "$out" clone that writes the payload into an 8-byte cell of its
// caller's frame and returns the cell's address, and a caller that only
// tests and unboxes the result calls the clone with a cell of its own. A
// cell is one per call instruction, so a result that reaches a block
// parameter, a return or anything that may keep it calls the plain form.
#include "mir/ir/loops.hpp"
#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/calls/optret.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool in_runtime_optret(const std::string& name) { return text::starts_with(name, "rt."); }

bool qualifies(const Func& f, const NameSet& conv) {
    // Refusing names with '$' keeps a "$out" form from being cloned again. A function without
    // blocks has no entry block to take the cell parameter.
    if (f.name == "main" || f.name.find('$') != std::string::npos || f.blocks.empty()) return false;
    if (!in_runtime_optret(f.name) && f.ret.tag != TyTag::Opt) return false;
    return ob_sites(f, conv) >= 1;
}

}  // namespace

// Both shapes can fill a cell: a one-operand boxing entry becomes a plain store, and a converting
// function is handed the cell. A result is required because the rewritten code defines it as the
// address.
bool ob_site(const Inst& i, const NameSet& conv) {
    if (i.opcode != Opcode::Call || i.dst < 0) return false;
    return (ob_box(i.name) > 0 && i.argc() == 1) || conv.count(i.name) > 0;
}

int64_t ob_sites(const Func& f, const NameSet& conv) {
    Ids counts = ob_counts(f);
    int64_t n = 0;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        int64_t k = ob_result_at(f, int64_t(b), counts);
        if (k >= 0 && ob_site(f.blocks[b].insts[size_t(k)], conv)) ++n;
    }
    return n;
}

// Sites are looked up in f while g is written, so the indices stay valid. Blocks without a site
// are copied unchanged, and a path that returns 0 for none still does.
Func ob_clone(const Func& f, const NameSet& conv) {
    Func g = f;
    g.name = f.name + "$out";
    Ids counts = ob_counts(f);
    // The cell takes the next free value id, so ids already in the body keep their meaning. It is
    // the last parameter of both the function and block 0, matching calls that append their cell
    // as last operand.
    int64_t cell = int64_t(g.vals.size());
    g.vals.push_back(Ty::Int());
    g.names.push_back("out");
    g.blocks[0].params.push_back(cell);
    g.params.push_back(cell);
    g.slot_params += 1;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        int64_t k = ob_result_at(f, int64_t(b), counts);
        if (k < 0 || !ob_site(f.blocks[b].insts[size_t(k)], conv)) continue;
        const Inst& x = f.blocks[b].insts[size_t(k)];
        std::vector<Inst> out;
        for (size_t j = 0; j < f.blocks[b].insts.size(); ++j) {
            if (int64_t(j) != k) {
                out.push_back(f.blocks[b].insts[j]);
                continue;
            }
            // With cell v9, `v5 = rt.box(v3)` becomes `store64(v9, v3)` and then `v5 = copy v9`;
            // v5 keeps its id, so the return needs no change.
            if (int64_t kind = ob_box(x.name); kind > 0 && x.argc() == 1) {
                out.push_back(packed(-1, Opcode::Prim, {cell, x.arg(0)}, 0, 0.0, kind == 1 ? "store64" : "storef", -1));
                out.push_back(packed(x.dst, Opcode::Copy, {cell}, 0, 0.0, "", -1));
            } else {
                // The same cell is passed on, so a chain of such functions writes the payload
                // straight into the outermost caller's cell.
                Ids args = x.operands();
                args.push_back(cell);
                out.push_back(packed(x.dst, Opcode::Call, args, x.imm, x.fimm, x.name + "$out", x.site));
            }
        }
        g.blocks[b].insts = std::move(out);
    }
    return g;
}

// Follows converting results through copies, marks calls whose result is used for more than a test
// or an unboxing, then rewrites the rest. n is taken first: cells made later have ids outside
// these tables.
bool ob_calls(Func& f, const NameSet& conv) {
    size_t n = f.vals.size();
    Ids aliased(n, -1);
    std::vector<bool> nil(n, false), spoilt(n, false);
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (i.dst < 0 || size_t(i.dst) >= n) continue;
            if (i.opcode == Opcode::Const && i.imm == 0) nil[size_t(i.dst)] = true;
            if (i.opcode == Opcode::Call && conv.count(i.name)) {
                aliased[size_t(i.dst)] = i.dst;
                any = true;
            }
        }
    if (!any) return false;
    auto alias = [&](int64_t v) { return v >= 0 && size_t(v) < n ? aliased[size_t(v)] : -1; };
    for (bool changed = true; changed;) {
        changed = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Copy && i.dst >= 0 && size_t(i.dst) < n && aliased[size_t(i.dst)] < 0 &&
                    i.argc() >= 1 && alias(i.arg(0)) >= 0) {
                    aliased[size_t(i.dst)] = alias(i.arg(0));
                    changed = true;
                }
    }
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j) {
                int64_t call = alias(i.arg(j));
                if (call < 0) continue;
                // A copy does no harm by itself, because its result is an alias whose own uses are
                // checked too.
                bool harmless = i.opcode == Opcode::Copy;
                if ((i.opcode == Opcode::Eq || i.opcode == Opcode::Ne) && i.argc() == 2) {
                    // Comparing with a zero constant, on either side, only tests for none; any
                    // other comparison would depend on the address itself.
                    int64_t other = i.arg(1 - j);
                    harmless = other >= 0 && size_t(other) < n && nil[size_t(other)];
                }
                if (i.opcode == Opcode::Call && i.argc() == 1 && j == 0)
                    harmless = i.name == "rt.unbox" || i.name == "rt.unboxf" || i.name == "rt.unbox_bool";
                if (i.opcode == Opcode::Prim && i.argc() == 1 && j == 0)
                    harmless = i.prim == Prim::Load64 || i.prim == Prim::Loadf;
                if (!harmless) spoilt[size_t(call)] = true;
            }
        // A terminator can carry the address into a block parameter, where a later run of the same
        // call could overwrite the cell while the old result is still in use.
        for (int64_t v : b.term.uses())
            if (int64_t call = alias(v); call >= 0) spoilt[size_t(call)] = true;
    }
    int64_t rewritten = 0;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            // The self-alias test holds for converting calls alone, since other calls have -1.
            // Once OB_MAX_CELLS calls are rewritten, a thirteenth keeps its plain form.
            bool take = i.opcode == Opcode::Call && i.dst >= 0 && size_t(i.dst) < n &&
                        aliased[size_t(i.dst)] == i.dst && !spoilt[size_t(i.dst)] && rewritten < OB_MAX_CELLS;
            if (!take) {
                out.push_back(i);
                continue;
            }
            int64_t cell = new_val(f, Ty::Int());
            out.push_back(packed(cell, Opcode::Salloc, {}, 8, 0.0, "", -1));
            Ids args = i.operands();
            args.push_back(cell);
            out.push_back(packed(i.dst, Opcode::Call, args, i.imm, i.fimm, i.name + "$out", i.site));
            ++rewritten;
        }
        b.insts = std::move(out);
    }
    return rewritten > 0;
}

void ob_used(const Func& f, NameSet& used) {
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && text::ends_with(i.name, "$out")) used.insert(i.name);
}

namespace {

// Each function outside the runtime changed by `change` on a copy of its
// own, side by side: `change` reads nothing another call writes.
template <typename Change>
void change_each(Module& m, size_t threads, const Change& change) {
    stack::run_each(m.funcs.size(), threads, [&](size_t k) {
        Func& f = m.funcs[k];
        if (in_runtime_optret(f.name)) return;
        // The change works on a copy that replaces f only when it reports success, so a refused
        // change leaves the function as it was.
        Func g = f;
        if (change(g)) f = std::move(g);
    });
}

}  // namespace

void ob_split_all(Module& m, const NameSet& conv, size_t threads) {
    NameSet current;
    for (const Func& f : m.funcs)
        if (conv.count(f.name) && !in_runtime_optret(f.name) && oq_class(f.ret) > 0) current.insert(f.name);
    // Starts from all candidates and drops those that fail against the current set, until a round
    // drops none. Functions that call each other can therefore stay together, and the last set is
    // consistent with itself.
    for (bool failed = true; failed;) {
        failed = false;
        NameSet next;
        for (const Func& f : m.funcs) {
            if (!current.count(f.name)) continue;
            if (oq_strict(f, current))
                next.insert(f.name);
            else
                failed = true;
        }
        current = std::move(next);
    }
    ClassMap classes;
    for (const Func& f : m.funcs)
        if (current.count(f.name)) classes[f.name] = oq_class(f.ret);
    change_each(m, threads, [&](Func& g) { return oq_split(g, classes); });
}

void optret_convert(Module& m, const OptSwitches& sw) {
    if (sw.off("stack") || sw.off("optret")) return;
    // Instrumented programs keep their functions as written.
    if (sw.instrumented()) return;
    NameSet conv;
    const std::vector<Func>& funcs = m.funcs;
    for (const Func& f : funcs)
        if (qualifies(f, conv)) conv.insert(f.name);
    if (conv.empty()) return;
    // If a returns g() and g returns a fresh box, but a is listed first, the first pass admits
    // only g and the next one admits a. The set only grows, so this ends.
    for (bool added = true; added;) {
        added = false;
        for (const Func& f : funcs)
            if (!conv.count(f.name) && qualifies(f, conv)) {
                conv.insert(f.name);
                added = true;
            }
    }
    if (sw.on("optphi")) ob_split_all(m, conv, sw.threads);

    // The clones are cut before calls are rewritten, so each goes through ob_calls itself below.
    // Calls that already forward a cell are named "$out", which is not in conv, and are left alone
    // there.
    std::vector<Func> forms;
    for (const Func& f : m.funcs)
        if (conv.count(f.name)) forms.push_back(ob_clone(f, conv));
    change_each(m, sw.threads, [&](Func& g) { return ob_calls(g, conv); });
    for (Func& g : forms) {
        if (in_runtime_optret(g.name)) continue;
        Func h = g;
        if (ob_calls(h, conv)) g = std::move(h);
    }

    // Only clones reachable from the module's functions are added. Taking one also marks the
    // clones it calls, so a clone called solely by an untaken clone is dropped.
    NameSet used;
    for (const Func& f : m.funcs) ob_used(f, used);
    std::vector<bool> taken(forms.size(), false);
    for (bool took = true; took;) {
        took = false;
        for (size_t k = 0; k < forms.size(); ++k) {
            if (taken[k] || !used.count(forms[k].name)) continue;
            taken[k] = true;
            took = true;
            ob_used(forms[k], used);
        }
    }
    for (size_t k = 0; k < forms.size(); ++k)
        if (taken[k]) m.funcs.push_back(forms[k]);
}

}  // namespace zyl::mir
