// Trap reports of failed checks: a head, a message of texts and value
// descriptions, the source excerpt and the frame line, written by runtime
// calls in a block that never returns; and the assertions built on them.
#include <set>

#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/lower/errors.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"
#include "mir/lower/strings.hpp"

namespace zyl::mir {

namespace {

// Builds failure reports as emitted code. A report starts with trap_open, gets its message from
// say and describe, and ends with trap_close or a listed variant, which finishes the current block
// as unreachable. The assertions evaluate their operands, call check_branch to move into the
// failing block, write the report there, and then set `cur` to the passing block it returned. That
// last step is needed before anything more is emitted.
std::string at_text(const ast::Pos& pos) { return std::to_string(pos.line) + ":" + std::to_string(pos.col); }

}  // namespace

void Lower::trap_open(const std::string& rule, const ast::Pos& pos) {
    // A file index outside the table falls back to the path of the lowering itself; for position
    // 3:5 the head reads `path:3:5: trap[rule]: `.
    std::string p = this->file >= 0 && this->file < (int64_t)this->src_paths.size() ? this->src_paths[this->file] : this->path;
    int64_t head = this->str_value(p + ":" + at_text(pos) + ": trap[" + rule + "]: ");
    this->call("rt.trap_begin", {head}, Ty::Unit());
}

void Lower::say(const std::string& text) { this->call("rt.out_str", {this->str_value(text)}, Ty::Unit()); }

namespace {

// The description of one value; struct types already being described stop
// the walk, so a recursive struct type shows its inner values as `Key(..)`.
void describe_in(Lower& lw, const Val& v, const ast::Pos& pos, std::set<std::string>& seen) {
    const Ty& t = v.ty;
    if (t.tag == TyTag::Str) {
        lw.call("rt.out_quoted", {v.id}, Ty::Unit());
        return;
    }
    if (t.tag == TyTag::Opt && t.t().tag == TyTag::Struct) {
        // An optional struct is the object itself or the word 0.
        int64_t zero = lw.konst(0, Ty::Int());
        // The test is emitted because presence is known only at run time, while the shape of the
        // description is fixed here from the type.
        int64_t present = lw.op("ne", {v.id, zero}, Ty::Bool());
        int64_t yes = lw.new_block();
        int64_t no = lw.new_block();
        int64_t join = lw.new_block();
        lw.branch(present, yes, {}, no, {});
        lw.seal(yes);
        lw.seal(no);
        lw.cur = yes;
        // The copy keeps the word and only changes its type from optional to struct. The same
        // `seen` goes along, so a struct holding an optional of its own type also stops.
        describe_in(lw, Val{lw.op("copy", {v.id}, t.t()), t.t()}, pos, seen);
        lw.jump(join, {});
        lw.cur = no;
        lw.say("none");
        lw.jump(join, {});
        lw.seal(join);
        lw.cur = join;
        return;
    }
    if (t.tag != TyTag::Struct) {
        out(lw, v, pos);
        return;
    }
    // The walk follows types, not values, so without this stop a recursive struct type would make
    // the lowering recurse forever.
    if (seen.count(t.n)) {
        lw.say(t.n + "(..)");
        return;
    }
    seen.insert(t.n);
    lw.say(t.n + "(");
    // Slot k of the list is loaded from word k of the object, so the list's order must be the
    // object's layout. A struct name not in the table gives no slots and prints as `Name()`.
    const auto slots = lw.structs.get_or(t.n, {});
    for (size_t k = 0; k < slots.size(); k++) {
        lw.say((k > 0 ? ", " : "") + slots[k].first + ": ");
        int64_t f = lw.load(v.id, (int64_t)k, slots[k].second);
        describe_in(lw, Val{f, slots[k].second}, pos, seen);
    }
    lw.say(")");
    // Removed again, so `seen` holds just the types on the path from the root. Two sibling fields
    // of one struct type are then both written in full.
    seen.erase(t.n);
}

}  // namespace

// Each described value starts with an empty set, so a type shown in one value isn't cut short in
// the next.
void Lower::describe(const Val& v, const ast::Pos& pos) {
    std::set<std::string> seen;
    describe_in(*this, v, pos, seen);
}

// Writes `a = 1, b = 2`. The values are read in the current block, so an argument that was
// assigned to since entry shows its present value, not the one passed.
void Lower::describe_args(const std::vector<NameKey>& args, const ast::Pos& pos) {
    if (args.empty()) {
        this->say("no arguments");
        return;
    }
    for (size_t k = 0; k < args.size(); k++) {
        this->say((k > 0 ? ", " : "") + args[k].name + " = ");
        this->describe(Val{this->read_var(args[k].key, this->cur), this->var_ty.get_or(args[k].key, Ty::Unknown())}, pos);
    }
}

std::string Lower::frame_name() {
    // Parameters are judged from those of the first block: `f(..)` when it has some, `f()` when it
    // has none or no block exists yet.
    bool params = !this->blocks.empty() && !this->blocks[0].params.empty();
    return plain_name(this->fn_name) + (params ? "(..)" : "()");
}

std::string Lower::trap_frame(const ast::Pos& pos) {
    // File 0 is written without its path, as in `  at 3:5 in f()`; a later file puts its path and
    // a colon before the position.
    std::string where = this->file != 0 && this->file < (int64_t)this->src_paths.size() ? this->src_paths[this->file] + ":" : "";
    return "  at " + where + at_text(pos) + " in " + this->frame_name() + "\n";
}

// The excerpt and frame go out as one constant string. A position outside the stored lines gives
// an empty source line instead of a failed lookup.
void Lower::trap_close(const ast::Pos& pos) {
    const auto* lines = this->file >= 0 && this->file < (int64_t)this->src_lines.size() ? &this->src_lines[this->file] : nullptr;
    std::string line;
    if (lines && pos.line >= 1 && pos.line <= (int64_t)lines->size()) line = (*lines)[pos.line - 1];
    int64_t trace = this->str_value(excerpt(line, pos.line, pos.col) + this->trap_frame(pos));
    this->call("rt.trap_end", {trace}, Ty::Unit());
    // Ends the block, so the caller must choose a new `cur` before it emits more.
    this->finish(unreachable_term());
}

namespace {

std::string source_line(const Lower& lw, const ast::Pos& pos) {
    if (lw.file < 0 || lw.file >= (int64_t)lw.src_lines.size()) return "";
    const auto& lines = lw.src_lines[lw.file];
    return pos.line >= 1 && pos.line <= (int64_t)lines.size() ? lines[pos.line - 1] : "";
}

}  // namespace

// The longer ending, which puts a line of named values between the excerpt and the frame. `labels`
// needs an entry for each key, since both are read with the same index.
void Lower::trap_close_listed(const ast::Pos& pos, const std::vector<std::string>& labels,
                              const std::vector<NameKey>& keys) {
    // Byte 10 is the newline that ends the message before the excerpt starts.
    this->call("rt.out_byte", {this->konst(10, Ty::Int())}, Ty::Unit());
    this->say(excerpt(source_line(*this, pos), pos.line, pos.col));
    if (!keys.empty()) {
        this->say("  values: ");
        for (size_t k = 0; k < keys.size(); k++) {
            this->say((k > 0 ? ", " : "") + labels[k] + " = ");
            this->describe(Val{this->read_var(keys[k].key, this->cur), this->var_ty.get_or(keys[k].key, Ty::Unknown())}, pos);
        }
        this->say("\n");
    }
    // The second argument tells the runtime whether a values line was written: 1 with keys, 0
    // without.
    this->call("rt.trap_rest", {this->str_value(this->trap_frame(pos)), this->konst(keys.empty() ? 0 : 1, Ty::Int())}, Ty::Unit());
    this->finish(unreachable_term());
}

// The arguments the clause's text names, by name; equal names keep their order.
void Lower::trap_close_values(const ast::Pos& pos, const std::string& text, const std::vector<NameKey>& args) {
    std::vector<NameKey> named;
    for (const auto& a : args) {
        if (!word_in(text, a.name)) continue;
        size_t at = named.size();
        // Insertion by name: with c and a already placed as a, c, a new b steps back past c and
        // lands at index 1. The strict comparison stops at an equal name, so the new one goes
        // after it.
        while (at > 0 && named[at - 1].name > a.name)
            at--;
        named.insert(named.begin() + (int64_t)at, a);
    }
    std::vector<std::string> labels;
    for (const auto& n : named)
        labels.push_back(n.name);
    this->trap_close_listed(pos, labels, named);
}

// Matches whole words only: `count` is found in `count > 0` but not in `counter > 0`. The space
// added to the text makes sure that a word at its very end is compared too.
bool word_in(const std::string& text, const std::string& name) {
    std::string word;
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

// Returns each `old(..)` of the text with its brackets balanced. `old(a + f(b)) > old(c)` splits
// into an empty piece, `a + f(b)) > ` and `c)`; in the second piece the depth goes 1, 2, 1, 0,
// which yields `old(a + f(b))`, and the third yields `old(c)`.
std::vector<std::string> old_texts(const std::string& text) {
    std::vector<std::string> out;
    auto pieces = text::split(text, "old(");
    // Piece 0 is the text before the first `old(`, so it is skipped.
    for (size_t k = 1; k < pieces.size(); k++) {
        int64_t depth = 1;
        std::string got;
        for (char c : pieces[k]) {
            if (c == '(') depth++;
            if (c == ')') depth--;
            // Tested before the character is added, so the closing bracket isn't kept and is put
            // back once below. A text that ends first is closed there as well.
            if (depth == 0) break;
            got += c;
        }
        out.push_back("old(" + got + ")");
    }
    return out;
}

// Leaves `cur` in the failing block and returns the passing one. Both can be sealed at once
// because this branch is the one way into either.
int64_t Lower::check_branch(int64_t cond) {
    int64_t ok = this->new_block();
    int64_t bad = this->new_block();
    this->branch(cond, ok, {}, bad, {});
    this->seal(ok);
    this->seal(bad);
    this->cur = bad;
    return ok;
}

// `assert(cond)`, `assert(cond, message)` and `assert_eq(left, right)`; the
// others go on to lower_assert_more. A message is evaluated only once the
// assertion has failed.
OptVal Lower::lower_assert(const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (name == "assert_err" || name == "assert_near") return this->lower_assert_more(name, args, pos);
    bool plain = name == "assert";
    if (plain ? args.empty() || args.size() > 2 : args.size() != 2)
        return this->unsupported(pos, "this call of `" + name + "`");
    if (plain) {
        auto c = this->lower_value(args[0].value, Ty::Bool());
        if (!c) return std::nullopt;
        int64_t cont = this->check_branch(this->convert(*c, Ty::Bool(), expr_pos(args[0].value)));
        this->trap_open(RULE_ASSERT, pos);
        this->say("assertion failed");
        if (args.size() == 2) {
            // Lowered after check_branch, so the code of the message lands in the failing block.
            auto m = this->lower_value(args[1].value, Ty::Str());
            if (!m) return std::nullopt;
            this->say(": ");
            this->call("rt.out_str", {this->convert(*m, Ty::Str(), expr_pos(args[1].value))}, Ty::Unit());
        }
        this->trap_close(pos);
        this->cur = cont;
        // The id -1 goes with the unit type: an assertion yields no value to read.
        return Val{-1, Ty::Unit()};
    }
    auto a = this->lower_value(args[0].value, std::nullopt);
    if (!a) return std::nullopt;
    // The left side's type is passed as the expected type of the right side, so the order of the
    // two arguments matters.
    auto b = this->lower_value(args[1].value, a->ty);
    if (!b) return std::nullopt;
    // Compares the values already lowered, and the report describes those same ids, so neither
    // side is evaluated again for the message.
    auto eq = this->binary(ast::BinOp::Eq, *a, *b, pos);
    if (!eq) return std::nullopt;
    int64_t cont = this->check_branch(eq->id);
    this->trap_open(RULE_ASSERT, pos);
    this->say("assertion failed: left is ");
    this->describe(*a, pos);
    this->say(", right is ");
    this->describe(*b, pos);
    this->trap_close(pos);
    this->cur = cont;
    return Val{-1, Ty::Unit()};
}

// `assert_near(a, b, eps)`: both differences at most eps, so a NaN anywhere
// fails. `assert_err` needs the pending error of a failed call.
OptVal Lower::lower_assert_more(const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (name == "assert_err") return this->lower_assert_err(args, pos);
    if (name != "assert_near") return this->unsupported(pos, "`" + name + "`");
    if (args.size() != 3) return this->unsupported(pos, "this call of `assert_near`");
    std::vector<Val> vs;
    // All three operands are lowered and converted before the first check, so each is evaluated
    // once although both passes use them.
    for (const auto& a : args) {
        auto v = this->lower_value(a.value, Ty::Float());
        if (!v) return std::nullopt;
        vs.push_back(Val{this->convert(*v, Ty::Float(), expr_pos(a.value)), Ty::Float()});
    }
    // Checks a - b and then b - a instead of an absolute value. With a = 1, b = 3 and eps = 1, the
    // first pass finds -2 <= 1 and goes on; the second finds 2 <= 1 false and traps. The second
    // check is emitted in the first one's passing block.
    for (int k = 0; k < 2; k++) {
        const Val& x = vs[k];
        const Val& y = vs[1 - k];
        auto d = this->binary(ast::BinOp::Sub, x, y, pos);
        if (!d) return std::nullopt;
        auto c = this->binary(ast::BinOp::Le, *d, vs[2], pos);
        if (!c) return std::nullopt;
        int64_t ok = this->check_branch(c->id);
        this->trap_open(RULE_ASSERT, pos);
        this->say("assertion failed: ");
        this->describe(vs[0], pos);
        this->say(" and ");
        this->describe(vs[1], pos);
        this->say(" differ by more than ");
        this->describe(vs[2], pos);
        this->trap_close(pos);
        this->cur = ok;
    }
    return Val{-1, Ty::Unit()};
}

// Gives the case index when the expression names a case that has fields but gives no field values,
// and the case belongs to the error's own enum. Anything else, such as a case without fields,
// gives nothing and is compared as a full value.
std::optional<int64_t> Lower::bare_data_variant(const ast::Expr& e, const Ty& err) {
    if (e.kind() != ast::Expr::Kind::Member) return std::nullopt;
    const auto& m = std::get<ast::Expr::Member>(e.v);
    auto en = this->enum_ref(*m.recv);
    if (!en || err.tag != TyTag::Enum || err.n != *en) return std::nullopt;
    int64_t k = this->case_index(*en, m.name);
    const auto* cases = this->enums.find(*en);
    if (k < 0 || !cases || (*cases)[(size_t)k].fields.empty()) return std::nullopt;
    return k;
}

// `assert_err(call)` and `assert_err(call, error)`: the call must fail, with
// that error when one is given; the failure is handled here, so it never
// reaches the caller.
OptVal Lower::lower_assert_err(const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.empty() || args.size() > 2) return this->unsupported(pos, "this call of `assert_err`");
    auto m = lower_maybe(*this, args[0].value);
    if (!m) return std::nullopt;
    if (m->opt) return this->unsupported(pos, "`assert_err` of an optional");
    int64_t fail = this->new_block();
    int64_t cont = this->new_block();
    // The branch is turned round from the usual check: a call that went well leads to `fail`, and
    // a failed one leads on to `cont`.
    this->branch(m->ok, fail, {}, cont, {});
    this->seal(fail);
    this->seal(cont);
    this->cur = fail;
    this->trap_open(RULE_ASSERT, pos);
    this->say("assertion failed: expected the call to fail, but it returned a value");
    this->trap_close(pos);
    this->cur = cont;
    if (args.size() == 1) {
        // With no error to compare, the pending one is dropped here, so that it doesn't outlive
        // the assertion.
        this->call("rt.err_clear", {}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (m->err.is_unknown()) return this->unsupported(pos, "`assert_err` with an error whose type isn't known here");
    // The error arrives as a plain word, and the copy on the next line gives it the call's error
    // type. The type must be known for that, hence the refusal just before.
    int64_t t = this->call("rt.err_take_value", {}, Ty::Int());
    Val got{this->op("copy", {t}, m->err), m->err};
    int64_t c = -1;
    if (auto k = this->bare_data_variant(args[1].value, m->err)) {
        // Only the tags are compared, so any field values of that case are accepted.
        int64_t tag = this->enum_tag(m->err.tag == TyTag::Enum ? m->err.n : "", got.id);
        c = this->op("eq", {tag, this->konst(*k, Ty::Int())}, Ty::Bool());
    } else {
        // The expected error is evaluated after the call, and only on the path where the call
        // failed.
        auto want = this->lower_value(args[1].value, m->err);
        if (!want) return std::nullopt;
        auto eq = this->binary(ast::BinOp::Eq, got, *want, pos);
        if (!eq) return std::nullopt;
        c = eq->id;
    }
    int64_t ok = this->check_branch(c);
    this->trap_open(RULE_ASSERT, pos);
    this->say("assertion failed: the call failed with a different error than the one expected");
    this->trap_close(pos);
    this->cur = ok;
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
