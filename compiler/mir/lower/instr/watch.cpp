// Watched variables: with "watch=NAME" every statement that can change the
// variable of that name prints a record of its new value after it runs,
// with the operation for changes of a collection.
#include "mir/ir/module_facts.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

namespace {

// Emits run-time records for one watched name. For a statement, watch_stmt clears the shared state
// in lw.instr and, for an index assignment or method call made directly on that name, stores the
// position at which emit_watch_note may fire. watch_after then reports the variable's whole value,
// unless a note has already set watch_done. Both paths end in watch_record, which prints only when
// a runtime call answers true. instr_watch_cells and instr_watch_cells_end tell the runtime which
// cell stands for the variable.
bool watching(const Lower& lw) { return !lw.instr.watch.empty() && instr_gate(lw); }

// Peels index and member layers down to the base, so `a.b[0].c` gives `a`. After 256 layers it
// returns the layer it has reached, which watch_after then drops because it isn't a plain name.
const ast::Expr& watch_root(const ast::Expr& e) {
    const ast::Expr* x = &e;
    for (int guard = 0; guard < 256; guard++) {
        if (x->kind() == ast::Expr::Kind::Index)
            x = &*std::get<ast::Expr::Index>(x->v).recv;
        else if (x->kind() == ast::Expr::Kind::Member)
            x = &*std::get<ast::Expr::Member>(x->v).recv;
        else
            break;
    }
    return *x;
}

// The pointer leads into the expression itself, so it lives only as long as that tree; null means
// anything but a bare name.
const std::string* plain_name_of(const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return nullptr;
    return &std::get<ast::Expr::Name>(e.v).name;
}

void long_value(Lower& lw, const Val& v, const ast::Pos& pos) {
    if (lw.instr.tjson)
        trace_value_long(lw, v, pos);
    else
        describe(lw, v, pos);
}

// Splits the current block on `open` and leaves lw.cur at the block where both ways meet, so the
// caller can go on emitting there.
void watch_record(Lower& lw, int64_t open, const Val& v, const ast::Pos& at, const std::string& frame,
                  const std::string& via, const std::optional<WNote>& note) {
    int64_t yes = lw.new_block();
    int64_t after = lw.new_block();
    lw.branch(open, yes, {}, after, {});
    lw.seal(yes);
    lw.cur = yes;
    bool json = lw.instr.tjson;
    const std::string& name = lw.instr.watch;
    if (json) {
        say(lw, "{\"api\":1,\"trace\":\"watch\",\"name\":\"" + jq(name) + "\",\"value\":\"");
        long_value(lw, v, at);
        // This quote closes the value string opened by the first piece, so nothing may be printed
        // between the value and the tail.
        std::string tail = "\"";
        if (!frame.empty()) tail += ",\"frame\":\"" + jq(frame) + "\"";
        if (!via.empty()) tail += ",\"via\":\"" + jq(via) + "\"";
        if (note) tail += ",\"op\":\"" + note->kind + "\"";
        say(lw, tail);
        if (note && note->elem) {
            say(lw, ",\"element\":\"");
            long_value(lw, *note->elem, at);
            say(lw, "\"");
        }
        if (note && note->at) {
            say(lw, ",\"" + note->label + "\":\"");
            long_value(lw, *note->at, at);
            // A second position joins the first inside one JSON string, so positions 1 and 2 come
            // out as `"1, 2"` under the label.
            if (note->at2) {
                say(lw, ", ");
                long_value(lw, *note->at2, at);
            }
            say(lw, "\"");
        }
        say(lw, "," + trace_at(lw, at) + "}\n");
    } else {
        say(lw, "watch: " + name + " = ");
        describe(lw, v, at);
        std::string tail = " at " + trace_at(lw, at);
        if (!frame.empty()) tail += " in " + frame;
        if (!via.empty()) tail += " (as `" + via + "`)";
        // The bracket opened here is closed by the last piece printed, which tests `note` again;
        // the two tests must agree.
        if (note) tail += " [" + note->kind;
        say(lw, tail);
        if (note && note->elem) {
            say(lw, " ");
            describe(lw, *note->elem, at);
        }
        if (note && note->at) {
            say(lw, " at " + note->label + " ");
            describe(lw, *note->at, at);
            if (note->at2) {
                say(lw, ", ");
                describe(lw, *note->at2, at);
            }
        }
        say(lw, note ? "]\n" : "\n");
    }
    // Stands in the printing block only, so a close runs just when the open answered true.
    lw.call("rt.watch_close", {}, Ty::Unit());
    lw.jump(after, {});
    lw.seal(after);
    lw.cur = after;
}

bool is_watch_object(const Ty& t) {
    return t.tag == TyTag::List || t.tag == TyTag::Map || t.tag == TyTag::Set || t.tag == TyTag::Struct;
}

}  // namespace

void watch_stmt(Lower& lw, const ast::Stmt& s) {
    auto& in = lw.instr;
    // Cleared before any early return, since a flag or position left from the statement before
    // could suppress this one's record or match a wrong note.
    in.watch_done = false;
    in.watch_at = {};
    if (!watching(lw)) return;
    if (s.kind() == ast::Stmt::Kind::Assign) {
        const auto& a = std::get<ast::Stmt::Assign>(s.v);
        if (a.target->kind() != ast::Expr::Kind::Index) return;
        const ast::Expr& recv = *std::get<ast::Expr::Index>(a.target->v).recv;
        // Only a direct receiver arms the note: `xs[0] = v` does, while in `xs[0][1] = v` the
        // receiver is itself an index, so watch_after reports that change.
        if (const std::string* n = plain_name_of(recv); n && *n == in.watch) {
            in.watch_at = a.pos;
            in.watch_var_at = expr_pos(recv);
        }
    } else if (s.kind() == ast::Stmt::Kind::Eval) {
        const ast::Expr& e = std::get<ast::Stmt::Eval>(s.v).value;
        if (e.kind() != ast::Expr::Kind::Method) return;
        const auto& m = std::get<ast::Expr::Method>(e.v);
        if (const std::string* n = plain_name_of(*m.recv); n && *n == in.watch) {
            in.watch_at = m.name_pos;
            in.watch_var_at = m.name_pos;
        }
    }
}

bool at_watch(const Lower& lw, const ast::Pos& pos) {
    return lw.instr.watch_at.line != 0 && lw.instr.watch_at == pos;
}

void watch_note(Lower& lw, const ast::Pos& pos, const Val& v, const std::string& kind, const std::optional<Val>& elem,
                const std::string& label, const std::optional<Val>& at, const std::optional<Val>& at2) {
    emit_watch_note(lw, pos, -1, v, WNote{kind, elem, label, at, at2});
}

// A `cond` of 0 or more is a value id that decides at run time whether the record is printed; a
// negative one prints without a condition. When the gate or the type check returns early,
// watch_done stays false and watch_after can still report.
void emit_watch_note(Lower& lw, const ast::Pos& pos, int64_t cond, const Val& v, const WNote& note) {
    if (!watching(lw) || !at_watch(lw, pos) || !vals_printable(v.ty, lw)) return;
    int64_t yes = lw.new_block();
    int64_t after = lw.new_block();
    if (cond >= 0)
        lw.branch(cond, yes, {}, after, {});
    else
        lw.jump(yes, {});
    lw.seal(yes);
    lw.cur = yes;
    int64_t open = lw.call("rt.watch_open", {}, Ty::Bool());
    watch_record(lw, open, v, lw.instr.watch_var_at, "", "", note);
    // Set while lowering, not at run time: when `cond` turns out false, the statement prints no
    // record at all, as watch_after is skipped too.
    lw.instr.watch_done = true;
    lw.jump(after, {});
    lw.seal(after);
    lw.cur = after;
}

void watch_after(Lower& lw, const ast::Stmt& s) {
    auto& in = lw.instr;
    if (!watching(lw) || in.watch_done || lw.done()) return;
    std::string name;
    ast::Pos pos;
    if (s.kind() == ast::Stmt::Kind::Let) {
        const auto& l = std::get<ast::Stmt::Let>(s.v);
        // A `let` counts only when it is mutable and has the watched name; other bindings leave no
        // record.
        if (!l.mutable_ || l.name != in.watch) return;
        name = l.name;
        pos = l.pos;
    } else if (s.kind() == ast::Stmt::Kind::Assign) {
        const auto& a = std::get<ast::Stmt::Assign>(s.v);
        const ast::Expr& root = watch_root(*a.target);
        const std::string* n = plain_name_of(root);
        if (!n) return;
        name = *n;
        pos = expr_pos(root);
    } else {
        return;
    }
    // Looks up the assigned name, not the watched one, because a mutable parameter may reach the
    // watched variable under another name.
    auto key = lw.lookup(name);
    const Ty* t = key ? lw.var_ty.find(*key) : nullptr;
    if (!t || !vals_printable(*t, lw)) return;
    Ty ty = *t;
    const auto* cell = lw.mut_params.find(*key);
    int64_t open = -1;
    std::string frame, via;
    if (cell && cell->second) {
        // Whether this parameter's cell is the watched one is known only at run time, so the
        // question is put for any assigned name, and `via` keeps that name when it differs.
        open = lw.call("rt.watch_open_alias", {cell->first}, Ty::Bool());
        frame = plain_name(lw.fn_name);
        via = name == in.watch ? "" : name;
    } else {
        if (name != in.watch) return;
        // An assignment may have put another object in the variable, so the current one is
        // registered before the record is opened.
        if (is_watch_object(ty)) lw.call("rt.watch_set", {lw.read_var(*key, lw.cur)}, Ty::Unit());
        open = lw.call("rt.watch_open", {}, Ty::Bool());
        if (in.tjson) frame = plain_name(lw.fn_name);
    }
    watch_record(lw, open, Val{lw.read_var(*key, lw.cur), ty}, pos, frame, via, std::nullopt);
}

void instr_watch_cells(Lower& lw, const std::vector<std::string>& keys, const Ids& cells) {
    if (!watching(lw)) return;
    auto wk = lw.lookup(lw.instr.watch);
    if (!wk) return;
    // `keys` and `cells` run in parallel; the shorter one ends the walk.
    for (size_t k = 0; k < keys.size() && k < cells.size(); k++)
        if (keys[k] == *wk) lw.call("rt.watch_set", {cells[k]}, Ty::Unit());
}

// Undoes instr_watch_cells for the same keys by registering the word 0 in place of a cell.
void instr_watch_cells_end(Lower& lw, const std::vector<std::string>& keys) {
    if (!watching(lw)) return;
    auto wk = lw.lookup(lw.instr.watch);
    if (!wk) return;
    for (const auto& key : keys)
        if (key == *wk) lw.call("rt.watch_set", {lw.konst(0, Ty::Int())}, Ty::Unit());
}

}  // namespace zyl::mir
