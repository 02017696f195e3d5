// Stack allocation: a small record whose address never leaves its function
// (it is only read and written through, or handed to callees that only read
// through it) lives in a "salloc" slot of the frame instead of the heap.
// A slot is one per instruction for the whole activation, so a record that
// reaches a block parameter (a later iteration), another object, a runtime
// entry or a return stays on the heap. The collector scans frames word by
// word and ignores addresses outside its heap: a slot's fields keep what
// they point to, and the slot itself is never taken for an object.
#include "mir/opt/calls/stack.hpp"

#include <set>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool in_runtime_stack(const std::string& name) { return text::starts_with(name, "rt."); }

}  // namespace

// A record made only to look a key up: map_find_lent reads it and, unlike
// map_find, leaves its address in no memo, where the next call's slot (the
// same address, other fields) would match it. With keyops the other key
// operations have such forms too; those that put a key in take a heap copy
// of it only then.
const std::string* LentForms::of(const Inst& i, int64_t j) const {
    if (j != 1 || i.opcode != Opcode::Call) return nullptr;
    auto it = form.find(i.name);
    return it == form.end() ? nullptr : &it->second;
}

LentForms lent_forms(bool finds, bool ops) {
    LentForms out;
    if (finds) out.form["rt.map_find"] = "rt.map_find_lent";
    if (ops)
        for (const char* op : {"rt.map_set", "rt.map_set_absent", "rt.map_add", "rt.map_has", "rt.map_at",
                               "rt.map_remove"})
            out.form[op] = std::string(op) + "_lent";
    return out;
}

bool st_through(const Inst& i, int64_t j, const BorrowSums& sum) {
    if ((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && j == 0) return true;
    return i.opcode == Opcode::Call && st_call_borrows(sum, i.name, j);
}

bool st_is_struct(const Ty& t) { return t.tag == TyTag::Struct; }

bool st_call_borrows(const BorrowSums& sum, const std::string& callee, int64_t j) {
    auto it = sum.find(callee);
    return it != sum.end() && j >= 0 && j < int64_t(it->second.size()) && it->second[size_t(j)];
}

bool st_borrowed(const Func& f, int64_t p, const BorrowSums& sum) {
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j) {
                if (i.arg(j) != p) continue;
                bool ok = (i.opcode == Opcode::Load && j == 0) ||
                          (i.opcode == Opcode::Call && st_call_borrows(sum, i.name, j));
                if (!ok) return false;
            }
        for (int64_t v : b.term.uses())
            if (v == p) return false;
    }
    return true;
}

BorrowSums borrow_summaries(const Module& m, bool tuples) {
    BorrowSums sum;
    for (const Func& f : m.funcs) {
        if (in_runtime_stack(f.name) || f.blocks.empty()) continue;
        std::vector<bool> flags;
        for (int64_t p : f.blocks[0].params) {
            const Ty& t = f.vals[size_t(p)];
            flags.push_back(st_is_struct(t) || (tuples && t.tag == TyTag::Tuple));
        }
        sum[f.name] = flags;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const Func& f : m.funcs) {
            auto it = sum.find(f.name);
            if (it == sum.end() || in_runtime_stack(f.name) || f.blocks.empty()) continue;
            std::vector<bool> flags = it->second;
            for (size_t j = 0; j < flags.size(); ++j) {
                if (!flags[j] || st_borrowed(f, f.blocks[0].params[j], sum)) continue;
                flags[j] = false;
                sum[f.name] = flags;
                changed = true;
            }
        }
    }
    return sum;
}

std::map<int64_t, int64_t> st_consts(const Func& f) {
    std::map<int64_t, int64_t> consts;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0) consts[i.dst] = i.imm;
    return consts;
}

int64_t st_record_bytes(const Inst& i, const std::map<int64_t, int64_t>& consts) {
    if (i.opcode != Opcode::Call || i.name != "rt.obj_new" || i.dst < 0 || i.argc() != 2) return 0;
    auto bytes = consts.find(i.arg(0));
    auto kind = consts.find(i.arg(1));
    if (bytes == consts.end() || kind == consts.end() || kind->second != ST_RECORD_KIND) return 0;
    if (bytes->second < 8 || bytes->second > 128 || bytes->second % 8 != 0) return 0;
    return bytes->second;
}

void st_slot_form(Func& f, std::vector<Inst>& out, int64_t s, int64_t bytes) {
    int64_t h = new_val(f, Ty::Int());
    out.push_back(packed(h, Opcode::Const, {}, ST_RECORD_KIND + bytes * 65536, 0.0, "", -1));
    out.push_back(packed(s, Opcode::Salloc, {}, bytes, 0.0, "", -1));
    out.push_back(packed(-1, Opcode::Store, {s, h}, -8, 0.0, "", -1));
}

bool stack_objects(Func& f, const BorrowSums& sum, const LentForms& lent) {
    size_t n = f.vals.size();
    std::map<int64_t, int64_t> consts = st_consts(f);
    std::vector<int64_t> size(n, 0);
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (int64_t bytes = st_record_bytes(i, consts)) {
                size[size_t(i.dst)] = bytes;
                any = true;
            }
    if (!any) return false;

    std::vector<bool> bad(n, false);
    auto sized = [&](int64_t v) { return v >= 0 && size_t(v) < n && size[size_t(v)] > 0; };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j)
                if (sized(i.arg(j)) && !st_through(i, j, sum) && !lent.of(i, j))
                    bad[size_t(i.arg(j))] = true;
        for (int64_t v : b.term.uses())
            if (sized(v)) bad[size_t(v)] = true;
    }

    std::vector<bool> take(n, false);
    int64_t words = 0;
    bool taken = false;
    for (size_t v = 0; v < n; ++v) {
        if (size[v] == 0 || bad[v] || words + st_words(size[v]) > STACK_MAX_WORDS) continue;
        words += st_words(size[v]);
        take[v] = true;
        taken = true;
    }
    if (!taken) return false;

    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size() + 4);
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Call && i.dst >= 0 && size_t(i.dst) < n && take[size_t(i.dst)]) {
                st_slot_form(f, out, i.dst, size[size_t(i.dst)]);
            } else if (const std::string* form = lent.of(i, 1); form && sized(i.arg(1)) && take[size_t(i.arg(1))]) {
                out.push_back(i);
                out.back().name = *form;
            } else {
                out.push_back(i);
            }
        }
        b.insts = std::move(out);
    }
    return true;
}

void stackify(Module& m, const OptSwitches& sw) {
    BorrowSums sum = borrow_summaries(m, sw.on("tuplelend"));
    LentForms lent = lent_forms(sw.on("keylend"), sw.on("keyops"));
    // Only the forms the runtime brought along.
    std::set<std::string> have;
    for (const Func& f : m.funcs)
        if (text::starts_with(f.name, "rt.map_")) have.insert(f.name);
    std::erase_if(lent.form, [&](const auto& kv) { return !have.count(kv.second); });
    size_t count = m.funcs.size();
    for (size_t k = 0; k < count; ++k) {
        if (in_runtime_stack(m.funcs[k].name)) continue;
        Func f = m.funcs[k];
        if (stack_objects(f, sum, lent)) m.funcs[k] = std::move(f);
    }
}

}  // namespace zyl::mir
