// Raw memory of `unsafe` code: pointers and their methods, `hw` registers,
// the `mem` functions, and the race sanitizer's calls. Every access through
// a pointer is checked first: the null limit, the allocation table, and the
// alignment of volatile accesses.
#include "host/text.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

// Addresses below this count as null for reads and writes.
constexpr int64_t NULL_LIMIT = 4096;
// The most bytes `mem.alloc` asks for: 2 to the power 47.
constexpr int64_t ALLOC_LIMIT = 140737488355328;

// The pointee that `mem.null`, `mem.c_fn` and `mem.cstr` give and the one type `mem.from_cstr`
// accepts; other pointee types are reached through `mem.cast`.
Ty byte_ptr() { return Ty::Ptr(Ty::Sized(IntKind::U8)); }

int64_t k(Lower& lw, int64_t v) { return lw.konst(v, Ty::Int()); }

// Emits code that runs before the access, so a failing check traps before memory is touched. The
// caller must emit the load or store after this. `name` is the full method name, with any
// `_volatile` ending.
void ptr_checks(Lower& lw, int64_t addr, const Ty& t, bool volatile_, const std::string& name, const ast::Pos& pos) {
    int64_t w = ptr_width(t);
    check_msg(lw, lw.op(Opcode::Ge, {addr, k(lw, NULL_LIMIT)}, Ty::Bool()), rule(Rule::unsafe_ptr_4), "rt.ptr_null_msg",
              {addr}, pos);
    // One lookup in the allocation table answers both checks below: 1 means out of bounds and 2
    // means freed. Other results let the access go on.
    int64_t s = lw.call("rt.memtab_check", {addr, k(lw, w)}, Ty::Int());
    check_msg(lw, lw.op(Opcode::Ne, {s, k(lw, 1)}, Ty::Bool()), rule(Rule::unsafe_ptr_5), "rt.memtab_oob_msg",
              {addr, k(lw, w)}, pos);
    check_msg(lw, lw.op(Opcode::Ne, {s, k(lw, 2)}, Ty::Bool()), rule(Rule::unsafe_ptr_6), "rt.memtab_freed_msg", {},
              pos);
    // One byte is aligned at any address, so only wider volatile accesses need the test. Plain
    // accesses skip it.
    if (volatile_ && w > 1) {
        // The widths are powers of two, so `w - 1` masks the misaligned part: address 4098 with
        // width 4 gives 4098 & 3 = 2, which traps, while 4100 gives 0.
        int64_t low = lw.op(Opcode::Band, {addr, k(lw, w - 1)}, Ty::Int());
        // Tells the message function which way the access went: 1 for a write, 0 for a read.
        int64_t dir = k(lw, text::starts_with(name, "write") ? 1 : 0);
        check_msg(lw, lw.op(Opcode::Eq, {low, k(lw, 0)}, Ty::Bool()), rule(Rule::unsafe_hw_3), "rt.ptr_align_msg",
                  {addr, k(lw, w), dir}, pos);
    }
}

// The raw access of 1, 2, 4 or 8 bytes.
Prim raw_access(int64_t w, bool store) {
    static constexpr Prim LOADS[] = {Prim::Pload8, Prim::Pload16, Prim::Pload32, Prim::Pload64};
    static constexpr Prim STORES[] = {Prim::Pstore8, Prim::Pstore16, Prim::Pstore32, Prim::Pstore64};
    // Widths 1, 2 and 4 pick entries 0, 1 and 2, and any other width the 8 byte entry. This local
    // `k` hides the helper of the same name.
    size_t k = w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3;
    return store ? STORES[k] : LOADS[k];
}

// The load yields a plain word, which is then turned into the pointee type. The checks come first,
// then the race call, then the load itself.
Val ptr_read(Lower& lw, const Val& r, bool volatile_, const std::string& name, const ast::Pos& pos) {
    const Ty t = r.ty.t();
    int64_t w = ptr_width(t);
    ptr_checks(lw, r.id, t, volatile_, name, pos);
    race_access(lw, r.id, w, false, volatile_, pos);
    int64_t raw = prim_op(lw, raw_access(w, false), {r.id}, Ty::Int());
    if (t.tag == TyTag::Float) return Val{prim_op(lw, Prim::BitsFloat, {raw}, Ty::Float()), Ty::Float()};
    // Any byte other than zero reads as true, so the result is a proper Bool even if the memory
    // was written through another type.
    if (t.tag == TyTag::Bool) return Val{lw.op(Opcode::Ne, {raw, k(lw, 0)}, Ty::Bool()), Ty::Bool()};
    if (t.is_sized() && int_kind_signed(t.int_kind) && w < 8) {
        // Sign extension: the left shift moves the value's sign bit to the top of the word, and
        // the right shift brings it back down with copies of it. For one byte `n` is 56, so a raw
        // 255 becomes -1. A signed 8 byte value fills the word and needs none of this.
        int64_t n = k(lw, 64 - 8 * w);
        return Val{lw.op(Opcode::Shr, {lw.op(Opcode::Shl, {raw, n}, Ty::Int()), n}, t), t};
    }
    if (t.tag == TyTag::Int) return Val{raw, Ty::Int()};
    return Val{lw.op(Opcode::Copy, {raw}, t), t};
}

OptVal ptr_write(Lower& lw, const Val& r, const Val& v, bool volatile_, const std::string& name,
                 const ast::Pos& pos) {
    const Ty t = r.ty.t();
    // No conversion happens here: the value must already have exactly the pointee type, or the
    // width of the store would not match it.
    if (!same_ty(v.ty, t))
        return lw.unsupported(pos, "`." + name + "()` of a `" + v.ty.name() + "` through a `" + r.ty.name() + "`");
    int64_t w = ptr_width(t);
    ptr_checks(lw, r.id, t, volatile_, name, pos);
    race_access(lw, r.id, w, true, volatile_, pos);
    // Stores take an integer word, so a float goes in as its bit pattern; `ptr_read` reverses this
    // with `BitsFloat`.
    int64_t word = t.tag == TyTag::Float ? prim_op(lw, Prim::FloatBits, {v.id}, Ty::Int()) : v.id;
    prim_op(lw, raw_access(w, true), {r.id, word}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

}  // namespace

// ---- The race sanitizer ----

// Runtime code and the copies made for contract checks carry no race calls;
// nor does a program on the task-free runtime, where nothing can race.
bool race_enabled(const Lower& lw) {
    return lw.opts.race() && !lw.in_rt && !text::ends_with(lw.fn_name, ".nc") && lw.sigs.has("rt.race_access");
}

void race_init_main(Lower& lw) {
    // This is emitted only while lowering the function named `main`, and under the same condition
    // as the other race calls.
    if (lw.fn_name == "main" && race_enabled(lw)) lw.call("rt.race_init", {}, Ty::Unit());
}

void race_access(Lower& lw, int64_t addr, int64_t width, bool write, bool volatile_, const ast::Pos& pos) {
    // Volatile accesses are left out of race tracking.
    if (volatile_ || !race_enabled(lw)) return;
    // The text that names this access, in the form `path:12:5 in main`, built while compiling and
    // passed as a string value.
    std::string site = lw.path + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.col) + " in " + lw.fn_name;
    lw.call("rt.race_access", {addr, k(lw, width), k(lw, write ? 1 : 0), lw.str_value(site)}, Ty::Unit());
}

void race_hook(Lower& lw, int64_t addr, bool acquire, bool release) {
    if (!race_enabled(lw)) return;
    // Both flags may be set for one operation; the release call is then emitted before the acquire
    // call.
    if (release) lw.call("rt.race_release", {addr}, Ty::Unit());
    if (acquire) lw.call("rt.race_acquire", {addr}, Ty::Unit());
}

// ---- Pointer types ----

int64_t ptr_width(const Ty& t) {
    // The size in memory, in bytes: a Bool takes 1, a 16 bit sized integer 16 / 8 = 2, and Int,
    // Float and pointers 8. Offsets, allocation sizes and the choice of load or store all rest on
    // this.
    if (t.tag == TyTag::Bool) return 1;
    if (t.is_sized()) return int_kind_bits(t.int_kind) / 8;
    return 8;
}

// The types that fit in one raw load or store. Callers test this before they build a pointer type,
// since `ptr_width` would answer 8 for anything else.
bool pointee_ok(const Ty& t) { return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Ptr, TyTag::Sized}); }

std::optional<Ty> ptr_type_of(Lower& lw, const ast::TypeRef& inner) {
    auto t = lw.type_of(inner);
    if (!t || !pointee_ok(*t)) return std::nullopt;
    return Ty::Ptr(*t);
}

void check_msg(Lower& lw, int64_t cond, const std::string& rule_code, const std::string& msg, const Ids& args,
               const ast::Pos& pos) {
    // `cond` is the good case: the trap is taken when it is false, and `args` are the values
    // handed to the message function `msg`.
    sized_trap_unless(lw, cond, rule_code, msg, args, pos);
}

// ---- `hw` ----

OptVal lower_hw_call(Lower& lw, const std::string& name, const ast::Pos& pos, const std::vector<ast::Arg>& args) {
    if (name == "fence" || name == "fence_io") {
        if (!args.empty()) return lw.unsupported(pos, "`hw." + name + "` with arguments");
        prim_op(lw, name == "fence" ? Prim::Pfence : Prim::PfenceIo, {}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (name == "at" && args.size() == 2) {
        auto a = lw.lower_value(args[0].value, Ty::Int());
        if (!a) return std::nullopt;
        // The example is lowered like any argument, so its code is still emitted, but only its
        // type is used.
        auto ex = lw.lower_value(args[1].value, std::nullopt);
        if (!ex) return std::nullopt;
        if (a->ty.tag != TyTag::Int) return lw.unsupported(pos, "`hw.at` of a `" + a->ty.name() + "` address");
        if (!pointee_ok(ex->ty)) return lw.unsupported(pos, "`hw.at` with an example of type `" + ex->ty.name() + "`");
        // Only negative addresses trap here. Zero gets through and gives a pointer, which then
        // traps at its first read or write because it lies below `NULL_LIMIT`.
        check_msg(lw, lw.op(Opcode::Ge, {a->id, k(lw, 0)}, Ty::Bool()), rule(Rule::unsafe_hw_2), "rt.hw_negative_msg",
                  {a->id}, pos);
        Ty pt = Ty::Ptr(ex->ty);
        return Val{lw.op(Opcode::Copy, {a->id}, pt), pt};
    }
    return lw.unsupported(pos, "`hw." + name + "`");
}

// ---- Pointer methods and operators ----

OptVal ptr_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                  const std::vector<ast::Arg>& args) {
    const Ty t = r.ty.t();
    std::vector<Val> vs;
    for (const auto& a : args) {
        if (a.label || a.mutable_) return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        // The expected type guides the argument: a count for `offset`, otherwise the pointee type,
        // so that a written value can take that type.
        auto v = lw.lower_value(a.value, name == "offset" ? Ty::Int() : t);
        if (!v) return std::nullopt;
        vs.push_back(*v);
    }
    // Compares with exactly zero, whereas accesses refuse the whole range below `NULL_LIMIT`: a
    // pointer to address 8 is not null here, yet reading it traps.
    if (name == "is_null" && vs.empty()) return Val{lw.op(Opcode::Eq, {r.id, k(lw, 0)}, Ty::Bool()), Ty::Bool()};
    if (name == "offset" && vs.size() == 1 && vs[0].ty.tag == TyTag::Int) {
        // The offset counts elements, not bytes: `offset(3)` on a pointer to 4 byte values adds
        // 12. No bounds are checked until the result is read or written.
        int64_t by = lw.op(Opcode::Mul, {vs[0].id, k(lw, ptr_width(t))}, Ty::Int());
        return Val{lw.op(Opcode::Add, {r.id, by}, r.ty), r.ty};
    }
    bool volatile_ = text::ends_with(name, "_volatile");
    // Drops the 9 characters of `_volatile`, so both forms share one path; the full name is still
    // passed on for messages.
    std::string base = volatile_ ? name.substr(0, name.size() - 9) : name;
    if (base == "read" && vs.empty()) return ptr_read(lw, r, volatile_, name, pos);
    if (base == "write" && vs.size() == 1) return ptr_write(lw, r, vs[0], volatile_, name, pos);
    return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

OptVal ptr_binary(Lower& lw, ast::BinOp opr, const std::string& sym, const Val& l, const Val& r, const ast::Pos& pos) {
    if (opr == ast::BinOp::Eq || opr == ast::BinOp::Ne)
        return Val{lw.op(opr == ast::BinOp::Eq ? Opcode::Eq : Opcode::Ne, {l.id, r.id}, Ty::Bool()), Ty::Bool()};
    // Pointers compare only for equality, by address. Other operators are recorded as a problem,
    // and the left operand is returned so the caller still has a value.
    lw.problem(pos, "`" + sym + "` on `" + l.ty.name() + "`");
    return l;
}

// ---- `mem` ----

OptVal lower_mem_call(Lower& lw, const std::string& name, const ast::Pos& pos, const std::vector<ast::Arg>& args) {
    if (name == "null" && args.empty()) return Val{lw.konst(0, byte_ptr()), byte_ptr()};
    if (name == "c_fn" && args.size() == 1) {
        // Handled before the general lowering below, because a callback argument goes through
        // `cb_arg` and not `lower_value`.
        auto cb = cb_arg(lw, args[0].value);
        if (!cb) return std::nullopt;
        return Val{lw.op(Opcode::Copy, {cb->id}, byte_ptr()), byte_ptr()};
    }
    if (args.empty()) return lw.unsupported(pos, "`mem." + name + "`");
    auto a = lw.lower_value(args[0].value, name == "alloc" ? std::optional<Ty>(Ty::Int()) : std::nullopt);
    if (!a) return std::nullopt;
    if (name == "cstr" && args.size() == 1 && a->ty.tag == TyTag::Str)
        return Val{lw.call("rt.mem_cstr", {a->id}, byte_ptr()), byte_ptr()};
    if (name == "from_cstr" && args.size() == 1 && a->ty == byte_ptr()) {
        // This path does not go through `ptr_checks`, so the null limit is tested here before the
        // runtime reads the text.
        check_msg(lw, lw.op(Opcode::Ge, {a->id, k(lw, NULL_LIMIT)}, Ty::Bool()), rule(Rule::unsafe_mem_1),
                  "rt.mem_from_null_msg", {}, pos);
        return Val{lw.call("rt.mem_from_cstr", {a->id}, Ty::Str()), Ty::Str()};
    }
    if (name == "free" && args.size() == 1) {
        if (a->ty.tag != TyTag::Ptr || a->ty.t().is_unknown())
            return lw.unsupported(pos, "`mem.free` of a `" + a->ty.name() + "`");
        const std::string& freeing = rule(Rule::unsafe_mem_2);
        // Unlike `free` in C, freeing a null pointer traps.
        check_msg(lw, lw.op(Opcode::Ne, {a->id, k(lw, 0)}, Ty::Bool()), freeing, "rt.mem_free_null_msg", {}, pos);
        // The table is asked first, and its answer decides whether `rt.mem_free` is reached: 2
        // marks a block already freed, 3 an address that is not the start of a block.
        int64_t s = lw.call("rt.memtab_free", {a->id}, Ty::Int());
        check_msg(lw, lw.op(Opcode::Ne, {s, k(lw, 2)}, Ty::Bool()), freeing, "rt.memtab_double_msg", {}, pos);
        // Only the start of a live block reaches the allocator.
        check_msg(lw, lw.op(Opcode::Ne, {s, k(lw, 3)}, Ty::Bool()), freeing, "rt.memtab_start_msg", {a->id}, pos);
        lw.call("rt.mem_free", {a->id}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (args.size() != 2) return lw.unsupported(pos, "`mem." + name + "`");
    // Both remaining functions, `cast` and `alloc`, take an example as second argument. Its type
    // becomes the pointee; `alloc` also fills the new block with its value.
    auto ex = lw.lower_value(args[1].value, std::nullopt);
    if (!ex) return std::nullopt;
    if (!pointee_ok(ex->ty))
        return lw.unsupported(pos, "`mem." + name + "` with an example of type `" + ex->ty.name() + "`");
    Ty pt = Ty::Ptr(ex->ty);
    // A cast emits no code of its own: the same value id gets a new pointer type, and later
    // accesses take their width and alignment from that type.
    if (name == "cast" && a->ty.tag == TyTag::Ptr && !a->ty.t().is_unknown()) return Val{a->id, pt};
    if (name == "alloc" && a->ty.tag == TyTag::Int) {
        int64_t n = a->id, w = ptr_width(ex->ty);
        const std::string& range = rule(Rule::unsafe_mem_3);
        check_msg(lw, lw.op(Opcode::Ge, {n, k(lw, 0)}, Ty::Bool()), range, "rt.mem_range_msg", {n, k(lw, w)}, pos);
        // Dividing the limit keeps the test itself from overflowing. With 8 byte elements at most
        // 17592186044416 pass, so the product below never exceeds `ALLOC_LIMIT`. This must stay
        // ahead of the multiplication.
        check_msg(lw, lw.op(Opcode::Le, {n, k(lw, ALLOC_LIMIT / w)}, Ty::Bool()), range, "rt.mem_range_msg",
                  {n, k(lw, w)}, pos);
        int64_t bytes = lw.op(Opcode::Mul, {n, k(lw, w)}, Ty::Int());
        int64_t p = lw.call("rt.mem_alloc", {bytes}, pt);
        if (ex->ty.tag == TyTag::Bool) {
            lw.call("rt.mem_fill_bool", {p, n, ex->id}, Ty::Unit());
        } else {
            // `rt.mem_fill` takes the element as an integer word plus its width, so a float is
            // passed as its bits. Bools have their own fill call.
            int64_t word = ex->ty.tag == TyTag::Float ? prim_op(lw, Prim::FloatBits, {ex->id}, Ty::Int()) : ex->id;
            lw.call("rt.mem_fill", {p, n, k(lw, w), word}, Ty::Unit());
        }
        return Val{p, pt};
    }
    return lw.unsupported(pos, "`mem." + name + "` of a `" + a->ty.name() + "`");
}

}  // namespace zyl::mir
