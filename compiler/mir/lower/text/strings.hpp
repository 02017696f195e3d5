#pragma once
// Strings, characters and the text of values: methods, formats, joins, printing.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// The counts of the text (or bytes value) at address a, read from its
// counts word (text_layout.hpp), and the address of its first byte.
int64_t text_len_at(Lower& lw, int64_t a);
int64_t text_count_at(Lower& lw, int64_t a);
int64_t text_data_at(Lower& lw, int64_t a);

// Printing (text/print.cpp).
OptVal lower_print(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);
// The printing of a `print`; vals, when given, are its values already
// computed, and a value `shown` marks is the hole's text, format applied.
OptVal lower_print_body(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                        const std::vector<Val>* vals, const std::vector<char>* shown = nullptr);
OptVal out(Lower& lw, const Val& v, const ast::Pos& pos);

// Join rewrites (collections/joinkey.cpp).
bool is_empty_text(Lower& lw, int64_t v);
Val join_key(Lower& lw, const Val& m, const Val& k);
std::optional<int64_t> slice_found(Lower& lw, const Val& m, const ast::Expr& key, const Val& k, Ids* slice);
void slice_key_added(Lower& lw, const Val& k, ast::BinOp opr, const ast::Expr& value);
bool slice_entry_added(Lower& lw, const Val& m, const ast::Expr& key, const Val& k, ast::BinOp opr,
                       const ast::Expr& value, const ast::Pos& pos);
bool print_join_direct(Lower& lw, const ast::Expr& e, const Val& v);

// The instance of the prelude's generic `to_json` of a map or an
// optional, made on first use; none for any other method or type.
std::optional<std::string> json_method(Lower& lw, const Ty& t, const std::string& name);

// The JSON text of a derived value written without its tree, for the
// receiver of a `to_text` or `to_str` (name) (text/jsontext.cpp); none when
// it doesn't apply, and then nothing is emitted.
std::optional<OptVal> json_text_direct(Lower& lw, const ast::Expr& recv, const std::string& name,
                                       const ast::Pos& npos);
void gen_json_texts(Lower& lw);
// The body of the prelude's `Json.to_text` as one writer of the whole tree
// into a builder (word jsontree); false, and nothing emitted, otherwise.
bool json_tree_body(Lower& lw, const ast::FnDecl& f, const std::string& key, const std::string& name,
                    const Ids& params);

// Whether every type a value of t holds is a scalar, `Json`, a list,
// optional, tuple or map of such (maps with str keys only when str_keys),
// or a record or enum that derived(lw, name, is_enum) accepts and whose
// fields are such (text/jsontext.cpp). busy holds the types being asked
// about, which count as accepted.
using JsonDerived = bool (*)(Lower& lw, const std::string& name, bool is_enum);
bool json_types_through(Lower& lw, const Ty& t, OrderedSet& busy, int64_t depth, bool str_keys, JsonDerived derived);

// `T.from_json(parse_json(text)?)` of a record whose reader is derived, as
// the call of its reader straight from the text (text/jsonread.cpp); none
// when it doesn't apply.
std::optional<ast::Expr> json_read_direct(Lower& lw, const ast::Expr& e);

// Texts of lists, tuples, maps, sets and optionals (text/textof.cpp).
// A text is written into a builder (the runtime's "rt.tb_" byte list) that
// the text functions of nested values append to.
Ty builder_ty();
int64_t new_builder(Lower& lw);
int64_t built_text(Lower& lw, int64_t b);
void put_str(Lower& lw, int64_t b, int64_t s);
void put_const(Lower& lw, int64_t b, const std::string& s);
int64_t compound_text(Lower& lw, const Val& v);
void put_compound_text(Lower& lw, int64_t b, const Val& v);
int64_t put_entry_text(Lower& lw, int64_t b, const Val& m, int64_t i, const std::function<void()>& sep);
int64_t table_word(Lower& lw, int64_t addr, const Ty& t);
void put_text_loop(Lower& lw, int64_t b, int64_t n, const std::string& open, const std::string& close,
                   const std::function<int64_t(int64_t, const std::function<void()>&)>& piece);

// Strings and chars (text/str.cpp).
int64_t trap_head(Lower& lw, const std::string& rule, const ast::Pos& pos);
int64_t trap_tail(Lower& lw, const ast::Pos& pos);
std::optional<int64_t> text_arg(Lower& lw, const Val& a, const std::string& method, const ast::Pos& pos);
std::optional<int64_t> int_arg(Lower& lw, const Val& a, const std::string& method, const ast::Pos& pos);
OptVal str_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos, const std::vector<Val>& args);
OptVal lower_str_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                        const std::vector<Val>& args);
OptVal refuse_str_method(Lower& lw, const std::string& name, const ast::Pos& pos);
// `s.slice(a, b) == t` (and `!=`) with t a literal or a local: compared in
// place, no slice made; nothing when the form is another.
OptVal slice_eq(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos);
// `s.slice(a, b).starts_with(t)`, `.ends_with(t)` and the trims, with t a
// literal or a local: read in place (a trim makes one text, not two);
// nothing when the receiver was made otherwise.
OptVal slice_read(Lower& lw, const ast::Expr& recv, const Val& r, const std::string& name,
                  const std::vector<ast::Arg>& args, const std::vector<Val>& vs);
OptVal str_range(Lower& lw, const Val& r, const ast::Expr::Range& range, const ast::Pos& pos);
OptVal parsed_opt(Lower& lw, int64_t n);
OptVal str_to_int_opt(Lower& lw, const Val& r);
OptVal str_to_int_radix(Lower& lw, const Val& r, const Val& radix, const ast::Pos& pos);
void check_radix(Lower& lw, int64_t radix, const ast::Pos& pos);
void radix_trap(Lower& lw, int64_t radix, const ast::Pos& pos);
OptVal lower_char_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                         const std::vector<Val>& args);
OptVal lower_char_from_code(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);

// Prelude text methods of held types (core/lazytext.cpp).
std::vector<std::string> lazy_texts(Lower& lw, const OrderedMap<std::string, std::pair<int64_t, ast::FnDecl>>& decls);
bool program_holds(Lower& lw, const std::string& type_name);

// Texts, formats and standard error (text/text.cpp).
int64_t opt_unwrap(Lower& lw, const Val& v);
std::optional<int64_t> hole_text(Lower& lw, const Val& v, const ast::Pos& pos);
std::optional<int64_t> nested_text(Lower& lw, const Val& v, const ast::Pos& pos);
std::optional<int64_t> opt_text(Lower& lw, const Val& v, const ast::Pos& pos, bool top);
std::optional<int64_t> shown_text(Lower& lw, const Val& v, const ast::Pos& pos);
OptVal lower_join(Lower& lw, const Val& l, const Val& sep, const ast::Pos& pos);
OptVal join_texts(Lower& lw, const Val& l, int64_t sep, const ast::Pos& pos);
void join_loop(Lower& lw, int64_t b, const Val& l, int64_t sep, const std::function<int64_t(int64_t)>& piece);
OptVal fmt_text(Lower& lw, const Val& v, const ast::FormatSpec& spec, const ast::Pos& pos);
OptVal lower_fmt_print(Lower& lw, const Val& v, const ast::FormatSpec& spec, const ast::Pos& pos);
OptVal lower_eprint(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);

// Characters of strings (text/charat.cpp, text/charwalk.cpp).
std::optional<Ty> recv_ty(Lower& lw, const ast::Expr& e);
// Whether recv_ty knows e's text only from a call: a standard one, through
// `?` or `else`, or a text's own method.
bool text_of_call(Lower& lw, const ast::Expr& e);
bool is_char_at(Lower& lw, const ast::Expr& e);
OptVal lower_char_at_else(Lower& lw, const ast::Expr& e, const ast::Else& other, const ast::Pos& pos);
OptVal char_at_else(Lower& lw, const Val& s, int64_t i, const ast::Else& other, const ast::Pos& pos,
                    const ast::Expr* recv = nullptr);
// Cursors for the texts named as receivers of char_at and chars() in the
// body of a `for` range about to be lowered, made before its header; the
// number opened, which close_text_cursors takes back after the body.
// Reads the character at byte offset o of the text s (its bytes at base)
// and jumps to join with it and the offset after it: one or two bytes
// decoded here, a longer one by the runtime.
void decode_char(Lower& lw, int64_t s, int64_t base, int64_t o, int64_t join);
size_t open_text_cursors(Lower& lw, const std::vector<ast::Stmt>& body);
void close_text_cursors(Lower& lw, size_t n);
// `s.chars()[i]` read as char_at reads, with the list index's check and
// trap, the list never built; none for any other index (text/charat.cpp).
OptVal chars_index(Lower& lw, const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);
// `s.chars()`, `s.words()`, `s.lines()` or `s.split(sep)`: the pieces a
// text walk cuts one at a time.
bool piece_walk_shape(const ast::Expr::Method& m);
bool lower_chars_for(Lower& lw, const std::string& x, const ast::Expr& iter, const std::vector<ast::Stmt>& body, bool mutable_,
                     const ast::Pos& pos);
bool chars_walk(Lower& lw, const std::string& x, const ast::Expr& recv, const std::vector<ast::Stmt>& body,
                const ast::Pos& pos);

// Joining values shown as text (generics/join.cpp).
OptVal join_shown(Lower& lw, const Val& list, const Ty& elem, int64_t sep);
OptVal lower_interp_value(Lower& lw, const ast::Expr::Interp& e);

// Printing kinds and entries (text/print.cpp).
int64_t deep_kind(const Ty& t);
std::string out_entry(const Ty& t);
// Lists, tuples, maps, sets and optionals: their text is built by compound_text
// (text/textof.cpp).
bool is_compound_text(const Ty& t);

}  // namespace zyl::mir
