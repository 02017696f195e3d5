#pragma once
// Globals, module constants, the constant image and step-counted copies.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

void gen_const_init(Lower& lw);

// Globals and module constants (core/const.cpp).
int64_t new_global(Lower& lw, const std::string& key, const Ty& t);
int64_t global_addr(Lower& lw, int64_t slot);
OptVal const_global_value(Lower& lw, const std::string& key, const ast::Pos& pos);
// The ready words of constants a function their value calls may read early:
// made once the order is known, set as each is stored.
void make_ready_words(Lower& lw);
void mark_ready(Lower& lw, const std::string& key);
void switch_file(Lower& lw, int64_t k);

// The constant image (core/image.cpp).
std::string image_shape(const Lower& lw, const Ty& t);
std::vector<int64_t> image_slots(const Lower& lw);
void image_dump_fn(Lower& lw, const std::vector<int64_t>& slots);
void image_consts(Lower& lw, const std::vector<int64_t>& order);

// Step-counted copies for constant evaluation (core/ctsteps.cpp).
bool in_ct_copy(const Lower& lw);
std::string ct_call(Lower& lw, const std::string& key);
void ct_step(Lower& lw, const ast::Pos& pos);
void gen_ct_copies(Lower& lw);
void call_inits(Lower& lw);

// The names a constant's value mentions, for the initialiser's order
// (core/const.cpp).
std::vector<std::string> const_names_in(const ast::Expr& e);

}  // namespace zyl::mir
