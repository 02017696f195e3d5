/*
 * Two tests by name on Call instructions. Another opcode or an unlisted name gives false, so a new
 * runtime entry counts for neither until it is added.
 */
#include "mir/ir/text_calls.hpp"

#include <set>
#include <string>

namespace zyl::mir {

bool fresh_str_call(const Inst& i) {
    static const std::set<std::string> names{"rt.str_cat",  "rt.str_cat3", "rt.str_cat4",   "rt.str_cat5",
                                             "rt.str_cat6", "rt.sb_text",  "rt.str_append", "rt.sb_text_onto",
                                             "rt.str_cat_char", "rt.char_cat_str"};
    return i.opcode == Opcode::Call && names.count(i.name);
}

// The concatenating entries are in both sets, as they read their operands and give a new block.
// `rt.str_append` and `rt.sb_text_onto` are only in the first.
bool reads_str_only(const Inst& i) {
    static const std::set<std::string> names{
        "rt.str_byte_len",    "rt.str_len",        "rt.str_eq",       "rt.str_cmp",      "rt.str_contains",
        "rt.str_starts_with", "rt.str_ends_with",  "rt.str_find_opt", "rt.out_str",      "rt.sb_str",
        "rt.str_cat",         "rt.str_cat3",       "rt.str_cat4",     "rt.str_cat5",     "rt.str_cat6",
        "rt.str_cat_char",    "rt.char_cat_str"};
    return i.opcode == Opcode::Call && names.count(i.name);
}

}  // namespace zyl::mir
