// The error-paths report: where errors and absent values flow in each
// failable function of the root file.
#include <algorithm>

#include "api/commands.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::api {


// Checks one file and prints a JSON object listing its top-level functions that can fail or have
// recorded error flows, each with its flow points in source order. The index into `prog.fns` ties
// together the flow records, the `fails` map and `fn_ids`, so functions may be skipped but not
// renumbered. The report is JSON with or without `--json`, which is only handed on to
// checked_model. A usage error returns 2, a failed check the status from reported, and a printed
// report 0.
int errors_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    bool json = false;
    std::vector<std::string> files;
    for (const auto& a : args) {
        if (a == "--json") json = true;
        if (!text::starts_with(a, "--")) files.push_back(a);
    }
    if (files.size() != 1) {
        io::eprint("usage: zyl check --errors [--json] FILE");
        return 2;
    }
    auto m = checked_model(files[0], std_dir, show_gaps, json, false, true);
    if (!m) return int(reported(m.error()));
    const auto& prog = m->loaded.program;
    auto model = new_api(prog, facts_of(m->analysis));
    const auto& flows = m->analysis.error_flows;
    std::vector<J> fns;
    for (size_t i = 0; i < prog.fns.size(); ++i) {
        const auto& f = prog.fns[i];
        if (f.within.kind() != ast::Within::Kind::TopLevel || f.pos.line > FILE_LINES) continue;
        std::vector<const check::ErrorFlow*> recs;
        for (const auto& r : flows)
            if (r.fn == int64_t(i)) recs.push_back(&r);
        auto entry = model.facts.fails.find(int64_t(i));
        bool fails = entry != model.facts.fails.end();
        // A function with flows but no error set is still reported, just without `fails_with`.
        if (!fails && recs.empty()) continue;
        std::stable_sort(recs.begin(), recs.end(), [](const check::ErrorFlow* a, const check::ErrorFlow* b) {
            return a->pos.line * 100000 + a->pos.col < b->pos.line * 100000 + b->pos.col;
        });
        std::vector<J> paths;
        for (const auto* r : recs) {
            std::vector<Kv> p{kv("line", J::integer(r->pos.line)), kv("col", J::integer(r->pos.col)),
                              kv("kind", J::str(r->kind))};
            if (!r->form.empty()) p.push_back(kv("how", J::str(r->form)));
            if (!r->callee.empty()) p.push_back(kv("call", J::str(r->callee)));
            p.push_back(kv("errors", strs(r->errors)));
            if (r->with_context) p.push_back(kv("context", J::boolean(true)));
            paths.push_back(J::obj(std::move(p)));
        }
        std::vector<Kv> o{kv("id", J::str(model.fn_ids[i])), kv("name", J::str(f.name)),
                          kv("line", J::integer(f.pos.line))};
        if (fails) o.push_back(kv("fails_with", strs(entry->second)));
        o.push_back(kv("paths", J::arr(std::move(paths))));
        fns.push_back(J::obj(std::move(o)));
    }
    io::print(write_json(J::obj({kv("api", J::integer(1)), kv("file", J::str(files[0])), kv("functions", J::arr(std::move(fns)))}),
                         false, 0));
    return 0;
}

}  // namespace zyl::api
