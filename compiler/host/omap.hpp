#pragma once
// Insertion-ordered map: iteration follows the order of first insertion, as
// the language's maps do. Lookups go through a hash index.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zyl {

// The members that reach the hash index are defined after the class, so
// the common maps of texts can be compiled once (omap.cpp) and only called
// from elsewhere.
template <class K, class V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    bool has(const K& k) const;
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Sets the value, keeping the key's original place when it exists.
    void set(const K& k, V v);
    V& operator[](const K& k);
    const V* find(const K& k) const;
    V* find(const K& k);
    V get_or(const K& k, V def) const;
    // Removes a key; later entries move up one place.
    bool remove(const K& k);
    std::vector<K> keys() const;
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<K, size_t> index_;
};

template <class K, class V>
bool OrderedMap<K, V>::has(const K& k) const {
    return index_.count(k) != 0;
}

template <class K, class V>
void OrderedMap<K, V>::set(const K& k, V v) {
    auto it = index_.find(k);
    if (it != index_.end()) {
        entries_[it->second].second = std::move(v);
        return;
    }
    index_.emplace(k, entries_.size());
    entries_.emplace_back(k, std::move(v));
}

template <class K, class V>
V& OrderedMap<K, V>::operator[](const K& k) {
    auto it = index_.find(k);
    if (it != index_.end()) return entries_[it->second].second;
    index_.emplace(k, entries_.size());
    entries_.emplace_back(k, V{});
    return entries_.back().second;
}

template <class K, class V>
const V* OrderedMap<K, V>::find(const K& k) const {
    auto it = index_.find(k);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

template <class K, class V>
V* OrderedMap<K, V>::find(const K& k) {
    auto it = index_.find(k);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

template <class K, class V>
V OrderedMap<K, V>::get_or(const K& k, V def) const {
    const V* p = find(k);
    return p ? *p : def;
}

template <class K, class V>
bool OrderedMap<K, V>::remove(const K& k) {
    auto it = index_.find(k);
    if (it == index_.end()) return false;
    size_t at = it->second;
    entries_.erase(entries_.begin() + at);
    index_.erase(it);
    for (auto& [key, i] : index_)
        if (i > at) --i;
    return true;
}

template <class K, class V>
std::vector<K> OrderedMap<K, V>::keys() const {
    std::vector<K> out;
    out.reserve(entries_.size());
    for (auto& e : entries_) out.push_back(e.first);
    return out;
}

extern template class OrderedMap<std::string, std::string>;
extern template class OrderedMap<std::string, int64_t>;
extern template class OrderedMap<std::string, char>;

// An insertion-ordered set of texts: a map with no values. Its members are
// in omap.cpp, so the many files that only use sets of names do not each
// compile the map's hashing code.
class OrderedSet {
public:
    OrderedSet();
    OrderedSet(std::initializer_list<std::string> items);
    OrderedSet(const OrderedSet&);
    OrderedSet(OrderedSet&&) noexcept;
    OrderedSet& operator=(const OrderedSet&);
    OrderedSet& operator=(OrderedSet&&) noexcept;
    ~OrderedSet();
    bool has(const std::string& k) const;
    void add(const std::string& k);
    bool remove(const std::string& k);
    size_t size() const;
    std::vector<std::string> keys() const;

private:
    OrderedMap<std::string, char> m_;
};

}  // namespace zyl
