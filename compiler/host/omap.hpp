#pragma once
// Insertion-ordered map: iteration follows the order of first insertion, as
// the language's maps do. Lookups go through a hash index.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zyl {

template <class K, class V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    bool has(const K& k) const { return index_.count(k) != 0; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Sets the value, keeping the key's original place when it exists.
    void set(const K& k, V v) {
        auto it = index_.find(k);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(v);
            return;
        }
        index_.emplace(k, entries_.size());
        entries_.emplace_back(k, std::move(v));
    }
    V& operator[](const K& k) {
        auto it = index_.find(k);
        if (it != index_.end()) return entries_[it->second].second;
        index_.emplace(k, entries_.size());
        entries_.emplace_back(k, V{});
        return entries_.back().second;
    }
    const V* find(const K& k) const {
        auto it = index_.find(k);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    V* find(const K& k) {
        auto it = index_.find(k);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    V get_or(const K& k, V def) const {
        const V* p = find(k);
        return p ? *p : def;
    }
    // Removes a key; later entries move up one place.
    bool remove(const K& k) {
        auto it = index_.find(k);
        if (it == index_.end()) return false;
        size_t at = it->second;
        entries_.erase(entries_.begin() + at);
        index_.erase(it);
        for (auto& [key, i] : index_)
            if (i > at) --i;
        return true;
    }
    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(entries_.size());
        for (auto& e : entries_) out.push_back(e.first);
        return out;
    }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<K, size_t> index_;
};

// An insertion-ordered set of texts: a map with no values.
class OrderedSet {
public:
    OrderedSet() = default;
    OrderedSet(std::initializer_list<std::string> items) {
        for (auto& s : items) add(s);
    }
    bool has(const std::string& k) const { return m_.has(k); }
    void add(const std::string& k) {
        if (!m_.has(k)) m_.set(k, 0);
    }
    bool remove(const std::string& k) { return m_.remove(k); }
    size_t size() const { return m_.size(); }
    std::vector<std::string> keys() const { return m_.keys(); }

private:
    OrderedMap<std::string, char> m_;
};

}  // namespace zyl
