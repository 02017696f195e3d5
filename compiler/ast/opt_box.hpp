#pragma once
// An optional value kept out of line: one pointer in the node that holds
// it, the value on the heap when present. For fields that are large and
// mostly absent (labels of arguments, `else` parts), so that every node
// does not carry their room. Reads like std::optional; copying copies the
// value.
#include <optional>
#include <type_traits>
#include <utility>

namespace zyl::ast {

template <class T>
class OptBox {
public:
    using value_type = T;
    OptBox() = default;
    OptBox(std::nullopt_t) {}
    // From anything a T is made of, as std::optional takes it.
    template <class U = T>
        requires(!std::is_same_v<std::remove_cvref_t<U>, OptBox> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U &&>)
    explicit(!std::is_convertible_v<U&&, T>) OptBox(U&& v) : p_(new T(std::forward<U>(v))) {}
    OptBox(const std::optional<T>& o) : p_(o ? new T(*o) : nullptr) {}
    OptBox(std::optional<T>&& o) : p_(o ? new T(std::move(*o)) : nullptr) {}
    OptBox(const OptBox& o) : p_(o.p_ ? new T(*o.p_) : nullptr) {}
    OptBox(OptBox&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    OptBox& operator=(const OptBox& o) {
        if (this != &o) {
            T* fresh = o.p_ ? new T(*o.p_) : nullptr;
            delete p_;
            p_ = fresh;
        }
        return *this;
    }
    OptBox& operator=(OptBox&& o) noexcept {
        if (this != &o) {
            delete p_;
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~OptBox() { delete p_; }

    explicit operator bool() const { return p_ != nullptr; }
    bool has_value() const { return p_ != nullptr; }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_; }
    const T* operator->() const { return p_; }
    T& value() { return *p_; }
    const T& value() const { return *p_; }
    template <class U>
    T value_or(U&& fallback) const {
        return p_ ? *p_ : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() {
        delete p_;
        p_ = nullptr;
    }
    template <class... A>
    T& emplace(A&&... a) {
        T* fresh = new T(std::forward<A>(a)...);
        delete p_;
        p_ = fresh;
        return *p_;
    }
    // A copy as a std::optional, made only where a reader asks for one.
    explicit operator std::optional<T>() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }

    friend bool operator==(const OptBox& a, const OptBox& b) { return a.p_ ? b.p_ && *a.p_ == *b.p_ : !b.p_; }
    friend bool operator==(const OptBox& a, std::nullopt_t) { return !a.p_; }

private:
    T* p_ = nullptr;
};

}  // namespace zyl::ast
