// Structs, enums and their members; the report for a distinct type without `=`.
#include "fix/fix.hpp"
#include "syntax/parse/parser.hpp"
#include "ast/tables.hpp"
#include "syntax/recover/habits.hpp"

namespace zyl::syntax {

// Checks what follows a struct or enum header and steps into its block. It returns true only after
// the newline and the indent have been eaten, so the caller starts on the first member and has a
// dedent to close later. On false it has eaten no indent, and the caller must not run its member
// loop. `what` is the header in backticks, such as `struct P`, and is put into the messages as it
// stands.
bool Parser::members_open(const std::string& rule, std::string_view what) {
    // `struct P {` with its members on the lines below, as blocks are
    // braced elsewhere.
    if (at_sym("{") && line_ends_at(i)) {
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL doesn't use braces around blocks",
                  "a block is the lines indented 4 spaces below its header, with no closing line", "");
        // The edits are worked out from `i` while it still stands on the `{`, so this has to come
        // before skip_statement. With no edits the report stays, just without a fix.
        Edits edits = brace_edits(i);
        if (!edits.empty()) attach("remove the braces", edits);
        skip_statement();
        return false;
    }
    // Python's `class Stack:` made `struct Stack:`: the block needs no colon.
    if (at_sym(":") && tag_of(1) == TokTag::Newline) {
        // This branch doesn't return: once the colon is stepped over, the newline and indent
        // checks below run as for a correct header, so the members are still parsed. For `struct
        // S:` the colon is at column 9, and the deleted span is columns 9 to 10.
        ast::Pos c = here();
        error_fix(rules::code(Rule::gram_foreign_1), c, "a header ends without a `:` in ZYL",
                  "the members are the lines indented 4 spaces below " + std::string(what), "remove the `:`",
                  {fix::delete_(c, ast::Pos{c.line, c.col + 1})});
        i++;
    }
    // `struct P { x: i32 }` and `enum C { Red, Green }` on one line: the
    // members go on lines of their own, the first of them shown.
    if (at_sym("{")) {
        // Rebuilds the first member as it would be written here. For `{ x: i32, y: i32 }` the loop
        // takes `x`, turns the colon into a pending gap, adds ` i32` and stops at the comma,
        // giving `x i32`.
        std::string first;
        int64_t depth = 0;
        bool gap = false;
        // The scan stays on the line of the `{`. `depth` counts open brackets, so a comma inside a
        // type such as `Map[a, b]` doesn't end the member; only a `,` or `}` at depth 0 does.
        for (int64_t k = i + 1; k < (int64_t)tokens.size() && tok_pos(k).line == here().line; k++) {
            const Tok& t = tokens[size_t(k)].tok;
            if (t.tag == TokTag::Newline || t.tag == TokTag::Eof) break;
            const std::string& x = tok_text(t);
            bool sym = t.tag == TokTag::Sym;
            if (sym && depth == 0 && (x == "," || x == "}")) break;
            if (sym && depth == 0 && x == ":") {
                gap = true;
                continue;
            }
            if (sym && (x == "(" || x == "[" || x == "<" || x == "{")) depth++;
            if (sym && (x == ")" || x == "]" || x == ">" || x == "}")) depth--;
            // A space is put in where the source had one between two tokens, or where a colon was
            // dropped. Without `gap`, `x:i32` would come out as `xi32`, as its tokens touch.
            if (!first.empty() && (gap || tok_end(k - 1) != std::optional<ast::Pos>(tok_pos(k)))) first += " ";
            first += x;
            gap = false;
        }
        // For `{ }` the scan stops at once and `first` stays empty. There is no member to show, so
        // control falls to the end of line check below, which reports the `{`.
        if (!first.empty()) {
            // Another language's type (`Vec<i32>`) is no example to give.
            bool shown = first.size() <= 40 && first.find('<') == std::string::npos;
            add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL doesn't use braces around blocks",
                      "write " + std::string(what) + " alone on its line and each member on a line indented 4 "
                      "spaces below it" + (shown ? ", such as `" + first + "`," : ",") +
                          " with no `,` and no closing line",
                      "");
            skip_statement();
            return false;
        }
    }
    if (!at_newline()) {
        unexpected("end of line after " + std::string(what), rule);
        skip_statement();
        return false;
    }
    // Past the newline, the current token belongs to what comes after the header. That is where
    // the report about an empty block is placed, and nothing is skipped after it, so the following
    // code is left for the caller to parse.
    i++;
    if (eat_indent()) return true;
    // `struct Sum` alone, as Rust's `struct Sum;`: a struct always has fields.
    bool record = std::string_view(what).rfind("`struct ", 0) == 0;
    add_error(rule, here(), std::string(what) + " needs an indented block of members",
              record ? "indent each field by 4 spaces below it; a struct has at least one field: for a type that "
                       "only carries methods, give it one or make it a variant of an enum"
                     : "indent each member by 4 spaces");
    return false;
}

// Finishes a member that was read successfully. It takes the newline, forgives one trailing comma
// with a fix, and hands anything else left on the line to member_end_failed.
void Parser::member_end() {
    if (eat_newline()) return;
    // `x int,` or `Red,`: a member line ends without a separator; the
    // members after it are still read.
    if (at_sym(",") && (tag_of(1) == TokTag::Newline || line_ends_at(i))) {
        // The comma's position is kept because `i` moves on before the last test below, which
        // compares lines: if the next token is on a later line, the member has ended even though
        // no newline token came.
        ast::Pos at = here();
        error_fix(rules::code(Rule::gram_foreign_1), at, "a member line ends without `,`",
                  "write one field or variant a line, with nothing after it", "remove the `,`",
                  {fix::trim_before(at)});
        i++;
        // After a `,` the lexer goes on with the next line as this one.
        if (eat_newline() || here().line > at.line) return;
    }
    member_end_failed();
}

// Gives up on the rest of a member line. If the latest report is already on the current line, that
// one explains the failure and no second one is added; otherwise the leftover token is reported.
// Either way the rest is skipped, so the loop can go on with the next member.
void Parser::member_end_failed() {
    if (diags.empty() || diags.back().pos.line != here().line) unexpected("end of line", rules::code(Rule::lex_stmt_1));
    skip_statement();
}

// Reads type parameters written as `Name<T, U>`, reports them, and returns them as if they had
// been in brackets, so the declaration can be parsed on. The `<` must touch the name, which has to
// be the token just before `i`. On nullopt `i` hasn't moved, and the caller can still try `[`.
std::optional<std::vector<ast::GenericParam>> Parser::angled_params(const std::string& name) {
    if (!at_sym("<") || tok_end(i - 1) != std::optional<ast::Pos>(tok_pos(i))) return std::nullopt;
    auto angled = plain_group(tokens, i);
    if (!angled || angled->second.empty()) return std::nullopt;
    std::vector<ast::GenericParam> params;
    // The replacement text grows along with the parameters: `<T, U>` gives `[T`, then `[T, U`, and
    // the bracket closed after the loop makes `[T, U]`. The same text serves the help line and the
    // edit.
    std::string text = "[";
    for (int64_t k : angled->second) {
        const std::string n = tok_text(tokens[size_t(k)].tok);
        text += (params.empty() ? "" : ", ") + n;
        params.push_back(ast::GenericParam(n, tok_pos(k)));
    }
    text += "]";
    add_error(rules::code(Rule::gram_generic_1), here(), "type parameters are written in brackets",
              "write `" + name + text + "`", "");
    if (auto end = tok_end(angled->first)) attach(fix::PARAMS_IN_BRACKETS, {fix::span(here(), *end, text)});
    // Moved only now, since the report and the edit's span both start at `here()`, the `<`.
    i = angled->first + 1;
    return params;
}

// Expects `i` on the `struct` keyword. A bad name, bad type parameters or a `(` after the header
// give nullopt, with the statement skipped. A block that can't be opened, or members that fail,
// still give a StructDecl holding what was read, so the name stays declared for the rest of the
// program.
std::optional<ast::StructDecl> Parser::struct_decl(bool is_error) {
    i++;  // struct
    auto name = take_name("a struct name after `struct`", rules::code(Rule::type_struct_1));
    if (!name) {
        skip_statement();
        return std::nullopt;
    }
    ast::StructDecl s;
    s.name = name->name;
    s.pos = name->pos;
    s.is_error = is_error;
    if (auto g = angled_params(s.name)) s.generics = std::move(*g);
    else if (at_sym("[")) {
        auto g = generic_params();
        if (!g) {
            skip_statement();
            return std::nullopt;
        }
        s.generics = std::move(*g);
    }
    auto message = error_message(is_error);
    // `struct P;` or `error struct E "{why}";`: the lexer reports the `;`
    // and ends the line there; the fields below still belong to the struct
    // (without them a message's names would all look undeclared).
    while (at_newline() && tag_of(1) == TokTag::Newline && tok_pos(i + 1).line == here().line) i++;
    bool members = true;
    // With a message and no indented block, the struct is complete without fields: the newline is
    // taken here and members_open isn't called, as it would report the lack of members. Without a
    // message, a struct lacking a block goes through members_open and gets that report.
    if (message && at_newline() && tag_of(1) != TokTag::Indent) {
        i++;
        members = false;
    }
    if (members) {
        if (at_sym("(")) {
            add_error(rules::code(Rule::type_struct_1), here(), "a struct names each of its fields",
                      "write `struct " + s.name +
                          "` and one field per indented line: `value float`; a one-value wrapper is a struct with one field");
            skip_statement();
            return std::nullopt;
        }
        if (members_open(rules::code(Rule::type_struct_1), "`struct " + s.name + "`")) {
            // field_decl reads this name for its help texts and for moving methods out of the
            // struct. It is cleared after the loop, so a variant's fields parsed later don't see
            // it; the loop therefore leaves by `continue` or its own condition and has no return.
            current_struct = s.name;
            while (tag() != TokTag::Dedent && tag() != TokTag::Eof) {
                if (eat_newline()) continue;
                // Remembered so that the loop makes progress: if neither the member nor its line
                // ending consumed a token, the last line of the loop steps over one.
                int64_t before = i;
                bool ok;
                if (at_kw("invariant")) {
                    auto c = contract_line(false);
                    ok = c.has_value();
                    if (c) s.invariants.push_back(std::move(*c));
                } else if (tag() == TokTag::Ident &&
                           (peek().text == "def" || peek().text == "func" || peek().text == "function") &&
                           tag_of(1) == TokTag::Ident && sym_at_is(2, "(")) {
                    // Another language's method written inside a class: the
                    // struct holds fields only, and its block goes with the
                    // method. (An `fn` here has its own fix that moves it out.)
                    std::string m = tok_text(peek_at(1));
                    // Only picks the help text: a constructor is explained by how a struct is
                    // built and by field defaults, while another method is told where to go and
                    // how to be named.
                    bool init = m == "__init__" || m == "constructor" || m == "init" || m == "new";
                    std::string unsure;
                    std::optional<Edits> whole;
                    // Mending the whole block is tried only while no field or invariant has been
                    // kept, and only at column 5, which is one level of 4 spaces under a header at
                    // the left edge. In other cases this method gets a report of its own.
                    if (s.fields.empty() && s.invariants.empty() && here().col == 5)
                        whole = py_class_edits(i, s.name, unsure);
                    if (whole) {
                        // The whole block is mended at once: its other methods get no report.
                        error_fix(rules::code(Rule::gram_foreign_1), here(), "a struct holds only its fields",
                                  "the constructor's `self.x = x` lines are the fields, `name Type`, and a struct is "
                                  "built by its name, `" + s.name + "(...)`; each method is declared after the "
                                  "struct as `fn " + s.name + ".method(self, ...)`",
                                  std::string(fix::CLASS_TITLE) + unsure,
                                  std::move(*whole));
                        // Runs to the dedent that closes the struct and stops on it. A method body
                        // raises `depth` to 1 and its dedent brings it back to 0; the next dedent
                        // finds 0 and breaks before `i` moves. The member loop then ends on that
                        // token, and eat_dedent takes it.
                        for (int64_t depth = 0; tag() != TokTag::Eof; i++) {
                            if (tag() == TokTag::Indent) depth++;
                            if (tag() == TokTag::Dedent && depth-- == 0) break;
                        }
                        continue;
                    }
                    add_error(rules::code(Rule::gram_foreign_1), here(), "a struct holds only its fields",
                              init ? "a struct is built by its own name, `" + s.name +
                                         "(field: value)`; write each field as `name Type`, one per line, with a "
                                         "default where the constructor set one: `items List[int] = []`"
                                   : "declare each method after the struct, with the struct's name before its own: `fn " +
                                         s.name + "." + m + "(self, ...)`; a field is `name Type`, one per line");
                    skip_statement();
                    if (at_newline() && tag_of(1) == TokTag::Indent) {
                        // Steps over the newline and the indent of the method's body, so the count
                        // starts at 1. Unlike the loop above, this one ends just past the matching
                        // dedent, and the struct's next member is read from there.
                        i += 2;
                        for (int64_t depth = 1; depth > 0 && tag() != TokTag::Eof; i++) {
                            if (tag() == TokTag::Indent) depth++;
                            if (tag() == TokTag::Dedent) depth--;
                        }
                    }
                    // The method's lines are already consumed, so member_end must not run: it
                    // would look for a line ending on the next member's first token.
                    continue;
                } else {
                    auto f = field_decl(rules::code(Rule::type_struct_2));
                    ok = f.has_value();
                    if (f) s.fields.push_back(std::move(*f));
                }
                if (ok) member_end();
                else member_end_failed();
                if (i == before) i++;
            }
            current_struct.clear();
            eat_dedent();
            // Done growing: the room doubled for the fields would stay in the tree.
            s.fields.shrink_to_fit();
        }
    }
    // Done after the block because the message is checked against the finished field list.
    // splice_messages is called only if message_fields returns false.
    if (message) {
        if (!message_fields(s.name, s.pos, s.fields, *message)) splice_messages(s.name, s.pos, !s.generics.empty(), {}, message);
    }
    return s;
}

// Follows the same path as struct_decl, but the messages belong to the variants, not to the enum.
// Each successful variant adds one entry to `messages`, and they are handed on together once the
// block is read. If the block couldn't be opened, the list is empty and the enum is returned
// without variants.
std::optional<ast::EnumDecl> Parser::enum_decl(bool is_error) {
    i++;  // enum
    auto name = take_name("an enum name after `enum`", rules::code(Rule::type_enum_1));
    if (!name) {
        skip_statement();
        return std::nullopt;
    }
    ast::EnumDecl e;
    e.name = name->name;
    e.pos = name->pos;
    e.is_error = is_error;
    if (auto g = angled_params(e.name)) e.generics = std::move(*g);
    else if (at_sym("[")) {
        auto g = generic_params();
        if (!g) {
            skip_statement();
            return std::nullopt;
        }
        e.generics = std::move(*g);
    }
    std::vector<MessageEntry> messages;
    if (members_open(rules::code(Rule::type_enum_1), "`enum " + e.name + "`")) {
        while (tag() != TokTag::Dedent && tag() != TokTag::Eof) {
            if (eat_newline()) continue;
            // The same guard as in struct_decl: a variant that fails without consuming anything
            // would otherwise keep the loop on one token.
            int64_t before = i;
            auto v = variant(is_error, messages);
            if (v) {
                e.variants.push_back(std::move(*v));
                member_end();
            } else {
                member_end_failed();
            }
            if (i == before) i++;
        }
        eat_dedent();
        e.variants.shrink_to_fit();
    }
    splice_messages(e.name, e.pos, !e.generics.empty(), messages, std::nullopt);
    return e;
}

// Reads one variant up to, but not including, the end of its line, which the caller checks. On
// nullopt nothing has been added to `messages`, so its entries match the variants that enum_decl
// keeps, in the same order.
std::optional<ast::Variant> Parser::variant(bool is_error, std::vector<MessageEntry>& messages) {
    member_pub("enum variants");
    // Swift's `case Num(value int)`: the word goes, the variant is read on.
    if (tag() == TokTag::Ident && peek().text == "case" && tag_of(1) == TokTag::Ident && upper_ident(peek_at(1)) &&
        tok_pos(i + 1).line == here().line) {
        // The deletion runs up to the start of the variant's name, so the space after `case` goes
        // with the word.
        error_fix(rules::code(Rule::type_enum_1), here(), "a variant is written without `case`",
                  "write one variant a line: `Num(value int)`, `End`", "remove `case`",
                  {fix::delete_(here(), tok_pos(i + 1))});
        i++;
    }
    auto name = take_name("a variant name", rules::code(Rule::type_enum_1));
    if (!name) return std::nullopt;
    ast::Variant v{name->name, name->pos, std::nullopt, {}};
    if (eat_sym("(")) {
        // The `)` is tested before each field, so `End()` gives no fields and a comma before the
        // closing bracket, as in `Num(value int,)`, is accepted. One bad field fails the whole
        // variant.
        while (!at_sym(")")) {
            auto f = field_decl(rules::code(Rule::type_enum_2));
            if (!f) return std::nullopt;
            v.fields.push_back(std::move(*f));
            if (!eat_sym(",")) break;
        }
        if (!expect_sym(")", "`)` or `,` in the variant's fields", rules::code(Rule::type_enum_2))) return std::nullopt;
        v.fields.shrink_to_fit();
    }
    auto message = error_message(is_error);
    // An entry is made even when the variant has no message, with the names of its fields beside
    // it.
    MessageEntry entry{v.name, {}, message};
    for (const auto& f : v.fields) entry.fields.push_back(f.name);
    messages.push_back(std::move(entry));
    return v;
}

// Reads a field for both structs and variants. `rule` does double duty: it is the code used in
// reports, and it picks the branches, type_struct_2 for a struct's field and type_enum_2 for a
// variant's. Some foreign spellings are reported and then read on as a field; others return
// nullopt, and the caller drops the line. The order of the checks matters, as each one looks at
// the tokens from `i` on.
std::optional<ast::Field> Parser::field_decl(const std::string& rule) {
    bool observe = false;
    if (eat_sym("@")) {
        auto a = take_name("an attribute name after `@`", rules::code(Rule::gram_attr_6));
        if (!a) return std::nullopt;
        if (a->name != "observe") {
            add_error(rules::code(Rule::gram_attr_6), a->pos,
                      "`@" + a->name + "` doesn't apply to a field; the only field attribute is `@observe`",
                      "write `@observe name Type`, or remove the attribute");
            return std::nullopt;
        }
        observe = true;
    }
    field_pub(rule);
    if (at_kw("fn")) {
        const char* msg = "methods aren't declared inside a struct";
        const char* help = "declare the method after the struct, with the type's name: `fn Name.method(self) T`";
        std::optional<Edits> edits;
        // The edits need the struct's name and a method at column 5, directly inside a struct at
        // the left edge. Without them the same message is given with no fix.
        if (!current_struct.empty() && here().col == 5) edits = methods_out(i, current_struct);
        if (edits) error_fix(rule, here(), msg, help, "move the methods after the struct and name the type in each",
                             std::move(*edits));
        else add_error(rule, here(), msg, help);
        return std::nullopt;
    }
    // Other languages mark changeable fields; here a value changes through
    // a `mut` binding, so the word is dropped and the field read on.
    if (at_kw("mut") && rule == rules::code(Rule::type_struct_2) && tag_of(1) == TokTag::Ident) {
        error_fix(rule, here(), "a field isn't declared `mut`",
                  "every field changes through a `mut` binding of its value: `mut a := " +
                      (current_struct.empty() ? std::string("Name") : current_struct) + "(...)`, then `a.field = v`",
                  "remove the `mut`", {fix::span(here(), next_on_line(), "")});
        i++;
    }
    // Swift's `let name: T` and `var name: T`, Kotlin's `val`: the same.
    if (rule == rules::code(Rule::type_struct_2) && tag() == TokTag::Ident &&
        (peek().text == "let" || peek().text == "var" || peek().text == "val") && tag_of(1) == TokTag::Ident &&
        sym_at_is(2, ":")) {
        // `let`, `var` and `val` arrive as plain identifiers, so the colon two tokens on is what
        // tells a foreign declaration from a field with such a name: `val float` is read as a
        // field called `val`. The colon stays for the check further down, which reports it
        // separately.
        error_fix(rule, here(), "a field isn't declared with `" + std::string(peek().text) + "`",
                  "a field is `name Type`; every field changes through a `mut` binding of its value",
                  "remove the `" + std::string(peek().text) + "`", {fix::span(here(), next_on_line(), "")});
        i++;
    }
    // C's `int x;`: the type before the name.
    if (rule == rules::code(Rule::type_struct_2) && tag() == TokTag::Ident && tag_of(1) == TokTag::Ident &&
        (tag_of(2) == TokTag::Newline || tag_of(2) == TokTag::Dedent || tag_of(2) == TokTag::Eof)) {
        std::string ty = braced_type(tokens, i, i + 1);
        // A field of this language named like a type word (`number float`)
        // has a type second.
        bool second_type = upper_ident(peek_at(1)) || ast::base_type(peek_at(1).text.str()) != nullptr;
        if (!ty.empty() && ty != "-" && !upper_ident(peek()) && !second_type) {
            std::string field = peek_at(1).text;
            error_fix(rule, here(), "a field is written `name Type`, the name first", "write `" + field + " " + ty + "`",
                      "write `" + field + " " + ty + "`",
                      {fix::span(here(), tok_end(i + 1).value_or(tok_pos(i + 1)), field + " " + ty)});
            // `i` still stands on the type word. In a struct, the caller's member_end_failed finds
            // this report on the same line, adds none of its own and skips the rest.
            return std::nullopt;
        }
    }
    auto name = member_name("a field name", rule);
    if (!name) return std::nullopt;
    // Ruby's `attr_reader :owner, :balance`: the colons start symbols, so
    // dropping one leaves no field.
    if (rule == rules::code(Rule::type_struct_2) && at_sym(":") && tag_of(1) == TokTag::Ident &&
        tok_end(i - 1).value_or(here()) != here() && tok_end(i).value_or(here()) == tok_pos(i + 1) &&
        name->name.rfind("attr_", 0) == 0) {
        // Tested ahead of the general colon case, which would drop the `:` and read `owner` as a
        // type. The spacing has to be that of a symbol, a gap before the colon and none after it,
        // and the name has to start with `attr_`.
        add_error(rule, name->pos, "ZYL declares each field on a line of its own, `name Type`, and reads it as `v.name`",
                  "write `" + std::string(peek_at(1).text) + " <Type>` for `:" + std::string(peek_at(1).text) +
                      "` and the same for the others; Ruby's `" + name->name + "` isn't written");
        return std::nullopt;
    }
    if (at_sym(":")) {
        // The colon is the only thing wrong here, so it is stepped over and the type is read as
        // usual, for struct and variant fields alike.
        error_fix(rule, here(), "fields are written `name Type`, without a colon", "write `" + name->name + " <Type>`",
                  "remove the `:`", {drop_separator()});
        i++;
    }
    if (rule == rules::code(Rule::type_enum_2) && (at_sym(")") || at_sym(","))) {
        // The fix is offered only for a lone field: `(` two tokens back, the name just before, and
        // `)` now. `Deposit(i64)` becomes `Deposit(value i64)`, while `Pair(i64, i64)` stops at
        // the comma and gets the report alone.
        add_error(rules::code(Rule::type_enum_2), name->pos,
                  "a variant's field needs a name before its type; `" + name->name + "` alone is read as a name",
                  "write `name Type`, such as `value " + name->name + "`");
        // Rust's `Deposit(i64)`: a lone field is built and matched by
        // position either way, so naming it keeps every use.
        if (at_sym(")") && i >= 2 && tokens[i - 2].tok.tag == TokTag::Sym && tokens[i - 2].tok.text == "(" &&
            tokens[i - 1].pos == name->pos)
            attach("name the field `value`", {fix::insert(name->pos, "value ")});
        return std::nullopt;
    }
    // A variant's field given by a generic type alone, `Hashes(List[int])`:
    // `List` is no field name, nor `[int]` a list type of its own (adding
    // `List` before it would only grow `ListList[int]`).
    if (rule == rules::code(Rule::type_enum_2) && at_sym("[") && tok_end(i - 1) == std::optional<ast::Pos>(here())) {
        // Goes back to the name so that type_ref reads it as the start of the type, `List[int]`
        // and not `[int]`. `at` keeps that start for the text below and for looking at the token
        // before it. A gap, as in `items [int]`, doesn't come here and is read as a name and a
        // type.
        int64_t at = i - 1;
        i = at;
        auto lone = type_ref("the field's type", rule);
        if (!lone) return std::nullopt;
        if (at_sym(")") || at_sym(",")) {
            // Spells the type again from its tokens, joined without spaces except after a comma,
            // so `Map[str,int]` is shown as `Map[str, int]`.
            std::string text;
            for (int64_t k = at; k < i; k++) {
                text += tokens[k].tok.text;
                if (tokens[k].tok.text == ",") text += " ";
            }
            add_error(rules::code(Rule::type_enum_2), name->pos,
                      "a variant's field needs a name before its type; `" + text + "` has none",
                      "write `name Type`, such as `value " + text + "`");
            if (at_sym(")") && at >= 1 && tokens[at - 1].tok.tag == TokTag::Sym && tokens[at - 1].tok.text == "(")
                attach("name the field `value`", {fix::insert(name->pos, "value ")});
        } else {
            add_error(rules::code(Rule::type_enum_2), name->pos, "a variant's field needs a name before its type",
                      "write `name Type`, such as `value " + name->name + "[...]`");
        }
        return std::nullopt;
    }
    auto ty = type_ref("the field's type (written `name Type`)", rule);
    if (!ty) return std::nullopt;
    ast::Field f{name->name, name->pos, std::nullopt, std::move(*ty), observe, std::nullopt};
    if (at_sym("=")) {
        // A variant's field is refused as soon as the `=` is seen, before its value is read. For a
        // struct, a default that fails to parse fails the whole field.
        if (rule != rules::code(Rule::type_struct_2)) {
            add_error(rules::code(Rule::type_struct_8), here(), rules::message(Rule::type_struct_8),
                      "only a struct field may declare one, as `name Type = value`; give the variant's fields when "
                      "you construct it");
            return std::nullopt;
        }
        i++;
        auto d = expression();
        if (!d) return std::nullopt;
        f.default_ = std::move(*d);
    }
    return f;
}

// Reports a `type Name` that isn't followed by `=`, with `i` on the token after the name. It only
// reports and leaves `i` where it is, so moving on is up to the caller.
void Parser::distinct_without_eq(const std::string& name) {
    const Tok& t = peek();
    if (at_kw("struct") || at_kw("enum") || (t.tag == TokTag::Ident && t.text == "interface")) {
        add_error(rules::code(Rule::gram_foreign_1), here(),
                  "ZYL declares a struct as `struct " + name + "`, with one field per indented line",
                  "write `struct " + name + "` (or `enum " + name + "`, or `trait " + name + "` for an interface)");
        // Only the `struct` form can get a fix, and only if go_struct_edits finds one; `enum` and
        // `interface` get the help text alone.
        if (at_kw("struct"))
            if (auto edits = go_struct_edits(name)) attach("write `struct " + name + "` with its fields", std::move(*edits));
    } else if (t.tag != TokTag::Ident) {
        unexpected("`=` after the type name", rules::code(Rule::type_distinct_1));
    } else {
        // The edit inserts `= ` in front of the base type, so `type Meters float` becomes `type
        // Meters = float`.
        error_fix(rules::code(Rule::type_distinct_1), here(),
                  "a distinct type is written `type " + name + " = " + t.text + "`",
                  "put `=` between the name and the base type", "write the `=`", {fix::insert(here(), "= ")});
    }
}

}  // namespace zyl::syntax
