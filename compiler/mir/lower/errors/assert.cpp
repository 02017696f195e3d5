// Trap reports of failed checks: a head, a message of texts and value
// descriptions, the source excerpt and the frame line, written by runtime
// calls in a block that never returns; and the assertions built on them.
#include <set>

#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

// The report's head is fixed at compile time as a string value. A file index outside src_paths
// falls back to lw.path. This starts a report: the message goes out through say and describe, then
// one of the trap_close functions must end the block.
void trap_open(Lower& lw, const std::string& rule, const ast::Pos& pos) {
    std::string p = lw.file >= 0 && lw.file < (int64_t)lw.src_paths.size() ? lw.src_paths[lw.file] : lw.path;
    int64_t head = lw.str_value(mir::trap_head(p, pos.line, pos.col, rule));
    lw.call("rt.trap_begin", {head}, Ty::Unit());
}

void say(Lower& lw, const std::string& text) { lw.call("rt.out_str", {lw.str_value(text)}, Ty::Unit()); }

namespace {

// The description of one value; struct types already being described stop
// the walk, so a recursive struct type shows its inner values as `Key(..)`.
void describe_in(Lower& lw, const Val& v, const ast::Pos& pos, std::set<std::string>& seen) {
    // Code is emitted into lw.cur, and an optional opens new blocks, so after a call lw.cur may be
    // another block than before. Callers must go on from lw.cur and not from a block id they kept.
    const Ty& t = v.ty;
    if (t.tag == TyTag::Str) {
        lw.call("rt.out_quoted", {v.id}, Ty::Unit());
        return;
    }
    if (t.tag == TyTag::Opt && t.t().tag == TyTag::Struct) {
        // An optional struct is the object itself or the word 0.
        int64_t zero = lw.konst(0, Ty::Int());
        int64_t present = lw.op(Opcode::Ne, {v.id, zero}, Ty::Bool());
        int64_t yes = lw.new_block();
        int64_t no = lw.new_block();
        int64_t join = lw.new_block();
        lw.branch(present, yes, {}, no, {});
        // Both arms have this one branch as their predecessor, so they are sealed at once. The
        // join has to wait until both jumps into it exist.
        lw.seal(yes);
        lw.seal(no);
        lw.cur = yes;
        // The Copy gives the same word the plain struct type, so the recursive call takes the
        // struct path. It may move lw.cur itself, and the jump after it leaves from wherever the
        // description ended.
        describe_in(lw, Val{lw.op(Opcode::Copy, {v.id}, t.t()), t.t()}, pos, seen);
        lw.jump(join, {});
        lw.cur = no;
        say(lw, "none");
        lw.jump(join, {});
        lw.seal(join);
        lw.cur = join;
        return;
    }
    if (t.tag != TyTag::Struct) {
        out(lw, v, pos);
        return;
    }
    // For a struct Node with fields val and next, next being an optional Node, a value with a
    // successor prints as Node(val: 1, next: Node(..)) and one without prints as Node(val: 1,
    // next: none). Without this stop the walk over the type would not end.
    if (seen.count(t.n)) {
        say(lw, t.n + "(..)");
        return;
    }
    seen.insert(t.n);
    say(lw, t.n + "(");
    const auto slots = lw.structs.get_or(t.n, {});
    for (size_t k = 0; k < slots.size(); k++) {
        say(lw, (k > 0 ? ", " : "") + slots[k].first + ": ");
        // The field's index in the slot list is also the slot it is loaded from, so the order of
        // lw.structs must be the order of the object's layout.
        int64_t f = load(lw, v.id, (int64_t)k, slots[k].second);
        describe_in(lw, Val{f, slots[k].second}, pos, seen);
    }
    say(lw, ")");
    // The name is taken out again on the way up, so only nesting cuts the text short: two
    // neighbouring fields of the same struct type are both written in full.
    seen.erase(t.n);
}

}  // namespace

void describe(Lower& lw, const Val& v, const ast::Pos& pos) {
    std::set<std::string> seen;
    describe_in(lw, v, pos, seen);
}

// Writes for instance "a = 1, b = 2". Each variable is read in lw.cur at its turn, because
// describing the one before may have moved on to a new block. A key without a recorded type is
// described as Unknown.
void describe_args(Lower& lw, const std::vector<NameKey>& args, const ast::Pos& pos) {
    if (args.empty()) {
        say(lw, "no arguments");
        return;
    }
    for (size_t k = 0; k < args.size(); k++) {
        say(lw, (k > 0 ? ", " : "") + args[k].name + " = ");
        describe(lw, Val{lw.read_var(args[k].key, lw.cur), lw.var_ty.get_or(args[k].key, Ty::Unknown())}, pos);
    }
}

// The first name that applies wins: the function around a chunk, then the constant being lowered,
// then the function itself.
std::string frame_func(const Lower& lw) {
    // A chunk's trap names the function that holds the loop.
    if (!lw.tk.chunk_of.empty()) return lw.tk.chunk_of;
    if (!lw.ct_key.empty()) return const_frame_func(lw.ct_key);
    return lw.fn_name;
}

// False for runtime code and for functions named "init.", except while a constant is being lowered
// there, when ct_key is set.
bool placed_calls(const Lower& lw) {
    return !lw.in_rt && (!text::starts_with(lw.fn_name, "init.") || !lw.ct_key.empty());
}

std::string frame_name(Lower& lw) {
    // Whether the frame's name is shown as having parameters is read from the entry block, so that
    // block's parameters must be in place before a trap is built.
    bool params = !lw.blocks.empty() && !lw.blocks[0].params.empty();
    return mir::frame_name(lw.ct_key.empty() ? lw.fn_name : const_frame_func(lw.ct_key), params);
}

// The frames are text worked out at compile time, innermost first, not a walk of the stack at run
// time.
std::string trap_frame(Lower& lw, const ast::Pos& pos) {
    auto where = [&](int64_t f) { return f > 0 && f < (int64_t)lw.src_paths.size() ? lw.src_paths[f] : std::string(); };
    const auto& cf = lw.const_frames;
    if (cf.empty()) return mir::trap_frame(where(lw.file), pos.line, pos.col, frame_name(lw));
    // A constant lowered at its use: its own frame, then each use outwards.
    std::string out = mir::trap_frame(where(lw.file), pos.line, pos.col, cf.back().key);
    // With const_frames holding A and then B, B being used inside A, the line above gives the
    // failing position in B. The loop then gives B's use under the name A, and last A's use under
    // the name of the function.
    for (size_t k = cf.size(); k-- > 0;)
        out += mir::trap_frame(where(cf[k].file), cf[k].use.line, cf[k].use.col, k > 0 ? cf[k - 1].key : frame_name(lw));
    return out;
}

// Ends the report and the block: after the unreachable terminator nothing more may be emitted
// here, so the caller must set lw.cur to the block where the check held.
void trap_close(Lower& lw, const ast::Pos& pos) {
    const auto* lines = lw.file >= 0 && lw.file < (int64_t)lw.src_lines.size() ? &lw.src_lines[lw.file] : nullptr;
    std::string line;
    // Source lines count from 1 and the vector from 0. A position outside the file leaves the line
    // empty, and the excerpt is still built from the position.
    if (lines && pos.line >= 1 && pos.line <= (int64_t)lines->size()) line = (*lines)[pos.line - 1];
    int64_t trace = lw.str_value(excerpt(line, pos.line, pos.col) + trap_frame(lw, pos));
    lw.call("rt.trap_end", {trace}, Ty::Unit());
    lw.finish(unreachable_term());
}

namespace {

std::string source_line(const Lower& lw, const ast::Pos& pos) {
    if (lw.file < 0 || lw.file >= (int64_t)lw.src_lines.size()) return "";
    const auto& lines = lw.src_lines[lw.file];
    return pos.line >= 1 && pos.line <= (int64_t)lines.size() ? lines[pos.line - 1] : "";
}

}  // namespace

// The variant of trap_close that lists values between the excerpt and the frames. It writes the
// excerpt itself, since the values are known only at run time and can't be part of one constant
// text. labels and keys run in parallel, one label for each key.
void trap_close_listed(Lower& lw, const ast::Pos& pos, const std::vector<std::string>& labels,
                              const std::vector<NameKey>& keys) {
    lw.call("rt.out_byte", {lw.konst(10, Ty::Int())}, Ty::Unit());
    say(lw, excerpt(source_line(lw, pos), pos.line, pos.col));
    if (!keys.empty()) {
        say(lw, "  values: ");
        for (size_t k = 0; k < keys.size(); k++) {
            say(lw, (k > 0 ? ", " : "") + labels[k] + " = ");
            describe(lw, Val{lw.read_var(keys[k].key, lw.cur), lw.var_ty.get_or(keys[k].key, Ty::Unknown())}, pos);
        }
        say(lw, "\n");
    }
    // The second argument tells the runtime whether a values line was written: 1 if keys held
    // anything, otherwise 0.
    lw.call("rt.trap_rest", {lw.str_value(trap_frame(lw, pos)), lw.konst(keys.empty() ? 0 : 1, Ty::Int())}, Ty::Unit());
    lw.finish(unreachable_term());
}

// The arguments the clause's text names, by name; equal names keep their order.
void trap_close_values(Lower& lw, const ast::Pos& pos, const std::string& text, const std::vector<NameKey>& args) {
    std::vector<NameKey> named;
    for (const auto& a : args) {
        if (!word_in(text, a.name)) continue;
        // Insertion by name: the new entry moves left past names that are greater and stops at an
        // equal one. Arguments b and a of a clause "a < b" are therefore listed as a, b.
        size_t at = named.size();
        while (at > 0 && named[at - 1].name > a.name)
            at--;
        named.insert(named.begin() + (int64_t)at, a);
    }
    std::vector<std::string> labels;
    for (const auto& n : named)
        labels.push_back(n.name);
    trap_close_listed(lw, pos, labels, named);
}

// Matches whole words only: "len" is found in "len > 0" but not in "length > 0". Letters, ASCII
// digits and the underscore make up a word, and anything else ends it.
bool word_in(const std::string& text, const std::string& name) {
    std::string word;
    // The added space ends the last word, which would otherwise not be compared when the text
    // stops right after it.
    for (char32_t c : text::chars(text + " ")) {
        bool part = c == U'_' || text::is_alpha(c) || text::is_ascii_digit(c);
        if (part) {
            text::append_utf8(word, c);
            continue;
        }
        if (word == name) return true;
        word.clear();
    }
    return false;
}

// Gives the source text of each old(..) in order of appearance, or an empty list if there is none.
// The piece before the first "old(" is no argument, so the loop starts at 1.
std::vector<std::string> old_texts(const std::string& text) {
    std::vector<std::string> out;
    auto pieces = text::split(text, "old(");
    for (size_t k = 1; k < pieces.size(); k++) {
        int64_t depth = 1;
        std::string got;
        // Counting parentheses finds the end of the argument. In "result == old(len(xs)) + 1" the
        // piece is "len(xs)) + 1": the depth goes from 1 to 2, back to 1 and then to 0 at the
        // second closing one, which leaves "len(xs)".
        for (char c : pieces[k]) {
            if (c == '(') depth++;
            if (c == ')') depth--;
            if (depth == 0) break;
            got += c;
        }
        out.push_back("old(" + got + ")");
    }
    return out;
}

// Splits the flow on a condition and leaves lw.cur in the failing block, ready for trap_open. The
// caller writes the report, closes it and then sets lw.cur to the returned block. Both blocks are
// sealed here, so no other branch may lead to them later.
int64_t check_branch(Lower& lw, int64_t cond) {
    int64_t ok = lw.new_block();
    int64_t bad = lw.new_block();
    lw.branch(cond, ok, {}, bad, {});
    lw.seal(ok);
    lw.seal(bad);
    lw.cur = bad;
    return ok;
}

// `assert(cond)`, `assert(cond, message)` and `assert_eq(left, right)`; the
// others go on to lower_assert_more. A message is evaluated only once the
// assertion has failed.
OptVal lower_assert(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (name == "assert_err" || name == "assert_near") return lower_assert_more(lw, name, args, pos);
    bool plain = name == "assert";
    // The plain form takes one or two arguments, the others that reach this point exactly two.
    if (plain ? args.empty() || args.size() > 2 : args.size() != 2)
        return lw.unsupported(pos, "this call of `" + name + "`");
    if (plain) {
        auto c = lw.lower_value(args[0].value, Ty::Bool());
        if (!c) return std::nullopt;
        int64_t cont = check_branch(lw, lw.convert(*c, Ty::Bool(), expr_pos(args[0].value)));
        trap_open(lw, RULE_ASSERT, pos);
        say(lw, "assertion failed");
        if (args.size() == 2) {
            auto m = lw.lower_value(args[1].value, Ty::Str());
            if (!m) return std::nullopt;
            say(lw, ": ");
            lw.call("rt.out_str", {lw.convert(*m, Ty::Str(), expr_pos(args[1].value))}, Ty::Unit());
        }
        trap_close(lw, pos);
        lw.cur = cont;
        // The id -1 with type Unit stands for a call that gives no value.
        return Val{-1, Ty::Unit()};
    }
    auto a = lw.lower_value(args[0].value, std::nullopt);
    if (!a) return std::nullopt;
    // The left side's type is handed on as the type wanted for the right side. Both sides are
    // lowered before the branch, so the report describes the values that were compared and
    // evaluates nothing twice.
    auto b = lw.lower_value(args[1].value, a->ty);
    if (!b) return std::nullopt;
    auto eq = lw.binary(ast::BinOp::Eq, *a, *b, pos);
    if (!eq) return std::nullopt;
    int64_t cont = check_branch(lw, eq->id);
    trap_open(lw, RULE_ASSERT, pos);
    say(lw, "assertion failed: left is ");
    describe(lw, *a, pos);
    say(lw, ", right is ");
    describe(lw, *b, pos);
    trap_close(lw, pos);
    lw.cur = cont;
    return Val{-1, Ty::Unit()};
}

// `assert_near(a, b, eps)`: both differences at most eps, so a NaN anywhere
// fails. `assert_err` needs the pending error of a failed call.
OptVal lower_assert_more(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (name == "assert_err") return lower_assert_err(lw, args, pos);
    if (name != "assert_near") return lw.unsupported(pos, "`" + name + "`");
    if (args.size() != 3) return lw.unsupported(pos, "this call of `assert_near`");
    // All three operands are lowered and converted to Float before the first test, so each is
    // evaluated once although both rounds and both reports use them.
    std::vector<Val> vs;
    for (const auto& a : args) {
        auto v = lw.lower_value(a.value, Ty::Float());
        if (!v) return std::nullopt;
        vs.push_back(Val{lw.convert(*v, Ty::Float(), expr_pos(a.value)), Ty::Float()});
    }
    // Round 0 tests a - b and round 1 tests b - a, which does the work of an absolute value. For
    // 1.0, 1.5 and eps 0.25 the first gives -0.5, which passes, and the second 0.5, which traps.
    for (int k = 0; k < 2; k++) {
        const Val& x = vs[k];
        const Val& y = vs[1 - k];
        auto d = lw.binary(ast::BinOp::Sub, x, y, pos);
        if (!d) return std::nullopt;
        auto c = lw.binary(ast::BinOp::Le, *d, vs[2], pos);
        if (!c) return std::nullopt;
        int64_t ok = check_branch(lw, c->id);
        trap_open(lw, RULE_ASSERT, pos);
        say(lw, "assertion failed: ");
        describe(lw, vs[0], pos);
        say(lw, " and ");
        describe(lw, vs[1], pos);
        say(lw, " differ by more than ");
        describe(lw, vs[2], pos);
        trap_close(lw, pos);
        // The second round is emitted into the block where the first one held, so going on needs
        // both.
        lw.cur = ok;
    }
    return Val{-1, Ty::Unit()};
}

// Recognises an expected error written as an enum case without its data, though the case has
// fields. It returns the case's index so that only the tag is compared. A case without fields
// gives nullopt and goes through ordinary equality.
std::optional<int64_t> bare_data_variant(Lower& lw, const ast::Expr& e, const Ty& err) {
    if (e.kind() != ast::Expr::Kind::Member) return std::nullopt;
    const auto& m = std::get<ast::Expr::Member>(e.v);
    auto en = enum_ref(lw, *m.recv);
    if (!en || err.tag != TyTag::Enum || err.n != *en) return std::nullopt;
    int64_t k = case_index(lw, *en, m.name);
    const auto* cases = lw.enums.find(*en);
    if (k < 0 || !cases || (*cases)[(size_t)k].fields.empty()) return std::nullopt;
    return k;
}

// Whether e names the error type err itself, `assert_err(call, BadInput)`:
// then any error of that type passes.
bool names_err_type(Lower& lw, const ast::Expr& e, const Ty& err) {
    auto p = path_of(e);
    // A variable in scope wins over a type of the same name: if the path's first part is a
    // variable, the expression is an expected value.
    if (!p || lw.lookup(text::split(*p, ".")[0])) return false;
    if (err.tag == TyTag::Struct) return lw.type_key(*p) == err.n;
    if (err.tag == TyTag::Enum) return enum_key(lw, *p) == err.n;
    return false;
}

// `assert_err(call)` and `assert_err(call, error)`: the call must fail, with
// that error when one is given; the failure is handled here, so it never
// reaches the caller.
OptVal lower_assert_err(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.empty() || args.size() > 2) return lw.unsupported(pos, "this call of `assert_err`");
    auto m = lower_maybe(lw, args[0].value);
    if (!m) return std::nullopt;
    if (m->opt) return lw.unsupported(pos, "`assert_err` of an optional");
    int64_t fail = lw.new_block();
    int64_t cont = lw.new_block();
    // The arms are the reverse of a usual check: a call that succeeded goes to the trap, and a
    // failed one goes on.
    lw.branch(m->ok, fail, {}, cont, {});
    lw.seal(fail);
    lw.seal(cont);
    lw.cur = fail;
    trap_open(lw, RULE_ASSERT, pos);
    say(lw, "assertion failed: expected the call to fail, but it returned a value");
    trap_close(lw, pos);
    lw.cur = cont;
    if (args.size() == 1 || names_err_type(lw, args[1].value, m->err)) {
        // Without this the error would stay pending after the assertion has already dealt with it.
        lw.call("rt.err_clear", {}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    // Tested only now because the form with one argument needs no error type, while the comparison
    // below does.
    if (m->err.is_unknown()) return lw.unsupported(pos, "`assert_err` with an error whose type isn't known here");
    // Taking the value is the counterpart of err_clear above on the path that compares. The
    // runtime returns it as a plain word, and the Copy gives it the error's type.
    int64_t t = lw.call("rt.err_take_value", {}, Ty::Int());
    Val got{lw.op(Opcode::Copy, {t}, m->err), m->err};
    int64_t c = -1;
    if (auto k = bare_data_variant(lw, args[1].value, m->err)) {
        int64_t tag = enum_tag(lw, m->err.tag == TyTag::Enum ? m->err.n : "", got.id);
        // The case index serves as the expected tag, so the fields of the error that came back
        // don't matter.
        c = lw.op(Opcode::Eq, {tag, lw.konst(*k, Ty::Int())}, Ty::Bool());
    } else {
        auto want = lw.lower_value(args[1].value, m->err);
        if (!want) return std::nullopt;
        auto eq = lw.binary(ast::BinOp::Eq, got, *want, pos);
        if (!eq) return std::nullopt;
        c = eq->id;
    }
    int64_t ok = check_branch(lw, c);
    trap_open(lw, RULE_ASSERT, pos);
    say(lw, "assertion failed: the call failed with a different error than the one expected");
    trap_close(lw, pos);
    lw.cur = ok;
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
