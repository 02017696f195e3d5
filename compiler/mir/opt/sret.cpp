// Returns through a caller slot: a function that returns a record it
// allocated and only filled takes the record's storage as a last parameter,
// and each caller passes a slot: a stack slot when the result stays in the
// caller and the frame budget allows, a heap record otherwise. A slot is
// one per call instruction, so a result that reaches a block parameter,
// another object, a call that keeps it or a return gets a heap slot.
#include <set>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/stack.hpp"

namespace zyl::mir {

namespace {

bool in_runtime_sret(const std::string& name) { return text::starts_with(name, "rt."); }

}  // namespace

int64_t sret_size(const Func& f, const std::map<std::string, int64_t>& known) {
    // Tuples are records too: a function returning a pair fills the slot.
    if (!st_is_struct(f.ret) && f.ret.tag != TyTag::Tuple) return 0;
    std::map<int64_t, int64_t> consts = st_consts(f);
    std::map<int64_t, int64_t> allocs;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (int64_t bytes = st_record_bytes(i, consts)) allocs[i.dst] = bytes;
    std::set<int64_t> returned;
    int64_t bytes = 0;
    // A call of a function that fills a slot of the same size, whose result
    // is returned as it is, fills this function's slot instead.
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.dst >= 0 && known.count(i.name)) allocs[i.dst] = known.at(i.name);
    for (const Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return) continue;
        auto it = allocs.find(b.term.value);
        if (b.term.value < 0 || it == allocs.end()) return 0;
        if (bytes != 0 && it->second != bytes) return 0;
        bytes = it->second;
        returned.insert(b.term.value);
    }
    if (returned.empty()) return 0;
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j)
                if (returned.count(i.arg(j)) &&
                    !((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && j == 0))
                    return 0;
        if (b.term.kind == TermKind::Return) continue;
        for (int64_t v : b.term.uses())
            if (returned.count(v)) return 0;
    }
    return bytes;
}

void sret_callee(Func& f) {
    std::set<int64_t> returned;
    for (const Block& b : f.blocks)
        if (b.term.kind == TermKind::Return) returned.insert(b.term.value);
    int64_t out = int64_t(f.vals.size());
    f.vals.push_back(f.ret);
    f.names.push_back("out");
    f.blocks[0].params.push_back(out);
    f.params.push_back(out);
    f.slot_params += 1;
    // Slots that the calls' rewrite allocated for results returned as they
    // are: this function's own slot.
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name != "rt.obj_new" && returned.count(i.dst) && i.argc() > 0)
                returned.insert(i.arg(i.argc() - 1));
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && returned.count(i.dst))
                i = packed(i.dst, Opcode::Copy, {out}, 0, 0.0, "", -1);
}

void sret_calls(Func& f, const std::map<std::string, int64_t>& sizes, const BorrowSums& sum) {
    size_t n = f.vals.size();
    std::vector<bool> bad(n, false);
    auto mark = [&](int64_t v) {
        if (v >= 0 && size_t(v) < n) bad[size_t(v)] = true;
    };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j)
                if (!st_through(i, j, sum)) mark(i.arg(j));
        for (int64_t v : b.term.uses()) mark(v);
    }
    int64_t words = 0;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            auto it = i.opcode == Opcode::Call && i.dst >= 0 ? sizes.find(i.name) : sizes.end();
            if (it == sizes.end()) {
                out.push_back(i);
                continue;
            }
            int64_t bytes = it->second;
            int64_t s = new_val(f, f.vals[size_t(i.dst)]);
            bool stays = size_t(i.dst) < n && !bad[size_t(i.dst)];
            if (stays && words + st_words(bytes) <= STACK_MAX_WORDS) {
                words += st_words(bytes);
                st_slot_form(f, out, s, bytes);
            } else {
                int64_t size = new_val(f, Ty::Int());
                int64_t kind = new_val(f, Ty::Int());
                out.push_back(packed(size, Opcode::Const, {}, bytes, 0.0, "", -1));
                out.push_back(packed(kind, Opcode::Const, {}, ST_RECORD_KIND, 0.0, "", -1));
                out.push_back(packed(s, Opcode::Call, {size, kind}, 0, 0.0, "rt.obj_new", -1));
            }
            Ids args = i.operands();
            args.push_back(s);
            out.push_back(packed(i.dst, i.opcode, args, i.imm, i.fimm, i.name, i.site));
        }
        b.insts = std::move(out);
    }
}

std::set<std::string> fixed_signatures(const Module& m) {
    // Functions reached by address, or called from runtime code (whose calls
    // are never rewritten), keep their signatures.
    std::set<std::string> taken;
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Fnaddr || (i.opcode == Opcode::Call && in_runtime_sret(f.name)))
                    taken.insert(i.name);
                // The runtime's own way of taking an address: its callers
                // pass no slot either.
                else if (i.opcode == Opcode::Prim && text::starts_with(i.name, "fn_addr:"))
                    taken.insert(i.name.substr(8));
    return taken;
}

void sret_convert(Module& m) {
    std::set<std::string> taken = fixed_signatures(m);
    std::map<std::string, int64_t> sizes;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Func& f : m.funcs) {
            if (in_runtime_sret(f.name) || f.name == "main" || taken.count(f.name) || f.blocks.empty()) continue;
            if (sizes.count(f.name)) continue;
            if (int64_t n = sret_size(f, sizes)) {
                sizes[f.name] = n;
                grew = true;
            }
        }
    }
    if (sizes.empty()) return;
    BorrowSums sum = borrow_summaries(m);
    size_t count = m.funcs.size();
    for (size_t k = 0; k < count; ++k) {
        if (in_runtime_sret(m.funcs[k].name)) continue;
        Func f = m.funcs[k];
        sret_calls(f, sizes, sum);
        if (sizes.count(f.name)) sret_callee(f);
        m.funcs[k] = std::move(f);
    }
}

}  // namespace zyl::mir
