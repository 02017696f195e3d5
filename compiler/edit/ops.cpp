// The edit ops on `Work`: ids found to one declaration, and the plain text
// operations; the refactorings are dispatched from here.
#include "edit/edit.hpp"
#include "edit/frame.hpp"
#include "host/text.hpp"

namespace zyl::edit {

// The comparison is on the exact path string, so a caller has to build the path in the form
// `paths` holds. A file that isn't there gives -1, which callers test before they use the result
// as a subscript.
int64_t Work::index(const std::string& file) const {
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == file) return int64_t(i);
    return -1;
}

// Empty for a program that isn't a directory; `find`, `want_id` and `taken` read an empty module
// as "ids carry no module prefix".
std::string Work::module(const std::string& path) const { return is_dir ? module_of(root, path) : ""; }

// The first message wins, so a failure that merely follows from an earlier one doesn't replace its
// cause. Nothing is thrown: callers go on until they test `err` or a failed result.
void Work::fail(const std::string& msg) {
    if (err.empty()) err = msg;
}

static std::string bare_name(const std::string& x) {
    auto c = x.find(':');
    return c == std::string::npos ? "" : x.substr(c + 1);
}

// Scans the declarations of the whole program and wants exactly one match. With no match or
// several it records the error and returns an empty Hit, which callers recognise by a negative
// `file`. The texts are parsed again on each call, so line numbers in a Hit hold only until that
// file's text changes.
Hit Work::find(const std::string& id) {
    std::vector<Hit> hits;
    // Without a colon the kind is ignored: `origin` matches a function or a type of that name in
    // whichever module has one. `fn:origin` fixes the kind, and `fn:geo.origin` fixes the module
    // too.
    bool colon = id.find(':') != std::string::npos;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string m = module(paths[i]);
        for (auto& d : decls(texts[i])) {
            std::string qual = m.empty() ? d.id : qualified(d.id, m);
            bool match = d.id == id || (!colon && bare_name(d.id) == id) ||
                         (!m.empty() && (qual == id || (!colon && bare_name(qual) == id)));
            if (match) hits.push_back(Hit{int64_t(i), d});
        }
    }
    if (hits.size() == 1) return hits[0];
    if (hits.empty()) fail("no declaration has the id `" + id + "` (edit.id.1)");
    else
        fail("`" + id + "` names " + std::to_string(hits.size()) +
             " declarations; qualify it with its module, e.g. `fn:geo.origin` (edit.id.2)");
    return Hit{};
}

// Picks the file for ops that aren't tied to a declaration: the one named by "file", else the
// single file, else the first path directly under the root. A result below zero means the error is
// already recorded.
int64_t Work::target(const J& op) {
    if (auto file = op.str("file")) {
        // In a directory program "file" is relative to the root, while `paths` holds the root as a
        // prefix.
        int64_t i = index(is_dir ? root + "/" + *file : *file);
        if (i < 0) fail("`" + *file + "` is not a file of the program (edit.op.3)");
        return i;
    }
    if (!is_dir) return 0;
    // The parent must equal the root itself: `root/a` qualifies, `root/sub/a` has the parent
    // `root/sub` and is passed over.
    for (size_t i = 0; i < paths.size(); ++i) {
        auto slash = paths[i].rfind('/');
        std::string parent = slash == std::string::npos ? "" : paths[i].substr(0, slash);
        if (parent == root) return int64_t(i);
    }
    fail("say which file with \"file\" (edit.op.3)");
    return -1;
}

// Gives the 1-based column of the declared name, counted in characters, or 0 when the name isn't
// where the declaration's form puts it. For `pub fn origin()` the keyword is at byte 4, the name
// at byte 7, and the result is 8.
int64_t name_column(const std::string& head, const Decl& d) {
    size_t from = 0;
    for (const char* k : {"fn ", "struct ", "enum ", "trait "}) {
        auto at = head.find(k);
        if (at != std::string::npos) {
            from = at + std::string(k).size();
            break;
        }
    }
    // A method's head names its owner first, so the name starts after the dot: in `fn Point.len()`
    // the dot is at 8 and the column is 10.
    if (text::starts_with(d.id, "method:")) {
        auto dot = head.find('.', from);
        if (dot == std::string::npos) return 0;
        from = dot + 1;
    }
    // The search runs on byte offsets; the prefix is counted again in characters because `rename`
    // indexes decoded characters with this column.
    if (head.compare(from, d.name.size(), d.name) == 0) return text::char_count(head.substr(0, from)) + 1;
    return 0;
}

// Fields and variants are found through their owner: the type is looked up with `find`, then its
// body is scanned line by line. Other ids go to `find` directly. The Spot holds a 1-based line and
// column, while the line indexes in a Decl start at 0.
Spot Work::declared_at(const std::string& id) {
    if (text::starts_with(id, "field:") || text::starts_with(id, "variant:")) {
        auto c = id.find(':');
        std::string kind = id.substr(0, c), rest = id.substr(c + 1);
        // The split is at the last dot because the owner may carry its module: `field:geo.Point.x`
        // gives the owner `geo.Point` and the member `x`.
        auto dot = rest.rfind('.');
        if (dot == std::string::npos) {
            fail("`" + id + "` names no member (edit.id.1)");
            return Spot{};
        }
        std::string owner = rest.substr(0, dot), member = rest.substr(dot + 1);
        Hit h = find("type:" + owner);
        if (h.file < 0) return Spot{};
        auto lines = split_lines(texts[size_t(h.file)]);
        for (int64_t l = h.decl.head + 1; l < h.decl.end && l < int64_t(lines.size()); ++l) {
            const auto& s = lines[size_t(l)];
            // Members stand at an indent of exactly four; deeper lines and blank ones can't
            // declare one.
            if (indent_of(s) != 4 || s.size() <= 4 || s[4] == '\t') continue;
            // The member's name comes after its attributes and `pub`.
            size_t at = 4;
            while (at < s.size() && s[at] == '@') {
                auto sp = s.find(' ', at);
                if (sp == std::string::npos) break;
                at = sp + 1;
            }
            // For `    pub x: Int` this moves `at` from 4 to 8, and the column returned is 9.
            if (s.compare(at, 4, "pub ") == 0) at += 4;
            if (word(s.substr(at)) == member)
                return Spot{h.file, l + 1, text::char_count(s.substr(0, at)) + 1, member};
        }
        fail("no " + kind + " `" + member + "` in `" + owner + "` (edit.id.1)");
        return Spot{};
    }
    Hit h = find(id);
    if (h.file < 0) return Spot{};
    auto lines = split_lines(texts[size_t(h.file)]);
    int64_t col = name_column(lines[size_t(h.decl.head)], h.decl);
    if (col == 0) {
        fail("can't find `" + h.decl.name + "` on its declaration line (edit.op.5)");
        return Spot{};
    }
    return Spot{h.file, h.decl.head + 1, col, h.decl.name};
}

// A line without a space is returned whole once its leading blanks are gone, so a lone `requires`
// is still recognised.
std::string first_word(const std::string& l) {
    std::string t = text::trim_start(l);
    auto sp = t.find(' ');
    return sp == std::string::npos ? t : t.substr(0, sp);
}

bool starts_directive(const std::string& w) { return w == "requires" || w == "ensures"; }

// Adds an import line once: if the source already has it, trailing blanks aside, the source comes
// back unchanged. Otherwise it goes after the last `use` line, or below the leading `#` lines when
// there is no `use`.
std::string with_use(const std::string& src, const std::string& line) {
    auto lines = split_lines(src);
    for (auto& l : lines)
        if (text::trim_end(l) == line) return src;
    int64_t at = -1;
    bool blank = false;
    // `at` is overwritten by later matches and so ends just past the last `use`: with imports at
    // indexes 0 and 1 the new line goes in at 2.
    for (size_t i = 0; i < lines.size(); ++i)
        if (text::starts_with(lines[i], "use ")) at = int64_t(i) + 1;
    if (at < 0) {
        at = 0;
        while (at < int64_t(lines.size()) && text::starts_with(lines[size_t(at)], "#")) ++at;
        // A source made up of `#` lines alone gets the import at the top.
        if (at == int64_t(lines.size())) at = 0;
        // A blank line is added below the import only if text would otherwise follow it directly.
        blank = at < int64_t(lines.size()) && !text::trim(lines[size_t(at)]).empty();
    }
    std::vector<std::string> add{line};
    if (blank) add.push_back("");
    return splice(src, at, at, add);
}

// Accepts plain decimal integers with an optional minus; a missing key, another kind of value, a
// fraction, an exponent or a lone `-` gives nullopt.
static std::optional<int64_t> int_member(const J& op, const std::string& key) {
    auto v = op.get(key);
    if (!v || v->kind != J::Kind::Num) return std::nullopt;
    const std::string& t = v->text;
    size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    // Eighteen characters keep the value below 10^18, inside the range of int64_t, so `stoll`
    // can't throw on it.
    if (i == t.size() || t.size() > 18) return std::nullopt;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    return std::stoll(t);
}

// Replaces the text between two positions, provided the span still holds what "expect" says. Lines
// and columns are 1-based, columns count characters, and the end column is exclusive: 3:5-3:5
// holds nothing and marks a pure insertion.
void span_edit(Work& work, const J& op) {
    int64_t f = work.target(op);
    if (f < 0) return;
    int64_t n[4];
    const char* keys[4] = {"line", "col", "end_line", "end_col"};
    for (int k = 0; k < 4; ++k) {
        auto v = int_member(op, keys[k]);
        if (!v) return work.fail(std::string("`span` needs an integer \"") + keys[k] + "\" (edit.op.11)");
        n[k] = *v;
    }
    auto expect = op.str("expect");
    if (!expect) return work.fail("`span` needs \"expect\", the text the span holds now (edit.op.11)");
    auto text = op.str("text");
    if (!text) return work.fail("`span` needs \"text\" (edit.op.11)");
    auto lines = split_lines(work.texts[size_t(f)]);
    int64_t l1 = n[0], c1 = n[1], l2 = n[2], c2 = n[3];
    std::string outside = "the span " + std::to_string(l1) + ":" + std::to_string(c1) + "-" + std::to_string(l2) +
                          ":" + std::to_string(c2) + " is outside the file (edit.op.11)";
    // These bounds must hold before the loop, which subscripts `lines` with `l - 1`.
    if (!(l1 >= 1 && l2 <= int64_t(lines.size()) && l2 >= l1 && c1 >= 1 && c2 >= 1 && (l1 != l2 || c1 <= c2)))
        return work.fail(outside);
    std::vector<std::string> pieces;
    std::vector<char32_t> first, last;
    bool last_cr = false;
    for (int64_t l = l1; l <= l2; ++l) {
        std::string s = lines[size_t(l - 1)];
        // A carriage return at the line's end counts neither as a column nor as part of the held
        // text, so "expect" joins its lines with a bare newline. The last line's is put back when
        // the new line is built.
        bool cr = !s.empty() && s.back() == '\r';
        if (cr) s.pop_back();
        auto cs = text::chars(s);
        int64_t from = l == l1 ? c1 - 1 : 0;
        int64_t to = l == l2 ? c2 - 1 : int64_t(cs.size());
        // A column may stand one past the last character, which allows text to be appended to a
        // line.
        if (from > int64_t(cs.size()) || to > int64_t(cs.size()) || from > to) return work.fail(outside);
        pieces.push_back(text::from_chars(cs, size_t(from), size_t(to)));
        if (l == l1) first = cs;
        if (l == l2) {
            last = cs;
            last_cr = cr;
        }
    }
    std::string held = text::join(pieces, "\n");
    // A mismatch means the text has changed since the caller worked out the positions, so the edit
    // is refused and the message shows what is there now.
    if (held != *expect)
        return work.fail("stale edit at " + std::to_string(l1) + ":" + std::to_string(c1) + ": the span holds `" +
                         held + "`, not `" + *expect + "` (edit.op.11)");
    std::string line = text::from_chars(first, 0, size_t(c1 - 1)) + *text + text::from_chars(last, size_t(c2 - 1)) +
                       (last_cr ? "\r" : "");
    work.texts[size_t(f)] = splice(work.texts[size_t(f)], l1 - 1, l2, {line});
}

// The empty string returned on failure can't be told from an empty value, so callers check
// `work.err` before going on.
static std::string need(Work& work, const J& op, const std::string& word, const std::string& key) {
    if (auto s = op.str(key)) return *s;
    work.fail("`" + word + "` needs \"" + key + "\" (edit.in.1)");
    return "";
}

static std::vector<std::string> body_lines(const std::string& s) { return text::lines(s); }

// Carries out one op. The text ops build a new file text and hand it to `set`; rename, change_sig,
// extract, move and span are passed the Work and report through it.
void apply(Work& work, const J& op) {
    auto opw = op.str("op");
    if (!opw) return work.fail("each edit needs an \"op\" (edit.in.1)");
    const std::string& w = *opw;
    // Nothing is written once an error is recorded, including one left by an earlier op on the
    // same Work.
    auto set = [&](int64_t f, std::string t) {
        if (work.err.empty()) work.texts[size_t(f)] = std::move(t);
    };
    if (w == "replace_body") {
        std::string id = need(work, op, w, "id"), body = need(work, op, w, "body");
        if (!work.err.empty()) return;
        Hit h = work.find(id);
        if (h.file < 0) return;
        // A reference into `work.texts`; it is last read by `splice`, whose result is complete
        // before `set` overwrites the file.
        const std::string& src = work.texts[size_t(h.file)];
        auto lines = split_lines(src);
        int64_t keep = h.decl.sig_end + 1;
        bool own = false;
        for (auto& l : body_lines(body))
            if (starts_directive(first_word(l))) own = true;
        if (!own)
            while (keep < h.decl.end && starts_directive(first_word(lines[size_t(keep)]))) ++keep;
        set(h.file, splice(src, keep, h.decl.end, reindent(body, 4)));
    } else if (w == "replace") {
        std::string id = need(work, op, w, "id"), t = need(work, op, w, "text");
        if (!work.err.empty()) return;
        Hit h = work.find(id);
        if (h.file < 0) return;
        set(h.file, splice(work.texts[size_t(h.file)], h.decl.start, h.decl.end, reindent(t, 0)));
    } else if (w == "insert") {
        std::string t = need(work, op, w, "text");
        if (!work.err.empty()) return;
        auto block = reindent(t, 0);
        std::vector<std::string> add;
        int64_t f = -1, at = 0;
        // "after" takes precedence over "before"; with neither, the block goes to the end of the
        // target file. The blank line is added on the side that faces the existing text.
        if (auto after = op.str("after")) {
            Hit h = work.find(*after);
            if (h.file < 0) return;
            f = h.file;
            at = h.decl.end;
            add.push_back("");
            add.insert(add.end(), block.begin(), block.end());
        } else if (auto before = op.str("before")) {
            Hit h = work.find(*before);
            if (h.file < 0) return;
            f = h.file;
            at = h.decl.start;
            add = block;
            add.push_back("");
        } else {
            f = work.target(op);
            if (f < 0) return;
            // This copy serves to count lines: without its trailing newlines, the block lands
            // after the last line of text and not below a run of blank ones.
            std::string s = work.texts[size_t(f)];
            while (!s.empty() && s.back() == '\n') s.pop_back();
            at = int64_t(split_lines(s).size());
            add.push_back("");
            add.insert(add.end(), block.begin(), block.end());
        }
        set(f, splice(work.texts[size_t(f)], at, at, add));
    } else if (w == "delete") {
        std::string id = need(work, op, w, "id");
        if (!work.err.empty()) return;
        Hit h = work.find(id);
        if (h.file < 0) return;
        set(h.file, splice(work.texts[size_t(h.file)], h.decl.start, h.decl.end, {}));
    } else if (w == "hunk") {
        auto arr = op.get("lines");
        if (!arr || arr->kind != J::Kind::Arr) return work.fail("`hunk` needs \"lines\" (edit.in.1)");
        std::vector<std::string> lines;
        for (auto& v : arr->items)
            if (v.kind == J::Kind::Str) lines.push_back(v.text);
        // With an id, the hunk may match only within that declaration; without one, `from` stays 0
        // and the range is the whole file.
        int64_t f, from = 0, to;
        std::string place;
        if (auto id = op.str("id")) {
            Hit h = work.find(*id);
            if (h.file < 0) return;
            f = h.file;
            from = h.decl.start;
            to = h.decl.end;
            place = "`" + h.decl.id + "`";
        } else {
            f = work.target(op);
            if (f < 0) return;
            to = int64_t(split_lines(work.texts[size_t(f)]).size());
            place = work.paths[size_t(f)];
        }
        // `hunk` works on the current text and returns a new one, so a hunk that doesn't fit
        // leaves the file as it was.
        Hunked r = hunk(work.texts[size_t(f)], from, to, lines);
        if (!r.err.empty()) return work.fail(r.err + " in " + place + " (edit.op.7)");
        set(f, r.text);
    } else if (w == "rename") {
        std::string id = need(work, op, w, "id"), to = need(work, op, w, "to");
        if (!work.err.empty()) return;
        rename(work, id, to);
    } else if (w == "import") {
        std::string m = need(work, op, w, "module");
        if (!work.err.empty()) return;
        int64_t f = work.target(op);
        if (f < 0) return;
        set(f, with_use(work.texts[size_t(f)], "use " + m));
    } else if (w == "change_sig") {
        change_sig(work, op);
    } else if (w == "extract") {
        extract(work, op);
    } else if (w == "move") {
        move_decl(work, op);
    } else if (w == "span") {
        span_edit(work, op);
    } else {
        work.fail("unknown op `" + w +
                  "`; the ops are replace_body, replace, insert, delete, hunk, rename, import, change_sig, extract, move "
                  "and span (edit.in.1)");
    }
}

}  // namespace zyl::edit
