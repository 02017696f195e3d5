#pragma once
// The parser's token list: a vector with a gap, so that code generated for a
// declaration can be inserted at the cursor. Insertions come at rising
// indexes, so the gap only moves forward over the list and a whole file's
// insertions cost time linear in its length, where a plain vector would move
// its whole tail for each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "syntax/lex/token.hpp"

namespace zyl::syntax {

class TokenList {
public:
    TokenList() = default;
    explicit TokenList(std::vector<Token> toks) : buf_(std::move(toks)), lo_(buf_.size()) {}

    size_t size() const { return buf_.size() - gap_; }
    bool empty() const { return size() == 0; }
    const Token& operator[](size_t k) const { return buf_[k < lo_ ? k : k + gap_]; }
    Token& operator[](size_t k) { return buf_[k < lo_ ? k : k + gap_]; }
    const Token& back() const { return (*this)[size() - 1]; }

    void push_back(Token t) {
        move_gap(size());
        if (gap_ > 0) {
            buf_[lo_++] = std::move(t);
            gap_--;
        } else {
            buf_.push_back(std::move(t));
            lo_++;
        }
    }

    // Inserts the tokens before index `at`.
    void insert(size_t at, std::vector<Token>&& toks) {
        if (toks.empty()) return;
        if (gap_ < toks.size()) grow(toks.size());
        move_gap(at);
        for (Token& t : toks) buf_[lo_++] = std::move(t);
        gap_ -= toks.size();
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Token;
        using difference_type = std::ptrdiff_t;
        using pointer = const Token*;
        using reference = const Token&;
        const_iterator() = default;
        const_iterator(const TokenList* list, size_t k) : list_(list), k_(k) {}
        reference operator*() const { return (*list_)[k_]; }
        pointer operator->() const { return &(*list_)[k_]; }
        const_iterator& operator++() {
            k_++;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            k_++;
            return old;
        }
        const_iterator operator+(std::ptrdiff_t n) const { return const_iterator(list_, size_t(std::ptrdiff_t(k_) + n)); }
        bool operator==(const const_iterator& o) const { return k_ == o.k_; }
        bool operator!=(const const_iterator& o) const { return k_ != o.k_; }

    private:
        const TokenList* list_ = nullptr;
        size_t k_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    // Physical layout: [0, lo_) and [lo_ + gap_, buf_.size()) hold tokens;
    // the gap between holds moved-from ones.
    std::vector<Token> buf_;
    size_t lo_ = 0;
    size_t gap_ = 0;

    void move_gap(size_t at) {
        if (gap_ == 0) {
            lo_ = at;
            return;
        }
        while (lo_ < at) {
            buf_[lo_] = std::move(buf_[lo_ + gap_]);
            lo_++;
        }
        while (lo_ > at) {
            lo_--;
            buf_[lo_ + gap_] = std::move(buf_[lo_]);
        }
    }

    // Widens the gap to at least `need`. Each widening adds an eighth of the
    // list, so a file whose declarations all generate code (a fixed share
    // of their own size) widens a fixed number of times.
    void grow(size_t need) {
        size_t extra = std::max(need - gap_, buf_.size() / 8 + 64);
        size_t old_size = buf_.size();
        size_t tail = old_size - (lo_ + gap_);
        buf_.reserve(old_size + extra);
        buf_.resize(old_size + extra);
        // Move the tail to the new end, from its last token back.
        for (size_t k = 0; k < tail; k++) buf_[old_size + extra - 1 - k] = std::move(buf_[old_size - 1 - k]);
        gap_ += extra;
    }
};

}  // namespace zyl::syntax
