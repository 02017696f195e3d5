#pragma once
// The parser's token list: a vector with a gap, so that code generated for a
// declaration can be inserted at the cursor. Insertions come at rising
// indexes, so the gap only moves forward over the list and a whole file's
// insertions cost time linear in its length, where a plain vector would move
// its whole tail for each. The tokens the parser is done with can be
// released: their memory goes back to the system while the tree grows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "host/memory.hpp"
#include "syntax/lex/token.hpp"

namespace zyl::syntax {

class TokenList {
public:
    TokenList() = default;
    explicit TokenList(std::vector<Token> toks) : buf_(std::move(toks)), lo_(buf_.size()) {}

    size_t size() const { return base_ + buf_.size() - gap_; }
    bool empty() const { return size() == 0; }
    const Token& operator[](size_t k) const { return buf_[(k < lo_ ? k : k + gap_) - base_]; }
    Token& operator[](size_t k) { return buf_[(k < lo_ ? k : k + gap_) - base_]; }
    const Token& back() const { return (*this)[size() - 1]; }

    void push_back(Token t) {
        if (gap_ == 0) grow(1);
        move_gap(size());
        at(lo_++) = std::move(t);
        gap_--;
    }

    // Inserts the tokens before index `at`, which is not below released().
    void insert(size_t at, std::vector<Token>&& toks) {
        if (toks.empty()) return;
        if (gap_ < toks.size()) grow(toks.size());
        move_gap(at);
        for (Token& t : toks) this->at(lo_++) = std::move(t);
        gap_ -= toks.size();
    }

    // Drops the tokens before index `upto`: nothing reads them again. Each
    // reads as an empty name at line 0 from then on, and whole stretches of
    // their memory go back to the system. `visit(k, token)` sees each one
    // before it goes, with the tokens after it still in place.
    template <typename Visit>
    void release(size_t upto, Visit&& visit) {
        if (upto > size()) upto = size();
        if (upto <= released_) return;
        // The tokens before the gap, then those after it.
        auto visit_all = [&](size_t from, size_t to, size_t shift) {
            Token* place = buf_.data() + (from + shift - base_);
            for (size_t k = from; k < to; k++, place++) {
                visit(k, std::as_const(*place));
                if (place->tok.tag == TokTag::Interp) place->tok = Tok();
            }
        };
        visit_all(released_, std::min(upto, lo_), 0);
        if (upto > lo_) visit_all(std::max(released_, lo_), upto, gap_);
        // A gap among the tokens that go moves to their end without moving
        // a token: the places of the released ones are those before `upto`
        // then, and the gap holds what was there, which owns nothing (the
        // gap is never read).
        if (lo_ < upto) lo_ = upto;
        // Zero bytes are the empty name at line 0, what returned pages read
        // as: only what stays with the process is cleared.
        static_assert(TokTag::Ident == TokTag{0});
        char* start = reinterpret_cast<char*>(buf_.data());
        char* first = reinterpret_cast<char*>(buf_.data() + (released_ - base_));
        char* last = reinterpret_cast<char*>(buf_.data() + (upto - base_));
        char* from = start + returned_;
        // The gap's pages stay: it moves on with the cursor.
        char* end = static_cast<char*>(mem::return_pages(from, last));
        char* gone = end == from ? end : std::max(from, static_cast<char*>(mem::page_after(from)));
        if (first < gone && first < last) std::memset(first, 0, size_t(std::min(last, gone) - first));
        if (last > end && last > first) std::memset(std::max(first, end), 0, size_t(last - std::max(first, end)));
        returned_ = size_t(end - start);
        released_ = upto;
    }
    void release(size_t upto) {
        release(upto, [](size_t, const Token&) {});
    }
    size_t released() const { return released_; }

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
    // Physical layout, in places counted from the list's first token ever:
    // [0, lo_) and [lo_ + gap_, base_ + buf_.size()) hold tokens, the gap
    // between holds moved-from ones, and place p is buf_[p - base_]. The
    // released tokens come first; a widening leaves them behind.
    std::vector<Token> buf_;
    size_t base_ = 0;
    size_t lo_ = 0;
    size_t gap_ = 0;
    size_t released_ = 0;
    // The bytes at the start of buf_ given back to the system; an offset, so
    // that copies and moves of the list keep it right.
    size_t returned_ = 0;

    Token& at(size_t p) { return buf_[p - base_]; }

    // Tokens move as bytes: a token owns at most the number of its parts,
    // and the copies left behind are cleared to the empty name, which owns
    // nothing, so every token is still owned once. The first insertion of a
    // file moves its whole tail.
    void move_gap(size_t to) {
        if (gap_ == 0) {
            lo_ = to;
            return;
        }
        if (lo_ < to) {
            size_t n = to - lo_;
            std::memmove(static_cast<void*>(&at(lo_)), &at(lo_ + gap_), n * sizeof(Token));
            size_t stale = std::max(to, lo_ + gap_);
            std::memset(static_cast<void*>(&at(stale)), 0, (to + gap_ - stale) * sizeof(Token));
        } else if (lo_ > to) {
            size_t n = lo_ - to;
            std::memmove(static_cast<void*>(&at(to + gap_)), &at(to), n * sizeof(Token));
            std::memset(static_cast<void*>(&at(to)), 0, std::min(n, gap_) * sizeof(Token));
        }
        lo_ = to;
    }

    // Widens the gap to at least `need`: in place while the vector has room
    // (the lexer leaves some), else in a new vector that holds only the
    // tokens not released. Each widening adds an eighth of the list, so a
    // file whose declarations all generate code (a fixed share of their own
    // size) widens a fixed number of times.
    void grow(size_t need) {
        size_t extra = std::max(need - gap_, (size() - released_) / 8 + 64);
        size_t head = lo_ - released_;
        size_t tail = base_ + buf_.size() - (lo_ + gap_);
        if (buf_.capacity() - buf_.size() >= extra) {
            size_t old_size = buf_.size();
            buf_.resize(old_size + extra);
            // Move the tail to the new end.
            std::memmove(static_cast<void*>(&buf_[old_size + extra - tail]), &buf_[old_size - tail], tail * sizeof(Token));
            std::memset(static_cast<void*>(&buf_[old_size - tail]), 0, std::min(tail, extra) * sizeof(Token));
            gap_ += extra;
            return;
        }
        std::vector<Token> wider(head + gap_ + extra + tail);
        for (size_t k = 0; k < head; k++) wider[k] = std::move(at(released_ + k));
        for (size_t k = 0; k < tail; k++) wider[head + gap_ + extra + k] = std::move(at(lo_ + gap_ + k));
        buf_ = std::move(wider);
        base_ = released_;
        returned_ = 0;
        gap_ += extra;
    }
};

}  // namespace zyl::syntax
