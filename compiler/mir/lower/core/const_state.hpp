#pragma once
// The module constants' state of one round: the one being computed, the
// initialisers called and those being lowered (core/const.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "host/members.hpp"
#include "host/omap.hpp"
#include "ast/program.hpp"

namespace zyl::mir {

// A module constant lowered where it is used: its key, the use and the
// file of the use; `site` is the frame site of the use once one is made.
struct ConstFrame {
    std::string key;
    ast::Pos use;
    int64_t file = 0;
    int64_t site = -1;
};

struct ConstState {
    std::string ct_const;
    std::string ct_key;  // its key, which names the frames of its traps and calls
    OrderedSet inits_called;
    OrderedSet consts_busy;
    // Constants a function their own value calls may read before they are
    // computed (a cycle through a function): each has a ready word, tested
    // on every read.
    OrderedSet consts_cyclic;
    // The constants lowered at their use, innermost last, for trap frames.
    std::vector<ConstFrame> const_frames;

    ZYL_COPY_MEMBERS(ConstState)
};

}  // namespace zyl::mir
