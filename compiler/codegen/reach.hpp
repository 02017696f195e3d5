#pragma once
// The functions a build generates: those the entry code reaches through
// calls and function addresses, in the module and in the code placed. The
// rest never run and get no machine code; they keep their rows in the
// module, whose trap texts and stack traces name their inlined copies.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "codegen/image.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::codegen {

class Reach {
public:
    // With `all` every function is reached from the start (ZYL_OPT_OFF=dropfns).
    Reach(const mir::Module& m, bool all);
    // The functions first reached through the relocations placed since the
    // last call (the first call: the entry code's), with all the module
    // reaches from them, in module order.
    std::vector<size_t> next(const Image& img);

private:
    void mark(size_t k, std::vector<size_t>& out);
    const mir::Module& m_;
    std::unordered_map<std::string, size_t> index_;
    std::vector<char> marked_;
    bool all_;
    size_t seen_ = 0;
};

}  // namespace zyl::codegen
