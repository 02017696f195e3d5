// Scalar replacement: a record that "rt.obj_new" makes, whose every word is
// stored once in the allocating block and that is afterwards only read,
// copied and passed into struct-typed block parameters (with tuples on,
// tuple-typed ones too), becomes one plain value per word. With enums on, an enum's value (never changed once built)
// is replaced the same way, its words of differing types carried as ints,
// and built again where a trap path prints it. With opts on, an optional
// record's block parameter that receives such records or none is carried
// as the words and one more, whether it is there; its tests against zero
// read that word.
#include <map>
#include <vector>

#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// A value's kind is 0 while it is not tracked, so tests such as kind[a] > 0 mean "may be
// replaced". SLOT_KEY packs a value and a word index into one map key, value * 32 + word: word 2
// of value 7 is 226. Keys can't collide as long as word indexes stay below 32, which the size
// limit in sroa_in ensures.
constexpr int64_t KIND_ALLOC = 1, KIND_COPY = 2, KIND_PARAM = 3;
constexpr int64_t SLOT_KEY = 32;

// Finds the root that stands for a value's whole group. Facts about a group (gbad, gslots, gty)
// are kept under the root alone, so they must be looked up through here.
int64_t sr_find(const Ids& uf, int64_t r) {
    while (uf[r] != r) r = uf[r];
    return r;
}

// Walks from a copy to the value it was copied from. Only tracked copies have a source, so for a
// tracked value the walk ends at an allocation or a block parameter.
int64_t sr_base(const Ids& src, int64_t r) {
    while (src[r] >= 0) r = src[r];
    return r;
}

// A tuple's words are laid out as a record's (tuples: sroatuple).
bool sr_is_struct(const Ty& t, bool tuples) { return t.tag == TyTag::Struct || (tuples && t.tag == TyTag::Tuple); }

// An optional whose value is a record's address, none being zero.
bool sr_is_opt_record(const Ty& t) {
    return t.tag == TyTag::Opt && t.ts.size() == 1 && (t.ts[0].tag == TyTag::Struct || t.ts[0].tag == TyTag::Tuple);
}

// Word types that a constant zero stands for on the edges of none.
bool sr_zero_word(const Ty& t) {
    // A type missing from this list makes the whole group stay in memory when some edge passes
    // none to it.
    switch (t.tag) {
        case TyTag::Int: case TyTag::Float: case TyTag::Bool: case TyTag::Char: case TyTag::U8:
        case TyTag::Str: case TyTag::Bytes: case TyTag::List: case TyTag::Map: case TyTag::Set:
        case TyTag::Struct: case TyTag::Tuple: case TyTag::Enum: case TyTag::Opt:
            return true;
        default:
            return false;
    }
}

constexpr int64_t ENUM_KIND = 5;

}  // namespace

// Returns true when f was rewritten; on false f is untouched. It first marks candidates freely,
// then rejects groups, then rewrites. Values joined by copies and block arguments form one group
// that is replaced or kept as a whole, because a parameter can't receive words on one edge and an
// address on another.
bool sroa_in(Func& f, bool enums, bool opts, bool tuples) {
    size_t n = f.vals.size();
    // Only direct Const results are found here. An allocation whose size or kind arrives through a
    // copy is therefore not a candidate.
    std::map<int64_t, int64_t> consts;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0) consts[i.dst] = i.imm;
    auto is_zero = [&](int64_t v) {
        auto c = consts.find(v);
        return c != consts.end() && c->second == 0 && !f.vals[v].is_float() && !f.vals[v].is_vec();
    };

    // All of these are indexed by value and sized for the values f has now. Values made later in g
    // have no entry, so only old ids may be used as an index.
    Ids kind(n, 0), cblk(n, -1), cslots(n, 0), src(n, -1), uf(n);
    for (size_t v = 0; v < n; ++v) uf[v] = int64_t(v);
    bool any = false;
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (const Inst& i : f.blocks[b].insts) {
            if (i.opcode != Opcode::Call || i.name != "rt.obj_new" || i.dst < 0 || i.n != 2) continue;
            auto size = consts.find(i.arg(0));
            auto okind = consts.find(i.arg(1));
            if (size == consts.end() || okind == consts.end()) continue;
            bool en = enums && okind->second == ENUM_KIND && f.vals[i.dst].tag == TyTag::Enum;
            if (okind->second != 4 && !en) continue;
            // At most 128 bytes gives at most 16 words, below SLOT_KEY. A size of 24 gives 3
            // words; 20 is refused because it is not a whole number of words.
            if (size->second < 0 || size->second % 8 != 0 || size->second > 128) continue;
            kind[i.dst] = KIND_ALLOC;
            cblk[i.dst] = int64_t(b);
            cslots[i.dst] = size->second / 8;
            any = true;
        }
    if (!any) return false;
    std::vector<bool> optp(n, false);
    // Block 0 is left out since its parameters are the function's own and their form is fixed by
    // the callers. A record that comes in that way stays untracked and rejects any parameter it
    // flows into.
    for (size_t b = 1; b < f.blocks.size(); ++b)
        for (int64_t p : f.blocks[b].params)
            if (sr_is_struct(f.vals[p], tuples) || (enums && f.vals[p].tag == TyTag::Enum)) {
                kind[p] = KIND_PARAM;
            } else if (opts && sr_is_opt_record(f.vals[p])) {
                kind[p] = KIND_PARAM;
                optp[p] = true;
            }

    // Meaningful only at a group's root. unite doesn't carry the mark over to the new root, so
    // nothing may be marked until all joining is done.
    std::vector<bool> gbad(n, false);
    auto unite = [&](int64_t x, int64_t y) {
        int64_t rx = sr_find(uf, x), ry = sr_find(uf, y);
        if (rx != ry) uf[rx] = ry;
    };
    // Repeats until nothing new is marked, because a copy can come earlier in block order than the
    // value it copies. A marked copy can itself be the source of another, so chains are followed;
    // each copy is marked once, which ends the loop.
    for (bool marked = true; marked;) {
        marked = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Copy && i.dst >= 0 && i.n == 1 && kind[i.arg(0)] > 0 && kind[i.dst] == 0) {
                    kind[i.dst] = KIND_COPY;
                    src[i.dst] = i.arg(0);
                    unite(i.dst, i.arg(0));
                    marked = true;
                }
    }
    // Collected here and applied after the loop below, which is still joining groups.
    Ids rejects;
    // Uses of an enum's value on a path that ends in a trap: (block, at, operand).
    struct Cold {
        int64_t b, at, k;
    };
    std::vector<Cold> cold;
    // Edges that pass none to an optional parameter, (block, edge, arg), and
    // the tests of a value against zero, (block, at) with the operand.
    std::map<std::pair<int64_t, int64_t>, std::vector<bool>> nones;
    // The stored number is the operand index, 0 or 1, at which the record stands; the other
    // operand is the zero.
    std::map<std::pair<int64_t, int64_t>, int64_t> tests;
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
        const Block& b = f.blocks[bi];
        const Term& t = b.term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            const Ids& params = f.blocks[t.targets[e]].params;
            for (size_t k = 0; k < params.size() && k < t.args[e].size(); ++k) {
                int64_t a = t.args[e][k];
                if (kind[params[k]] == KIND_PARAM) {
                    // Only an optional parameter accepts a constant zero. The edge is noted
                    // instead of joined, since the zero has no words of its own. A plain record
                    // parameter that gets a zero is rejected like one that gets any other
                    // untracked value.
                    if (kind[a] == 0 && optp[params[k]] && is_zero(a)) {
                        std::vector<bool>& e_nones = nones[{int64_t(bi), int64_t(e)}];
                        e_nones.resize(t.args[e].size(), false);
                        e_nones[k] = true;
                    } else if (kind[a] == 0) {
                        rejects.push_back(params[k]);
                    } else {
                        unite(a, params[k]);
                    }
                } else if (kind[a] > 0) {
                    // A tracked value that flows into an untracked parameter is needed there as an
                    // address, so its group must stay in memory.
                    rejects.push_back(a);
                }
            }
        }
        // A terminator that uses the record itself, for instance to return it, needs the address.
        if (t.cond >= 0 && kind[t.cond] > 0) rejects.push_back(t.cond);
        if (t.value >= 0 && kind[t.value] > 0) rejects.push_back(t.value);
        for (size_t at = 0; at < b.insts.size(); ++at) {
            const Inst& i = b.insts[at];
            if (i.opcode == Opcode::Copy) continue;
            // Such a test doesn't need the address, only whether there is a record, so it is no
            // reason to reject. A comparison of two tracked values matches neither case and falls
            // through to the operand loop, which rejects both.
            if (opts && (i.opcode == Opcode::Eq || i.opcode == Opcode::Ne) && i.n == 2 && i.dst >= 0) {
                int64_t x = i.arg(0), y = i.arg(1);
                if (kind[x] > 0 && kind[y] == 0 && is_zero(y)) {
                    tests[{int64_t(bi), int64_t(at)}] = 0;
                    continue;
                }
                if (kind[y] > 0 && kind[x] == 0 && is_zero(x)) {
                    tests[{int64_t(bi), int64_t(at)}] = 1;
                    continue;
                }
            }
            for (int64_t k = 0; k < i.n; ++k) {
                int64_t a = i.arg(k);
                if (kind[a] == 0) continue;
                // Operand 0 of a load or store is the address and is checked further down. A
                // record in the value operand of a store escapes into another object, so it is
                // rejected for this round.
                if (k == 0 && (i.opcode == Opcode::Load || i.opcode == Opcode::Store)) continue;
                if (enums && f.vals[a].tag == TyTag::Enum && b.term.kind == TermKind::Unreachable &&
                    i.opcode != Opcode::Store)
                    cold.push_back({int64_t(bi), int64_t(at), k});
                else rejects.push_back(a);
            }
        }
    }
    // All groups are joined by now, so marking the root covers every member.
    auto reject = [&](int64_t v) { gbad[sr_find(uf, v)] = true; };
    for (int64_t v : rejects) reject(v);

    // sval holds the value stored in each word of an allocation and sat the position of that store
    // in its block. gty holds the type that a word has across its group, keyed by the root.
    std::map<int64_t, int64_t> sval, sat;
    std::map<int64_t, Ty> gty;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const std::vector<Inst>& insts = f.blocks[b].insts;
        for (size_t p = 0; p < insts.size(); ++p) {
            const Inst& i = insts[p];
            if (i.opcode != Opcode::Store || i.n < 2 || kind[i.arg(0)] == 0) continue;
            int64_t a = sr_base(src, i.arg(0));
            int64_t k = i.imm / 8, key = a * SLOT_KEY + k;
            // A store through a block parameter, from another block, off a word boundary, out of
            // range or to a word already stored rejects the group. With one store per word in the
            // allocating block, the stored value is available wherever control goes after that
            // block, and no merge of several stores is needed.
            if (kind[a] != KIND_ALLOC || cblk[a] != int64_t(b) || i.imm % 8 != 0 || k < 0 || k >= cslots[a] ||
                sval.count(key)) {
                reject(a);
                continue;
            }
            sval[key] = i.arg(1);
            sat[key] = int64_t(p);
        }
    }
    Ids gslots(n, 0);
    std::vector<bool> gseen(n, false);
    for (size_t a = 0; a < n; ++a) {
        if (kind[a] != KIND_ALLOC) continue;
        int64_t g = sr_find(uf, int64_t(a));
        if (!gseen[g]) {
            // The first allocation met sets the group's word count. All others must match it,
            // since each parameter is split into one fixed number of words.
            gseen[g] = true;
            gslots[g] = cslots[a];
        } else if (cslots[a] != gslots[g]) {
            gbad[g] = true;
        }
        for (int64_t k = 0; k < cslots[a]; ++k) {
            auto sv = sval.find(int64_t(a) * SLOT_KEY + k);
            // A word that is never stored has no value to put in its place.
            if (sv == sval.end()) {
                gbad[g] = true;
                continue;
            }
            const Ty& t = f.vals[sv->second];
            auto gt = gty.find(g * SLOT_KEY + k);
            bool en = f.vals[a].tag == TyTag::Enum;
            if (en && (t.is_float() || t.is_vec())) gbad[g] = true;
            // The first type seen becomes the word's type. If another allocation stores a
            // different one, an enum's word turns to int while a record's group is rejected. For
            // example, an enum word that is a Str in one variant and a Bool in another is carried
            // as an int.
            if (gt == gty.end()) gty.emplace(g * SLOT_KEY + k, t);
            else if (gt->second.name() == t.name()) continue;
            else if (en) gt->second = Ty::Int();
            else gbad[g] = true;
        }
    }
    // A group has no words if it holds only parameters with no allocation behind them, or only
    // empty records. There is nothing to carry, so it is left alone.
    for (size_t v = 0; v < n; ++v)
        if (kind[v] > 0 && gslots[sr_find(uf, int64_t(v))] == 0) reject(int64_t(v));
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const std::vector<Inst>& insts = f.blocks[b].insts;
        for (size_t p = 0; p < insts.size(); ++p) {
            const Inst& i = insts[p];
            if (i.opcode != Opcode::Load || i.n < 1 || kind[i.arg(0)] == 0) continue;
            int64_t a = sr_base(src, i.arg(0)), g = sr_find(uf, a), k = i.imm / 8;
            if (i.imm % 8 != 0 || k < 0 || k >= gslots[g]) {
                gbad[g] = true;
                continue;
            }
            // Past this point all words of the group are known to be stored, so sat has an entry
            // for each allocation in it.
            if (gbad[g]) continue;
            auto gt = gty.find(g * SLOT_KEY + k);
            // An enum's word may be read as a type other than the one it is carried as; a copy
            // then does the conversion. A record's load must match exactly.
            bool loose = f.vals[a].tag == TyTag::Enum && i.dst >= 0 && !f.vals[i.dst].is_float() &&
                         !f.vals[i.dst].is_vec();
            if (i.dst < 0 || gt == gty.end() || (f.vals[i.dst].name() != gt->second.name() && !loose)) {
                gbad[g] = true;
                continue;
            }
            // In the allocating block a load that comes before the store would use a value not yet
            // defined. Loads in other blocks run after the whole allocating block.
            if (kind[a] == KIND_ALLOC && cblk[a] == int64_t(b) && int64_t(p) < sat[a * SLOT_KEY + k]) gbad[g] = true;
        }
    }
    // None's words are zeros, so an optional's group carries words that a
    // zero stands for.
    for (const auto& [edge, which] : nones) {
        const Ids& params = f.blocks[f.blocks[edge.first].term.targets[edge.second]].params;
        for (size_t k = 0; k < which.size(); ++k) {
            if (!which[k]) continue;
            int64_t grp = sr_find(uf, params[k]);
            for (int64_t w = 0; w < gslots[grp]; ++w) {
                auto gt = gty.find(grp * SLOT_KEY + w);
                if (gt == gty.end() || !sr_zero_word(gt->second)) gbad[grp] = true;
            }
        }
    }
    // Valid only from here on, when no more groups can be rejected. The nones, tests and cold
    // entries were noted for rejected groups as well, so each use of them below asks this first.
    auto lives = [&](int64_t v) { return kind[v] > 0 && !gbad[sr_find(uf, v)]; };

    int64_t live = 0;
    std::map<int64_t, int64_t> newp, newpres;
    // From here f is only read and g is changed. Positions, operands and parameters keep their old
    // meaning in f while blocks are rewritten one by one, in whatever order they refer to each
    // other.
    Func g = f;
    for (size_t v = 0; v < n; ++v) {
        if (!lives(int64_t(v))) continue;
        int64_t grp = sr_find(uf, int64_t(v));
        if (kind[v] == KIND_ALLOC) ++live;
        if (kind[v] != KIND_PARAM) continue;
        // One new parameter value per word, under the same key form as sval, so slot_of can look
        // up either.
        for (int64_t k = 0; k < gslots[grp]; ++k) newp[int64_t(v) * SLOT_KEY + k] = new_val(g, gty.at(grp * SLOT_KEY + k));
        if (optp[v]) newpres[int64_t(v)] = new_val(g, Ty::Int());
    }
    // A surviving group has at least one allocation, so zero means nothing is left to replace.
    // Only g has been changed so far and it is dropped.
    if (live == 0) return false;

    // Sized after the new parameter values were made, because slot_of can return them and res
    // looks them up here. Values created later are used directly and don't go through res.
    Ids repl(g.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = int64_t(v);
    // The base must be an allocation or a parameter of a surviving group; copies have to be taken
    // through sr_base first.
    auto slot_of = [&](int64_t base, int64_t k) {
        int64_t key = base * SLOT_KEY + k;
        return kind[base] == KIND_ALLOC ? sval.at(key) : newp.at(key);
    };
    std::vector<std::vector<bool>> gone(f.blocks.size());
    // Loads of an enum's word of another type than the word carries: kept as
    // a copy of the word. Cold uses: the value built again before them.
    std::map<std::pair<int64_t, int64_t>, int64_t> cast;
    std::map<std::pair<int64_t, int64_t>, Ids> remake;
    for (const Cold& c : cold) {
        const Inst& i = f.blocks[c.b].insts[c.at];
        if (lives(i.arg(c.k))) remake[{c.b, c.at}].push_back(c.k);
    }
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const std::vector<Inst>& insts = f.blocks[b].insts;
        gone[b].assign(insts.size(), false);
        for (size_t p = 0; p < insts.size(); ++p) {
            const Inst& i = insts[p];
            if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && i.dst >= 0 && kind[i.dst] == KIND_ALLOC &&
                lives(i.dst))
                gone[b][p] = true;
            if (i.opcode == Opcode::Copy && i.dst >= 0 && kind[i.dst] == KIND_COPY && lives(i.dst)) gone[b][p] = true;
            if ((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && i.n >= 1 && kind[i.arg(0)] > 0) {
                int64_t base = sr_base(src, i.arg(0));
                if (!lives(base)) continue;
                gone[b][p] = true;
                if (i.opcode != Opcode::Load) continue;
                int64_t w = slot_of(base, i.imm / 8);
                // Uses of the load's result are sent straight to the word. The word may itself be
                // the result of another dropped load, so ids must go through res before they are
                // used. With differing types the load can't just vanish, and is noted in cast.
                if (g.vals[w].name() == g.vals[i.dst].name()) repl[i.dst] = w;
                else cast[{int64_t(b), int64_t(p)}] = w;
            }
        }
    }
    auto res = [&](int64_t x) { return resolve(repl, x); };
    // Whether a replaced value is there: an optional parameter's own word,
    // else a one put before its use.
    auto present = [&](int64_t x, std::vector<Inst>& out) {
        int64_t base = sr_base(src, x);
        auto pw = newpres.find(base);
        if (pw != newpres.end()) return pw->second;
        int64_t one = new_val(g, Ty::Int());
        out.push_back(packed(one, Opcode::Const, {}, 1, 0.0, "", -1));
        return one;
    };
    auto zero_of = [&](int64_t like, std::vector<Inst>& out) {
        const Ty t = g.vals[like];
        int64_t z = new_val(g, t);
        out.push_back(t.is_float() ? packed(z, Opcode::Fconst, {}, 0, 0.0, "", -1)
                                   : packed(z, Opcode::Const, {}, 0, 0.0, "", -1));
        return z;
    };
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& ob = f.blocks[b];
        Block& nb = g.blocks[b];
        Ids params, extra;
        for (int64_t p : ob.params) {
            // Words go after all the parameters that stay, and the edge loop below builds
            // arguments in the same order. With r of two words, (x, r, y) becomes (x, y, r0, r1),
            // and an edge's (a, b, c) becomes (a, c, b0, b1). An optional's flag follows its last
            // word. Changing one side without the other would mismatch arguments and parameters.
            if (kind[p] == KIND_PARAM && lives(p)) {
                for (int64_t k = 0; k < gslots[sr_find(uf, p)]; ++k) extra.push_back(newp.at(p * SLOT_KEY + k));
                if (optp[p]) extra.push_back(newpres.at(p));
            } else {
                params.push_back(p);
            }
        }
        params.insert(params.end(), extra.begin(), extra.end());
        nb.params = params;
        std::vector<Inst> insts;
        for (size_t p = 0; p < ob.insts.size(); ++p) {
            auto ca = cast.find({int64_t(b), int64_t(p)});
            if (ca != cast.end()) {
                // The copy defines the load's old result, so its uses keep their value and type.
                insts.push_back(packed(ob.insts[p].dst, Opcode::Copy, {res(ca->second)}, 0, 0.0, "", -1));
                continue;
            }
            if (gone[b][p]) continue;
            Ids args = ob.insts[p].operands();
            for (int64_t& a : args) a = res(a);
            auto test = tests.find({int64_t(b), int64_t(p)});
            // The record operand becomes its flag. Comparing with zero gives the same answer as
            // before: the flag is 0 for none and 1 for a record.
            if (test != tests.end() && lives(ob.insts[p].arg(test->second))) {
                // The flag is an int: so is the zero it meets.
                size_t at = size_t(test->second), other = 1 - at;
                args[at] = present(ob.insts[p].arg(int64_t(at)), insts);
                if (g.vals[args[other]].tag != TyTag::Int) {
                    int64_t z = new_val(g, Ty::Int());
                    insts.push_back(packed(z, Opcode::Const, {}, 0, 0.0, "", -1));
                    args[other] = z;
                }
            }
            auto rm = remake.find({int64_t(b), int64_t(p)});
            // The trap path needs a real object, so one is allocated and filled from the words
            // just before the use. It sits in the block that ends in the trap, so other paths pay
            // nothing. An instruction that uses several such operands gets one object for each.
            if (rm != remake.end())
                for (int64_t k : rm->second) {
                    int64_t old = ob.insts[p].arg(k), base = sr_base(src, old), words = gslots[sr_find(uf, old)];
                    int64_t obj = new_val(g, f.vals[old]), size = new_val(g, Ty::Int()), okind = new_val(g, Ty::Int());
                    insts.push_back(packed(size, Opcode::Const, {}, words * 8, 0.0, "", -1));
                    insts.push_back(packed(okind, Opcode::Const, {}, ENUM_KIND, 0.0, "", -1));
                    insts.push_back(packed(obj, Opcode::Call, {size, okind}, 0, 0.0, "rt.obj_new", -1));
                    for (int64_t w = 0; w < words; ++w)
                        insts.push_back(packed(-1, Opcode::Store, {obj, res(slot_of(base, w))}, w * 8, 0.0, "", -1));
                    args[size_t(k)] = obj;
                }
            insts.push_back(ob.insts[p].with_args(args));
        }
        // Must come before the edges are handled: they append zeros, flags and conversions to
        // nb.insts, which puts them at the end of the block, ahead of the terminator.
        nb.insts = std::move(insts);
        Term& t = nb.term;
        if (t.cond >= 0) t.cond = res(t.cond);
        if (t.value >= 0) t.value = res(t.value);
        for (size_t e = 0; e < t.targets.size(); ++e) {
            const Ids& tparams = f.blocks[t.targets[e]].params;
            Ids stay, side;
            // Old arguments are matched with the target's old parameters, since g's lists may
            // already be in the new order.
            const Ids& oargs = ob.term.args[e];
            auto none_edge = nones.find({int64_t(b), int64_t(e)});
            for (size_t k = 0; k < oargs.size(); ++k) {
                int64_t p = k < tparams.size() ? tparams[k] : -1;
                // None is passed as a zero for each word and a flag of 0, so an optional of two
                // words gets 0, 0, 0. The zeros only fill the places.
                if (p >= 0 && kind[p] == KIND_PARAM && lives(p) && none_edge != nones.end() &&
                    k < none_edge->second.size() && none_edge->second[k]) {
                    for (int64_t s = 0; s < gslots[sr_find(uf, p)]; ++s)
                        side.push_back(zero_of(newp.at(p * SLOT_KEY + s), nb.insts));
                    int64_t absent = new_val(g, Ty::Int());
                    nb.insts.push_back(packed(absent, Opcode::Const, {}, 0, 0.0, "", -1));
                    side.push_back(absent);
                } else if (p >= 0 && kind[p] == KIND_PARAM && lives(p)) {
                    int64_t base = sr_base(src, oargs[k]);
                    for (int64_t s = 0; s < gslots[sr_find(uf, p)]; ++s) {
                        int64_t w = res(slot_of(base, s)), to = newp.at(p * SLOT_KEY + s);
                        // A word of an enum carried as an int.
                        if (g.vals[w].name() != g.vals[to].name()) {
                            int64_t x = new_val(g, g.vals[to]);
                            nb.insts.push_back(packed(x, Opcode::Copy, {w}, 0, 0.0, "", -1));
                            w = x;
                        }
                        side.push_back(w);
                    }
                    // Comes after the words, as in the parameter list.
                    if (optp[p]) side.push_back(present(oargs[k], nb.insts));
                } else {
                    stay.push_back(res(oargs[k]));
                }
            }
            stay.insert(stay.end(), side.begin(), side.end());
            t.args[e] = std::move(stay);
        }
    }
    // Parameters of block 0 were never candidates, so the function's signature doesn't change.
    if (!g.blocks.empty()) g.params = g.blocks[0].params;
    f = std::move(g);
    return true;
}

// Blocks are merged first because stores count only in the block that allocates, so a record
// filled over blocks that can be joined would otherwise be refused.
void sroa_step(Func& f, Pipe& p) {
    merge_blocks_in(f);
    // A record put into another one is freed for replacement once the
    // outer one is gone.
    bool enums = !p.sw.off("enumwords");
    bool opts = !p.sw.off("sroaopt");
    bool tuples = !p.sw.off("sroatuple");
    // If A is stored into B, round one rejects A and replaces B, which drops that store; round two
    // can then replace A. The bound is needed to end the loop: an enum's value built again on a
    // trap path is a new candidate, so sroa_in can keep returning true.
    for (int round = 0; round < 4 && sroa_in(f, enums, opts, tuples); ++round) p.at.changed = true;
}

}  // namespace zyl::mir
