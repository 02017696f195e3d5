// Habit recognisers and message readers that are not built yet: they
// recognise nothing, so good code parses unchanged. Delete a row here when
// its real reader lands.
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

}  // namespace zyl::syntax
