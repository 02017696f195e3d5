#pragma once
// A copyable owning box: copying a Box copies its value deeply, so records
// that hold recursive fields keep value semantics. A moved-from box is
// empty and may only be destroyed or assigned to.
//
// The members that copy, make or destroy the value are defined outside the
// class, so a type's header can declare `extern template class Box<T>;` and
// one .cpp file `template class Box<T>;`: files that use the box then call
// these members instead of compiling T's special members inline. It holds
// a plain pointer rather than a std::unique_ptr so that every file that
// includes the syntax tree does not also parse <memory>.
#include <utility>

namespace zyl {

template <class T>
class Box {
public:
    Box();
    // A value is copied or moved in once, straight into its place.
    Box(const T& v);
    Box(T&& v);
    Box(const Box& o);
    Box(Box&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Box& operator=(const Box& o);
    Box& operator=(Box&& o) noexcept;
    ~Box();
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_; }
    const T* operator->() const { return p_; }
    T& get() { return *p_; }
    const T& get() const { return *p_; }
    // Compares the values, so records holding boxes compare by content.
    bool operator==(const Box& o) const;

private:
    T* p_;
};

template <class T>
Box<T>::Box() : p_(new T()) {}

template <class T>
Box<T>::Box(const T& v) : p_(new T(v)) {}

template <class T>
Box<T>::Box(T&& v) : p_(new T(std::move(v))) {}

template <class T>
Box<T>::Box(const Box& o) : p_(new T(*o.p_)) {}

template <class T>
Box<T>& Box<T>::operator=(const Box& o) {
    if (this != &o) {
        T* fresh = new T(*o.p_);
        delete p_;
        p_ = fresh;
    }
    return *this;
}

template <class T>
Box<T>& Box<T>::operator=(Box&& o) noexcept {
    if (this != &o) {
        delete p_;
        p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
}

template <class T>
Box<T>::~Box() {
    delete p_;
}

template <class T>
bool Box<T>::operator==(const Box& o) const {
    return *p_ == *o.p_;
}

}  // namespace zyl
