#pragma once
// Built-in derive generators and the dispatch of derive requests. Every
// function is pure: it reads the syntax tree or a TypeInfo and gives text.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "derive/types.hpp"
#include "host/omap.hpp"
#include "host/result.hpp"
#include "host/stop.hpp"

namespace zyl::derive {

using Text = Result<std::string, DeriveError>;
using Lines = Result<std::vector<std::string>, DeriveError>;

// JSON: `fn to_json(self) Json` and `fn from_json(j Json) Self ! JsonError`.
Text derive_to_json(const TypeInfo& t);
Text derive_from_json(const TypeInfo& t);
std::string json_members(const std::vector<FieldInfo>& fields, const std::string& prefix,
                         const std::string& indent, const std::string& first);
std::string json_write(const std::string& type_text, const std::string& e, int64_t depth);
Text json_fields(const std::vector<FieldInfo>& fields, const std::string& indent);
Text json_read(const std::string& type_text, const std::string& src, const std::string& dest,
               const std::string& path, const std::string& indent);
Text json_optional(const std::string& inner, const std::string& src, const std::string& dest,
                   const std::string& path, const std::string& indent);
std::optional<std::vector<std::string>> json_tuple_parts(const std::string& type_text);
// The readers of a record straight from JSON text (`T.json_direct(text)`,
// `T.json_direct_list(text)`), placed beside a derived `from_json`; empty
// for a type they can't read.
std::string json_direct_readers(const TypeInfo& t);

// Default and FromArgs.
std::string default_of(const std::string& type_text);
Text derive_default(const TypeInfo& t);
Text default_text(const TypeInfo& t, const std::vector<std::string>& skip);
Text derive_from_args(const TypeInfo& t);

// Observe.
struct ToolFn {
    std::string name;
    std::string doc;
    std::vector<std::string> params;
    std::vector<std::string> types;
    std::string ret;
    bool fails = false;
};
struct ObserveFacts {
    std::vector<std::string> observed;
    OrderedMap<std::string, std::vector<std::string>> enums;
    std::vector<ToolFn> tools;
};
ObserveFacts observe_facts(const std::vector<ast::Program>& programs, const std::string& name);
Text derive_observe(const TypeInfo& ti, const ObserveFacts& facts);
Lines value_lines(const std::string& ty, const std::string& expr, const std::string& var,
                  const ObserveFacts& facts, int64_t n, const std::string& pad);
Lines tool_lines(const ObserveFacts& facts);
Lines arg_lines(const std::string& tool, const std::string& param, const std::string& ty,
                const std::string& var, const ObserveFacts& facts);
std::optional<std::string> list_inner(const std::string& type_text);

// Type descriptions.
std::string last(const std::string& name);
// Whether the last dot-separated piece of name is want, without a copy.
bool last_is(const std::string& name, const std::string& want);
std::string show_type(const ast::TypeRef& t);
// Drops "MODULE." where it starts a name (not inside a longer name).
std::string unqualify(const std::string& text, const std::string& module);
std::vector<FieldInfo> field_infos(const ast::Program& program, const std::vector<ast::Field>& fields,
                                   const std::string& module);
// One field, whether its line is public already known.
FieldInfo field_info(const ast::Field& f, const std::string& module, bool public_);
std::optional<TypeInfo> type_info(const std::vector<std::string>& modules,
                                  const std::vector<ast::Program>& progs, const std::string& name,
                                  const std::string& module);
bool declares_fn(const std::vector<std::string>& modules, const std::vector<ast::Program>& progs,
                 const std::string& module, const std::string& name);
std::vector<std::string> defaulted_fields(const std::vector<ast::Program>& progs, const std::string& name);
// The same in one program; none when it declares no such struct.
std::optional<std::vector<std::string>> defaulted_fields(const ast::Program& p, const std::string& name);

// Source text of a TypeInfo for generators that run as programs.
std::string str_literal(const std::string& text);
std::string list_literal(const std::vector<std::string>& items, const std::string& elem_type);
std::string info_text(const TypeInfo& t);

// Long generated lines that are one call, one argument a line.
std::string wrap_calls(const std::string& text);
std::vector<std::string> wrap_call(const std::string& line);

// Dispatch over parsed programs; modules[k] is the module of progs[k].
std::vector<BuiltinJob> expand(const std::vector<std::string>& modules, const std::vector<ast::Program>& progs);
std::vector<UserJob> user_jobs(const std::vector<std::string>& modules, const std::vector<ast::Program>& progs);

// A loaded program split by module (root module first, then in file
// order), as `user_jobs` takes it; the prelude counts as the root module.
struct ModulePrograms {
    std::vector<std::string> modules;
    std::vector<ast::Program> progs;
};
ModulePrograms by_module(const ast::Program& loaded);
// The user derive jobs of a loaded program, in job order; the built-in
// generators are left out.
std::vector<UserJob> user_derive_jobs(const ast::Program& loaded);
// Running user generators needs the native build, which sits above this
// module: the driver installs the runner. Given the loaded program, the
// texts of its files, its path and the jobs, it gives one text per job, in
// order: the generated text, "@@err " and the generator's message, or "@@fx "
// and the effects of a generator that isn't pure; fewer texts only when the
// run stopped short. A failure that ends the command comes back as a Stop.
using GeneratorRunner = std::function<Stopping<std::vector<std::string>>(
    const ast::Program&, const std::vector<std::string>&, const std::string&, const std::vector<UserJob>&)>;
void set_generator_runner(GeneratorRunner run);
// The map of user generator outputs for a second load, by job label. Without
// a runner each job maps to an error saying that generators can't run here.
Stopping<OrderedMap<std::string, std::string>> user_derive_texts(const ast::Program& loaded,
                                                                 const std::vector<std::string>& texts,
                                                                 const std::string& path);
// "`Trait` can't be derived for `Type`" of a job label "Type.Trait".
std::string derive_failure(const std::string& label);

}  // namespace zyl::derive
