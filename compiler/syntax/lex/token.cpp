#include "syntax/lex/token.hpp"

#include <cstring>
#include <deque>
#include <vector>

namespace zyl::syntax {

constinit const std::string TokText::EMPTY{};

namespace {

// The one copy of each text: an open-addressed table of pointers into a
// store whose elements never move. Never emptied: tokens of every file read
// point into it, and the distinct texts of a program are few.
class InternTable {
public:
    const std::string* find_or_add(std::string_view s) {
        uint64_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        size_t mask = slots_.size() - 1;
        for (size_t k = h & mask;; k = (k + 1) & mask) {
            Slot& slot = slots_[k];
            if (!slot.text) {
                const std::string* t = &store_.emplace_back(s);
                slot = Slot{h, t};
                if (++used_ * 2 > slots_.size()) grow();
                return t;
            }
            if (slot.hash == h && *slot.text == s) return slot.text;
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        const std::string* text = nullptr;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(size_t(1) << 12);
    size_t used_ = 0;
    std::deque<std::string> store_;

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.text) continue;
            size_t k = s.hash & mask;
            while (slots_[k].text) k = (k + 1) & mask;
            slots_[k] = s;
        }
    }
};

}  // namespace

const std::string* TokText::intern(std::string_view s) {
    if (s.empty()) return &EMPTY;
    static InternTable table;
    return table.find_or_add(s);
}

Tok::Tok(const Tok& o) : tag(o.tag), text(o.text) {
    if (tag == TokTag::Interp) parts_ = o.parts_ ? new std::vector<Part>(*o.parts_) : nullptr;
    else std::memcpy(static_cast<void*>(&i), static_cast<const void*>(&o.i), sizeof i);
}

Tok::Tok(Tok&& o) noexcept : tag(o.tag), text(o.text) {
    std::memcpy(static_cast<void*>(&i), static_cast<const void*>(&o.i), sizeof i);
    if (tag == TokTag::Interp) o.parts_ = nullptr;
}

Tok& Tok::operator=(const Tok& o) {
    if (this != &o) {
        Tok copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Tok& Tok::operator=(Tok&& o) noexcept {
    if (this != &o) {
        if (tag == TokTag::Interp) delete parts_;
        tag = o.tag;
        text = o.text;
        std::memcpy(static_cast<void*>(&i), static_cast<const void*>(&o.i), sizeof i);
        if (tag == TokTag::Interp) o.parts_ = nullptr;
    }
    return *this;
}

Tok::~Tok() {
    if (tag == TokTag::Interp) delete parts_;
}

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
