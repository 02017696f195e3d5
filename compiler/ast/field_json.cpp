// The walks of the field types that many records share (ZYL_SHARED_FIELDS
// in json_io.hpp), compiled here once for every file that describes one.
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

#define ZYL_FIELD(F) ZYL_FIELD_FNS(, F)
#define ZYL_ITEM(T) ZYL_ITEM_FNS(, T)
#define ZYL_OPT(T) ZYL_OPT_FNS(, T)
ZYL_SHARED_FIELDS(ZYL_FIELD)
ZYL_SHARED_ITEMS(ZYL_ITEM)
ZYL_SHARED_OPTS(ZYL_OPT)
#undef ZYL_FIELD
#undef ZYL_ITEM
#undef ZYL_OPT

}  // namespace zyl::ast::json_io
