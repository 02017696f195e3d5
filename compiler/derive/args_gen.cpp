// FromArgs generator: a `parse` that reads a record from command-line words.
#include <set>

#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

namespace {

// A doc comment goes into a string literal of the generated spec. A brace is
// escaped too, or a doc with `{...}` would become an interpolation.
std::string help_text(const std::string& doc) {
    std::string s = text::replace_all(doc, "\n", " ");
    // Backslashes are doubled before the next two steps add their own. In the other order the
    // backslash put before a quote would be doubled too, and the quote would end the literal.
    s = text::replace_all(s, "\\", "\\\\");
    s = text::replace_all(s, "\"", "\\\"");
    return text::replace_all(s, "{", "\\{");
}

std::string q(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

Text derive_from_args(const TypeInfo& t) {
    const std::string fail = " else e\n        return ArgsFailure(why: e.why, usage: e.usage)\n";
    // First letters that no later field may use as its short name. As `h` is in from the start, a
    // field `host` gets an empty short name; of `verbose bool` and a later `version str?`, only
    // the first gets `v`. Positional and rest fields take no letter.
    std::set<std::string> taken = {"h"};
    std::vector<std::string> specs;
    std::string reads;
    for (auto& f : t.fields) {
        const std::string& n = f.name;
        const std::string& ty = f.type_text;
        std::string help = help_text(f.doc);
        std::string first = text::slice(n, 0, 1);
        std::string short_name = taken.count(first) ? "" : first;
        if (ty == "bool") {
            taken.insert(first);
            specs.push_back("args.flag(" + q(n) + ", " + q(short_name) + ", " + q(help) + ")");
            reads += "    v_" + n + " := a.flag(" + q(n) + ")\n";
        } else if (ty == "str?" || ty == "int?" || ty == "float?") {
            taken.insert(first);
            specs.push_back("args.opt(" + q(n) + ", " + q(short_name) + ", " + q(help) + ", \"\")");
            std::string k = ty.substr(0, ty.size() - 1);
            // For `int?` an option that is present is first read through `a.int`, whose failure
            // leaves `parse`, and the result is dropped; the value is then bound from `a.opt_int`.
            // The replacement moves the `return` in the shared tail from 8 to 12 spaces, since it
            // sits inside the `if` here.
            if (k != "str")
                reads += "    if a.has(" + q(n) + ")\n        _ := a." + k + "(" + q(n) + ")" +
                         text::replace_all(fail, "\n    ", "\n        ");
            reads += "    v_" + n + " := a." + (k == "str" ? std::string("opt") : "opt_" + k) + "(" + q(n) + ")\n";
        } else if (ty == "List[str]") {
            specs.push_back("args.rest(" + q(n) + ", " + q(help) + ")");
            reads += "    v_" + n + " := a.rest\n";
        } else if (ty == "str") {
            specs.push_back("args.pos(" + q(n) + ", " + q(help) + ")");
            reads += "    v_" + n + " := a.get(" + q(n) + ")\n";
        } else if (ty == "int" || ty == "float") {
            specs.push_back("args.pos(" + q(n) + ", " + q(help) + ")");
            reads += "    v_" + n + " := a." + ty + "(" + q(n) + ")" + fail;
        } else {
            return err(DeriveError{"field `" + n + "` has the type `" + ty +
                                   "`; FromArgs reads `bool`, `str`, `int`, `float`, `str?`, `int?`, `float?` "
                                   "and `List[str]`"});
        }
    }
    if (t.kind != TypeKind::Struct)
        return err(DeriveError{"`FromArgs` needs a struct; `" + t.name + "` is an enum"});
    std::vector<std::string> args;
    for (auto& f : t.fields) args.push_back(f.name + ": v_" + f.name);
    // The text is put together last because the specs of all fields go into the one `args.parse`
    // call, which must come before the reads of `a`. For a struct `Opts` with `port int` the spec
    // is `args.pos("port", ...)`, the read is `v_port := a.int("port") else e`, and the last line
    // is `Opts(port: v_port)`.
    return "fn parse(name str, about str, words List[str]) Self ! ArgsFailure\n" +
           std::string("    a := args.parse(name, about, [") + text::join(specs, ", ") + "], words)" + fail + reads +
           "    " + t.name + "(" + text::join(args, ", ") + ")\n";
}

}  // namespace zyl::derive
