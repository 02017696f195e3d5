#pragma once
// Maps and sets: construction, reads, writes, the fast paths, keys, and maps
// whose types are still open.
#include <unordered_map>

#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// The two paths on whether an entry was found: the hit block is current
// after split_entry, the miss block after split_miss, the join (with a
// parameter of the given type unless it is Unit) after split_end.
struct Split {
    int64_t join = -1;
    int64_t r = -1;
    int64_t miss = -1;
};

// Maps and sets (collections/map.cpp, collections/mapfast.cpp, collections/keys.cpp,
// collections/pending.cpp).
std::optional<Ty> coll_type_of(Lower& lw, const std::string& name, const std::vector<ast::TypeRef>& args);
OptVal lower_coll_new(Lower& lw, const std::string& name, const std::vector<ast::TypeRef>& args, const ast::Pos& pos);
int64_t new_table(Lower& lw, const Ty& t);
int64_t copy_table(Lower& lw, const Val& t);
void gen_map_copy(Lower& lw, const std::string& name, const Ty& t);
int64_t rawop(Lower& lw, Prim p, const Ids& args, const Ty& t);
int64_t entry_value(Lower& lw, int64_t e, const Ty& vt);
int64_t value_word(Lower& lw, int64_t x, const Ty& vt);
int64_t word_call(Lower& lw, const std::string& name, const Ids& args, const Ty& t);
int64_t opt_some(Lower& lw, const Val& v);
OptVal lower_coll_index(Lower& lw, const Val& m, const ast::Expr& index, const ast::Pos& pos);
Ids trap_texts(Lower& lw, const std::string& code, const ast::Pos& pos);
OptVal map_get(Lower& lw, const Val& m, int64_t kid, const Ty& vt, const ast::Pos& pos);
// The optional value of entry e (0 for none).
OptVal map_get_found(Lower& lw, int64_t e, const Ty& vt, const ast::Pos& pos);
int64_t map_get_or(Lower& lw, const Val& m, int64_t kid, int64_t d, const Ty& vt);
OptVal map_remove_value(Lower& lw, const Val& m, int64_t kid, const Ty& vt, const ast::Pos& pos);
int64_t entry_or(Lower& lw, int64_t e, const Ty& vt, int64_t d);
int64_t join_of(Lower& lw, const Ty& t, int64_t& param);
Split split_entry(Lower& lw, int64_t e, const Ty& t);
void split_miss(Lower& lw, const Split& s, const Ids& hit_args);
int64_t split_end(Lower& lw, const Split& s, const std::optional<Ids>& miss_args);
bool is_get_else(Lower& lw, const ast::Expr& x);
// `m.get(k) else d` inside an expression, on a map of scalar values: read
// from the key's entry as a binding's `else` reads it, with no optional
// boxed between (ZYL_OPT_OFF=getelse).
bool scalar_get_else(Lower& lw, const ast::Expr& value);
int64_t map_get_entry(Lower& lw, const ast::Expr& value, Ty& vt);
// share: the element is bound without a copy (the binding borrows it).
OptVal lower_get_else(Lower& lw, const ast::Expr& call, const ast::Else& otherwise, const ast::Pos& pos,
                      bool share = false);
OptVal map_push(Lower& lw, const Val& m, const Ty& kt, const Ty& vt, const std::vector<ast::Arg>& args,
                const ast::Pos& pos);
OptVal map_push_vals(Lower& lw, const Val& m, const Ty& vt, int64_t kid, const Val& x, const ast::Expr& xe,
                     const ast::Pos& pos);
OptVal map_push_word(Lower& lw, const Val& m, const Ty& vt, int64_t kid, const Val& x, const ast::Pos& pos);
OptVal set_op(Lower& lw, const Val& a, const std::string& name, const Val& b, const ast::Pos& pos);
std::optional<int64_t> as_set(Lower& lw, const Val& v, const Ty& e, const ast::Pos& pos);
int64_t keys_list(Lower& lw, int64_t t, const Ty& kt);
OptVal out_table(Lower& lw, const Val& v, const ast::Pos& pos);
OptVal map_entry_read(Lower& lw, const Val& m, const std::string& name, const std::vector<Val>& args);
bool is_pair_loop(Lower& lw, const std::string& x, const Val& m, const std::vector<ast::Stmt>& body);
void for_pairs(Lower& lw, const std::string& x, const ast::Expr& iter, const Val& m, const std::vector<ast::Stmt>& body,
               const ast::Pos& pos);
bool for_map_part(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                  bool mutable_, const ast::Pos& pos);
bool for_set_walk(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                  bool mutable_, const ast::Pos& pos);
bool mapfast_on(const Lower& lw);
// The runtime's hash of words (map.zyl): its multiplier and mask, and the
// global word of the process's seed (prim.zyl), for the inline lookups.
inline constexpr int64_t FIB_K = -7046029254386353131;  // 0x9E3779B97F4A7C15
inline constexpr int64_t HASH_MASK = 0x3FFFFFFFFFFFFFFF;
inline constexpr int64_t HASH_SEED_WORD = 72;
int64_t find_entry(Lower& lw, int64_t m, int64_t k, const Ty& kt, bool remember);
int64_t find_entry_in(Lower& lw, int64_t m, int64_t k, const Ty& kt, bool remember, bool set);
int64_t find_entry_of(Lower& lw, const Val& m, int64_t k, bool remember);
Val map_has_fast(Lower& lw, const Val& m, int64_t k, bool remember);
OptVal map_at_fast(Lower& lw, const Val& m, int64_t k, const Ty& vt, const Ids& texts);
int64_t map_entry_word(Lower& lw, int64_t m, int64_t k, bool remember, bool set);
int64_t map_entry_str(Lower& lw, int64_t m, int64_t k, bool remember);
void probe_hit(Lower& lw, int64_t mp, int64_t kw, int64_t e, bool remember, int64_t join, int64_t slow);
int64_t word_hash(Lower& lw, int64_t x);
int64_t load_word(Lower& lw, int64_t addr, int64_t off);
void store_word(Lower& lw, int64_t addr, int64_t off, int64_t v);
void note_entry(Lower& lw, const ast::Expr& recv, const ast::Expr& key, const ast::Else& otherwise, int64_t k, int64_t kid,
                int64_t e);
int64_t noted_entry(Lower& lw, int64_t m, int64_t k);
void set_noted(Lower& lw, int64_t m, int64_t k, int64_t w);
void set_found(Lower& lw, int64_t m, int64_t k, int64_t e, int64_t w);
void set_entry(Lower& lw, int64_t m, int64_t k, int64_t e, int64_t w);
std::string key_shape(Lower& lw, const Ty& t);
// The records and enums a key's shape has placed so far, each with the
// offset of its shape.
struct ShapeSeen {
    std::vector<std::string> names;
    std::vector<int64_t> offs;
    // Each name's first place in `names`, so that a key type of thousands
    // of records finds each one at once.
    std::unordered_map<std::string, int64_t> place;
    void add(const std::string& n, int64_t off) {
        place.emplace(n, int64_t(names.size()));
        names.push_back(n);
        offs.push_back(off);
    }
};
std::string shape_from(Lower& lw, const Ty& t, ShapeSeen& seen, int64_t base);
std::string shapes_from(Lower& lw, const std::vector<Ty>& ts, ShapeSeen& seen, int64_t base);
std::string field_shapes(Lower& lw, const std::vector<Ty>& ts, ShapeSeen& seen, int64_t base);
bool is_key_type(Lower& lw, const Ty& t);
int64_t kind_val(Lower& lw, const Ty& kt);
int64_t key_word(Lower& lw, int64_t k, const Ty& kt);
int64_t stored_key(Lower& lw, const ast::Expr& ke, const Val& k, const Ty& kt, const ast::Pos& pos);
OptVal composite_at(Lower& lw, const Val& m, int64_t k, const Ty& kt, const Ty& vt, const Ids& texts);
OptVal pending_table(Lower& lw);
OptVal lower_keyed_comp(Lower& lw, const ast::Expr::Comp& c, const std::optional<Ty>& want);
std::optional<std::string> var_of(Lower& lw, int64_t v);
void settle_pending(Lower& lw, int64_t v, const Ty& t);
void patch_table(Lower& lw, int64_t v, const Ty& t);
bool settle_map_assign(Lower& lw, const Val& m, const Ty& kt, const Ty& vt, const ast::Pos& pos);
// The value type of `m[k] = value` on a pending m when the value reads m.
std::optional<Ty> self_read_value_ty(Lower& lw, const Val& m, const ast::Expr& value);
OptVal settle_set_add(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
OptVal settle_map_push(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
OptVal settle_map_get_or(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
OptVal pending_contains(Lower& lw, const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
bool settle_on_convert(Lower& lw, const Val& v, const Ty& want);
std::optional<int64_t> settle_coll(Lower& lw, const std::string& key, const ast::Expr& value, const ast::Pos& pos);
OptVal lower_map_lit(Lower& lw, const ast::Expr::MapLit& m, const std::optional<Ty>& want);
OptVal lower_set_lit(Lower& lw, const ast::Expr::SetLit& s, const std::optional<Ty>& want);
OptVal lower_coll_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& npos,
                         const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
// log_mx: the mutex whose undo log takes the entry first (conc/withlog.cpp), else -1.
void lower_map_assign(Lower& lw, const Val& m, const ast::Expr& index, const std::optional<ast::BinOp>& opr,
                      const ast::Expr& value, const ast::Pos& pos, const ast::Pos& ipos, int64_t log_mx = -1);

// Key and value kinds (collections/map.cpp, collections/keys.cpp).
bool is_scalar_key(const Ty& t);
int64_t key_kind(const Ty& t);
int64_t scalar_kind(const Ty& t);
std::pair<int64_t, int64_t> value_mode(const Ty& v);
// The value kind that makes a table a set's (map.zyl): no value words.
inline constexpr int64_t SET_VALUES = 3;
bool is_storable(const Ty& t);
bool is_pending_map(const Ty& t);
bool needs_copy_fn(const Ty& t);
// A list or map whose element or key type is still open (control/optarm.cpp).
bool is_pending_coll(const Ty& t);

}  // namespace zyl::mir
