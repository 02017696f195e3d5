// Returns through a caller slot: a function that returns a record it
// allocated and only filled takes the record's storage as a last parameter,
// and each caller passes a slot: a stack slot when the result stays in the
// caller and the frame budget allows, a heap record otherwise. A slot is
// one per call instruction, so a result that reaches a block parameter,
// another object, a call that keeps it or a return gets a heap slot.
#include <algorithm>
#include <map>
#include <set>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/calls/stack.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool in_runtime_sret(const std::string& name) { return text::starts_with(name, "rt."); }

}  // namespace

namespace {

// An optional record: none is 0, else the record's address, so a slot's
// address or 0 is one too.
bool opt_record(const Ty& t) {
    return t.tag == TyTag::Opt && !t.ts.empty() && (st_is_struct(t.ts[0]) || t.ts[0].tag == TyTag::Tuple);
}

// What each copy copies, followed to the value no copy made.
struct Roots {
    std::map<int64_t, int64_t> from;
    int64_t operator()(int64_t v) const {
        for (int depth = 0; depth < 16; ++depth) {
            auto it = from.find(v);
            if (it == from.end()) return v;
            v = it->second;
        }
        return v;
    }
};

Roots copy_roots(const Func& f) {
    Roots r;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Copy && i.dst >= 0 && i.argc() == 1) r.from[i.dst] = i.a;
    return r;
}

bool is_nil(const std::map<int64_t, int64_t>& consts, int64_t v) {
    auto it = consts.find(v);
    return it != consts.end() && it->second == 0;
}

// The records an optional result may be: the allocations (and results of
// calls that fill a slot, `known`) that reach a return, through copies and
// block parameters, beside none, and its own recursive calls. Each writes into the one slot, so from
// where one is made no other may be made before the return, and each is
// only read, written and handed on towards the return. Gives the bytes and
// the values, or 0 and nothing.
std::pair<int64_t, std::set<int64_t>> opt_slot(const Func& f, const std::map<std::string, int64_t>& known) {
    const std::pair<int64_t, std::set<int64_t>> none{0, {}};
    Roots root = copy_roots(f);
    std::map<int64_t, int64_t> consts = st_consts(f);
    std::map<int64_t, int64_t> made;  // value -> bytes
    std::map<int64_t, int64_t> home;  // made value -> its block
    std::map<int64_t, std::vector<int64_t>> into;  // block parameter -> edge arguments
    std::map<int64_t, int64_t> param_block;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (int64_t p : blk.params) param_block[p] = int64_t(b);
        for (const Inst& i : blk.insts) {
            int64_t bytes = st_record_bytes(i, consts);
            if (!bytes && i.opcode == Opcode::Call && i.dst >= 0 && known.count(i.name)) bytes = known.at(i.name);
            // A call of itself fills the slot it is given, of its own size.
            if (!bytes && i.opcode == Opcode::Call && i.dst >= 0 && i.name == f.name) bytes = -1;
            if (bytes) {
                made[i.dst] = bytes;
                home[i.dst] = int64_t(b);
            }
        }
        for (size_t t = 0; t < blk.term.targets.size() && t < blk.term.args.size(); ++t) {
            const Block& to = f.blocks[size_t(blk.term.targets[t])];
            for (size_t k = 0; k < to.params.size() && k < blk.term.args[t].size(); ++k)
                into[to.params[k]].push_back(blk.term.args[t][k]);
        }
    }
    std::set<int64_t> set;
    std::vector<int64_t> work;
    for (const Block& b : f.blocks)
        if (b.term.kind == TermKind::Return && b.term.value >= 0) work.push_back(b.term.value);
    int64_t bytes = 0;
    while (!work.empty()) {
        int64_t v = root(work.back());
        work.pop_back();
        if (is_nil(consts, v) || set.count(v)) continue;
        if (auto it = made.find(v); it != made.end()) {
            if (it->second > 0 && bytes != 0 && it->second != bytes) return none;
            if (it->second > 0) bytes = it->second;
        } else if (param_block.count(v)) {
            for (int64_t x : into[v]) work.push_back(x);
        } else {
            return none;
        }
        set.insert(v);
    }
    if (bytes == 0) return none;
    auto in_set = [&](int64_t v) { return v >= 0 && set.count(root(v)) > 0; };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j)
                if (in_set(i.arg(j)) && i.opcode != Opcode::Copy &&
                    !((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && j == 0))
                    return none;
        if (b.term.kind == TermKind::Return) continue;
        if (in_set(b.term.cond)) return none;
        for (size_t t = 0; t < b.term.targets.size() && t < b.term.args.size(); ++t) {
            const Block& to = f.blocks[size_t(b.term.targets[t])];
            for (size_t k = 0; k < b.term.args[t].size(); ++k)
                if (in_set(b.term.args[t][k]) && !(k < to.params.size() && set.count(to.params[k]))) return none;
        }
    }
    // From the block where one is made, no block that makes one (itself
    // again, in a loop) is reached.
    std::set<int64_t> making;
    for (int64_t v : set)
        if (home.count(v) && !making.insert(home[v]).second) return none;
    for (int64_t start : making) {
        std::vector<bool> seen(f.blocks.size(), false);
        std::vector<int64_t> todo(f.blocks[size_t(start)].term.targets);
        while (!todo.empty()) {
            int64_t b = todo.back();
            todo.pop_back();
            if (b < 0 || size_t(b) >= f.blocks.size() || seen[size_t(b)]) continue;
            if (making.count(b)) return none;
            seen[size_t(b)] = true;
            for (int64_t t : f.blocks[size_t(b)].term.targets) todo.push_back(t);
        }
    }
    return {bytes, set};
}

int64_t plain_size(const Func& f, const std::map<std::string, int64_t>& known);

// The values whose storage is a converted function's slot: what it
// returns, or the records of opt_slot for an optional, or for a record
// that may fail (whose failure returns 0) where no plain return took it.
std::set<int64_t> returned_roots(const Func& f, const std::map<std::string, int64_t>& known) {
    if (opt_record(f.ret) || plain_size(f, known) == 0) return opt_slot(f, known).second;
    std::set<int64_t> out;
    for (const Block& b : f.blocks)
        if (b.term.kind == TermKind::Return) out.insert(b.term.value);
    return out;
}

}  // namespace

int64_t sret_size(const Func& f, const std::map<std::string, int64_t>& known, bool opts) {
    if (opts && opt_record(f.ret)) return opt_slot(f, known).first;
    if (int64_t n = plain_size(f, known)) return n;
    // A record result that may fail returns 0 when it does, which no caller
    // reads: its records go through the slot as an optional's do.
    if (opts && (st_is_struct(f.ret) || f.ret.tag == TyTag::Tuple)) return opt_slot(f, known).first;
    return 0;
}

namespace {

int64_t plain_size(const Func& f, const std::map<std::string, int64_t>& known) {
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

}  // namespace

void sret_callee(Func& f, std::set<int64_t> returned) {
    int64_t out = int64_t(f.vals.size());
    f.vals.push_back(opt_record(f.ret) ? f.ret.ts[0] : f.ret);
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

namespace {

// Whether an optional record a call returns stays in the caller: its copies
// are only tested against none, read, written, or lent to calls.
std::vector<bool> opt_stays(const Func& f, const BorrowSums& sum) {
    size_t n = f.vals.size();
    Roots root = copy_roots(f);
    std::map<int64_t, int64_t> consts = st_consts(f);
    std::vector<bool> stays(n, true);
    auto mark = [&](int64_t v) {
        int64_t r = v < 0 ? -1 : root(v);
        if (r >= 0 && size_t(r) < n) stays[size_t(r)] = false;
    };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j) {
                if (i.opcode == Opcode::Copy || st_through(i, j, sum)) continue;
                bool test = (i.opcode == Opcode::Eq || i.opcode == Opcode::Ne) && i.argc() == 2 &&
                            is_nil(consts, root(i.arg(1 - j)));
                if (!test) mark(i.arg(j));
            }
        for (int64_t v : b.term.uses()) mark(v);
    }
    return stays;
}

}  // namespace

std::set<std::string> sret_calls(Func& f, const std::map<std::string, int64_t>& sizes, const BorrowSums& sum,
                                 const std::set<int64_t>& own) {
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
    std::vector<bool> opt_ok;
    std::set<std::string> heaped;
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
            const Ty& rt = f.vals[size_t(i.dst)];
            bool opt = opt_record(rt);
            int64_t s = new_val(f, opt ? rt.ts[0] : rt);
            if (opt && opt_ok.empty()) opt_ok = opt_stays(f, sum);
            bool stays = size_t(i.dst) < n && (opt ? opt_ok[size_t(i.dst)] : !bad[size_t(i.dst)]);
            if (stays && words + st_words(bytes) <= STACK_MAX_WORDS) {
                words += st_words(bytes);
                st_slot_form(f, out, s, bytes);
            } else {
                if (!own.count(i.dst)) heaped.insert(i.name);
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
    return heaped;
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
                else if (i.prim == Prim::FnAddr)
                    taken.insert(prim_symbol(i.name));
    return taken;
}

void sret_convert(Module& m, bool opts) {
    std::set<std::string> taken = fixed_signatures(m);
    BorrowSums sum = borrow_summaries(m);
    auto sizes_of = [&](const std::set<std::string>& left_out) {
        std::map<std::string, int64_t> sizes;
        for (bool grew = true; grew;) {
            grew = false;
            for (const Func& f : m.funcs) {
                if (in_runtime_sret(f.name) || f.name == "main" || taken.count(f.name) || f.blocks.empty()) continue;
                if (sizes.count(f.name) || left_out.count(f.name)) continue;
                if (int64_t n = sret_size(f, sizes, opts)) {
                    sizes[f.name] = n;
                    grew = true;
                }
            }
        }
        return sizes;
    };
    // An optional result that a caller would have to put on the heap costs
    // that caller an allocation even for none: such functions keep their
    // form, and so do the ones that returned what they return.
    std::set<std::string> left_out;
    std::map<std::string, int64_t> sizes = sizes_of(left_out);
    auto calls_opt = [&](const Func& f) {
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Call && i.dst >= 0 && sizes.count(i.name) && opt_record(f.vals[size_t(i.dst)]))
                    return true;
        return false;
    };
    for (bool dropped = opts; dropped;) {
        dropped = false;
        for (const Func& f : m.funcs) {
            if (in_runtime_sret(f.name) || !calls_opt(f)) continue;
            Func g = f;
            std::set<int64_t> own = sizes.count(f.name) ? returned_roots(f, sizes) : std::set<int64_t>{};
            for (const std::string& name : sret_calls(g, sizes, sum, own)) {
                auto it = std::find_if(m.funcs.begin(), m.funcs.end(), [&](const Func& h) { return h.name == name; });
                if (it != m.funcs.end() && opt_record(it->ret) && left_out.insert(name).second) dropped = true;
            }
        }
        if (dropped) sizes = sizes_of(left_out);
    }
    if (sizes.empty()) return;
    size_t count = m.funcs.size();
    for (size_t k = 0; k < count; ++k) {
        if (in_runtime_sret(m.funcs[k].name)) continue;
        Func f = m.funcs[k];
        std::set<int64_t> own = sizes.count(f.name) ? returned_roots(f, sizes) : std::set<int64_t>{};
        sret_calls(f, sizes, sum, own);
        if (sizes.count(f.name)) sret_callee(f, own);
        m.funcs[k] = std::move(f);
    }
}


// The first word of a tuple returned through a caller slot comes back in
// the result register as well: a caller that reads it next (the position a
// reader returns beside what it read) waits on no store and reload. The
// callee still fills the whole slot; each caller writes the word back into
// its slot, where load forwarding finds it, so every other use of the slot
// is as before. That write holds what the callee wrote already: once the
// loads are forwarded it goes (drop_result_stores), and it is marked with
// the callee's name so only the one right after its call does.
namespace {

std::string result_mark(const std::string& callee) { return "result:" + callee; }

bool word_first(const Func& f) {
    if (f.slot_params < 1 || f.params.empty() || f.blocks.empty()) return false;
    if (f.ret.tag != TyTag::Tuple || f.ret.ts.empty() || f.ret.ts[0].tag != TyTag::Int) return false;
    return f.vals[f.params.back()] == f.ret;
}

// Whether every return hands back the function's own slot: the slot, a copy
// of it, or the result of a call of a member that filled it.
bool returns_slot(const Func& f, const std::set<std::string>& set) {
    std::vector<Def> defs = defs_of(f);
    int64_t out = f.params.back();
    auto slot = [&](int64_t v) {
        for (int depth = 0; depth < 8 && v >= 0; ++depth) {
            if (v == out) return true;
            auto i = inst_of(f, defs, v);
            if (!i) return false;
            if (i->opcode == Opcode::Copy && i->argc() == 1) {
                v = i->a;
                continue;
            }
            if (i->opcode == Opcode::Call && set.count(i->name) && i->argc() > 0) {
                v = i->arg(i->argc() - 1);
                continue;
            }
            return false;
        }
        return false;
    };
    bool any = false;
    for (const Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return) continue;
        if (!slot(b.term.value)) return false;
        any = true;
    }
    return any;
}

void rewrite_calls(Func& f, const std::set<std::string>& set) {
    std::map<int64_t, int64_t> to;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            if (i.opcode != Opcode::Call || i.dst < 0 || !set.count(i.name) || i.argc() == 0) {
                out.push_back(i);
                continue;
            }
            int64_t s = i.arg(i.argc() - 1);
            int64_t r = new_val(f, Ty::Int());
            Inst c = i;
            c.dst = r;
            out.push_back(c);
            out.push_back(packed(-1, Opcode::Store, {s, r}, 0, 0.0, result_mark(i.name), -1));
            to[i.dst] = s;
        }
        b.insts = std::move(out);
    }
    rename(f, to);
}

void rewrite_returns(Func& f) {
    for (Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return) continue;
        int64_t x = new_val(f, Ty::Int());
        b.insts.push_back(packed(x, Opcode::Load, {b.term.value}, 0, 0.0, "", -1));
        b.term.value = x;
    }
    f.ret = Ty::Int();
}

}  // namespace

void sret_first_word(Module& m) {
    std::set<std::string> taken = fixed_signatures(m);
    std::set<std::string> set;
    for (const Func& f : m.funcs)
        if (!f.name.starts_with("rt.") && f.name != "main" && !taken.count(f.name) && word_first(f))
            set.insert(f.name);
    for (bool shrank = true; shrank && !set.empty();) {
        shrank = false;
        for (const Func& f : m.funcs)
            if (set.count(f.name) && !returns_slot(f, set)) {
                set.erase(f.name);
                shrank = true;
            }
    }
    if (set.empty()) return;
    for (Func& f : m.funcs) rewrite_calls(f, set);
    for (Func& f : m.funcs)
        if (set.count(f.name)) rewrite_returns(f);
}

void drop_result_stores(Func& f, const OptSwitches& sw) {
    if (sw.off("retword")) return;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Store && i.imm == 0 && !i.name.empty() && !out.empty()) {
                const Inst& c = out.back();
                bool after = c.opcode == Opcode::Call && c.dst >= 0 && c.dst == i.b && c.argc() > 0 &&
                             c.arg(c.argc() - 1) == i.a && i.name == result_mark(c.name);
                if (after) continue;
            }
            out.push_back(i);
        }
        b.insts = std::move(out);
    }
}

namespace {

// Whether nothing reads the header of the slot v names: its names are only
// read and written at the payload's offsets, copied, and handed to members
// of `blind` as their last argument. `header` is the one store of the
// header that is allowed.
bool header_unread(const Func& f, int64_t v, const std::set<std::string>& blind, const Inst* header) {
    std::vector<bool> is = names_of(f, v);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            if (&i == header) continue;
            for (int64_t k = 0; k < i.argc(); ++k) {
                int64_t x = i.arg(k);
                if (x < 0 || size_t(x) >= is.size() || !is[size_t(x)]) continue;
                bool ok = (i.opcode == Opcode::Copy) ||
                          ((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && k == 0 && i.imm >= 0) ||
                          (i.opcode == Opcode::Call && k == i.argc() - 1 && blind.count(i.name));
                if (!ok) return false;
            }
        }
        for (int64_t x : b.term.uses())
            if (x >= 0 && size_t(x) < is.size() && is[size_t(x)]) return false;
    }
    return true;
}

}  // namespace

void drop_slot_headers(Module& m, const OptSwitches& sw) {
    if (sw.off("slothead")) return;
    // The functions that never read the header of the slot they fill.
    std::set<std::string> blind;
    for (const Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.") && f.slot_params >= 1 && !f.params.empty() && !f.blocks.empty())
            blind.insert(f.name);
    for (bool shrank = true; shrank;) {
        shrank = false;
        for (const Func& f : m.funcs)
            if (blind.count(f.name) && !header_unread(f, f.params.back(), blind, nullptr)) {
                blind.erase(f.name);
                shrank = true;
            }
    }
    for (Func& f : m.funcs) {
        if (text::starts_with(f.name, "rt.")) continue;
        for (Block& b : f.blocks)
            for (size_t k = 0; k < b.insts.size(); ++k) {
                const Inst& i = b.insts[k];
                if (i.opcode != Opcode::Store || i.imm != -8 || i.argc() != 2) continue;
                int64_t s = i.a;
                bool slot = false;
                for (size_t j = 0; j < k; ++j)
                    if (b.insts[j].opcode == Opcode::Salloc && b.insts[j].dst == s) slot = true;
                if (!slot || !header_unread(f, s, blind, &i)) continue;
                b.insts.erase(b.insts.begin() + int64_t(k));
                --k;
            }
    }
}

// Results through caller cells are a kind of the stack conversion.
void sret_step(Module& m, Pipe& p) {
    if (p.sw.on("stack")) sret_convert(m, p.sw.on("sretopt"));
}

}  // namespace zyl::mir
