#pragma once
// Lists the parser builds (statements, arguments, items, fields) grow in
// buffers it reuses and are handed to the tree exactly sized: grown one item
// at a time, a vector keeps up to twice the room it needs, and the tree holds
// a great many small ones.
#include <iterator>
#include <utility>
#include <vector>

namespace zyl::syntax {

template <class T>
class ScratchPool {
public:
    // One list being built. Its buffer goes back to the pool when the list
    // ends, also on a reader's early return, so lists may nest.
    class List {
    public:
        explicit List(ScratchPool& pool) : pool_(pool), v_(pool.borrow()) {}
        ~List() { pool_.give_back(std::move(v_)); }
        List(const List&) = delete;
        List& operator=(const List&) = delete;

        std::vector<T>& operator*() { return v_; }
        std::vector<T>* operator->() { return &v_; }
        // The items, moved into a vector of exactly their count.
        std::vector<T> take() {
            std::vector<T> out(std::make_move_iterator(v_.begin()), std::make_move_iterator(v_.end()));
            v_.clear();
            return out;
        }

    private:
        ScratchPool& pool_;
        std::vector<T> v_;
    };

    List list() { return List(*this); }

private:
    std::vector<std::vector<T>> free_;

    std::vector<T> borrow() {
        if (free_.empty()) return {};
        std::vector<T> v = std::move(free_.back());
        free_.pop_back();
        return v;
    }
    void give_back(std::vector<T>&& v) {
        v.clear();
        free_.push_back(std::move(v));
    }
};

}  // namespace zyl::syntax
