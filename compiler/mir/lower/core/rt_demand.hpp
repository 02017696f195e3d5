#pragma once
// The runtime functions a program asks for: only those its code reaches are
// lowered.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"

namespace zyl::mir {

struct RtDemand {
    std::vector<ast::SourceFile> rt_files;
    // Declarations, the stack of names asked for, those lowered, and how
    // many finished functions were scanned.
    OrderedMap<std::string, const ast::FnDecl*> rt_decls;
    std::vector<std::string> rt_queue;
    OrderedSet rt_done;
    int64_t rt_scan = 0;
    // The runtime functions that give a constant (rt_const), by key: none
    // for those that do not.
    std::map<std::string, std::optional<int64_t>> rt_consts;
    bool threaded = false;  // the runtime declares rt.task_new
};

}  // namespace zyl::mir
