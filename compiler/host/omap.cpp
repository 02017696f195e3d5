/*
 * Holds the one compiled copy of the text-keyed index, the common text maps and the set built on
 * them. The set forwards to a map whose char values carry no meaning, so order and lookup come
 * from the map.
 */
#include "host/omap.hpp"

namespace zyl {

TextIndex::TextIndex() = default;
TextIndex::TextIndex(const TextIndex&) = default;
TextIndex::TextIndex(TextIndex&&) noexcept = default;
TextIndex& TextIndex::operator=(const TextIndex&) = default;
TextIndex& TextIndex::operator=(TextIndex&&) noexcept = default;
TextIndex::~TextIndex() = default;
const size_t* TextIndex::find(const std::string& k) const { return m_.find(k); }
void TextIndex::add(const std::string& k, size_t at) { m_.add(k, at); }
void TextIndex::remove(const std::string& k, size_t at) { m_.remove(k, at); }

// These match the extern template lines in the header; a map type listed there but not here would
// fail to link where its members are called.
template class OrderedMap<std::string, std::string>;
template class OrderedMap<std::string, int64_t>;
template class OrderedMap<std::string, char>;

OrderedSet::OrderedSet() = default;
OrderedSet::OrderedSet(std::initializer_list<std::string> items) {
    for (auto& s : items) add(s);
}
OrderedSet::OrderedSet(const OrderedSet&) = default;
OrderedSet::OrderedSet(OrderedSet&&) noexcept = default;
OrderedSet& OrderedSet::operator=(const OrderedSet&) = default;
OrderedSet& OrderedSet::operator=(OrderedSet&&) noexcept = default;
OrderedSet::~OrderedSet() = default;

bool OrderedSet::has(const std::string& k) const { return m_.has(k); }
void OrderedSet::add(const std::string& k) {
    // A key already present keeps its place, so a repeated item in the initializer list counts
    // once, at its first position.
    if (!m_.has(k)) m_.set(k, 0);
}
bool OrderedSet::remove(const std::string& k) { return m_.remove(k); }
size_t OrderedSet::size() const { return m_.size(); }
std::vector<std::string> OrderedSet::keys() const { return m_.keys(); }

}  // namespace zyl
