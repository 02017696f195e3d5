#pragma once
// A copyable owning box: copying a Box copies its value deeply, so records
// that hold recursive fields keep value semantics.
//
// The members that copy, make or destroy the value are defined outside the
// class, so a type's header can declare `extern template class Box<T>;` and
// one .cpp file `template class Box<T>;`: files that use the box then call
// these members instead of compiling T's special members inline.
#include <memory>
#include <utility>

namespace zyl {

template <class T>
class Box {
public:
    Box();
    Box(T v);
    Box(const Box& o);
    Box(Box&& o) noexcept = default;
    Box& operator=(const Box& o);
    Box& operator=(Box&& o) noexcept = default;
    ~Box();
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T& get() { return *p_; }
    const T& get() const { return *p_; }
    // Compares the values, so records holding boxes compare by content.
    bool operator==(const Box& o) const;

private:
    std::unique_ptr<T> p_;
};

template <class T>
Box<T>::Box() : p_(std::make_unique<T>()) {}

template <class T>
Box<T>::Box(T v) : p_(std::make_unique<T>(std::move(v))) {}

template <class T>
Box<T>::Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}

template <class T>
Box<T>& Box<T>::operator=(const Box& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
}

template <class T>
Box<T>::~Box() = default;

template <class T>
bool Box<T>::operator==(const Box& o) const {
    return *p_ == *o.p_;
}

}  // namespace zyl
