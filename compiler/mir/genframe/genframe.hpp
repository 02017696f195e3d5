#pragma once
// The frame transformation of a generator's step function: the body's
// "#yield" calls become returns that remember where to resume, and the
// values that live across them move into the frame.
#include <cstdint>
#include <string>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

// The callee name that marks a yield in the body before the transformation.
inline const char* const GEN_YIELD = "#yield";
// Frame words: 0 the step function's address, 1 the state (0 not started,
// k resumes after the k-th yield, -1 ended), 2.. the arguments, then a slot
// for each value that a resumed call reads.
inline constexpr int64_t GEN_STATE = 1;
inline constexpr int64_t GEN_SLOT0 = 2;
inline constexpr int64_t GEN_FRAME_KIND = 13;

struct GenFrame {
    Func step;
    int64_t slots = 0;  // value slots after the arguments
};

// `body` takes the generator's parameters and returns nothing; the result
// takes the frame and returns `ret`: a yield's value, or 0 once the body
// has ended. `ret` is the optional element, or the element itself for a
// step whose caller tells the end by the state word.
GenFrame gen_frame(const Func& body, const Ty& ret);

}  // namespace zyl::mir
