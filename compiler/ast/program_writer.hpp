#pragma once
// The JSON text of a program written with its functions handed in one at a
// time as they are read, so that each can be dropped once written.
#include <memory>
#include <string>

#include "ast/program.hpp"

namespace zyl::ast {

// Writes the same text as Program::write_json.
class ProgramJsonWriter {
public:
    explicit ProgramJsonWriter(void (*put)(const char* bytes, size_t n));
    ~ProgramJsonWriter();
    ProgramJsonWriter(const ProgramJsonWriter&) = delete;
    ProgramJsonWriter& operator=(const ProgramJsonWriter&) = delete;
    void fn(const FnDecl& f);
    // The members after the functions; `rest.fns` is not written.
    void finish(const Program& rest);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zyl::ast
