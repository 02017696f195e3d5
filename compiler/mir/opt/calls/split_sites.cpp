// Trap sites added by inlining done side by side: each job adds to a list
// of its own that starts as the module's, and the functions' new sites are
// numbered afterwards in the functions' order, as inlining one function
// after another numbers them.
#include <mutex>

#include "mir/opt/passes.hpp"

namespace zyl::mir {

SplitSites::SplitSites(const std::vector<Site>& base) : base_(base), count_(base.size()) {}

SplitSites::~SplitSites() {
    for (std::vector<Site>* l : free_) delete l;
}

std::vector<Site>* SplitSites::take() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!free_.empty()) {
            std::vector<Site>* l = free_.back();
            free_.pop_back();
            return l;
        }
    }
    return new std::vector<Site>(base_);
}

std::vector<Site> SplitSites::give(std::vector<Site>* l) {
    std::vector<Site> added(std::make_move_iterator(l->begin() + long(count_)),
                            std::make_move_iterator(l->end()));
    l->resize(count_);
    std::lock_guard<std::mutex> lock(mu_);
    free_.push_back(l);
    return added;
}

// A site a job added is one past the base in its list: here it goes after
// the sites already in the module.
void SplitSites::place(Func& f, std::vector<Site>& added, std::vector<Site>& into) const {
    int64_t base = int64_t(count_), shift = int64_t(into.size()) - base;
    if (added.empty() && shift == 0) return;
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (i.site >= base) i.site += shift;
    for (Site& s : added) {
        if (s.from >= base) s.from += shift;
        into.push_back(std::move(s));
    }
    added.clear();
}

}  // namespace zyl::mir
