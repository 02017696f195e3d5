#include "codegen/reach.hpp"

#include <algorithm>

#include "mir/ir/prims.hpp"

namespace zyl::codegen {

Reach::Reach(const mir::Module& m, bool all) : m_(m), marked_(m.funcs.size(), 0), all_(all) {
    for (size_t k = 0; k < m.funcs.size(); ++k) index_.emplace(m.funcs[k].name, k);
}

void Reach::mark(size_t k, std::vector<size_t>& out) {
    std::vector<size_t> todo{k};
    auto take = [&](const std::string& name) {
        auto it = index_.find(name);
        if (it == index_.end() || marked_[it->second]) return;
        marked_[it->second] = 1;
        todo.push_back(it->second);
    };
    if (marked_[k]) return;
    marked_[k] = 1;
    while (!todo.empty()) {
        size_t f = todo.back();
        todo.pop_back();
        out.push_back(f);
        for (const mir::Block& b : m_.funcs[f].blocks)
            for (const mir::Inst& i : b.insts) {
                if (i.opcode == mir::Opcode::Call || i.opcode == mir::Opcode::Fnaddr) take(i.name);
                // A primitive that names a symbol (a function's address).
                if (i.opcode == mir::Opcode::Prim) take(mir::prim_symbol(i.name));
            }
    }
}

std::vector<size_t> Reach::next(const Image& img) {
    std::vector<size_t> out;
    if (all_) {
        for (size_t k = 0; k < marked_.size(); ++k)
            if (!marked_[k]) out.push_back(k);
        std::fill(marked_.begin(), marked_.end(), 1);
        return out;
    }
    // Code the back end writes itself (the entry, a kernel, a trap stub, a
    // thread's start) names runtime functions no MIR instruction calls.
    for (; seen_ < img.relocs.size(); ++seen_) {
        auto it = index_.find(img.relocs[seen_].sym);
        if (it != index_.end()) mark(it->second, out);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace zyl::codegen
