// The outline of a whole package: every file's declarations, with lines
// made relative to their own file.
#include "api/commands.hpp"
#include "api/refs.hpp"
#include "doc/docs.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::api {


int64_t pkg_file_at(const ast::Program& prog, int64_t line) {
    if (line >= PRELUDE_BASE) return -1;
    int64_t at = -1;
    for (size_t k = 0; k < prog.files.size(); ++k)
        if (prog.files[k].base < line) at = int64_t(k);
    return at;
}

Item pkg_shift(const Item& item, int64_t base) {
    Item out = item;
    out.line = item.line > base ? item.line - base : 0;
    for (auto& g : out.groups)
        for (auto& m : g.items) m = pkg_shift(m, base);
    return out;
}

std::string package_outline(const ast::Program& prog, const Facts& facts, const std::string& dir, int form,
                            bool symbols) {
    auto model = new_api_of(prog, facts);
    std::vector<Item> items;
    for (const auto& it : model.items()) {
        int64_t at = pkg_file_at(prog, it.line);
        // Prelude items belong to no file here; they keep their line and get no module or file
        // member.
        if (at < 0) {
            items.push_back(it);
            continue;
        }
        const auto& f = prog.files[size_t(at)];
        Item local = pkg_shift(it, f.base);
        local.extra.push_back(kv("module", J::str(f.module)));
        local.extra.push_back(kv("file", J::str(f.path)));
        items.push_back(std::move(local));
    }
    // Form 2 is plain text with a heading where the file changes; form 1 is indented JSON, and
    // other values give compact JSON.
    if (form == 2) {
        std::vector<std::string> lines;
        std::string current;
        for (const auto& it : items) {
            std::string file = entry_text(it, "file").value_or("");
            if (file != current) {
                lines.push_back("# " + file);
                current = file;
            }
            it.text(0, lines);
        }
        if (lines.empty()) return "";
        return text::join(lines, "\n") + "\n";
    }
    std::vector<J> xs;
    for (const auto& it : items) xs.push_back(it.json());
    std::vector<Kv> m{kv("api", J::integer(1)), kv("package", J::str(dir)), kv("items", J::arr(std::move(xs)))};
    if (symbols) {
        std::vector<J> refs;
        for (const auto& r : references(prog, facts.resolved, facts.indirect, false)) {
            int64_t at = pkg_file_at(prog, r.line);
            int64_t line = at >= 0 ? r.line - prog.files[size_t(at)].base : r.line;
            std::string file = at >= 0 ? prog.files[size_t(at)].path : "";
            refs.push_back(J::obj({kv("id", J::str(r.id)), kv("line", J::integer(line)), kv("col", J::integer(r.col)),
                                   kv("file", J::str(file))}));
        }
        m.push_back(kv("references", J::arr(std::move(refs))));
    }
    return write_json(J::obj(std::move(m)), form == 1, 0) + "\n";
}

int package_command(const std::string& dir, int form, const std::string& std_dir, bool show_gaps, bool symbols) {
    auto m = checked_model(dir, std_dir, show_gaps, false, false, true);
    if (!m) return int(reported(m.error()));
    doc::DocMap docs;
    for (size_t k = 0; k < m->loaded.program.files.size() && k < m->loaded.texts.size(); ++k) {
        const auto& f = m->loaded.program.files[k];
        if (!text::ends_with(f.path, ".zyl")) continue;
        for (const auto& [line, d] : doc::by_line(m->loaded.texts[k])) docs[f.base + line] = d;
    }
    auto prog = doc::attach_lines(m->loaded.program, docs);
    std::string out = package_outline(prog, facts_of(m->analysis), dir, form, symbols);
    if (!out.empty()) {
        if (text::ends_with(out, "\n")) out.pop_back();
        io::print(out);
    }
    return 0;
}

}  // namespace zyl::api
