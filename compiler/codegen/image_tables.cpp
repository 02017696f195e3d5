/*
 * Fills an image's data, imports and trace table. Constants and trap texts go into `img.data`
 * under a symbol, and a symbol already in `img.data_syms` keeps its first entry, so many sites can
 * share one copy. Trap texts come in two steps, made from the module and then stored, with the
 * frame facts filled beforehand. Settling weak imports and writing the call table read lists that
 * code generation grows, `img.imports` and `img.calls`, so both belong after the last addition to
 * them.
 */
#include "codegen/image_tables.hpp"

#include <algorithm>
#include <map>

#include "codegen/const_arith.hpp"
#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/ir/text_layout.hpp"
#include "rules/rules.hpp"

namespace zyl::codegen {

ZYL_COPY_MEMBERS_DEFS(Image)

Image new_image() { return Image{}; }

// Pads with zeros to a multiple of `n`, counted from the start of the buffer; `n` must not be 0.
void align(Bytes& bytes, int64_t n) {
    while (int64_t(bytes.size()) % n != 0) bytes.push_back(0);
}

// Little-endian: 258 goes out as the bytes 2, 1 and six zeros. The unsigned copy keeps the shifts
// well defined for negative values.
void put_u64(Bytes& bytes, int64_t v) {
    uint64_t u = uint64_t(v);
    for (int k = 0; k < 8; ++k) bytes.push_back(uint8_t(u >> (8 * k)));
}

// The text is UTF-8 already; its bytes are the encoding.
Bytes utf8(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The symbol points at the counts word, with the text bytes right behind it and no terminator.
// When the symbol exists, `text` is ignored, so one symbol must stand for one text.
void add_str(Image& img, const std::string& sym, const std::string& text) {
    if (img.data_syms.has(sym)) return;
    align(img.data, 16);
    img.data_syms.set(sym, int64_t(img.data.size()));
    // The text is UTF-8 already: its bytes go in as they are.
    put_u64(img.data, mir::text_counts(int64_t(text.size()), int64_t(text::char_count(text))));
    img.data.insert(img.data.end(), text.begin(), text.end());
}

// Named by bit pattern, not by value, so 0.0 and -0.0 get separate entries although they compare
// equal.
std::string float_sym(double x) { return "d:f" + std::to_string(f64_bits(x)); }

void add_float(Image& img, double x) {
    std::string sym = float_sym(x);
    if (img.data_syms.has(sym)) return;
    align(img.data, 8);
    img.data_syms.set(sym, int64_t(img.data.size()));
    put_u64(img.data, f64_bits(x));
}

bool is_dl_call(const std::string& name) { return name == "dlopen" || name == "dlsym"; }

// Slots are handed out in order of first request and the list only grows here, so a slot number
// already built into code stays valid.
int64_t import_slot(Image& img, const std::string& name) {
    for (size_t k = 0; k < img.imports.size(); ++k)
        if (img.imports[k] == name) return int64_t(k);
    img.imports.push_back(name);
    return int64_t(img.imports.size()) - 1;
}

std::string weak_import_sym(const std::string& name) { return "imp?:" + name; }

// Run this once no more imports can be added: a name imported later would already have been bound
// to the zero word. Rewritten symbols lose the weak prefix, so a second run leaves them alone.
void settle_weak_imports(Image& img) {
    const std::string weak = weak_import_sym("");
    for (Reloc& r : img.relocs) {
        if (!text::starts_with(r.sym, weak)) continue;
        std::string name = r.sym.substr(weak.size());
        if (std::find(img.imports.begin(), img.imports.end(), name) != img.imports.end()) {
            r.sym = "imp:" + name;
            continue;
        }
        // One zero word serves all the absent names, and it is made only when one turns up.
        if (!img.data_syms.has("d:zero")) {
            align(img.data, 8);
            img.data_syms.set("d:zero", int64_t(img.data.size()));
            put_u64(img.data, 0);
        }
        r.sym = "d:zero";
    }
}

namespace {

// A name without an entry counts as taking no parameters.
bool frame_has_params(const Image& img, const std::string& name) { return img.frame_params.get_or(name, 0) != 0; }

}  // namespace

void fill_frame_params(Image& img, const mir::Module& m) {
    if (img.frame_params.empty())
        for (const auto& f : m.funcs)
            if (!img.frame_params.has(f.name)) img.frame_params.set(f.name, f.source_params() ? 1 : 0);
}

void add_texts(Image& img, const TrapTexts& texts) {
    for (const auto& [sym, text] : texts) add_str(img, sym, text);
}

void add_trap_texts(Image& img, const mir::Module& m, int64_t k, const std::string& op) {
    fill_frame_params(img, m);
    add_texts(img, trap_texts(img, m, k, op));
}

TrapTexts trap_texts(const Image& img, const mir::Module& m, int64_t k, const std::string& op) {
    const mir::Site& site = m.sites.at(k);
    int64_t nfiles = int64_t(m.files.size());
    bool in_files = site.file >= 0 && site.file < nfiles;
    // A site whose file index is outside the module's list falls back to the module's own path and
    // lines.
    std::string path = in_files ? m.files[site.file] : m.path;
    const std::vector<std::string>& lines =
        in_files && site.file < int64_t(m.file_lines.size()) ? m.file_lines[site.file] : m.lines;
    // Lines count from 1; a line outside the source gives an empty excerpt text instead of a bad
    // read.
    std::string line_text =
        site.line >= 1 && site.line <= int64_t(lines.size()) ? lines[site.line - 1] : std::string();
    // An unreachable site's head stops at "trap[".
    bool unreachable = site.rule == rules::code(Rule::std_unreachable);
    TrapTexts out;
    out.emplace_back("d:h" + std::to_string(k), mir::trap_head(path, site.line, site.col, unreachable ? "" : site.rule));
    std::string frames;
    const mir::Site* s = &site;
    // Follows the `from` links outward from the site, at most six frames, so a long or circular
    // chain still ends. A negative `from` marks the outermost frame.
    for (int count = 0; count < 6; ++count) {
        bool root = s->file != 0 && s->file >= 0 && s->file < nfiles;
        frames += mir::trap_frame(root ? m.files[s->file] : std::string(), s->line, s->col,
                                  mir::frame_name(s->func, frame_has_params(img, s->func)));
        if (s->from < 0) break;
        s = &m.sites.at(s->from);
    }
    // Head and tail are keyed by site number, but the operand text by its own content, so sites
    // with the same `op` share it once stored.
    out.emplace_back("d:t" + std::to_string(k), mir::excerpt(line_text, site.line, site.col) + frames);
    out.emplace_back("d:o" + op, op);
    return out;
}

namespace {

// Unlike `add_str`, this pads after the text, so the next entry starts on 8 bytes: a 4-byte string
// takes 8 + 4, padded to 16.
void put_text(Bytes& out, const std::string& s) {
    Bytes b = utf8(s);
    put_u64(out, mir::text_counts(int64_t(b.size()), int64_t(text::char_count(s))));
    out.insert(out.end(), b.begin(), b.end());
    align(out, 8);
}

}  // namespace

// Layout from `trace.tab` on: three header words (row count, the table's own code offset, key
// count), two words per call, two per key, then the strings. The rows keep the order of
// `img.calls`.
void add_call_table(Image& img, const mir::Module& m) {
    std::map<std::string, bool> has;
    for (const auto& f : m.funcs) has[f.name] = f.source_params();
    // One key per source file and function named by some row, in order of
    // first use.
    using Key = std::pair<int64_t, std::string>;
    std::vector<Key> keys;
    std::map<Key, int64_t> index;
    std::vector<int64_t> words;
    for (const CallRow& c : img.calls) {
        Key key{mir::pos_file(c.pos), c.func};
        // `emplace` leaves an existing key's index untouched, so a repeated key reuses its number
        // and only a fresh one is appended.
        auto [it, fresh] = index.emplace(key, int64_t(keys.size()));
        if (fresh) keys.push_back(key);
        // Each word packs two 32-bit halves: code offset below line, then column below key index.
        // The low half must fit in 32 bits, or it would spill into the upper one.
        words.push_back(c.off | (mir::pos_line(c.pos) << 32));
        words.push_back(mir::pos_col(c.pos) | (it->second << 32));
    }
    align(img.code, 8);
    int64_t t = int64_t(img.code.size());
    img.funcs.set("trace.tab", t);
    put_u64(img.code, int64_t(img.calls.size()));
    put_u64(img.code, t);
    put_u64(img.code, int64_t(keys.size()));
    for (int64_t w : words) put_u64(img.code, w);
    // String offsets count from the table's start, so the size of all that precedes the strings
    // must be known first. Two calls sharing one key give 24 + 32 + 16 = 72, where the first
    // string begins.
    int64_t base = 24 + 8 * int64_t(words.size()) + 16 * int64_t(keys.size());
    Bytes strs;
    std::vector<int64_t> offs;
    int64_t nfiles = int64_t(m.files.size());
    for (const auto& [file, name] : keys) {
        auto it = has.find(name);
        bool params = it != has.end() && it->second;
        offs.push_back(base + int64_t(strs.size()));
        put_text(strs, mir::frame_name(name, params));
        // The main source (file 0), and a file outside the module's list,
        // which stands for it as well, print no path.
        if (file == 0 || file >= nfiles || file < 0) {
            // 0 can mean "no path" because that offset is the header, where no string can start.
            offs.push_back(0);
        } else {
            offs.push_back(base + int64_t(strs.size()));
            put_text(strs, m.files[file] + ":");
        }
    }
    for (int64_t o : offs) put_u64(img.code, o);
    img.code.insert(img.code.end(), strs.begin(), strs.end());
}

}  // namespace zyl::codegen
