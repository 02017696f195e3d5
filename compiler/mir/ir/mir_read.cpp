/*
 * Turns MIR text back into Func and Module records, one line at a time. Reader walks the lines and
 * tells from indentation and position whether a line is a block header, an instruction or a
 * terminator; for each it makes a Cur, which FuncReader drives to pull out values, types and
 * operands. One FuncReader serves a whole function, so types and names build up in its Func while
 * its cursor pointer moves from line to line. Errors are recorded, not thrown: Cur keeps the
 * reason and column, Reader adds the line number, and the two public functions return the text.
 */
#include "mir/ir/mir_read.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "host/text.hpp"

namespace zyl::mir {

namespace {

// Caps the recursion between ty and primary, so deeply nested input ends in an error instead of
// exhausting the stack. Depth 100 still reads, 101 fails.
const int MAX_TY_DEPTH = 100;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over one line. Failure is sticky: after the first error every
// read gives a default and `why` keeps the first reason.
struct Cur {
    std::string s;
    size_t i = 0;
    // Points into the Reader's set, so a cursor must not outlive its Reader. When null, named
    // gives a struct for whatever name it gets.
    const std::set<std::string>* enums = nullptr;
    std::string why;

    bool ok() const { return why.empty(); }
    void fail(const std::string& w) {
        if (ok()) why = w + " at column " + std::to_string(i + 1);
    }
    bool at_end() const { return i >= s.size(); }
    bool looking_at(const std::string& p) const { return s.compare(i, p.size(), p) == 0; }
    // Matches nothing once the line has failed, which ends the loops that go on while a separator
    // can be eaten.
    bool eat(const std::string& p) {
        if (!ok() || !looking_at(p)) return false;
        i += p.size();
        return true;
    }
    void expect(const std::string& p) {
        if (!eat(p)) fail("expected \"" + p + "\"");
    }
    // Gives a null character past the end, so callers can look ahead without checking the length
    // first.
    char peek(size_t ahead = 0) const { return i + ahead < s.size() ? s[i + ahead] : '\0'; }

    int64_t integer() {
        size_t start = i;
        if (peek() == '-') ++i;
        if (!is_digit(peek())) {
            // Steps back over a lone "-", so the reported column is where the number should begin.
            i = start;
            fail("expected a number");
            return 0;
        }
        while (is_digit(peek())) ++i;
        return std::strtoll(s.c_str() + start, nullptr, 10);
    }

    // Type names, struct keys and trait names: everything up to a delimiter.
    std::string word() {
        size_t start = i;
        while (!at_end() && std::string(" ,()[]?=!:").find(peek()) == std::string::npos) ++i;
        return s.substr(start, i - start);
    }

    Ty ty(int depth = 0) {
        if (depth > MAX_TY_DEPTH) {
            fail("type nested too deeply");
            return Ty::Unknown();
        }
        Ty t = primary(depth);
        while (ok() && eat("?")) t = Ty::Opt(t);
        return t;
    }

    std::vector<Ty> ty_list(const std::string& close, int depth) {
        std::vector<Ty> out;
        // An empty list closes here, as in "fn()". Past this point a type must follow, and again
        // after each ", ".
        if (eat(close)) return out;
        do {
            out.push_back(ty(depth + 1));
        } while (ok() && eat(", "));
        expect(close);
        return out;
    }

    Ty one_arg(int depth) {
        Ty e = ty(depth + 1);
        expect("]");
        return e;
    }

    // The prefix forms come before word(), where "?" and "(" are delimiters and would give an
    // empty word. "any " and "ref " include their space, so a struct called "reference" still
    // reads as a name.
    Ty primary(int depth) {
        if (eat("?")) return Ty::Unknown();
        if (eat("(")) return Ty::Tuple(ty_list(")", depth));
        if (eat("*")) return Ty::Ptr(ty(depth + 1));
        if (eat("fn(")) {
            std::vector<Ty> params = ty_list(")", depth);
            Ty ret = Ty::Unit(), err = Ty::Unit();
            // The return type may be left out. In "v1 fn(int) = ..." the space belongs to " = ",
            // and in "fn(int) ! E" to the error part, so neither may be taken as the start of a
            // type; ret then stays unit.
            if (!looking_at(" ! ") && peek() == ' ' && peek(1) != '=' && peek(1) != '!' &&
                peek(1) != '\0') {
                ++i;
                ret = ty(depth + 1);
            }
            if (eat(" ! ")) err = ty(depth + 1);
            return Ty::Fn(params, ret, err);
        }
        if (eat("any ")) return Ty::Any(word());
        if (eat("ref ")) return Ty::Ref(ty(depth + 1));
        size_t start = i;
        std::string w = word();
        if (w.empty()) {
            fail("expected a type");
            return Ty::Unknown();
        }
        if (eat("[")) {
            if (w == "List") return Ty::List(one_arg(depth));
            if (w == "Set") return Ty::Set(one_arg(depth));
            if (w == "Tensor") return Ty::Tensor(one_arg(depth));
            if (w == "Atomic") return Ty::Atomic(one_arg(depth));
            if (w == "Channel") return Ty::Chan(one_arg(depth));
            if (w == "Mutex") return Ty::Mutex(one_arg(depth));
            if (w == "TaskGroup") return Ty::GroupOf(one_arg(depth));
            if (w == "Map") {
                Ty k = ty(depth + 1);
                expect(", ");
                Ty v = ty(depth + 1);
                expect("]");
                return Ty::Map(k, v);
            }
            // A generic instance's key such as "Seq[int]": the bracket text is
            // part of the name.
            int open = 1;
            // Counting brackets finds the partner of the first one: in "Pair[Seq[int]]" open goes
            // 1, 2, 1, 0, and the text from start up to there becomes the name.
            while (!at_end() && open > 0) {
                if (peek() == '[') ++open;
                if (peek() == ']') --open;
                ++i;
            }
            if (open > 0) fail("unclosed \"[\"");
            return named(s.substr(start, i - start));
        }
        if (w == "int") return Ty::Int();
        if (w == "float") return Ty::Float();
        if (w == "bool") return Ty::Bool();
        if (w == "str") return Ty::Str();
        if (w == "bytes") return Ty::Bytes();
        if (w == "u8") return Ty::U8();
        if (w == "char") return Ty::Char();
        if (w == "f32") return Ty::F32();
        if (w == "unit") return Ty::Unit();
        if (w == "TaskGroup") return Ty::Group();
        if (w == "float2") return Ty::Vec2();
        if (w == "float4") return Ty::Vec4();
        if (auto k = int_kind_of(w)) return Ty::Sized(*k);
        return named(w);
    }

    Ty named(const std::string& n) const {
        return enums && enums->count(n) ? Ty::Enum(n) : Ty::Struct(n);
    }
};

// Collects value types and names while a function is read.
struct FuncReader {
    Func f;
    Cur* c = nullptr;
    // Highest site and string index seen, -1 for none. read_module makes its tables one entry
    // longer than the index, so -1 gives an empty table and 4 gives five entries.
    int64_t max_site = -1;
    int64_t max_str = -1;

    // Keeps vals and names equally long and indexable by id. Ids may come in any order: if v7 is
    // seen first, v0 to v6 are added as Ty::Unknown until typed fills them.
    void grow(int64_t id) {
        if (id >= static_cast<int64_t>(f.vals.size())) {
            f.vals.resize(id + 1, Ty::Unknown());
            f.names.resize(id + 1);
        }
    }

    // Reads "v3" or "v3:count", for uses and definitions alike, since a use may stand earlier in
    // the text. A result of -1 means that the cursor has failed.
    int64_t value() {
        if (!c->eat("v") || !is_digit(c->peek())) {
            c->fail("expected a value");
            return -1;
        }
        int64_t id = c->integer();
        grow(id);
        if (c->eat(":")) {
            size_t start = c->i;
            while (!c->at_end() && std::string(" ,)").find(c->peek()) == std::string::npos) ++c->i;
            f.names[id] = c->s.substr(start, c->i - start);
        }
        return id;
    }

    int64_t typed() {
        int64_t id = value();
        c->expect(" ");
        Ty t = c->ty();
        // After a failure id may be -1, so it must not be used as an index before ok() is checked.
        if (c->ok()) f.vals[id] = t;
        return id;
    }

    // Values separated by ", " up to (not including) one of the stop texts
    // or the end of the line.
    Ids values(bool typed_vals = false) {
        Ids out;
        // Anything but a "v" counts as an empty list, which lets "()" and missing operands
        // through. Text that should not be there is caught later by the caller's expect or by
        // Reader::failed.
        if (c->at_end() || c->peek() != 'v') return out;
        do {
            out.push_back(typed_vals ? typed() : value());
        } while (c->ok() && c->eat(", "));
        return out;
    }

    Ids paren_values(bool typed_vals = false) {
        c->expect("(");
        Ids out = values(typed_vals);
        c->expect(")");
        return out;
    }

    // Keeps targets and args parallel: args[k] holds the values passed to targets[k].
    void edge(Term& t) {
        c->expect("b");
        t.targets.push_back(c->integer());
        t.args.push_back(paren_values());
    }

    Term term() {
        Term t;
        if (c->eat("jump ")) {
            t.kind = TermKind::Jump;
            edge(t);
        } else if (c->eat("branch ")) {
            t.kind = TermKind::Branch;
            t.cond = value();
            c->expect(", ");
            edge(t);
            c->expect(", ");
            edge(t);
        } else if (c->eat("switch ")) {
            t.kind = TermKind::Switch;
            t.cond = value();
            c->expect(", [");
            if (!c->eat("]")) {
                do {
                    edge(t);
                } while (c->ok() && c->eat(", "));
                c->expect("]");
            }
        } else if (c->eat("return")) {
            t.kind = TermKind::Return;
            if (c->eat(" ")) {
                t.value = value();
                // "return v1, v2, v3" puts v1 in value and the list {v2, v3} in args as its one
                // entry; with a single value args stays empty.
                Ids ws;
                while (c->ok() && c->eat(", ")) ws.push_back(value());
                if (!ws.empty()) t.args = {ws};
            }
        } else {
            if (c->word() != term_word(TermKind::Unreachable) || !c->at_end()) c->fail("expected a terminator");
        }
        return t;
    }

    Inst instruction() {
        Inst i;
        // The digit marks a result, so an opcode whose text merely begins with "v" is not mistaken
        // for one.
        if (c->peek() == 'v' && is_digit(c->peek(1))) {
            i.dst = typed();
            c->expect(" = ");
        }
        // The opcode must end in a space even when nothing follows, so an instruction without
        // operands needs a trailing space.
        size_t sp = c->s.find(' ', c->i);
        if (sp == std::string::npos) {
            c->fail("expected an opcode and a space");
            return i;
        }
        std::string op = c->s.substr(c->i, sp - c->i);
        Opcode code = opcode_of(op);
        if (code == Opcode::Invalid) {
            c->fail("unknown opcode \"" + op + "\"");
            return i;
        }
        c->i = sp + 1;
        Ids args;
        switch (op_info(code).form) {
            case Form::Const: i.imm = c->integer(); break;
            case Form::Fconst:
                // The cursor moves to the end only after the conversion, so an error there reports
                // the column where the number starts.
                i.fimm = float_value(c->s.substr(c->i));
                c->i = c->s.size();
                break;
            case Form::Str:
                c->expect("#");
                i.imm = c->integer();
                max_str = std::max(max_str, i.imm);
                break;
            case Form::Named: {
                // Names may hold parentheses, so the last "(" opens the operands: "text.(int,
                // str)(v1, v2)" gives the name "text.(int, str)". The test against c->i rejects a
                // "(" that belongs to the result type in front of the opcode.
                size_t open = c->s.rfind('(');
                if (open == std::string::npos || open < c->i) {
                    c->fail("expected \"(\"");
                    return i;
                }
                i.name = c->s.substr(c->i, open - c->i);
                c->i = open;
                args = paren_values();
                if (c->eat(" +")) i.imm = c->integer();
                break;
            }
            case Form::Indexed:
                args = values();
                c->expect(" *");
                i.imm = c->integer();
                // imm already holds the scale, so the offset goes into fimm: "v1, v2 *8 +16" gives
                // imm 8 and fimm 16.0.
                if (c->eat(" +")) i.fimm = static_cast<double>(c->integer());
                break;
            case Form::Offset:
                args = values();
                // The plus is fixed and the number carries its own sign, so an offset of -8 is
                // written "+-8".
                c->expect(" +");
                i.imm = c->integer();
                break;
            case Form::Select:
                args = values();
                if (c->eat(" +")) i.imm = c->integer();
                break;
            case Form::Plain:
                args = values();
                if (c->eat(" !s")) {
                    i.site = c->integer();
                    max_site = std::max(max_site, i.site);
                }
                break;
        }
        return packed(i.dst, code, args, i.imm, i.fimm, i.name, i.site);
    }

    // strtod stops at the first character it cannot use, so leftover text, as in "1.5x", is an
    // error. Empty text needs its own test, because end then already points at the terminator.
    double float_value(const std::string& t) {
        if (t == "nan") return std::nan("");
        if (t == "inf") return HUGE_VAL;
        if (t == "-inf") return -HUGE_VAL;
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (t.empty() || *end != '\0') c->fail("expected a float");
        return v;
    }
};

struct Reader {
    std::vector<std::string> lines;
    size_t at = 0;  // next line index
    std::set<std::string> enums;
    std::string why;
    int64_t max_site = -1;
    int64_t max_str = -1;

    // Returns true on failure, unlike fail_line, whose false lets callers return it directly. A
    // line that read well but has text left over fails too.
    bool failed(const Cur& c, size_t line) {
        if (c.ok() && c.at_end()) return false;
        why = "line " + std::to_string(line + 1) + ": " +
              (c.ok() ? "unexpected text at column " + std::to_string(c.i + 1) : c.why);
        return true;
    }
    bool fail_line(size_t line, const std::string& w) {
        why = "line " + std::to_string(line + 1) + ": " + w;
        return false;
    }
    Cur cursor(size_t line, size_t from) {
        Cur c;
        c.s = lines[line];
        c.i = from;
        c.enums = &enums;
        return c;
    }

    // The header "fn NAME(PARAMS) RET". Function names of generated code can
    // hold parentheses ("text.(int, str)"), so every "(" is tried as the start
    // of the parameter list until one reads the whole line.
    bool header(FuncReader& fr, size_t line) {
        const std::string& s = lines[line];
        if (!text::starts_with(s, "fn ")) return fail_line(line, "expected \"fn \"");
        std::string first_why;
        for (size_t open = s.find('(', 3); open != std::string::npos; open = s.find('(', open + 1)) {
            // A fresh FuncReader per try keeps values of a failed attempt out of the function. In
            // "fn text.(int, str)(v0 int) str" the first "(" fails at "int", where a value or ")"
            // must stand, and the second reads to the end.
            FuncReader trial;
            Cur c = cursor(line, open);
            trial.c = &c;
            Ids params = trial.paren_values(true);
            c.expect(" ");
            Ty ret = c.ty();
            if (!c.ok() || !c.at_end()) {
                if (first_why.empty()) first_why = c.ok() ? "unexpected text" : c.why;
                continue;
            }
            fr.f = trial.f;
            fr.f.name = s.substr(3, open - 3);
            fr.f.params = params;
            fr.f.ret = ret;
            return true;
        }
        return fail_line(line, "unreadable function header" +
                                   (first_why.empty() ? std::string() : " (" + first_why + ")"));
    }

    // Expects at on the header line and, on success, leaves it on the first line after the
    // function, where the caller goes on. out is written only on success.
    bool func(Func& out) {
        FuncReader fr;
        size_t head = at++;
        if (!header(fr, head)) return false;
        while (at < lines.size() && text::starts_with(lines[at], "  b")) {
            size_t bl = at++;
            Cur c = cursor(bl, 3);
            // fr outlives this cursor, so its pointer is set anew for each line before anything is
            // read through it.
            fr.c = &c;
            int64_t index = c.integer();
            // Blocks must be numbered 0, 1, 2 and so on in order; that is what lets the target
            // check below compare with the block count alone.
            if (c.ok() && index != static_cast<int64_t>(fr.f.blocks.size()))
                return fail_line(bl, "block b" + std::to_string(fr.f.blocks.size()) + " expected");
            Block blk;
            if (c.peek() == '(') blk.params = fr.paren_values(true);
            c.expect(":");
            if (failed(c, bl)) return false;
            // The lines indented by four spaces form the block. The last one is read as the
            // terminator and those before it as instructions, by position and not by content.
            size_t first = at;
            while (at < lines.size() && text::starts_with(lines[at], "    ")) ++at;
            if (at == first) return fail_line(bl, "block without terminator");
            for (size_t l = first; l < at; ++l) {
                Cur ic = cursor(l, 4);
                fr.c = &ic;
                if (l + 1 < at)
                    blk.insts.push_back(fr.instruction());
                else
                    blk.term = fr.term();
                if (failed(ic, l)) return false;
            }
            fr.f.blocks.push_back(std::move(blk));
        }
        if (fr.f.blocks.empty()) return fail_line(head, "function without blocks");
        int64_t nb = static_cast<int64_t>(fr.f.blocks.size());
        // Waits until the last block is read, because a jump may go forward to a block whose
        // existence is not yet known.
        for (const Block& b : fr.f.blocks)
            for (int64_t t : b.term.targets)
                if (t < 0 || t >= nb)
                    return fail_line(head, "b" + std::to_string(t) + " is not a block of " + fr.f.name);
        max_site = std::max(max_site, fr.max_site);
        max_str = std::max(max_str, fr.max_str);
        out = std::move(fr.f);
        return true;
    }
};

Reader make_reader(const std::string& text, const std::vector<std::string>& enums) {
    Reader r;
    r.lines = text::lines(text);
    r.enums = std::set<std::string>(enums.begin(), enums.end());
    return r;
}

}  // namespace

Result<Module, std::string> read_module(const std::string& text, const std::vector<std::string>& enums) {
    Reader r = make_reader(text, enums);
    const std::string HEAD = "# MIR (unstable) of ";
    if (r.lines.empty() || !text::starts_with(r.lines[0], HEAD))
        return err(std::string("line 1: expected \"") + HEAD + "\"");
    Module m;
    m.path = r.lines[0].substr(HEAD.size());
    r.at = 1;
    while (r.at < r.lines.size()) {
        // func stops in front of the empty line that separates functions. Messages count lines
        // from 1, hence the + 1; in the next check at has already moved past the empty line, so at
        // itself is that line's number.
        if (!r.lines[r.at].empty()) return err("line " + std::to_string(r.at + 1) + ": expected an empty line");
        ++r.at;
        if (r.at == r.lines.size()) return err("line " + std::to_string(r.at) + ": expected a function");
        Func f;
        if (!r.func(f)) return err(r.why);
        m.funcs.push_back(std::move(f));
    }
    m.sites.resize(static_cast<size_t>(r.max_site + 1));
    m.strs.resize(static_cast<size_t>(r.max_str + 1));
    return m;
}

// Site and string indexes stay in the Func as read, but no tables come with them, unlike in
// read_module.
Result<Func, std::string> read_func(const std::string& text, const std::vector<std::string>& enums) {
    Reader r = make_reader(text, enums);
    if (r.lines.empty()) return err(std::string("line 1: expected a function"));
    Func f;
    if (!r.func(f)) return err(r.why);
    if (r.at < r.lines.size()) return err("line " + std::to_string(r.at + 1) + ": text after the function");
    return f;
}

}  // namespace zyl::mir
