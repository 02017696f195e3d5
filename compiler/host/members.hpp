#pragma once
// Copy, move and destruction of a record (and, with ZYL_MEMBERS, equality),
// declared in the class and defined once in one .cpp file. Left implicit,
// every file that copies, drops or compares one (the syntax tree's nodes,
// MIR records, types, check and load results) compiles them, and those of
// every record they hold, inline again.

#define ZYL_COPY_MEMBERS(T)     \
    T();                        \
    T(const T&);                \
    T(T&&) noexcept;            \
    T& operator=(const T&);     \
    T& operator=(T&&) noexcept; \
    ~T();

#define ZYL_MEMBERS(T)     \
    ZYL_COPY_MEMBERS(T)    \
    bool operator==(const T&) const;

// The definitions, all defaulted, for the one .cpp file.
#define ZYL_COPY_MEMBERS_DEFS(T)             \
    T::T() = default;                        \
    T::T(const T&) = default;                \
    T::T(T&&) noexcept = default;            \
    T& T::operator=(const T&) = default;     \
    T& T::operator=(T&&) noexcept = default; \
    T::~T() = default;

#define ZYL_MEMBERS_DEFS(T)      \
    ZYL_COPY_MEMBERS_DEFS(T)     \
    bool T::operator==(const T&) const = default;
