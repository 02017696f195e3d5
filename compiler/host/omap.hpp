#pragma once
// Insertion-ordered map: iteration follows the order of first insertion, as
// the language's maps do. Lookups go through a hash index.
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zyl {

// The hash index of a map: each key's place in its list of entries.
template <class K>
class HashIndex {
public:
    const size_t* find(const K& k) const {
        auto it = m_.find(k);
        return it == m_.end() ? nullptr : &it->second;
    }
    void add(const K& k, size_t at) { m_.emplace(k, at); }
    // Drops the key at place `at`; the later places move up one.
    void remove(const K& k, size_t at) {
        m_.erase(k);
        for (auto& [key, i] : m_)
            if (i > at) --i;
    }

private:
    std::unordered_map<K, size_t> m_;
};

// The same for texts, the keys of nearly every map, compiled once
// (omap.cpp): each map of texts would otherwise compile the hash table's
// lookups, growth and copies again in every file that fills or copies one.
class TextIndex {
public:
    TextIndex();
    TextIndex(const TextIndex&);
    TextIndex(TextIndex&&) noexcept;
    TextIndex& operator=(const TextIndex&);
    TextIndex& operator=(TextIndex&&) noexcept;
    ~TextIndex();
    const size_t* find(const std::string& k) const;
    void add(const std::string& k, size_t at);
    void remove(const std::string& k, size_t at);

private:
    HashIndex<std::string> m_;
};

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
    std::conditional_t<std::is_same_v<K, std::string>, TextIndex, HashIndex<K>> index_;
};

template <class K, class V>
bool OrderedMap<K, V>::has(const K& k) const {
    return index_.find(k) != nullptr;
}

template <class K, class V>
void OrderedMap<K, V>::set(const K& k, V v) {
    if (const size_t* at = index_.find(k)) {
        entries_[*at].second = std::move(v);
        return;
    }
    index_.add(k, entries_.size());
    entries_.emplace_back(k, std::move(v));
}

template <class K, class V>
V& OrderedMap<K, V>::operator[](const K& k) {
    if (const size_t* at = index_.find(k)) return entries_[*at].second;
    index_.add(k, entries_.size());
    entries_.emplace_back(k, V{});
    return entries_.back().second;
}

template <class K, class V>
const V* OrderedMap<K, V>::find(const K& k) const {
    const size_t* at = index_.find(k);
    return at ? &entries_[*at].second : nullptr;
}

template <class K, class V>
V* OrderedMap<K, V>::find(const K& k) {
    const size_t* at = index_.find(k);
    return at ? &entries_[*at].second : nullptr;
}

template <class K, class V>
V OrderedMap<K, V>::get_or(const K& k, V def) const {
    const V* p = find(k);
    return p ? *p : def;
}

template <class K, class V>
bool OrderedMap<K, V>::remove(const K& k) {
    const size_t* found = index_.find(k);
    if (!found) return false;
    size_t at = *found;
    entries_.erase(entries_.begin() + at);
    index_.remove(k, at);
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
