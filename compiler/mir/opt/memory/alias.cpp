// Which list values certainly denote different lists: a list made fresh in
// the function and the function's own parameters are storage no other value
// of the function shares.
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

// Limits how far a chain of copies is followed. When the limit is hit, alias_root returns a value
// that may still be a Copy or Data, which alias_apart then takes as unknown, and alias_list
// returns -1, so a long chain loses precision but proves nothing false.
constexpr int ALIAS_STEPS = 16;

const Inst* defining(const Func& f, const std::vector<Def>& defs, int64_t v) {
    const Def& d = defs.at(v);
    // A value with no defining instruction, such as a block parameter, ends the walk here. The
    // pointer returned points into the block's insts, so it lasts only while that vector is
    // unchanged.
    if (d.block < 0 || d.at < 0) return nullptr;
    return &f.blocks.at(d.block).insts.at(d.at);
}

}  // namespace

int64_t alias_root(const Func& f, const std::vector<Def>& defs, int64_t v) {
    int64_t cur = v;
    for (int step = 0; step < ALIAS_STEPS; ++step) {
        const Inst* i = defining(f, defs, cur);
        if (!i) return cur;
        if (i->opcode != Opcode::Copy && i->opcode != Opcode::Data) return cur;
        cur = i->arg(0);
    }
    return cur;
}

int64_t alias_list(const Func& f, const std::vector<Def>& defs, int64_t v) {
    int64_t cur = v;
    for (int step = 0; step < ALIAS_STEPS; ++step) {
        const Inst* i = defining(f, defs, cur);
        if (!i) return -1;
        // The operand may itself be a copy, so the walk goes on to the root; the result can then
        // be compared with other roots.
        if (i->opcode == Opcode::Data) return alias_root(f, defs, i->arg(0));
        if (i->opcode != Opcode::Copy) return -1;
        cur = i->arg(0);
    }
    return -1;
}

bool alias_fresh(const Func& f, const std::vector<Def>& defs, int64_t v) {
    const Inst* i = defining(f, defs, v);
    return i && i->opcode == Opcode::Call &&
           (is_list_new(i->name) || is_list_new_for(i->name) || i->name == "rt.list_copy");
}

bool alias_param(const Func& f, int64_t v) {
    if (f.blocks.empty()) return false;
    bool found = false;
    for (int64_t p : f.blocks[0].params)
        if (p == v) found = true;
    if (!found) return false;
    // A jump back to block 0 could give its parameters new values, so they would no longer stand
    // for the caller's arguments alone.
    for (const Block& b : f.blocks)
        for (int64_t t : b.term.targets)
            if (t == 0) return false;
    return true;
}

bool alias_is_list(const Ty& t) { return t.tag == TyTag::List; }

bool alias_apart(const Func& f, const std::vector<Def>& defs, int64_t x, int64_t y) {
    int64_t rx = alias_root(f, defs, x), ry = alias_root(f, defs, y);
    // False means "not proved apart", not "the same list": equal roots, a root that is not a list
    // and a root of unknown origin all give it.
    if (rx == ry) return false;
    if (!alias_is_list(f.vals[rx]) || !alias_is_list(f.vals[ry])) return false;
    auto known = [&](int64_t r) { return alias_fresh(f, defs, r) || alias_param(f, r); };
    return known(rx) && known(ry);
}

}  // namespace zyl::mir
