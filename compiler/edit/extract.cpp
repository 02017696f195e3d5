// Extract: consecutive body lines named by their text become a new function,
// called in their place, with the locals they read as parameters and the
// locals they declare for later lines as its result.
#include <algorithm>

#include "edit/edit.hpp"
#include "edit/frame.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::edit {

// The line with its string literals blanked and its comment cut off.
std::string code_of(const std::string& line) {
    // Each byte of a string, quotes included, becomes one space, so a byte offset in the result is
    // the same offset in the line. That lets callers search it for words and operators without
    // hitting quoted text.
    std::string out;
    bool in_str = false;
    char prev = ' ';
    for (char c : line) {
        // A quote right after a backslash belongs to the string and doesn't toggle the state. The
        // state starts afresh for each line.
        if (c == '"' && prev != '\\') {
            in_str = !in_str;
            out += ' ';
        } else if (in_str) out += ' ';
        else if (c == '#') break;
        else out += c;
        prev = c;
    }
    return out;
}

namespace {

// Splits into maximal runs of identifier characters, working on code points rather than bytes so
// that a multi-byte character isn't cut in two.
std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> out;
    auto cs = text::chars(s);
    for (size_t i = 0; i < cs.size();) {
        if (!ident_char(cs[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < cs.size() && ident_char(cs[j])) ++j;
        out.push_back(text::from_chars(cs, i, j));
        i = j;
    }
    return out;
}

// Compares whole words outside strings and comments, so `returned`, or a quoted "return", doesn't
// count as `return`.
bool has_word(const std::string& line, const std::string& w) {
    auto ws = words_of(code_of(line));
    return std::find(ws.begin(), ws.end(), w) != ws.end();
}

bool blank(const std::string& l) { return text::trim(l).empty(); }

// Climbs from line i to lo and looks only at lines indented less than the last one kept, which are
// the headers around line i. With `break` at 12, `if` at 8 and `for` at 4, tracked goes 12, 8, 4
// and the `for` gives true. Loops above lo aren't seen, because they stay behind in the old
// function.
bool loop_encloses(const std::vector<std::string>& lines, int64_t lo, int64_t i) {
    int64_t tracked = indent_of(lines[size_t(i)]);
    for (int64_t j = i - 1; j >= lo; --j) {
        const auto& l = lines[size_t(j)];
        if (blank(l) || indent_of(l) >= tracked) continue;
        tracked = indent_of(l);
        auto w = first_word(l);
        if (w == "for" || w == "while" || w == "par") return true;
    }
    return false;
}

// Whether n stands as a whole word at byte i of s.
bool whole_at(const std::string& s, size_t i, const std::string& n) {
    if (s.compare(i, n.size(), n) != 0) return false;
    // The cast through unsigned char keeps a byte above 127 from being sign-extended into a huge
    // code point.
    if (i > 0 && ident_char(char32_t(static_cast<unsigned char>(s[i - 1])))) return false;
    size_t e = i + n.size();
    return e >= s.size() || !ident_char(char32_t(static_cast<unsigned char>(s[e])));
}

// A textual test that leans towards true: it accepts `mut n`, an assignment whose line starts with
// n, or a call of the form `n.word(`. Its answer matters only for locals that are mutable anyway.
bool may_write(const std::vector<std::string>& lines, const std::string& n) {
    for (auto& l : lines) {
        if (!has_word(l, n)) continue;
        std::string code = code_of(l);
        if (text::contains(code, "mut " + n)) return true;
        std::string t = text::trim_start(code);
        // The operator may stand anywhere later in the line, so `n.x = 1` counts as well as `n =
        // 1`. A declaration with ` := ` doesn't contain ` = ` and isn't matched.
        if (whole_at(t, 0, n))
            for (const char* op : {" = ", " += ", " -= ", " *= ", " /= ", " %= "})
                if (text::contains(t, op)) return true;
        for (size_t i = code.find(n); i != std::string::npos; i = code.find(n, i + 1)) {
            if (!whole_at(code, i, n)) continue;
            size_t j = i + n.size();
            if (j >= code.size() || code[j] != '.') continue;
            size_t k = j + 1;
            while (k < code.size() && ident_char(char32_t(static_cast<unsigned char>(code[k])))) ++k;
            // The text can't tell whether a method changes its receiver, so every call directly on
            // n counts as a write, while a plain field read such as `n.x` doesn't.
            if (k > j + 1 && k < code.size() && code[k] == '(') return true;
        }
    }
    return false;
}

// Tells whether a local is in scope at the first extracted line. Positions count lines through the
// program, so taking off fbase gives a 1-based line of this file, and lo + 1 is the first
// extracted line in the same terms.
bool visible_at(const check::LocalRow& l, const std::vector<std::string>& lines, int64_t fbase, int64_t lo) {
    int64_t a = l.anchor.line - fbase, at = lo + 1;
    if (a < 1 || a > int64_t(lines.size()) || at < a) return false;
    // A local declared by the first extracted line itself comes into being inside the new
    // function, so it can't be a parameter.
    if (at == a && l.decl) return false;
    int64_t ind = indent_of(lines[size_t(a - 1)]);
    // Index a is the line after the anchor, since the anchor is 1-based and lines is 0-based. Any
    // code line down to lo that is indented less than the anchor's line has closed the block that
    // held the local.
    for (int64_t k = a; k < at; ++k) {
        const auto& s = lines[size_t(k)];
        if (blank(s) || text::starts_with(text::trim(s), "#")) continue;
        if (indent_of(s) < ind) return false;
    }
    return true;
}

// Gives the number to subtract from a program-wide line to get a line of file f. When no path
// matches and the edit covers a single file, the program's first file is taken.
int64_t file_base(const Work& work, const Checked& ck, int64_t f) {
    for (auto& pf : ck.prog.files)
        if (work.index(pf.path) == f) return pf.base;
    if (!work.is_dir && !ck.prog.files.empty()) return ck.prog.files[0].base;
    return 0;
}

}  // namespace

// Request and text checks come first, then the program is checked for types and uses, and the new
// text is assembled last. work.texts is assigned only in the final statement, so a failure on the
// way leaves the text as it was.
void extract(Work& work, const J& op) {
    auto need = [&](const std::string& key) -> std::string {
        if (auto s = op.str(key)) return *s;
        work.fail("`extract` needs \"" + key + "\" (edit.in.1)");
        return "";
    };
    std::string id = need("id"), from = text::trim(need("from")), name = need("name");
    if (!work.err.empty()) return;
    // Without "to" the extraction starts and ends on the same line.
    std::string to = text::trim(op.str("to").value_or(from));
    if (!is_ident(name)) return work.fail("`" + name + "` is not a name (edit.op.9)");
    Hit h = work.find(id);
    if (h.file < 0) return;
    const Decl& d = h.decl;
    const std::string& did = d.id;
    if (!text::starts_with(did, "fn:") && !text::starts_with(did, "method:"))
        return work.fail("`" + did + "` is not a function or method (edit.op.9)");
    const std::string& src = work.texts[size_t(h.file)];
    for (auto& other : decls(src))
        if (other.name == name && !text::starts_with(other.id, "method:"))
            return work.fail("`" + name + "` is already declared (edit.op.9)");
    auto lines = split_lines(src);
    int64_t lo = -1, count = 0;
    // The whole body is scanned even after a match, because "from" must be unique there. The "to"
    // search below instead takes the nearest match at or after lo.
    for (int64_t i = d.sig_end + 1; i < d.end; ++i)
        if (text::trim(lines[size_t(i)]) == from) {
            if (count++ == 0) lo = i;
        }
    if (count > 1)
        return work.fail("`" + from + "` is more than one line of `" + did + "`; extract from a unique line (edit.op.9)");
    if (count == 0) return work.fail("`" + from + "` is no line of `" + did + "`'s body (edit.op.9)");
    int64_t hi = -1;
    for (int64_t i = lo; i < d.end && hi < 0; ++i)
        if (text::trim(lines[size_t(i)]) == to) hi = i;
    if (hi < 0) return work.fail("`" + to + "` is no line of `" + did + "` at or after `" + from + "` (edit.op.9)");
    int64_t base = indent_of(lines[size_t(lo)]);
    // An `elif` or `else` hangs on a statement above it, so cutting there would leave both halves
    // incomplete.
    auto fw = first_word(lines[size_t(lo)]);
    if (fw == "elif" || fw == "else" || starts_directive(fw))
        return work.fail("`" + from + "` doesn't start a statement (edit.op.9)");
    for (int64_t i = lo; i <= hi; ++i) {
        const auto& l = lines[size_t(i)];
        std::string n = std::to_string(i + 1);
        if (!blank(l) && indent_of(l) < base)
            return work.fail("line " + n + " is indented less than `" + from + "`; the lines must be one block (edit.op.9)");
        // Once moved, a `return` would leave the new function instead of the old one. A `break` or
        // `continue` is accepted only when its loop moves along with it.
        if (has_word(l, "return")) return work.fail("line " + n + " returns; extracted lines can't return (edit.op.9)");
        if ((has_word(l, "break") || has_word(l, "continue")) && !loop_encloses(lines, lo, i))
            return work.fail("line " + n + " leaves a loop that starts before the lines (edit.op.9)");
    }
    int64_t j = hi + 1;
    while (j < d.end && blank(lines[size_t(j)])) ++j;
    bool ends_body = j >= d.end;
    if (!ends_body) {
        auto w = first_word(lines[size_t(j)]);
        int64_t ind = indent_of(lines[size_t(j)]);
        // The next code line still belongs to the last statement if it is deeper, or is an `elif`
        // or `else` at the same depth. With base 4, stopping on an `if` line whose body follows at
        // 8 is refused.
        if (ind > base || (ind == base && (w == "elif" || w == "else")))
            return work.fail("`" + to + "` doesn't end a statement; give the last line of it as \"to\" (edit.op.9)");
    }
    const std::string& head = lines[size_t(d.head)];
    int64_t col = name_column(head, d);
    if (col == 0) return work.fail("can't find `" + d.name + "` on its declaration line (edit.op.9)");
    // The signature text starts at the head line, so col - 1, a 0-based column of that line, is
    // also an index into cs even when the signature spans several lines.
    std::vector<std::string> sig_lines(lines.begin() + d.head, lines.begin() + d.sig_end + 1);
    auto cs = text::chars(text::join(sig_lines, "\n"));
    auto list = list_at(cs, col - 1, d.name, work.paths[size_t(h.file)] + ":" + std::to_string(d.head + 1));
    if (!list.err.empty()) return work.fail(list.err + " (edit.op.9)");
    int64_t name_end = name_at(cs, col - 1, text::chars(d.name)) + text::char_count(d.name);
    // Whatever stands between the name and the opening parenthesis is copied unchanged into the
    // new signature, since parameter types may mention it.
    std::string generics = text::from_chars(cs, size_t(name_end), size_t(list.open));
    std::string ret = text::trim(code_of(text::from_chars(cs, size_t(list.b.close + 1))));
    std::string self_piece;
    for (auto& p : pieces(cs, list.open, list.b))
        if (word(split_mode(p).second) == "self") self_piece = p;
    std::string owner;
    if (!self_piece.empty()) {
        auto hc = text::chars(head);
        auto at = head.find("fn ");
        // find gives a byte offset while the column counts characters, so the prefix is converted
        // before slicing. For a head `fn T.f(self)` the owner is `T.`.
        int64_t from_c = at == std::string::npos ? 0 : text::char_count(head.substr(0, at + 3));
        owner = text::from_chars(hc, size_t(from_c), size_t(col - 1));
    }
    auto ck = checked(work, "extract", rules::code(Rule::edit_op_9));
    if (!ck) return;
    int64_t fbase = file_base(work, *ck, h.file);
    // Sorted by position so that the parameters come out in the order in which the lines first use
    // them.
    auto uses = ck->ref_index.locals;
    std::stable_sort(uses.begin(), uses.end(), [](const api::NameUse& a, const api::NameUse& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.col < b.pos.col;
    });
    std::vector<std::string> used;
    for (auto& u : uses)
        if (u.pos.line > fbase + lo && u.pos.line <= fbase + hi + 1 &&
            std::find(used.begin(), used.end(), u.name) == used.end())
            used.push_back(u.name);
    std::vector<std::string> body(lines.begin() + lo, lines.begin() + hi + 1);
    auto unknown = [&](const std::string& n) {
        work.fail("the type of `" + n + "` isn't known; extract fewer lines (edit.op.9)");
    };
    std::vector<std::string> params, args;
    for (auto& n : used) {
        const check::LocalRow* row = nullptr;
        for (auto& l : ck->facts.local_rows)
            if (l.name == n && l.kind != "self" && visible_at(l, lines, fbase, lo)) {
                row = &l;
                break;
            }
        // No visible row means the name isn't a local from before the lines, for instance one they
        // declare themselves, so it needs no parameter.
        if (!row) continue;
        if (row->ty == "?") return unknown(n);
        // `mut` goes on both the parameter and the argument, and only if the local is mutable and
        // the lines may write it.
        bool m = row->mutable_ && may_write(body, n);
        params.push_back((m ? "mut " : "") + n + " " + row->ty);
        args.push_back((m ? "mut " : "") + n);
    }
    std::vector<const check::LocalRow*> outs;
    for (auto& l : ck->facts.local_rows) {
        if (!l.decl) continue;
        int64_t dl = l.decl->line - fbase - 1;
        // Only declarations at the block's own indentation can be results; deeper ones end with
        // their nested block.
        if (dl < lo || dl > hi || indent_of(lines[size_t(dl)]) != base) continue;
        bool taken = false;
        for (auto* o : outs) taken = taken || o->name == l.name;
        if (taken) continue;
        bool later = false;
        // A result is needed only if the name is used after the last extracted line and still
        // within this function. d.end is an exclusive 0-based index, hence the inclusive 1-based
        // bound.
        for (auto& u : uses)
            later = later || (u.name == l.name && u.pos.line > fbase + hi + 1 && u.pos.line <= fbase + d.end);
        if (!later) continue;
        if (l.ty == "?") return unknown(l.name);
        outs.push_back(&l);
    }
    // A `?` in the lines passes an error on, so the new function needs a `!` result and its call a
    // `?` of its own.
    bool bang = false;
    if (text::contains(ret, "!"))
        for (auto& l : body) bang = bang || text::contains(code_of(l), "?");
    // Lines that finish the outermost body block also produce the function's value. The new
    // function then takes the old return type whole, `!` included, and the call gets no `?`, since
    // it becomes the final value.
    bool tail = outs.empty() && ends_body && base == 4 && !ret.empty() && ret != "!";
    std::string result, yielded;
    if (tail) result = ret;
    else if (outs.size() == 1) {
        result = (bang ? "!" : "") + outs[0]->ty;
        yielded = outs[0]->name;
    } else if (outs.size() > 1) {
        std::vector<std::string> tys, names;
        for (auto* o : outs) {
            tys.push_back(o->ty);
            names.push_back(o->name);
        }
        // For outs a of type A and b of type B with bang set, the result is `!(A, B)` and the last
        // line of the new function is `(a, b)`.
        result = (bang ? "!" : "") + ("(" + text::join(tys, ", ") + ")");
        yielded = "(" + text::join(names, ", ") + ")";
    } else if (bang) result = "!";
    std::vector<std::string> all = params;
    if (!self_piece.empty()) all.insert(all.begin(), self_piece);
    std::vector<std::string> fn_lines{""};
    fn_lines.push_back("fn " + owner + name + generics + "(" + text::join(all, ", ") + ")" +
                       (result.empty() ? "" : " " + result));
    for (auto& l : reindent(text::join(body, "\n"), 4)) fn_lines.push_back(l);
    if (!yielded.empty()) fn_lines.push_back("    " + yielded);
    std::string call = name + "(" + text::join(args, ", ") + ")" + (bang && !tail ? "?" : "");
    std::string call_line = std::string(size_t(base), ' ');
    if (outs.size() == 1) call_line += (outs[0]->mutable_ ? "mut " : "") + outs[0]->name + " := " + call;
    else if (outs.size() > 1) {
        std::vector<std::string> names;
        for (auto* o : outs) {
            if (o->mutable_)
                return work.fail(
                    "the lines declare several names used after them, one of them `mut`; extract fewer lines (edit.op.9)");
            names.push_back(o->name);
        }
        call_line += text::join(names, ", ") + " := " + call;
    } else call_line += call;
    // The new function goes in below the declaration first; replacing lines lo to hi first would
    // shift d.end.
    std::string out = splice(src, d.end, d.end, fn_lines);
    work.texts[size_t(h.file)] = splice(out, lo, hi + 1, {call_line});
}

}  // namespace zyl::edit
