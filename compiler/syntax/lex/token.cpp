#include "syntax/lex/token.hpp"

#include <cstring>

namespace zyl::syntax {

Tok::Tok(const Tok& o) : tag(o.tag), text(o.text) {
    std::memcpy(static_cast<void*>(&i), static_cast<const void*>(&o.i), sizeof i);
    if (o.parts_) parts_ = std::make_unique<std::vector<Part>>(*o.parts_);
}

Tok& Tok::operator=(const Tok& o) {
    if (this != &o) {
        Tok copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Tok::~Tok() = default;

const std::vector<Part>& Tok::parts() const {
    static const std::vector<Part> none;
    return parts_ ? *parts_ : none;
}

Tok Tok::interp(std::vector<Part> ps) {
    Tok k;
    k.tag = TokTag::Interp;
    k.parts_ = std::make_unique<std::vector<Part>>(std::move(ps));
    return k;
}

}  // namespace zyl::syntax
