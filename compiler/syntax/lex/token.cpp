#include "syntax/lex/token.hpp"

#include <cstring>
#include <unordered_set>

namespace zyl::syntax {

const std::string& TokText::empty_text() {
    static const std::string empty;
    return empty;
}

const std::string* TokText::intern(const std::string& s) {
    if (s.empty()) return &empty_text();
    // Never emptied: tokens of every file read point into it, and the
    // distinct texts of a program are few.
    static std::unordered_set<std::string> table;
    // A small cache in front of the table: most tokens repeat a recent text.
    static const std::string* recent[4096] = {};
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    const std::string*& slot = recent[h & 4095];
    if (slot && *slot == s) return slot;
    slot = &*table.insert(s).first;
    return slot;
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
