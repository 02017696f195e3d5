// Load forwarding: reads whose value is known already and checks that have
// passed already, per block from the states its predecessors agree on.
#include <charconv>
#include <functional>
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

using Map = std::map<std::string, int64_t>;

int64_t resolve_val(const Ids& repl, int64_t v) { return resolve(repl, v); }

// std::to_chars without a format writes the shortest text that reads back as the same double, so
// two keys agree on this part only when their numbers do; 0.0 and -0.0 stay apart as "0" and "-0".
std::string shortest(double x) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

// Names a read by its operation, operands and immediates: a "load" of value 7 at offset 16 gives
// "load|[7]|16|0|" when fimm is zero and the name empty. fw_call parses the first operand back out
// of this text, so the "|[" and "]" around the operands must stay.
std::string key_of(std::string_view op, const Ids& args, const Inst& i) {
    std::string k(op);
    k += "|[";
    for (size_t n = 0; n < args.size(); ++n) {
        if (n > 0) k += ", ";
        k += std::to_string(args[n]);
    }
    k += "]|" + std::to_string(i.imm) + "|" + shortest(i.fimm) + "|" + i.name;
    return k;
}

// The offset comes first so that fw_forget_offset can find every entry of one field by its prefix:
// offset 16 of value 7 is "16#7". key_base reads the base back from behind the '#'.
std::string fw_slot(int64_t offset, int64_t base) { return std::to_string(offset) + "#" + std::to_string(base); }

// List first, index second: fw_call takes the list from the part before the '|' to tell whether
// the passed check is on frozen storage.
std::string check_key(int64_t a, int64_t b) { return std::to_string(a) + "|" + std::to_string(b); }

// A bounds check reads two ints only: a constant operand is the same check
// whichever instruction made it.
std::string bounds_key(const Func& f, const std::vector<Def>& defs, const FwOpts& o, int64_t a, int64_t b) {
    // The '=' keeps the constant 5 ("=5") apart from the value whose id is 5 ("5").
    auto side = [&](int64_t v) {
        if (o.konst)
            if (auto c = const_of(f, defs, v)) return "=" + std::to_string(*c);
        return std::to_string(v);
    };
    return side(a) + "|" + side(b);
}

// A struct, enum or tuple value: an object whose fields never overlap.
bool fw_object(const Func& f, int64_t v) {
    TyTag t = f.vals.at(v).tag;
    return t == TyTag::Struct || t == TyTag::Enum || t == TyTag::Tuple;
}

bool is_prim_load(const Inst& i) {
    return i.prim == Prim::Load64 || i.prim == Prim::Load8 || i.prim == Prim::Loadf;
}

bool is_prim_store(const Inst& i) {
    return i.prim == Prim::Store64 || i.prim == Prim::Store8 || i.prim == Prim::Storef;
}

bool fw_keeps_checks(const std::string& name) {
    return name == "rt.list_push" || name == "rt.list_pushf" || is_list_new(name) || name == "rt.list_reserve" ||
           name == "rt.obj_new";
}

// The calls a loop body may make and still keep the checks that passed.
bool fw_kill_keeps_checks(const std::string& name) {
    return fw_keeps_checks(name) || name == "rt.list_pushb" || name == "rt.list_pushw" || name == "rt.list_pushd";
}

// Drops what is known about the contents of memory. The checks in `passed` and `bounded` stay, and
// so does `elem_base`, which only says which list an element key belongs to.
void forget_memory(FwState& k) {
    k.heads.clear();
    k.elem.clear();
    k.slot.clear();
    k.raw.clear();
}

// `bounded` is left alone even when `keep` is false: those checks compare two ints, which no write
// to memory changes. The checks in `passed` concern a list, whose length a write may change.
void fw_clear(FwState& k, bool keep) {
    forget_memory(k);
    if (!keep) k.passed.clear();
}

// A store of a list's length word (a pop's) writes a list header, which no
// record's fields share: what the records hold stays known.
bool header_store(const Func& f, const std::vector<Def>& defs, const FwOpts& o, const Inst& i, int64_t addr) {
    if (!o.head || i.prim != Prim::Store64 || i.n != 2 || i.imm != 0 || addr < 0 || size_t(addr) >= defs.size()) return false;
    auto d = inst_of(f, defs, addr);
    return d && d->opcode == Opcode::Prim && d->prim == Prim::ListAddr && d->n == 1 && d->a >= 0 &&
           f.vals.at(d->a).tag == TyTag::List;
}

// Applies a primitive's effect on memory. A pure one that stores nothing changes no state; any
// other clears everything but `bounded`, unless it is a list header store, which spares the record
// fields.
void fw_store_prim(const Func& f, const std::vector<Def>& defs, const FwOpts& o, FwState& k, const Inst& i,
                   int64_t addr) {
    if (header_store(f, defs, o, i, addr)) {
        // The fields are moved out before the clear and put back after it. The passed checks do
        // go, since a shorter list may no longer hold an index that was checked before.
        Map slot = std::move(k.slot);
        fw_clear(k, false);
        k.slot = std::move(slot);
    } else if (is_prim_store(i) || !prim_pure(i.prim)) {
        fw_clear(k, false);
    }
}

// Returns the value already known for the key, or -1 after recording this result as the known one.
// The type names must match as well: on a mismatch the newer value takes over the key, so a later
// read of its type can use it.
int64_t look(const Func& f, const Inst& i, const std::string& key, Map& map) {
    if (i.dst < 0) return -1;
    auto it = map.find(key);
    if (it != map.end() && f.vals.at(it->second).name() == f.vals.at(i.dst).name()) return it->second;
    map[key] = i.dst;
    return -1;
}

// The first check of a key is recorded and kept; a later one gets `code` back. An instruction
// whose site is already negative is left as it is. The stored 1 is only a mark, and being the same
// everywhere it lets a check made separately on both sides of a join survive meet_map.
int64_t fw_check(const FwOpts& o, const Inst& i, const std::string& key, Map& map, int64_t code) {
    if (!o.checks) return -1;
    if (map.count(key)) return i.site >= 0 ? code : -1;
    map[key] = 1;
    return -1;
}

// Forgets one field offset in all records, as two different base values may be the same object: a
// store at offset 16 drops "16#7" and "16#9" but keeps "24#7". The '#' in the prefix stops offset
// 1 from matching "16#7".
Map fw_forget_offset(const Map& map, int64_t offset) {
    std::string pre = std::to_string(offset) + "#";
    Map out;
    for (const auto& [key, v] : map)
        if (!text::starts_with(key, pre)) out.emplace(key, v);
    return out;
}

// A write to an element of `base` leaves only the elements of lists that alias_apart tells from
// it. An element with no recorded base is dropped, and with the switch off or in an "rt." function
// all of them are.
void fw_forget_elems(const Func& f, const std::vector<Def>& defs, const FwOpts& o, FwState& k, int64_t base) {
    Map out;
    if (o.alias && !text::starts_with(f.name, "rt.")) {
        for (const auto& [key, v] : k.elem) {
            auto b = k.elem_base.find(key);
            if (b != k.elem_base.end() && alias_apart(f, defs, base, b->second)) out.emplace(key, v);
        }
    }
    k.elem = std::move(out);
}

// The element key: the load form of a list or data-pointer access.
std::string elem_key(const Inst& i, int64_t list, int64_t index) {
    // A set shares its key with a get, and a Stx with an Ldx, so a read after a write of the same
    // list and index finds the stored value. The two pairs stay apart from each other.
    std::string_view op = i.opcode == Opcode::Set || i.opcode == Opcode::Get ? "get" : "ldx";
    return key_of(op, {list, index}, i);
}

// A store into a record touches one field offset, so known list elements survive, as do passed
// checks. Raw loads are dropped because they carry no record to compare with. When fields are not
// told apart, every field and every list header is forgotten too.
void store_object(const FwOpts& o, FwState& k, const Inst& i) {
    k.slot = o.slots ? fw_forget_offset(k.slot, i.imm) : Map{};
    k.raw.clear();
    if (!o.slots) k.heads.clear();
}

bool fw_record_tag(TyTag t) {
    return t == TyTag::Struct || t == TyTag::Enum || t == TyTag::Tuple;
}

// The values whose storage no call can change: the frozen parameters, the
// records and lists loaded from them, their element words and the record
// addresses into those.
std::set<int64_t> frozen_values(const Func& f, const OptSwitches& sw) {
    // An empty result is the ordinary case and switches the special treatment off: fw_call then
    // forgets as for any call, and licm_loop gives up on loops with calls.
    std::set<int64_t> out;
    if (f.frozen_params.empty() || sw.off("fwdfrozen") || text::starts_with(f.name, "rt.")) return out;
    for (int64_t p : f.params)
        if (size_t(p) < f.names.size() &&
            std::find(f.frozen_params.begin(), f.frozen_params.end(), f.names[p]) != f.frozen_params.end())
            out.insert(p);
    if (out.empty()) return out;
    std::set<int64_t> words;  // element addresses: data words and records at an offset from one
    // Repeats until a pass adds nothing, since a block may come earlier in the list than the one
    // defining its operand. With p frozen, a list l loaded from p joins, then its data word d,
    // then a record address d + 32. The set only grows, so this ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.dst < 0 || out.count(i.dst)) continue;
                TyTag t = f.vals.at(i.dst).tag;
                bool base = i.n >= 1 && i.a >= 0 && out.count(i.a);
                bool add = false;
                if (i.opcode == Opcode::Data && base) {
                    words.insert(i.dst);
                    add = true;
                } else if (i.opcode == Opcode::Add) {
                    // An element's record address: a data word plus an offset.
                    int64_t x = i.arg(0), y = i.n > 1 ? i.arg(1) : -1;
                    bool wx = words.count(x) > 0, wy = y >= 0 && words.count(y) > 0;
                    // Exactly one side must be an element word and the other must not be frozen
                    // itself, so that the sum is a word plus an offset; the result must also be
                    // typed as a record.
                    add = fw_record_tag(t) && i.n == 2 && wx != wy && !out.count(wx ? y : x);
                    if (add) words.insert(i.dst);
                } else if ((i.opcode == Opcode::Load || i.opcode == Opcode::Get || i.opcode == Opcode::Copy) && base) {
                    add = fw_record_tag(t) || t == TyTag::List;
                }
                if (add) {
                    out.insert(i.dst);
                    grew = true;
                }
            }
    }
    return out;
}

// Reads the base value out of a key: behind a '#', in front of any other separator, so "16#7" and
// "7|3" both give 7. Text that does not parse gives -1, which is no value's id and so never counts
// as frozen.
int64_t key_base(const std::string& key, char sep) {
    size_t at = key.find(sep);
    if (at == std::string::npos) return -1;
    size_t from = sep == '#' ? at + 1 : 0;
    size_t to = sep == '#' ? key.size() : at;
    int64_t v = -1;
    auto r = std::from_chars(key.data() + from, key.data() + to, v);
    return r.ec == std::errc() ? v : -1;
}

Map keep_frozen(const Map& map, const std::set<int64_t>& frozen, const std::function<int64_t(const std::string&)>& base) {
    Map out;
    for (const auto& [key, v] : map)
        if (frozen.count(base(key))) out.emplace(key, v);
    return out;
}

// A call forgets memory but for what frozen storage holds.
void fw_call(const FwOpts& o, FwState& k, bool keep) {
    if (o.frozen.empty()) {
        fw_clear(k, keep);
        return;
    }
    auto head_base = [](const std::string& key) {
        size_t at = key.find("|[");
        return at == std::string::npos ? int64_t(-1) : key_base(key.substr(at + 2), ']');
    };
    auto elem_of = [&](const std::string& key) {
        auto it = k.elem_base.find(key);
        return it == k.elem_base.end() ? int64_t(-1) : it->second;
    };
    // The frozen entries are copied out before fw_clear empties the maps. Merging adds only keys
    // that are absent, so checks that `keep` left in place are not disturbed. Raw loads are not
    // carried over, as their keys are not tested for a frozen base.
    FwState kept;
    kept.heads = keep_frozen(k.heads, o.frozen, head_base);
    kept.elem = keep_frozen(k.elem, o.frozen, elem_of);
    kept.slot = keep_frozen(k.slot, o.frozen, [](const std::string& key) { return key_base(key, '#'); });
    kept.passed = keep_frozen(k.passed, o.frozen, [](const std::string& key) { return key_base(key, '|'); });
    fw_clear(k, keep);
    k.heads.merge(kept.heads);
    k.elem.merge(kept.elem);
    k.slot.merge(kept.slot);
    k.passed.merge(kept.passed);
}

// Keeps a fact only when both sides name the same value. If two branches each load "16#7", one as
// value 10 and the other as 12, neither is defined on both paths, so the entry goes.
Map meet_map(const Map& a, const Map& b) {
    Map out;
    for (const auto& [key, v] : a) {
        auto it = b.find(key);
        if (it != b.end() && it->second == v) out.emplace(key, v);
    }
    return out;
}

}  // namespace

// Reads only the switches. `frozen` depends on the function and is filled in by forward_loads
// afterwards.
FwOpts FwOpts::from(const OptSwitches& sw) {
    FwOpts o;
    o.join = sw.on("fwdjoin");
    o.joinmem = sw.on("fwdjoinmem");
    o.slots = sw.on("fwdslot");
    o.checks = sw.on("fwdcheck");
    o.alias = sw.on("fwdalias");
    o.loop = sw.on("fwdloop");
    o.konst = sw.on("fwdconst");
    o.head = sw.on("fwdhead");
    return o;
}

// Steps the state over one instruction and says what to do with it: a result of 0 or more is the
// value that replaces it, FW_DROP removes it, FW_UNCHECK keeps the access without its check, and
// -1 leaves it alone. Operands are resolved through `repl` first, so that reads through a replaced
// value meet the same keys as reads through the value that took its place.
int64_t remember(const Func& f, const std::vector<Def>& defs, const Inst& i, const FwOpts& o, FwState& k,
                 const Ids& repl) {
    Ids args = i.operands();
    for (int64_t& a : args) a = resolve_val(repl, a);
    switch (i.opcode) {
        case Opcode::Len:
        case Opcode::Cap:
        case Opcode::Data: return look(f, i, key_of(op_text(i.opcode), args, i), k.heads);
        case Opcode::Get:
        case Opcode::Ldx: {
            std::string ek = elem_key(i, args[0], args[1]);
            k.elem_base[ek] = args[0];
            int64_t r = look(f, i, ek, k.elem);
            // A known element replaces the whole get, check included. Otherwise the get has to
            // stay, but an earlier access with the same list and index can still spare it the
            // check.
            if (r >= 0 || i.opcode == Opcode::Ldx) return r;
            return fw_check(o, i, check_key(args[0], args[1]), k.passed, FW_UNCHECK);
        }
        case Opcode::Load:
            // Only a typed record's fields get the offset-and-base key, which lets stores at other
            // offsets leave them known. Loads from anything else go to `raw`, which nearly any
            // write clears.
            if (fw_object(f, args[0])) return look(f, i, fw_slot(i.imm, args[0]), k.slot);
            return look(f, i, key_of("load", args, i), k.raw);
        case Opcode::Bounds: return fw_check(o, i, bounds_key(f, defs, o, args[0], args[1]), k.bounded, FW_DROP);
        case Opcode::Set:
        case Opcode::Stx: {
            // Forgetting has to come before recording: the other way round, the value just stored
            // could be thrown out together with the elements it may overlap.
            fw_forget_elems(f, defs, o, k, args[0]);
            k.raw.clear();
            std::string ek = elem_key(i, args[0], args[1]);
            k.elem[ek] = args[2];
            k.elem_base[ek] = args[0];
            if (i.opcode == Opcode::Stx) return -1;
            return fw_check(o, i, check_key(args[0], args[1]), k.passed, FW_UNCHECK);
        }
        case Opcode::Store:
            if (fw_object(f, args[0])) {
                store_object(o, k, i);
                k.slot[fw_slot(i.imm, args[0])] = args[1];
            } else {
                // The address is not a typed record, so the store may hit a field, a list header
                // or an element alike.
                fw_clear(k, false);
            }
            return -1;
        case Opcode::Prim:
            if (is_prim_load(i)) return look(f, i, key_of("prim", args, i), k.raw);
            fw_store_prim(f, defs, o, k, i, args.empty() ? -1 : args[0]);
            return -1;
        case Opcode::Call:
            // The time-limit poll touches only the runtime's own words.
            if (is_poll(i.name)) k.raw.clear();
            else fw_call(o, k, fw_keeps_checks(i.name));
            return -1;
        case Opcode::Icall:
        case Opcode::Utrap:
        case Opcode::Trap: fw_clear(k, false); return -1;
        // Vector stores write list elements too.
        case Opcode::Vstx: forget_memory(k); return -1;
        default: return -1;
    }
}

// The forgetting half of remember, for instructions looked at ahead of their turn: it learns
// nothing and asks for no replacement, so it only ever removes facts. An instruction that remember
// treats as a write must be handled here too, or a loop header would keep facts that the loop body
// breaks.
void fw_kill(const Func& f, const std::vector<Def>& defs, const FwOpts& o, FwState& k, const Inst& i) {
    switch (i.opcode) {
        case Opcode::Set:
        case Opcode::Stx:
            fw_forget_elems(f, defs, o, k, i.arg(0));
            k.raw.clear();
            return;
        case Opcode::Store:
            if (fw_object(f, i.arg(0))) store_object(o, k, i);
            else fw_clear(k, false);
            return;
        case Opcode::Prim: fw_store_prim(f, defs, o, k, i, i.n > 0 ? i.a : -1); return;
        case Opcode::Call:
            if (is_poll(i.name)) k.raw.clear();
            else fw_call(o, k, fw_kill_keeps_checks(i.name));
            return;
        case Opcode::Icall:
        case Opcode::Utrap:
        case Opcode::Trap: fw_clear(k, false); return;
        case Opcode::Vstx: forget_memory(k); return;
        default: return;
    }
}

FwState fw_meet(const FwState& a, const FwState& b) {
    FwState out;
    out.heads = meet_map(a.heads, b.heads);
    out.elem = meet_map(a.elem, b.elem);
    out.slot = meet_map(a.slot, b.slot);
    out.raw = meet_map(a.raw, b.raw);
    out.passed = meet_map(a.passed, b.passed);
    out.bounded = meet_map(a.bounded, b.bounded);
    out.elem_base = meet_map(a.elem_base, b.elem_base);
    return out;
}

namespace {

FwState fw_entry(int64_t b, const Ids& ps, const Ids& pos, const std::vector<FwState>& outs) {
    if (b == 0 || ps.empty()) return {};
    // A predecessor at the same or a later place in the order has not been walked yet, and its
    // saved state is still blank. For a block at place 3 with predecessors at 2 and 5, nothing is
    // assumed.
    for (int64_t p : ps)
        if (pos[p] >= pos[b]) return {};
    FwState k = outs[ps[0]];
    for (size_t n = 1; n < ps.size(); ++n) k = fw_meet(k, outs[ps[n]]);
    return k;
}

// The state that holds at a loop header on every iteration: what the preheader knew, less whatever
// an instruction anywhere in the loop may undo. The loop body need not have been walked for this,
// which gets around the back edge that makes fw_entry start empty.
FwState fw_through(const Func& f, const std::vector<Def>& defs, const FwOpts& o, const FwState& kin,
                   const LoopInfo& lp) {
    FwState k = kin;
    Ids blocks = lp.blocks;
    std::sort(blocks.begin(), blocks.end());
    for (int64_t b : blocks)
        for (const Inst& i : f.blocks[b].insts) fw_kill(f, defs, o, k, i);
    return k;
}

}  // namespace

// Invariant load hoisting: reads that give the same result on every
// iteration of a loop without calls and traps move to its preheader.
namespace {

// Narrower than fw_object: reads of enum fields are not lifted, though stores into enums are still
// accepted in the loop.
bool licm_record(const Ty& t) { return t.tag == TyTag::Struct || t.tag == TyTag::Tuple; }

// Whether a value can be read from before the loop starts. A lifted read runs even if its block in
// the loop would never have been reached, so the base must come from a parameter, a load, a frame
// slot or one of the accepted calls. Parameters of later blocks, copies and computed addresses are
// refused.
bool licm_solid(const Func& g, const std::vector<Def>& defs, int64_t v) {
    if (v < 0 || size_t(v) >= defs.size()) return false;
    const Def& d = defs[v];
    if (d.block == 0 && d.at < 0) return true;
    if (d.block < 0 || d.at < 0) return false;
    const Inst& i = g.blocks.at(d.block).insts.at(d.at);
    if (i.opcode == Opcode::Load || i.opcode == Opcode::Get || i.opcode == Opcode::Ldx) return true;
    // A record in the frame stays at its slot.
    if (i.opcode == Opcode::Salloc) return true;
    if (i.opcode != Opcode::Call) return false;
    return !text::starts_with(i.name, "rt.") || is_list_new(i.name) || is_list_new_for(i.name) ||
           i.name == "rt.list_copy" || i.name == "rt.obj_new";
}

bool licm_movable(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp,
                  const std::set<int64_t>& stored, const Inst& i, const std::set<int64_t>* frozen) {
    if (i.dst < 0 || i.n != 1) return false;
    int64_t x = i.a;
    // A loop that calls keeps only what frozen storage holds.
    if (frozen && !frozen->count(x)) return false;
    if (x < 0 || size_t(x) >= defs.size()) return false;
    int64_t b = defs[x].block;
    // The base must be defined outside the loop, or it would not exist yet in the preheader.
    if (b < 0 || lp.member[b] || !licm_solid(f, defs, x)) return false;
    switch (i.opcode) {
        // Offsets are compared without regard to the record: a store at offset 16 anywhere in the
        // loop holds back every load at 16, while a load at 24 may still move.
        case Opcode::Load: return licm_record(f.vals.at(x)) && !stored.count(i.imm);
        case Opcode::Len:
        case Opcode::Cap:
        case Opcode::Data: return f.vals.at(x).tag == TyTag::List;
        default: return false;
    }
}

// The definitions are those of the function before any loop moved reads,
// which the solid test reads instructions from; g is the function moved so far.
// True when a loop that calls lifted reads: those may free more.
bool licm_loop(Func& g, const Func& f, const std::vector<Def>& defs, const LoopInfo& lp,
               const std::set<int64_t>& frozen) {
    // The first walk only decides and collects. A trap, an indirect call, an impure primitive or a
    // store outside a typed record rejects the loop before anything has moved, and a call does so
    // unless some storage is frozen.
    std::set<int64_t> stored;
    bool calls = false;
    for (int64_t b : lp.blocks)
        for (const Inst& i : g.blocks[b].insts) {
            switch (i.opcode) {
                case Opcode::Call:
                    if (is_poll(i.name)) break;
                    if (frozen.empty()) return false;
                    calls = true;
                    break;
                case Opcode::Icall:
                case Opcode::Utrap:
                case Opcode::Trap: return false;
                case Opcode::Prim:
                    if (!prim_pure(i.prim)) return false;
                    break;
                case Opcode::Store:
                    if (i.a < 0 || !fw_object(g, i.a)) return false;
                    stored.insert(i.imm);
                    break;
                default: break;
            }
        }
    std::vector<Inst> lifted;
    for (int64_t b : lp.blocks) {
        std::vector<Inst> keep;
        for (const Inst& i : g.blocks[b].insts) {
            // Without calls any suitable base will do; with calls, only frozen bases, since a call
            // may change all other storage.
            if (licm_movable(f, defs, lp, stored, i, calls ? &frozen : nullptr)) {
                lifted.push_back(i);
            } else {
                keep.push_back(i);
            }
        }
        g.blocks[b].insts = std::move(keep);
    }
    std::vector<Inst>& pre = g.blocks[lp.pre].insts;
    // The lifted reads go in front of the preheader's terminator. Their order among themselves
    // does not matter: each base was defined outside the loop to begin with, so no lifted read
    // depends on another.
    pre.insert(pre.end(), lifted.begin(), lifted.end());
    return calls && !lifted.empty();
}

}  // namespace

Func hoist_loads(const Func& f, const OptSwitches& sw) {
    if (sw.off("fwdhoist") || sw.off("fwdslot") || text::starts_with(f.name, "rt.")) return f;
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return f;
    std::vector<Def> defs = defs_of(f);
    Func g = f;
    std::set<int64_t> frozen = frozen_values(f, sw);
    // Smaller loops come first, so that reads leave an inner loop before the loop around it is
    // handled. The inner preheader can lie inside the outer loop, and what was put there may then
    // move out again.
    std::stable_sort(loops.begin(), loops.end(),
                     [](const LoopInfo& x, const LoopInfo& y) { return x.blocks.size() < y.blocks.size(); });
    for (const LoopInfo& lp : loops) {
        if (lp.pre < 0) continue;
        const Term& pt = g.blocks.at(lp.pre).term;
        // The preheader must do nothing but jump to the header; with another way out, the lifted
        // reads would also run on a path that never enters the loop.
        if (pt.kind != TermKind::Jump || pt.targets.empty() || pt.targets[0] != lp.header) continue;
        // A header read lifted out of a calling loop lets the reads of
        // its length and data follow it.
        bool more = licm_loop(g, f, defs, lp, frozen);
        for (int round = 0; more && round < 3; ++round) {
            // The definitions point at instructions by block and position, so they need a copy
            // that stays still while g changes. The new positions show a header lifted in the last
            // round as lying outside the loop: first `h = load p` moves, then in the next round
            // the length of h.
            Func moved = g;
            std::vector<Def> now = defs_of(moved);
            more = licm_loop(g, moved, now, lp, frozen);
        }
    }
    return g;
}

Func forward_loads(const Func& f0, const OptSwitches& sw) {
    Func f = hoist_loads(f0, sw);
    if (f.blocks.empty()) return f;
    Ids order = rpo(f);
    size_t nb = f.blocks.size();
    Ids pos(nb, -1);
    // Blocks the order does not reach keep -1. They are never walked, so nothing in them is
    // removed.
    for (size_t n = 0; n < order.size(); ++n) pos[order[n]] = int64_t(n);
    std::vector<Ids> preds(nb);
    for (int64_t b : order)
        for (int64_t t : f.blocks[b].term.targets) preds[t].push_back(b);
    std::vector<FwState> outs(nb);
    Ids repl(f.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = int64_t(v);
    // Decisions are noted here and applied only after the walk, because `defs` refers to
    // instructions by position and those must not shift meanwhile.
    std::vector<std::vector<bool>> gone(nb), unchecked(nb);
    for (size_t b = 0; b < nb; ++b) {
        gone[b].assign(f.blocks[b].insts.size(), false);
        unchecked[b].assign(f.blocks[b].insts.size(), false);
    }
    FwOpts o = FwOpts::from(sw);
    // Worked out on the function as hoisting left it, as are the definitions below, since the
    // moved reads have changed positions.
    o.frozen = frozen_values(f, sw);
    std::vector<Def> defs = defs_of(f);
    std::map<int64_t, LoopInfo> loop_of;
    if (o.join && o.joinmem && o.loop)
        for (const LoopInfo& lp : find_loops(f))
            if (lp.pre >= 0) loop_of.emplace(lp.header, lp);
    bool changed = false;
    for (int64_t b : order) {
        FwState k;
        bool join = preds[b].size() >= 2;
        // With joins switched off, a block with several predecessors starts out knowing nothing.
        if (o.join || !join) {
            k = fw_entry(b, preds[b], pos, outs);
            if (!o.joinmem && join) forget_memory(k);
        }
        auto lp = loop_of.find(b);
        // A loop header takes its state from the preheader instead of from fw_entry, whose back
        // edge leaves it empty. The preheader must already have been walked, or its saved state
        // would be blank.
        if (lp != loop_of.end() && pos[lp->second.pre] >= 0 && pos[lp->second.pre] < pos[b])
            k = fw_through(f, defs, o, outs[lp->second.pre], lp->second);
        const std::vector<Inst>& insts = f.blocks[b].insts;
        for (size_t n = 0; n < insts.size(); ++n) {
            int64_t r = remember(f, defs, insts[n], o, k, repl);
            if (r >= 0) {
                repl[insts[n].dst] = r;
                gone[b][n] = true;
            } else if (r == FW_UNCHECK) {
                unchecked[b][n] = true;
            } else if (r == FW_DROP) {
                gone[b][n] = true;
            } else {
                continue;
            }
            changed = true;
        }
        outs[b] = std::move(k);
    }
    if (!changed) return f;
    Func g = f;
    // Every block is rewritten, not just those that lost a read: a replaced value can be used
    // anywhere below its definition, also in conditions, returned values and the arguments passed
    // along edges.
    for (size_t b = 0; b < nb; ++b) {
        Block& blk = g.blocks[b];
        std::vector<Inst> kept;
        for (size_t n = 0; n < blk.insts.size(); ++n) {
            if (gone[b][n]) continue;
            Inst i = blk.insts[n];
            Ids args = i.operands();
            for (int64_t& a : args) a = resolve_val(repl, a);
            i = i.with_args(args);
            // The access itself stays; a negative site marks it as having no check to make.
            if (unchecked[b][n]) i.site = -1;
            kept.push_back(std::move(i));
        }
        blk.insts = std::move(kept);
        Term& t = blk.term;
        if (t.cond >= 0) t.cond = resolve_val(repl, t.cond);
        if (t.value >= 0) t.value = resolve_val(repl, t.value);
        for (Ids& edge : t.args)
            for (int64_t& a : edge) a = resolve_val(repl, a);
    }
    return g;
}

namespace {

// A copy of a list's length or data pointer, as the header hoisting leaves.
bool fw_header_copies(const Func& f) {
    // The headers are gathered in a pass of their own, as a copy may sit in a block listed before
    // the one that defines its source.
    std::set<int64_t> heads;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if ((i.opcode == Opcode::Len || i.opcode == Opcode::Data) && i.dst >= 0) heads.insert(i.dst);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Copy && i.n == 1 && heads.count(i.a)) return true;
    return false;
}

}  // namespace

void forward_loads_in(Func& f, const OptSwitches& sw) {
    // The copies of hoisted headers and the addresses each access computed
    // again are merged first: equal checks and loads then meet on one key.
    if (sw.on("fwdclean") && fw_header_copies(f)) simplify_fold(f, sw);
    f = forward_loads(f, sw);
}

}  // namespace zyl::mir
