#include "syntax/lex/token.hpp"

#include <cstring>
#include <deque>
#include <vector>

namespace zyl::syntax {

namespace {

// Text 0, ready before any code runs: tokens made by static initializers
// read it before the table exists.
constinit const std::string EMPTY{};
constinit const std::string* const FIRST[1] = {&EMPTY};

// The one copy of each text, numbered in order of first sight: an
// open-addressed table of numbers over a store whose elements never move.
// Never emptied: tokens of every file read point into it, and the distinct
// texts of a program are few.
class InternTable {
public:
    InternTable() { by_number_.push_back(&EMPTY); }
    const std::string* const* texts() const { return by_number_.data(); }
    uint32_t find_or_add(std::string_view s) {
        uint64_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        size_t mask = slots_.size() - 1;
        for (size_t k = h & mask;; k = (k + 1) & mask) {
            Slot& slot = slots_[k];
            if (slot.n == 0) {
                uint32_t n = static_cast<uint32_t>(by_number_.size());
                by_number_.push_back(&store_.emplace_back(s));
                slot = Slot{h, n};
                if (++used_ * 2 > slots_.size()) grow();
                return n;
            }
            if (slot.hash == h && *by_number_[slot.n] == s) return slot.n;
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t n = 0;  // 0: free
    };
    std::vector<Slot> slots_ = std::vector<Slot>(size_t(1) << 12);
    size_t used_ = 0;
    std::deque<std::string> store_;
    std::vector<const std::string*> by_number_;

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.n == 0) continue;
            size_t k = s.hash & mask;
            while (slots_[k].n != 0) k = (k + 1) & mask;
            slots_[k] = s;
        }
    }
};

InternTable& table() {
    static InternTable t;
    return t;
}

}  // namespace

constinit const std::string* const* TokText::texts_ = FIRST;

uint32_t TokText::intern(std::string_view s) {
    if (s.empty()) return 0;
    InternTable& t = table();
    uint32_t n = t.find_or_add(s);
    texts_ = t.texts();
    return n;
}

void Tok::copy_parts(const Tok& o) { parts_ = o.parts_ ? new std::vector<Part>(*o.parts_) : nullptr; }

void Tok::drop_parts() { delete parts_; }

const std::vector<Part>& Tok::parts() const {
    static const std::vector<Part> none;
    return tag == TokTag::Interp && parts_ ? *parts_ : none;
}

Tok Tok::interp(std::vector<Part> ps) {
    Tok k;
    k.tag = TokTag::Interp;
    k.parts_ = new std::vector<Part>(std::move(ps));
    return k;
}

}  // namespace zyl::syntax
