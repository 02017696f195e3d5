/*
 * Checks one function's MIR and collects the problems as messages instead of stopping at the
 * first; an empty list means none was found. A first pass records the block and position that
 * define each value. A second pass holds uses, opcodes, operand types, edges and returns against
 * those records and the dominator tree. The first pass must finish before the second starts, since
 * a block may use a value defined in a block with a higher index.
 */
#include "mir/ir/verify.hpp"

#include "host/text.hpp"

namespace zyl::mir {

namespace {

std::string num(int64_t v) { return std::to_string(v); }

bool has_val(const Func& f, int64_t id) {
    return id >= 0 && id < static_cast<int64_t>(f.vals.size());
}

// The register kind every operand of a typed opcode must have; "" for
// opcodes that are not checked.
std::string wanted_kind(Opcode op) {
    switch (op_info(op).operands) {
        case Want::Any: return "";
        case Want::Int: return "int";
        case Want::Float: return "float";
        case Want::Bool: return "bool";
        case Want::Float2: return "float2";
    }
    return "";
}

std::string quoted(const Inst& i) { return "`" + std::string(op_text(i.opcode)) + "`"; }

}  // namespace

// Gives types that may stand in for each other the same word: char, i8 and `*int` are all "int",
// and f32 is "float". Other types keep their full name, so `List[int]` and `List[str]` differ. Opt
// must be tested before the name, because an optional pointer is spelled `*int?` and would pass
// for a plain pointer.
std::string register_kind(const Ty& t) {
    if (t.tag == TyTag::Char || t.tag == TyTag::Sized) return "int";
    if (t.tag == TyTag::Opt) return "opt";
    if (t.tag == TyTag::F32) return "float";
    std::string name = t.name();
    if (text::starts_with(name, "*")) return "int";
    return name;
}

void check_use(const Func& f, const Doms& doms, const Ids& def_block, const Ids& def_index,
               int64_t u, int64_t b, int64_t k, std::vector<std::string>& problems) {
    // The range test comes first, as it guards the read of def_block. A value in the table with no
    // recorded block has a type but no definition.
    if (!has_val(f, u) || def_block[u] < 0) {
        problems.push_back(f.name + ": b" + num(b) + " uses v" + num(u) + ", which is never defined");
        return;
    }
    int64_t db = def_block[u];
    if (db == b) {
        // A block parameter has index -1 and so comes before every instruction. An instruction
        // can't use its own result, as the two positions are equal.
        if (def_index[u] >= k)
            problems.push_back(f.name + ": b" + num(b) + " uses v" + num(u) + " before defining it");
        return;
    }
    // A block without a number has no place in the dominator tree, so only the checks above apply
    // to its uses.
    if (doms.pre_of[b] < 0) return;
    // The defining block dominates the use when the using block's number lies within its subtree.
    // If pre_of[db] is 2 and sub_end[db] is 5, a use in the block numbered 4 passes and one in the
    // block numbered 6 is reported.
    if (doms.pre_of[db] < 0 || doms.pre_of[db] > doms.pre_of[b] || doms.pre_of[b] > doms.sub_end[db])
        problems.push_back(f.name + ": v" + num(u) + " (defined in b" + num(db) +
                           ") doesn't dominate its use in b" + num(b));
}

void check_types(const Func& f, const Inst& i, std::vector<std::string>& problems) {
    std::string want = wanted_kind(i.opcode);
    if (want.empty()) return;
    for (int64_t a : i.operands()) {
        // A value outside the table was already reported as never defined.
        if (!has_val(f, a)) continue;
        std::string kind = register_kind(f.vals[a]);
        // An opcode that wants float2 takes float4 as well; for the other wanted kinds the match
        // is exact.
        if (kind == want || (want == "float2" && kind == "float4")) continue;
        problems.push_back(f.name + ": " + quoted(i) + " on a " + f.vals[a].name() + " (v" + num(a) + ")");
    }
}

void check_opcode(const Func& f, const Inst& i, int64_t b, std::vector<std::string>& problems) {
    if (i.opcode == Opcode::Invalid) {
        problems.push_back(f.name + ": b" + num(b) + " holds an instruction without an opcode");
        return;
    }
    std::string where = f.name + ": " + quoted(i) + " in b" + num(b);
    switch (op_info(i.opcode).imm) {
        case Imm::Free: break;
        case Imm::Scale:
            // The scale of an indexed address: any other size would read
            // and write the wrong element.
            if (i.imm != 1 && i.imm != 2 && i.imm != 4 && i.imm != 8)
                problems.push_back(where + " has elements of " + num(i.imm) +
                                   " bytes; elements of 1, 2, 4 or 8 bytes are accepted");
            break;
        case Imm::Bytes:
            if (i.imm < 1 || i.imm > SALLOC_MAX)
                problems.push_back(where + " reserves " + num(i.imm) + " bytes; from 1 to " + num(SALLOC_MAX) +
                                   " bytes are accepted (rounded up to whole 8-byte slots)");
            break;
    }
    // A primitive given too few or too many operands makes the back ends
    // read a missing operand or drop one. A name that picks no row is left
    // to the back ends, which refuse it by name.
    if (i.opcode == Opcode::Prim && i.prim != Prim::Invalid) {
        const PrimInfo& row = prim_info(i.prim);
        // A negative max means no upper bound. A row with min 1 and max -1 takes one operand or
        // more and is described as "at least 1"; a row with 2 and 2 is described as "2".
        if (i.n < row.min || (row.max >= 0 && i.n > row.max))
            problems.push_back(where + " has " + num(i.n) + " operands; " + std::string(row.text) + " takes " +
                               (row.min == row.max  ? num(row.min)
                                : row.max < 0       ? "at least " + num(row.min)
                                                    : num(row.min) + " to " + num(row.max)));
    }
}

std::vector<std::string> verify(const Func& f) {
    std::vector<std::string> problems;
    size_t nv = f.vals.size();
    Ids def_block(nv, -1), def_index(nv, -1);
    auto define = [&](int64_t id, int64_t b, int64_t k) {
        // An id outside the table leaves no record; check_use reports any use of it as never
        // defined.
        if (!has_val(f, id)) return;
        if (def_block[id] >= 0) problems.push_back(f.name + ": v" + num(id) + " is defined twice");
        // After a second definition the later place replaces the first, and uses are checked
        // against that one.
        def_block[id] = b;
        def_index[id] = k;
    };
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        for (int64_t p : f.blocks[b].params) define(p, static_cast<int64_t>(b), -1);
        const std::vector<Inst>& insts = f.blocks[b].insts;
        for (size_t k = 0; k < insts.size(); ++k)
            if (insts[k].dst >= 0) define(insts[k].dst, static_cast<int64_t>(b), static_cast<int64_t>(k));
    }
    // Block 0 is the entry, so the checks from here on need at least one block.
    if (f.blocks.empty()) return problems;
    // The ids must be the same and in the same order, not just of matching types.
    if (f.params != f.blocks[0].params)
        problems.push_back(f.name + ": the entry block's parameters aren't the function's");

    Doms doms = dominators(f);
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
        int64_t b = static_cast<int64_t>(bi);
        const Block& blk = f.blocks[bi];
        for (size_t k = 0; k < blk.insts.size(); ++k) {
            for (int64_t u : blk.insts[k].operands())
                check_use(f, doms, def_block, def_index, u, b, static_cast<int64_t>(k), problems);
            check_opcode(f, blk.insts[k], b, problems);
            check_types(f, blk.insts[k], problems);
            // A further result word is read right after its call, before
            // anything can change the result registers.
            const Inst& i = blk.insts[k];
            // The accepted order is a call with a result, then Word1, then Word2, with nothing in
            // between. Word2 right after the call is reported too, since it looks for Word1 just
            // before it.
            if (i.prim == Prim::Word1 || i.prim == Prim::Word2) {
                const Inst* before = k > 0 ? &blk.insts[k - 1] : nullptr;
                bool after = before && (i.prim == Prim::Word1 ? before->opcode == Opcode::Call && before->dst >= 0
                                                              : before->prim == Prim::Word1);
                if (!after) problems.push_back(f.name + ": b" + num(b) + " reads " + i.name + " away from its call");
            }
        }
        // The terminator's position is one past the last instruction, so it may use any value its
        // block defines.
        int64_t at_end = static_cast<int64_t>(blk.insts.size());
        for (int64_t u : blk.term.uses()) check_use(f, doms, def_block, def_index, u, b, at_end, problems);

        const Term& t = blk.term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            int64_t target = t.targets[e];
            const Ids none;
            const Ids& args = e < t.args.size() ? t.args[e] : none;
            const Ids& params = f.blocks[target].params;
            // With unequal counts the positions don't pair up, so the types of this edge are not
            // compared.
            if (args.size() != params.size()) {
                problems.push_back(f.name + ": b" + num(b) + " passes " + num(args.size()) +
                                   " values to b" + num(target) + ", which has " +
                                   num(params.size()) + " parameters");
                continue;
            }
            for (size_t j = 0; j < args.size(); ++j) {
                if (!has_val(f, args[j]) || !has_val(f, params[j])) continue;
                const Ty& at = f.vals[args[j]];
                const Ty& pt = f.vals[params[j]];
                // Kinds are compared, not full types: an i32 may go to a char parameter. Unlike in
                // check_types, a float4 is not accepted for a float2.
                if (register_kind(at) != register_kind(pt))
                    problems.push_back(f.name + ": b" + num(b) + " passes a " + at.name() + " to b" +
                                       num(target) + "'s " + pt.name());
            }
        }
        // A branch may not have the same block on both sides, even with different arguments. A
        // switch may repeat a target.
        if (t.kind == TermKind::Branch && t.targets.size() == 2 && t.targets[0] == t.targets[1])
            problems.push_back(f.name + ": b" + num(b) + " branches twice to b" + num(t.targets[0]));
        // A unit function must return without a value and any other function with one. For an int
        // function, a bare `return` compares false with true and is reported.
        if (t.kind == TermKind::Return && f.ret.is_unit() != (t.value < 0))
            problems.push_back(f.name + ": b" + num(b) + " returns the wrong kind of value");
        if (t.kind == TermKind::Return && !t.args.empty()) {
            Ids ws = return_words(t);
            // Further result words come in a single list of at most two, which makes three words
            // with the value itself, and none may live in a float register. has_val stands before
            // each read of vals, so an unknown id fails the test without being looked up.
            bool ok = t.args.size() == 1 && ws.size() <= 2 && has_val(f, t.value) && !f.vals[size_t(t.value)].in_float_reg();
            for (int64_t w : ws) ok = ok && has_val(f, w) && !f.vals[size_t(w)].in_float_reg();
            if (!ok) problems.push_back(f.name + ": b" + num(b) + " returns words that no result register takes");
        }
    }
    return problems;
}

}  // namespace zyl::mir
