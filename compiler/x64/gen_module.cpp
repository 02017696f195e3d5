// Module and function generation: the entry routine, the register
// description, the frame and the road of one function through the back end.
#include <algorithm>
#include <optional>

#include "codegen/carry.hpp"
#include "codegen/cycle_polls.hpp"
#include "codegen/image_tables.hpp"
#include "codegen/prep.hpp"
#include "codegen/reach.hpp"
#include "host/phases.hpp"
#include "host/stack.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

// The index is the argument's position: entry_moves takes INT_ARGS()[ni] for the integer
// parameters 0 to 5, and target() hands the same list to the allocator. Reordering it changes the
// calling convention on both sides.
const std::vector<int64_t>& INT_ARGS() {
    static const std::vector<int64_t> t = {RDI, RSI, RDX, RCX, R8, R9};
    return t;
}

// The Windows x64 convention passes four integer arguments in registers, so an index that is valid
// for INT_ARGS can run past the end of this list.
const std::vector<int64_t>& WIN_INT_ARGS() {
    static const std::vector<int64_t> t = {RCX, RDX, R8, R9};
    return t;
}

const std::vector<std::string>& KERNEL_NAMES() {
    static const std::vector<std::string> t = {
        "rt.vec_axpy",  "rt.vec_axpyi",  "rt.vec_axpyf",    "rt.vec_escape",   "rt.vec_zip",
        "rt.vec_scal",  "rt.vec_axpy32", "rt.vec_zip32",    "rt.vec_widen",    "rt.vec_narrow",
        "rt.vec_scal32", "rt.vec_sum16", "rt.vec_sum16_32", "rt.vec_exp",      "rt.fill",      "rt.mem_copy_big", "rt.mem_copy_back",
        "rt.copy_hw_back", "rt.copy_hw_ok",
        "rt.aes_hw_ok", "rt.aes_hw_blocks", "rt.aes_hw_ghash", "rt.ffi_ccall", "rt.ffi_ccall_win",
        "rt.aes_hw_ctr", "rt.aes_hw_ghash8", "rt.aes_hw_gcm", "rt.aes_hw_wide_ok", "rt.sha_hw_ok", "rt.sha_hw_blocks", "rt.sha_hw_sha1", "rt.sha_hw_blocks512", "rt.sha_hw_bmi2", "rt.chacha_hw_blocks", "rt.chacha_hw_wide", "rt.chacha_hw_ok", "rt.chacha_hw_poly", "rt.chacha_hw_seal", "rt.chacha_hw_wide8", "rt.chacha_hw_seal8",
        "rt.limb_hw_row", "rt.limb_hw_adx", "rt.crc_hw_ok", "rt.crc_hw_fold", "rt.keccak_hw_f", "rt.md5_hw_blocks", "rt.cpu_hw_ok",
    };
    return t;
}

// RAX, R10, XMM14 and XMM15 are in none of these lists, so the allocator is not told of them. RSP
// and RBP are left out too, as the prologue and epilogue build the frame on them. RDX is both a
// caller-saved register and the one named for divisions.
codegen::Target target() {
    codegen::Target t;
    t.caller_ints = {RSI, RDI, R8, R9, RCX, RDX, R11};
    t.callee_ints = {RBX, R12, R13, R14, R15};
    for (Xmm x : {XMM0, XMM1, XMM2, XMM3, XMM4, XMM5, XMM6, XMM7}) t.caller_floats.push_back(loc_of(x));
    for (Xmm x : {XMM8, XMM9, XMM10, XMM11, XMM12, XMM13}) t.callee_floats.push_back(loc_of(x));
    t.int_args = INT_ARGS();
    t.float_args = t.caller_floats;
    t.div_regs = {RDX};
    return t;
}

// A location is a single integer. Values from 0 up to SLOT_BASE are registers, with the float
// registers starting at FLOAT_BASE; from SLOT_BASE on they are frame slots. A negative location is
// neither, so both tests return false for it.
bool is_reg(int64_t l) { return l >= 0 && l < codegen::SLOT_BASE; }
bool is_slot(int64_t l) { return l >= codegen::SLOT_BASE; }

// Lays the frame out downward from RBP: saved integers, saved floats, then slots. With three saved
// integers, no floats and two slots, slot_base is 24 and frame_size starts at 16; 16 + 24 is not a
// multiple of 16, so it grows to 24 and RSP ends at RBP - 48.
void Gen::prologue(int64_t slots) {
    a.push(RBP);
    a.mov_rr(RBP, RSP);
    // With shrink wrapping (wrap >= 0) nothing is pushed here. The same 8 bytes per register are
    // reserved through adjust instead, so the save area has the same addresses either way.
    if (wrap < 0)
        for (Reg r : saved_ints) a.push(r);
    int64_t ints = 8 * int64_t(saved_ints.size());
    slot_base = ints + 8 * int64_t(saved_floats.size());
    frame_size = 8 * (slots + int64_t(saved_floats.size()));
    while ((frame_size + ints) % 16 != 0) frame_size += 8;
    int64_t adjust = wrap < 0 ? frame_size : frame_size + ints;
    if (win && adjust > 4032) {
        // Windows commits a thread's stack a page at a time as its guard
        // page is touched: a frame of more than a page touches each page on
        // the way down, before anything below it can be reached.
        for (int64_t left = adjust; left > 0; left -= 4032) {
            // A frame of 10000 bytes goes down in steps of 4032, 4032 and 1936. Every step is
            // below the 4096-byte page size, so no page is skipped.
            a.alu_ri(Alu::sub, RSP, std::min<int64_t>(left, 4032));
            // The stored value does not matter, the write is what touches the page. It lands in
            // frame space that holds nothing yet.
            a.mov_mr(at(RSP, 0), RSP);
        }
    } else if (adjust > 0) {
        a.alu_ri(Alu::sub, RSP, adjust);
    }
    // Without wrapping this stores the floats, as the integers were pushed. With wrapping it
    // stores just the registers marked early; the others have to be saved before the wrapped
    // region uses them.
    save_registers(true, wrap < 0 ? Saves::All : Saves::Early);
}

// Saves or restores through fixed RBP offsets, so it does not depend on RSP. The integers are
// handled only when wrapping, since otherwise the prologue pushes them and the epilogue pops them.
// Both directions must compute the same addresses as the prologue's layout.
void Gen::save_registers(bool saving, Saves which) {
    int64_t ints = 8 * int64_t(saved_ints.size());
    // Early selects the marked registers, All selects everything, and the remaining kind selects
    // the unmarked ones. An index past the end of the flags counts as not early.
    auto covers = [&](const std::vector<bool>& early, size_t j) {
        bool e = j < early.size() && early[j];
        return which == Saves::All || (which == Saves::Early) == e;
    };
    if (wrap >= 0)
        for (size_t j = 0; j < saved_ints.size(); ++j) {
            if (!covers(early_ints, j)) continue;
            Mem m = at(RBP, -8 * int64_t(j + 1));
            if (saving) {
                a.mov_mr(m, saved_ints[j]);
            } else {
                a.mov_rm(saved_ints[j], m);
            }
        }
    for (size_t j = 0; j < saved_floats.size(); ++j) {
        if (!covers(early_floats, j)) continue;
        // Floats lie right below the integer area: with three saved integers the first float is at
        // RBP - 32.
        Mem m = at(RBP, -ints - 8 * int64_t(j + 1));
        Xmm x = saved_floats[j];
        if (saving) {
            a.vmovsd_mr(m, x);
        } else {
            a.vmovsd_rm(x, m);
        }
    }
}

void Gen::epilogue(int64_t block) {
    // Popping the saved registers from just below the frame pointer leaves
    // the stack pointer on it already.
    bool at_rbp = false;
    if (wrap < 0) {
        save_registers(false);
        if (!saved_ints.empty()) {
            // With three saved integers RSP becomes RBP - 24. The pops run in reverse of the
            // pushes and leave RSP equal to RBP, which makes the later move from RBP redundant.
            a.lea(RSP, at(RBP, -8 * int64_t(saved_ints.size())));
            for (size_t j = saved_ints.size(); j > 0; --j) a.pop(saved_ints[j - 1]);
            at_rbp = opts.on("popframe");
        }
    } else {
        // A return inside the wrapped region must restore all saved registers. Outside it only the
        // early ones are restored, because the prologue stored no others and their save slots may
        // hold nothing meaningful. A negative or out-of-range block counts as outside.
        bool inside = block >= 0 && size_t(block) < region.size() && region[block];
        save_registers(false, inside ? Saves::All : Saves::Early);
    }
    if (!at_rbp) a.mov_rr(RSP, RBP);
    a.pop(RBP);
    a.ret();
}

namespace {

// These accesses take their address as the first operand, which lets a global's address be folded
// into the memory operand.
bool is_global_access(mir::Prim p) {
    using mir::Prim;
    return p == Prim::Load64 || p == Prim::Load8 || p == Prim::Loadf || p == Prim::Store64 || p == Prim::Store8 ||
           p == Prim::Storef;
}

}  // namespace

namespace {

// A function's code before it has its place in the image: what the image
// takes of its generator.
struct FuncCode {
    std::string name;
    // Asks place_code to start the function on a 32-byte boundary. Padding was chosen against
    // 32-byte windows counted from the function's own start, so a different start would misplace
    // it.
    bool aligned = false;
    std::vector<uint8_t> code;
    // Offsets here and in calls count from the start of this function's code; place_code adds the
    // final base.
    std::vector<Fixup> fixups;
    std::vector<std::string> imports;
    std::vector<double> fconsts;
    std::vector<Stub> stubs;
    std::vector<codegen::CallRow> calls;
};

// A 64-bit immediate takes a movabs at each use; the low 32 bits' mask is
// a 32-bit move instead.
bool wide_const(mir::Opcode op, int64_t k) { return !fits_i32(k) && !(op == mir::Opcode::Band && k == 0xFFFFFFFF); }

// Reads the image's global count only, so functions may be generated side
// by side and placed in their order afterwards.
Result<FuncCode, Fault> gen_code(int64_t nglobals, SiteList& sites, const mir::Func& f0, bool win,
                                 const mir::OptSwitches& opts) {
    // A word past the area would be the data after it (the import slots).
    std::string outside = mir::global_outside(f0, nglobals);
    // Checked on the incoming function before any pass runs, so a bad global index ends generation
    // with a fault.
    if (!outside.empty()) return err(Fault{"x64: " + outside});
    bool many = opts.on("wrapmany");
    mir::Func held = opts.off("holdconst") ? f0 : mir::hold_consts(f0, opts.on("holdint") ? wide_const : nullptr);
    if (opts.on("narrowstore")) held = codegen::narrow_stores(std::move(held));
    if (opts.on("flatends")) held = codegen::inline_flat_ends(std::move(held));
    if (opts.on("widemul") || opts.on("carryflag"))
        held = codegen::carry_order(std::move(held), opts.on("widemul"), opts.on("carryflag"));
    if (opts.on("divrem")) held = codegen::pair_divisions(std::move(held));
    // From here on, block and value numbers are those of g. The allocation, use counts, labels,
    // weights and order are all indexed by them; f0 supplies just the name.
    mir::Func g = codegen::split_for_calls(codegen::split_edges(std::move(held)), many);
    codegen::Target t = target();
    t.many_wraps = many;
    t.loop_next = opts.on("loopnext");
    t.eq_next = opts.on("eqnext");
    t.fused_compares = opts.on("fusedcmp");
    t.share_copies = opts.on("regcopy");
    t.share_addrs = opts.on("addrshare");
    t.evict_callee = opts.on("regevict");
    t.hint_callee = opts.on("reghint");
    t.partner_caller = opts.on("partnercaller");
    // Wrapping leaves some registers unsaved for part of the function, so it is turned off when
    // the function captures its registers.
    t.shrink_wrap = !codegen::captures_registers(g);
    t.sub_apart = opts.on("subapart");
    t.sub_apart_plain = opts.on("subplain");
    t.hold_exits = opts.on("holdexits");
    codegen::Alloc al = opts.on("holdvals") ? codegen::allocate_holding(g, t) : codegen::allocate(g, t);
    size_t n = g.vals.size();
    Gen gen;
    gen.a = new_asm();
    gen.opts = opts;
    gen.win = win;
    gen.sites = &sites;
    gen.nglobals = nglobals;
    codegen::ValueUses vu = codegen::count_uses(g);
    gen.remat = std::move(vu.remat);
    gen.uses = std::move(vu.uses);
    // Counts how often a value is the address of a global access. Compared with the total use
    // count, it shows whether the value is needed for anything else.
    std::vector<int64_t> addr_uses(n, 0);
    for (const auto& blk : g.blocks)
        for (const auto& i : blk.insts)
            if (is_global_access(i.prim) && i.n > 0) addr_uses.at(i.a) += 1;
    for (const auto& blk : g.blocks)
        for (const auto& i : blk.insts) {
            // A global's address is folded when its word number is constant and all its uses are
            // such accesses. With two loads and one addition there are 3 uses against 2 address
            // uses, so it stays a real value. Once folded, word 5 is addressed as the globals
            // symbol plus 40.
            if (i.prim != mir::Prim::Global || i.dst < 0 || i.n < 1) continue;
            const mir::Inst& c = gen.remat.at(i.a);
            if (c.opcode == mir::Opcode::Const && addr_uses[i.dst] == gen.uses[i.dst] && gen.uses[i.dst] > 0)
                gen.globs[i.dst] = c.imm;
        }
    gen.f = g;
    gen.loc = al.loc;
    gen.dup_left = codegen::dup_budget(opts.on("dupwide"));
    gen.caller_used = codegen::caller_saved_used(al, t);
    gen.wrap = al.wrap;
    gen.wraps = al.wraps;
    gen.region = al.region;
    gen.spills = al.spills;
    gen.sallocs = al.sallocs;
    if (opts.on("deadclear"))
        gen.clears = codegen::dead_clears(
            g, al, target().callee_ints,
            codegen::ClearWays{opts.on("deaddata"), opts.on("deadaddr"), opts.on("deadentry"), opts.on("deadholes")});
    // The position in saved_ints or saved_floats decides the register's save slot, and the early
    // flags are read by the same position. The lists must therefore grow together.
    for (int64_t r : al.saved) {
        bool early = std::find(al.early.begin(), al.early.end(), r) != al.early.end();
        if (r < codegen::FLOAT_BASE) {
            gen.saved_ints.push_back(gpr_at(r));
            gen.early_ints.push_back(early);
        } else {
            gen.saved_floats.push_back(xmm_at(r));
            gen.early_floats.push_back(early);
        }
    }
    // The labels exist before any code is emitted, since a jump may target a block that comes
    // later in the order.
    for (size_t b = 0; b < g.blocks.size(); ++b) gen.blabels.push_back(gen.a.new_label());
    gen.find_covered_bounds();
    gen.words = codegen::call_words(g);
    bool jl = opts.on("jumpline");
    // How often each block runs, for where padding goes: 8 per loop around
    // it (at most 8^6).
    std::vector<int64_t> weights(g.blocks.size(), 1);
    bool cold = jl && opts.on("padcold");
    if (cold)
        for (const auto& lp : mir::find_loops(g))
            for (int64_t b : lp.blocks)
                if (weights.at(size_t(b)) < (int64_t(1) << 18)) weights[size_t(b)] *= 8;
    // The emitted order; the allocation holds for any.
    mir::Ids order = al.order;
    // The callback reports whether a block has recorded clears. With deadclear off the list is
    // empty, and the size test makes the answer false for every block.
    if (opts.on("latchfirst"))
        codegen::latches_first(g, order, [&](int64_t h) { return size_t(h) < gen.clears.size() && !gen.clears[h].empty(); });
    if (opts.on("checkedlast")) codegen::checked_copies_last(g, order);
    // Emits the whole function into the generator passed in, which hides the outer one of the same
    // name. Everything else it captures is shared between layouts and has to stay unchanged from
    // one to the next. Labels are resolved last, once the blocks, cold parts, stubs and tables
    // have their positions.
    auto lay_out = [&](Gen& gen, bool cold_pads) {
        gen.a.window = jl ? 32 : 0;
        gen.a.pad_early = jl && opts.on("padearly");
        gen.a.pad_prefix = jl && opts.on("padprefix");
        gen.a.pad_back = jl && opts.on("padback");
        gen.a.long_nops = opts.on("longnop");
        gen.a.pad_cold = cold_pads && gen.a.pad_early && gen.a.pad_prefix && gen.a.pad_back;
        gen.a.drop_next_jumps = opts.on("jmpnext");
        gen.a.reuse_stored = opts.on("storeload");
        gen.prologue(al.slots);
        gen.entry_moves();
        // Maps a block to the one emitted after it. For the order 0, 2, 1 the entries are after[0]
        // = 2, after[2] = 1 and after[1] = -1.
        gen.after.assign(g.blocks.size(), -1);
        for (size_t k = 0; k + 1 < order.size(); ++k) gen.after[order[k]] = order[k + 1];
        gen.absorbed.assign(g.blocks.size(), false);
        for (size_t k = 0; k < order.size(); ++k) {
            int64_t b = order[k];
            gen.next_block = k + 1 < order.size() ? order[k + 1] : -1;
            gen.a.bind(gen.blabels[b]);
            gen.a.weight = weights[size_t(b)];
            gen.gen_block(b);
        }
        // Window padding and the dropping of jumps apply to the body alone, so both are switched
        // off before the cold parts, stubs and tables.
        gen.a.window = 0;
        gen.a.drop_next_jumps = false;
        gen.gen_colds();
        gen.gen_stubs();
        gen.gen_tables();
        return gen.a.resolve_labels();
    };
    // Short jumps: the body is laid out again with the 2-byte form for
    // every jump whose displacement fits by the last layout; one that no
    // longer fits after the others shrank stays near in the next round.
    // Each round starts from the same state, so only the forms differ.
    bool relax = opts.on("jmpshort");
    // The body is read only: the copy leaves it out, each layout borrows it.
    std::optional<Gen> fresh;
    if (relax || cold) {
        // The snapshot is taken after the labels are made and before any code is emitted, so a
        // later layout starts with the same label numbers. Moving the body out first avoids
        // copying it.
        mir::Func body = std::move(gen.f);
        gen.f = mir::Func{};
        fresh = gen;
        gen.f = std::move(body);
    }
    // Leaves the generator holding the last layout that resolved. marks lists the jumps that are
    // short in that layout, and banned the ones a failed round found too far.
    auto settle = [&](Gen& gen, bool cold_pads) -> Result<Unit, Fault> {
        auto res = lay_out(gen, cold_pads);
        if (!res.ok()) return err(Fault{f0.name + ": " + res.error().message});
        std::vector<uint8_t> marks, banned;
        // The first layout plus at most two more. A round that fails also uses up one of the two,
        // and without jmpshort the loop does not run.
        for (int round = 0; relax && round < 2; ++round) {
            size_t count = size_t(gen.a.jumps);
            std::vector<uint8_t> want = marks;
            want.resize(count, 0);
            banned.resize(count, 0);
            bool more = false;
            for (int64_t k : gen.a.could_short) {
                // Jumps that are already short or known not to fit are passed over; if no new
                // candidate is left, another layout would gain nothing.
                if (banned[size_t(k)] || want[size_t(k)]) continue;
                want[size_t(k)] = 1;
                more = true;
            }
            if (!more) break;
            Gen next = *fresh;
            next.f = std::move(gen.f);
            next.a.short_jumps = want;
            auto r = lay_out(next, cold_pads);
            if (r.ok()) {
                gen = std::move(next);
                marks = std::move(want);
                continue;
            }
            // The body goes back to the generator that is kept, whose earlier layout is still
            // valid. A failure that names no distant jump is a real error, whereas distant jumps
            // are just banned for the next round.
            gen.f = std::move(next.f);
            if (next.a.too_far.empty()) return err(Fault{f0.name + ": " + r.error().message});
            for (int64_t k : next.a.too_far)
                if (size_t(k) < count) banned[size_t(k)] = 1;
        }
        return Unit{};
    };
    auto done = settle(gen, cold);
    if (!done.ok()) return err(done.error());
    // The nops placed where they run least, one jump at a time, shift the
    // code after them and so every later window: the function keeps the
    // layout whose nops weigh less in all.
    if (cold && gen.a.cold_moves > 0 && gen.a.nop_cost > 0) {
        // Lays the function out a second time without cold padding. It borrows the body, so the
        // branch that keeps the first result has to hand it back.
        Gen plain = *fresh;
        plain.f = std::move(gen.f);
        auto r = settle(plain, false);
        // On a tie the cold layout stays. A failure of this second attempt is not reported,
        // because a complete layout is already in hand.
        if (r.ok() && plain.a.nop_cost < gen.a.nop_cost) {
            gen = std::move(plain);
        } else {
            gen.f = std::move(plain.f);
        }
    }
    // The values are matched to FuncCode's fields by position, so the two orders must agree. The
    // generator is emptied by the moves.
    return FuncCode{f0.name,        jl,           std::move(gen.a.code), std::move(gen.a.fixups),
                    std::move(gen.imports), std::move(gen.fconsts), std::move(gen.stubs), std::move(gen.calls)};
}

// The texts of the function's trap sites, which only read the image.
std::vector<codegen::TrapTexts> stub_texts(const codegen::Image& img, const mir::Module& m, const FuncCode& c) {
    std::vector<codegen::TrapTexts> out;
    // One entry per stub, in stub order. gen_each calls this from its worker threads, so additions
    // to the image wait for place_code.
    for (const Stub& s : c.stubs) out.push_back(codegen::trap_texts(img, m, s.site, s.op));
    return out;
}

// Modifies the shared image, so gen_each calls it from its serial loop. It turns offsets within
// the function into image offsets.
void place_code(codegen::Image& img, const FuncCode& c, const std::vector<codegen::TrapTexts>& texts) {
    // With 70 bytes in the image, 26 bytes of 0xCC (int3) bring it to 96. This has to come before
    // base is taken, or the function's symbol would point at the padding.
    if (c.aligned)
        while (img.code.size() % 32 != 0) img.code.push_back(0xCC);
    for (const auto& name : c.imports) codegen::import_slot(img, name);
    for (double x : c.fconsts) codegen::add_float(img, x);
    for (const codegen::TrapTexts& t : texts) codegen::add_texts(img, t);
    int64_t base = int64_t(img.code.size());
    // With a base of 96, a call recorded at offset 12 is entered at 108; the fixups below are
    // shifted the same way.
    for (const auto& call : c.calls) img.calls.push_back(codegen::CallRow{call.off + base, call.pos, call.func});
    img.funcs.set(c.name, base);
    img.code.insert(img.code.end(), c.code.begin(), c.code.end());
    for (const Fixup& fx : c.fixups) img.relocs.push_back(codegen::Reloc{fx.at + base, "rel32", fx.sym, fx.tail});
}

}  // namespace

// A true result makes generate use gen_kernel in place of the function's own body. Being listed is
// not enough: has_kernel must agree, and four of the names also need their switch on, otherwise
// the function is compiled like any other.
bool is_x64_kernel(const mir::Func& f, const mir::OptSwitches& opts) {
    if (f.name == "rt.mem_copy_big" && !opts.on("copykernel")) return false;
    if (f.name == "rt.mem_copy_back" && !opts.on("copyback")) return false;
    if (f.name == "rt.keccak_hw_f" && !opts.on("keccakrol")) return false;
    if (f.name == "rt.md5_hw_blocks" && !opts.on("md5regs")) return false;
    const auto& kernels = KERNEL_NAMES();
    return std::find(kernels.begin(), kernels.end(), f.name) != kernels.end() && has_kernel(f.name);
}

// Works in waves: functions are generated side by side, then placed one after another in wave
// order, so their order in the image does not depend on which thread finishes first. The next wave
// is requested after the current one is placed, as it is worked out from the image.
Result<Unit, Fault> gen_each(codegen::Image& img, const mir::Module& m, SiteList& sites, bool win,
                             const mir::OptSwitches& opts, const FuncOf& func_of, const PlaceCode& place) {
    codegen::fill_frame_params(img, m);
    codegen::Reach reach(m, opts.off("dropfns"));
    long generated = 0;
    for (auto wave = reach.next(img); !wave.empty(); wave = reach.next(img)) {
        size_t n = wave.size();
        generated += (long)n;
        // Each task writes just its own element. An element left empty means func_of returned
        // null, which differs from one that holds a fault.
        std::vector<std::optional<Result<FuncCode, Fault>>> codes(n);
        std::vector<std::vector<codegen::TrapTexts>> texts(n);
        stack::run_each(n, opts.threads, [&](size_t j) {
            // func_of may build a function here and return its address, so scratch has to outlive
            // the generation and the trap texts.
            mir::Func scratch;
            const mir::Func* f = func_of(wave[j], scratch);
            if (!f) return;
            codes[j] = gen_code(img.globals, sites, *f, win, opts);
            if (*codes[j]) texts[j] = stub_texts(img, m, **codes[j]);
        });
        for (size_t j = 0; j < n; ++j) {
            PutCode put;
            // An empty put tells the callback that there is no generated code to place. A
            // generation fault is delivered when put is called, so it surfaces in wave order.
            if (codes[j])
                put = [&]() -> Result<Unit, Fault> {
                    if (!*codes[j]) return err(codes[j]->error());
                    place_code(img, **codes[j], texts[j]);
                    return Unit{};
                };
            auto r = place(wave[j], put);
            // Frees the code and texts as soon as they are placed. put refers to both by reference
            // and must not be called after this.
            codes[j].reset();
            texts[j].clear();
            if (!r) return err(r.error());
        }
    }
    phases::count("functions generated", generated);
    return Unit{};
}

// Generates and places one function directly, with no waves and no kernel check. A fault returns
// before the image is changed.
Result<Unit, Fault> gen_func(codegen::Image& img, const mir::Module& m, SiteList& sites, const mir::Func& f0,
                             bool win, const mir::OptSwitches& opts) {
    auto c = gen_code(img.globals, sites, f0, win, opts);
    if (!c) return err(c.error());
    codegen::fill_frame_params(img, m);
    place_code(img, *c, stub_texts(img, m, *c));
    return Unit{};
}

Result<codegen::Image, Fault> generate(const mir::Module& m, const mir::OptSwitches& opts) {
    codegen::Image img = codegen::new_image();
    // Set before any function is generated, because gen_code checks global accesses against this
    // count.
    img.globals = mir::globals_used(m);
    // The names d:s0, d:s1 and so on are the symbols that gpr and move_of build from a Str
    // instruction's number.
    for (size_t i = 0; i < m.strs.size(); ++i) codegen::add_str(img, "d:s" + std::to_string(i), m.strs[i]);
    SiteList sites{m.sites};
    Asm e = new_asm();
    // The main thread's call-depth limit is global word 15: the gs base
    // points there (arch_prctl ARCH_SET_GS); each worker sets its own.
    e.mov_ri(RAX, 158);
    e.mov_ri(RDI, 0x1001);
    // Word 15 at 8 bytes per word gives offset 120.
    e.lea(RSI, at_sym("globals", 120));
    e.syscall();
    e.alu_rr(Alu::xor_, RBP, RBP);
    // At process entry the Linux stack holds the argument count at RSP and the argument pointers
    // from RSP + 8. Both are read for rt.init before the next step rounds RSP down and loses their
    // position.
    e.mov_rm(RDI, at(RSP, 0));
    e.lea(RSI, at(RSP, 8));
    // Rounding down gives the 16-byte alignment that the calling convention expects at a call.
    e.alu_ri(Alu::and_, RSP, -16);
    e.call_sym("rt.init");
    e.call_sym("main");
    // The exit status is always 0 here; whatever main leaves in a register is not passed on.
    e.mov_ri(RDI, 0);
    e.call_sym("rt.exit");
    e.ud2();
    auto er = e.resolve_labels();
    if (!er.ok()) return err(er.error());
    img.code = e.code;
    img.entry = 0;
    // The startup code is the first thing in the image, so its fixup offsets need no base added.
    for (const Fixup& fx : e.fixups) img.relocs.push_back(codegen::Reloc{fx.at, "rel32", fx.sym, fx.tail});
    auto cycles = codegen::call_cycles(m);
    // A null result marks a kernel. A function on a call cycle is rebuilt with polls into scratch,
    // and any other is used in place without a copy.
    auto func_of = [&](size_t k, mir::Func& scratch) -> const mir::Func* {
        const mir::Func& f = m.funcs[k];
        if (is_x64_kernel(f, opts)) return nullptr;
        if (!cycles.count(f.name)) return &f;
        scratch = codegen::poll_cycles(f, cycles, opts.on("pollcover"));
        return &scratch;
    };
    // put is empty just for the functions that func_of rejected as kernels, and those go to
    // gen_kernel.
    auto placed = gen_each(img, m, sites, false, opts, func_of, [&](size_t k, const PutCode& put) -> Result<Unit, Fault> {
        return put ? put() : gen_kernel(img, m.funcs[k].name, opts);
    });
    if (!placed) return err(placed.error());
    // Built after all functions are placed, when the recorded call offsets are final.
    codegen::add_call_table(img, m);
    codegen::settle_weak_imports(img);
    return img;
}

}  // namespace zyl::x64
