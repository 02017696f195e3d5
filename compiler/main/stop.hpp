#pragma once
// Where a failure that travelled up ends the process.
#include <utility>

#include "compile/unbuilt.hpp"
#include "host/stop.hpp"
#include "host/sys.hpp"

namespace zyl::main {

[[noreturn]] inline void stop(const Stop& s) {
    if (!s.text.empty()) io::eprint(s.text);
    io::exit(s.status);
}

template <class T>
T or_stop(Stopping<T>&& r) {
    if (!r) stop(r.error());
    return std::move(*r);
}

// A sources failure other than a read one ends the command here; the read
// one is left to the caller to word.
inline const fs::IoError& unread_or_stop(const compile::Unbuilt& u) {
    if (u.stop) stop(*u.stop);
    return u.io;
}

}  // namespace zyl::main
