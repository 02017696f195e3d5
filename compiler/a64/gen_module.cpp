// Module and function generation: the entry code, the register
// description, the frame and the road of one function through the back end.
#include <algorithm>
#include <optional>

#include "a64/gen.hpp"
#include "a64/kernels.hpp"
#include "codegen/carry.hpp"
#include "codegen/cycle_polls.hpp"
#include "codegen/image_tables.hpp"
#include "codegen/prep.hpp"
#include "codegen/reach.hpp"
#include "host/stack.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/opt/vector/vec.hpp"

namespace zyl::a64 {

using codegen::FLOAT_BASE;
using codegen::SLOT_BASE;

codegen::Target target() {
    codegen::Target t;
    t.caller_ints = {9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7};
    t.callee_ints = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    for (int64_t v = 16; v <= 29; ++v) t.caller_floats.push_back(FLOAT_BASE + v);
    for (int64_t v = 0; v <= 7; ++v) t.caller_floats.push_back(FLOAT_BASE + v);
    for (int64_t v = 8; v <= 15; ++v) t.callee_floats.push_back(FLOAT_BASE + v);
    t.int_args = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int64_t v = 0; v <= 7; ++v) t.float_args.push_back(FLOAT_BASE + v);
    return t;
}

bool is_reg(int64_t l) { return l >= 0 && l < SLOT_BASE; }
bool is_slot(int64_t l) { return l >= SLOT_BASE; }

void Gen::adjust_sp(AddSub op, int64_t n) {
    while (n > 0) {
        int64_t step = std::min<int64_t>(n, 4080);
        a.alu_ri(op, SP, SP, step);
        n -= step;
    }
}

int64_t Gen::slot(int64_t l) const { return sp_shift + 8 * (int64_t(saved.size()) + l - SLOT_BASE); }

void Gen::prologue() {
    a.push_pair(FP, LR);
    a.mov_rr(FP, SP);
    int64_t words = int64_t(saved.size()) + slots;
    frame = (8 * words + 15) / 16 * 16;
    if (8 * words > FRAME_LIMIT) return a.fail("a64: frame of " + std::to_string(frame) + " bytes is too large");
    if (os == WINDOWS && frame > 4080) {
        // Windows grows the stack one guard page at a time: a frame of more
        // than a page touches each page on the way down.
        for (int64_t left = frame; left > 0; left -= 4080) {
            a.alu_ri(AddSub::sub, SP, SP, std::min<int64_t>(left, 4080));
            a.str(XZR, SP, 0);
        }
    } else {
        adjust_sp(AddSub::sub, frame);
    }
    save_saved(true, wrap < 0 ? Saves::All : Saves::Early);
}

void Gen::save_saved(bool store, Saves which) {
    auto covers = [&](size_t k) {
        bool e = std::find(early.begin(), early.end(), saved[k]) != early.end();
        return which == Saves::All || (which == Saves::Early) == e;
    };
    size_t k = 0;
    while (k < saved.size()) {
        int64_t off = 8 * int64_t(k);
        if (!covers(k)) {
            k += 1;
            continue;
        }
        if (k + 1 < saved.size() && covers(k + 1) && saved[k] < FLOAT_BASE && saved[k + 1] < FLOAT_BASE &&
            off <= 504) {
            if (store) {
                a.stp_off(int(saved[k]), int(saved[k + 1]), SP, off);
            } else {
                a.ldp_off(int(saved[k]), int(saved[k + 1]), SP, off);
            }
            k += 2;
            continue;
        }
        save(saved[k], off, store);
        k += 1;
    }
}

void Gen::save(int64_t r, int64_t off, bool store) {
    if (r >= FLOAT_BASE) {
        int d = int(r - FLOAT_BASE);
        if (store) {
            a.str_d(d, SP, off);
        } else {
            a.ldr_d(d, SP, off);
        }
        return;
    }
    if (store) {
        a.str(int(r), SP, off);
    } else {
        a.ldr(int(r), SP, off);
    }
}

void Gen::epilogue(int64_t block) {
    bool inside = block >= 0 && size_t(block) < region.size() && region[block];
    save_saved(false, wrap < 0 || inside ? Saves::All : Saves::Early);
    a.mov_rr(SP, FP);
    a.pop_pair(FP, LR);
    a.ret();
}

void add_code(codegen::Image& img, const Asm& a, const std::string& name) {
    int64_t base = int64_t(img.code.size());
    if (!name.empty()) img.funcs.set(name, base);
    img.code.insert(img.code.end(), a.code.begin(), a.code.end());
    for (const Fixup& fx : a.fixups) img.relocs.push_back(codegen::Reloc{fx.at + base, fx.kind, fx.sym, 0});
}

namespace {

// The 19-bit literal load reaches 1 MiB forwards; a little room is kept.
constexpr int64_t POOL_REACH = (int64_t{1} << 20) - 16;

// A constant of two or more move instructions, unless a logical
// instruction takes it as its bitmask immediate.
bool wide_const(mir::Opcode op, int64_t k) {
    bool logical = op == mir::Opcode::Band || op == mir::Opcode::Bor || op == mir::Opcode::Bxor;
    return mov_cost(k) >= 2 && !(logical && logical_imm(k) >= 0);
}

// A function's code before it has a place in the image, with its trap
// texts: made without the image, so functions can be made side by side.
struct FuncCode {
    std::string name;
    Asm a;
    std::vector<std::string> imports;
    std::vector<codegen::CallRow> calls;
    std::vector<codegen::TrapTexts> texts;
};

Result<FuncCode, Fault> gen_code(int64_t nglobals, const codegen::Image& img, const mir::Module& m, SiteList& sites,
                                 const mir::Func& f0, int64_t os, const mir::OptSwitches& opts) {
    // A word past the area would be the data after it (the import slots).
    std::string outside = mir::global_outside(f0, nglobals);
    if (!outside.empty()) return err(Fault{"a64: " + outside});
    mir::Func held = opts.off("holdconst") ? f0 : mir::hold_consts(f0, opts.on("holdint") ? wide_const : nullptr);
    if (opts.on("narrowstore")) held = codegen::narrow_stores(std::move(held));
    if (opts.on("flatends")) held = codegen::inline_flat_ends(std::move(held));
    // A product's words take two instructions here whatever their order.
    if (opts.on("carryflag")) held = codegen::carry_order(std::move(held), false, true);
    if (opts.on("divrem")) held = codegen::pair_divisions(std::move(held));
    bool many = opts.on("wrapmany");
    mir::Func g = codegen::split_for_calls(codegen::split_edges(mir::split_vec4(held)), many);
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
    t.shrink_wrap = !codegen::captures_registers(g);
    t.sub_apart = opts.on("subapart");
    t.hold_exits = opts.on("holdexits");
    codegen::Alloc al = opts.on("holdvals") ? codegen::allocate_holding(g, t) : codegen::allocate(g, t);
    auto clears = opts.on("deadclear")
                      ? codegen::dead_clears(g, al, t.callee_ints,
                                             codegen::ClearWays{opts.on("deaddata"), opts.on("deadaddr"),
                                                                opts.on("deadentry"), opts.on("deadholes")})
                      : std::vector<std::vector<codegen::DeadClear>>{};
    const codegen::ValueUses vu = codegen::count_uses(g);
    // The emitted order; the allocation holds for any.
    mir::Ids order = al.order;
    if (opts.on("latchfirst"))
        codegen::latches_first(g, order, [&](int64_t h) { return size_t(h) < clears.size() && !clears[h].empty(); });
    if (opts.on("checkedlast")) codegen::checked_copies_last(g, order);
    for (bool pool : {true, false}) {
        Gen gen;
        gen.a = new_asm();
        gen.opts = opts;
        gen.os = os;
        gen.sites = &sites;
        gen.nglobals = nglobals;
        gen.use_pool = pool;
        gen.remat = vu.remat;
        gen.uses = vu.uses;
        gen.f = g;
        gen.loc = al.loc;
        gen.dup_left = codegen::dup_budget(opts.on("dupwide"));
        gen.caller_used = codegen::caller_saved_used(al, t);
        gen.wrap = al.wrap;
        gen.wraps = al.wraps;
        gen.early = al.early;
        gen.region = al.region;
        gen.boundary_moves = al.spills;
        gen.words = codegen::call_words(g);
        gen.sallocs = al.sallocs;
        if (opts.on("deadclear")) gen.clears = clears;
        gen.saved = al.saved;
        std::sort(gen.saved.begin(), gen.saved.end());
        gen.slots = al.slots;
        for (size_t b = 0; b < g.blocks.size(); ++b) gen.blabels.push_back(gen.a.new_label());
        gen.a.reuse_stored = opts.on("storeload");
        gen.prologue();
        gen.entry_moves();
        gen.after.assign(g.blocks.size(), -1);
        for (size_t k = 0; k + 1 < order.size(); ++k) gen.after[size_t(order[k])] = order[k + 1];
        for (size_t k = 0; k < order.size(); ++k) {
            int64_t b = order[k];
            gen.next_block = k + 1 < order.size() ? order[k + 1] : -1;
            gen.a.bind(gen.blabels.at(b));
            gen.gen_block(b);
        }
        gen.gen_colds();
        gen.gen_stubs();
        int64_t pool_at = gen.a.len();
        gen.emit_pool();
        // A pool beyond its loads' reach: build every constant with wide
        // moves instead.
        if (pool && gen.first_pool_load >= 0 && gen.a.len() - gen.first_pool_load > POOL_REACH) continue;
        (void)pool_at;
        auto res = gen.a.resolve_labels();
        if (!res.ok()) return err(res.error());
        FuncCode out{f0.name, std::move(gen.a), std::move(gen.imports), std::move(gen.calls), {}};
        for (const Stub& s : gen.stubs) out.texts.push_back(codegen::trap_texts(img, m, s.site, s.op));
        return out;
    }
    return err(Fault{"a64: the literal pool of " + f0.name + " is out of reach"});
}

void place_code(codegen::Image& img, const FuncCode& c) {
    for (const auto& name : c.imports) codegen::import_slot(img, name);
    for (const codegen::TrapTexts& t : c.texts) codegen::add_texts(img, t);
    int64_t base = int64_t(img.code.size());
    for (const auto& call : c.calls) img.calls.push_back(codegen::CallRow{call.off + base, call.pos, call.func});
    add_code(img, c.a, c.name);
}

}  // namespace

Result<Unit, Fault> gen_func(codegen::Image& img, const mir::Module& m, SiteList& sites, const mir::Func& f0,
                             int64_t os, const mir::OptSwitches& opts) {
    codegen::fill_frame_params(img, m);
    auto c = gen_code(img.globals, img, m, sites, f0, os, opts);
    if (!c) return err(c.error());
    place_code(img, *c);
    return Unit{};
}

namespace {

void entry_code(Asm& e, int64_t os) {
    e.mov_ri(FP, 0);
    if (os == WINDOWS) return windows_entry(e);
    if (os == LINUX) {
        // The main thread's call-depth limit is global word 15; every thread
        // keeps the address of its own limit word in x18. On macOS and
        // Windows x18 belongs to the system.
        e.adr_sym(DEPTH, "globals");
        e.alu_ri(AddSub::add, DEPTH, DEPTH, 120);
        e.ldr(0, SP, 0);
        e.alu_ri(AddSub::add, 1, SP, 8);
    }
    // macOS: dyld passes argc and argv in x0 and x1.
    e.bl("rt.init");
    e.bl("main");
    e.mov_ri(0, 0);
    e.bl("rt.exit");
    e.brk();
}

}  // namespace

Result<codegen::Image, Fault> generate(const mir::Module& m, int64_t os, const mir::OptSwitches& opts) {
    codegen::Image img = codegen::new_image();
    img.globals = mir::globals_used(m);
    for (size_t i = 0; i < m.strs.size(); ++i) {
        std::string sym = "d:s" + std::to_string(i);
        if (!img.data_syms.has(sym)) codegen::add_str(img, sym, m.strs[i]);
    }
    SiteList sites{m.sites};
    Asm e = new_asm();
    entry_code(e, os);
    auto er = e.resolve_labels();
    if (!er.ok()) return err(er.error());
    add_code(img, e, "");
    img.entry = 0;
    // Calls inside a cycle of the call graph poll the time limit, as loops do.
    auto cycles = codegen::call_cycles(m);
    // Each function is generated on its own; the image takes them in order,
    // a wave at a time: the code placed can name functions the module's
    // calls do not.
    codegen::fill_frame_params(img, m);
    codegen::Reach reach(m, opts.off("dropfns"));
    for (auto wave = reach.next(img); !wave.empty(); wave = reach.next(img)) {
        std::vector<std::optional<Result<FuncCode, Fault>>> codes(wave.size());
        stack::run_each(wave.size(), opts.threads, [&](size_t j) {
            const mir::Func& f = m.funcs[wave[j]];
            if (has_kernel(f.name)) return;
            codes[j] = cycles.count(f.name)
                           ? gen_code(img.globals, img, m, sites, codegen::poll_cycles(f, cycles, opts.on("pollcover")), os, opts)
                           : gen_code(img.globals, img, m, sites, f, os, opts);
        });
        for (size_t j = 0; j < wave.size(); ++j) {
            const mir::Func& f = m.funcs[wave[j]];
            if (!codes[j]) {
                Asm k = new_asm();
                gen_kernel(k, f.name);
                auto kr = k.resolve_labels();
                if (!kr.ok()) return err(kr.error());
                add_code(img, k, f.name);
                continue;
            }
            if (!*codes[j]) return err(codes[j]->error());
            place_code(img, **codes[j]);
            codes[j].reset();
        }
    }
    codegen::add_call_table(img, m);
    codegen::settle_weak_imports(img);
    return img;
}

}  // namespace zyl::a64
