// `zyl lsp`: a language server on standard input and output. It keeps the
// text of every open document and checks, as `zyl check` does (with the open
// documents in place of what is on disk), the program of a document that is
// opened, changed or saved: a module's file is checked as part of the
// program that uses it. Every open document of each program checked gets its
// diagnostics published, with `zyl check`'s spans and texts. It formats a
// document as `zyl fmt` does.
#include "main/cmd_lsp.hpp"

#include <map>
#include <set>

#include "fmt/fmt.hpp"
#include "host/json.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_check.hpp"
#include "pkg/graph.hpp"
#include "report/report.hpp"

namespace zyl::main {

namespace {

// A message whose body is larger than this is refused and skipped.
constexpr int64_t MAX_BODY = int64_t(64) << 20;

struct Reader {
    std::string buf;
    bool ended = false;
    bool fill() {
        if (!ended && !io::read_some(0, buf)) ended = true;
        return !ended;
    }
};

// The next message's body; none at the end of the input. A head without a
// length, or a length past the bound, gives "" (answered as a parse error).
std::optional<std::string> next_message(Reader& r) {
    size_t end;
    while ((end = r.buf.find("\r\n\r\n")) == std::string::npos)
        if (!r.fill()) return std::nullopt;
    std::string head = r.buf.substr(0, end);
    r.buf.erase(0, end + 4);
    int64_t length = -1;
    for (const auto& line : text::split(head, "\r\n")) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = text::trim(line.substr(0, colon));
        for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (key == "content-length") length = num::parse_int(text::trim(line.substr(colon + 1))).value_or(-1);
    }
    if (length < 0 || length > MAX_BODY) return std::string();
    while (int64_t(r.buf.size()) < length)
        if (!r.fill()) return std::nullopt;
    std::string body = r.buf.substr(0, size_t(length));
    r.buf.erase(0, size_t(length));
    return body;
}

void send(const Json& message) {
    std::string body = message.to_text();
    io::write_all(1, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

Json obj(std::vector<JsonMember> ms) { return Json::obj(std::move(ms)); }

void reply(const Json& id, Json result) {
    send(obj({{"jsonrpc", Json::str("2.0")}, {"id", id}, {"result", std::move(result)}}));
}

void reply_error(const Json& id, int64_t code, const std::string& message) {
    send(obj({{"jsonrpc", Json::str("2.0")},
              {"id", id},
              {"error", obj({{"code", Json::num(double(code))}, {"message", Json::str(message)}})}}));
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// file:///a/b%20c.zyl is /a/b c.zyl; other schemes have no path.
std::optional<std::string> uri_path(const std::string& uri) {
    if (!text::starts_with(uri, "file://")) return std::nullopt;
    std::string p = uri.substr(7), out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 2 < p.size() && hex(p[i + 1]) >= 0 && hex(p[i + 2]) >= 0) {
            out += char(hex(p[i + 1]) * 16 + hex(p[i + 2]));
            i += 2;
        } else {
            out += p[i];
        }
    }
    return out;
}

// A buffer may start with a byte-order mark, which `zyl check` skips in a
// file: the check sees the text without it, while the editor counts it as
// the first character of line 0.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

bool has_bom(const std::string& t) { return t.starts_with(BOM); }

std::string without_bom(const std::string& t) { return has_bom(t) ? t.substr(BOM.size()) : t; }

// A column counted in characters (from 1) as UTF-16 units from 0, as the
// protocol counts them.
int64_t units(const std::string& line, int64_t col) {
    int64_t u = 0, k = 0;
    for (char32_t c : text::chars(line)) {
        if (++k >= col) break;
        u += c > 0xFFFF ? 2 : 1;
    }
    return u;
}

Json position(int64_t line, int64_t character) {
    return obj({{"line", Json::num(double(line))}, {"character", Json::num(double(character))}});
}

Json diagnostics_of(const std::string& uri, std::vector<Json> ds) {
    return obj({{"jsonrpc", Json::str("2.0")},
                {"method", Json::str("textDocument/publishDiagnostics")},
                {"params", obj({{"uri", Json::str(uri)}, {"diagnostics", Json::arr(std::move(ds))}})}});
}

// The protocol's form of a diagnostic placed in its file, whose lines are
// `lines` (as checked, so without a byte-order mark; `bom` says the buffer
// has one): the span and the text (message, then help) of `zyl check`.
Json lsp_diag(const report::Placed& p, const std::vector<std::string>& lines, bool bom) {
    auto line_of = [&](int64_t l) { return l >= 1 && l <= int64_t(lines.size()) ? lines[size_t(l - 1)] : std::string(); };
    auto at = [&](ast::Pos q) {
        int64_t line = std::max<int64_t>(q.line - 1, 0);
        return position(line, units(line_of(q.line), q.col) + (bom && line == 0 ? 1 : 0));
    };
    const report::Diag& d = p.diag;
    std::string message = d.message + (d.help ? "\nhelp: " + *d.help : "");
    return obj({{"range", obj({{"start", at(d.pos)}, {"end", at(p.end)}})},
                {"severity", Json::num(d.warning ? 2 : 1)},
                {"code", Json::str(d.rule)},
                {"source", Json::str("zyl")},
                {"message", Json::str(message)}});
}

struct Server {
    std::map<std::string, std::string> open;  // uri -> text
    std::string std_dir;
    bool started = false;  // `initialize` came
    bool shut = false;
    // By program: the files its last check read (absolute paths).
    std::map<std::string, std::set<std::string>> read_by;
    // By open document: its program, found when it is opened, changed or
    // saved (an edit may add or drop the `use` that makes it a module).
    std::map<std::string, std::string> program;

    load::TextMap buffers() const {
        load::TextMap texts;
        for (const auto& [u, t] : open)
            if (auto p = uri_path(u)) texts.set(pkg::canonical(*p), without_bom(t));
        return texts;
    }

    // The absolute paths of the open documents that start with a
    // byte-order mark.
    std::set<std::string> marked() const {
        std::set<std::string> out;
        for (const auto& [u, t] : open)
            if (auto p = uri_path(u); p && has_bom(t)) out.insert(pkg::canonical(*p));
        return out;
    }

    // The program an open document is checked as part of: its own, or the
    // one that uses its module.
    void find_program(const std::string& uri, const load::TextMap& texts) {
        auto path = uri_path(uri);
        if (!path) return;
        auto home = module_home(*path, std_dir, texts, false);
        program[uri] = home ? home->program : pkg::canonical(*path);
    }

    // Checks each program and publishes the diagnostics of its open
    // documents.
    void check(const std::set<std::string>& programs) {
        load::TextMap texts = buffers();
        std::set<std::string> bom = marked();
        std::map<std::string, std::vector<std::string>> docs;  // program -> uris
        for (const auto& [u, prog] : program)
            if (programs.count(prog)) docs[prog].push_back(u);
        for (const auto& [prog, uris] : docs) {
            Found f = find_diags(prog, std_dir, texts, CheckScope{});
            std::map<std::string, std::vector<Json>> out;  // by absolute path
            if (!f.loaded) {
                for (const auto& u : uris)
                    out[pkg::canonical(*uri_path(u))].push_back(
                        obj({{"range", obj({{"start", position(0, 0)}, {"end", position(0, 0)}})},
                             {"severity", Json::num(1)},
                             {"source", Json::str("zyl")},
                             {"message", Json::str(f.error)}}));
            } else {
                const auto& files = f.loaded->program.files;
                std::set<std::string>& read = read_by[prog];
                read.clear();
                for (const auto& file : files)
                    if (load::is_user_file(file.path)) read.insert(pkg::canonical(file.path));
                std::map<int64_t, std::vector<std::string>> lines;  // by file index
                for (const auto& p : report::place(files, f.loaded->texts, f.diags)) {
                    if (size_t(p.file) >= files.size() || !load::is_user_file(files[size_t(p.file)].path)) continue;
                    if (!lines.count(p.file))
                        lines[p.file] = size_t(p.file) < f.loaded->texts.size()
                                            ? text::split(f.loaded->texts[size_t(p.file)], "\n")
                                            : std::vector<std::string>{};
                    std::string abs = pkg::canonical(files[size_t(p.file)].path);
                    out[abs].push_back(lsp_diag(p, lines[p.file], bom.count(abs) > 0));
                }
            }
            for (const auto& u : uris) send(diagnostics_of(u, out[pkg::canonical(*uri_path(u))]));
        }
    }

    // The programs an edit of `uri` (or its opening or closing) bears on:
    // its own and every one whose last check read it.
    std::set<std::string> touched_by(const std::string& uri) const {
        std::set<std::string> progs;
        auto p = uri_path(uri);
        if (!p) return progs;
        std::string abs = pkg::canonical(*p);
        for (const auto& [prog, read] : read_by)
            if (read.count(abs)) progs.insert(prog);
        if (auto at = program.find(uri); at != program.end()) progs.insert(at->second);
        return progs;
    }

    void publish_all() {
        std::set<std::string> progs;
        load::TextMap texts = buffers();
        for (const auto& [u, t] : open) find_program(u, texts);
        for (const auto& [u, prog] : program) progs.insert(prog);
        check(progs);
    }

    // After the text of `uri` changed (or came): its program again, then
    // every program it bears on.
    void edited(const std::string& uri) {
        if (!uri_path(uri)) {
            send(diagnostics_of(uri, {}));
            return;
        }
        std::set<std::string> before = touched_by(uri);
        find_program(uri, buffers());
        std::set<std::string> progs = touched_by(uri);
        progs.insert(before.begin(), before.end());
        check(progs);
        strays(uri);
    }

    // After an edit of `uri`: the other documents checked as part of its
    // program are looked for again, since the edit may have dropped the
    // `use` that reached them; one that is no longer part of it is checked
    // as what it is now.
    void strays(const std::string& uri) {
        auto it = program.find(uri);
        if (it == program.end()) return;
        std::string prog = it->second;
        load::TextMap texts = buffers();
        std::set<std::string> again;
        for (auto& [u, p] : program) {
            if (u == uri || p != prog) continue;
            find_program(u, texts);
            if (p != prog) again.insert(p);
        }
        if (!again.empty()) check(again);
    }

    Json formatting(const std::string& uri) {
        auto it = open.find(uri);
        if (it == open.end()) return Json::arr();
        // The mark stays: the edit replaces the whole buffer, and `zyl fmt`
        // formats the text after it.
        const std::string& text = it->second;
        auto f = fmt::format(without_bom(text));
        if (f.outcome != fmt::Outcome::Ok || f.text == without_bom(text)) return Json::arr();
        if (has_bom(text)) f.text.insert(0, BOM);
        auto lines = text::split(text, "\n");
        int64_t last = int64_t(lines.size()) - 1;
        Json range = obj({{"start", position(0, 0)},
                          {"end", position(last, units(lines.back(), int64_t(text::chars(lines.back()).size()) + 1))}});
        return Json::arr({obj({{"range", range}, {"newText", Json::str(f.text)}})});
    }

    // False once `exit` came.
    bool handle(const Json& m, int& status) {
        std::string method = m.str_of("method").value_or("");
        const Json* id = m.get("id");
        const Json* given = m.get("params");
        Json params = given ? *given : Json::obj();
        const Json* doc = params.get("textDocument");
        std::string uri = doc ? doc->str_of("uri").value_or("") : "";
        // Before `initialize` a request is refused and a notification
        // dropped; after `shutdown` only `exit` is taken.
        if (method != "exit" && ((!started && method != "initialize") || shut)) {
            if (id) reply_error(*id, shut ? -32600 : -32002, shut ? "the server is shut down" : "the server is not initialized");
            return true;
        }
        if (method == "initialize") {
            started = true;
            Json sync = obj({{"openClose", Json::boolean(true)}, {"change", Json::num(1)},
                             {"save", obj({{"includeText", Json::boolean(false)}})}});
            Json caps = obj({{"textDocumentSync", sync}, {"documentFormattingProvider", Json::boolean(true)}});
            if (id) reply(*id, obj({{"capabilities", caps}, {"serverInfo", obj({{"name", Json::str("zyl")}})}}));
        } else if (method == "shutdown") {
            shut = true;
            if (id) reply(*id, Json::null());
        } else if (method == "exit") {
            status = shut ? 0 : 1;
            return false;
        } else if (method == "textDocument/didOpen") {
            if (doc) open[uri] = doc->str_of("text").value_or("");
            edited(uri);
        } else if (method == "textDocument/didChange") {
            // Whole texts only: the server asked for them.
            if (const auto* changes = params.arr_of("contentChanges"))
                for (const auto& c : *changes)
                    if (auto t = c.str_of("text")) open[uri] = *t;
            edited(uri);
        } else if (method == "textDocument/didSave") {
            publish_all();
        } else if (method == "textDocument/didClose") {
            std::set<std::string> progs = touched_by(uri);
            open.erase(uri);
            program.erase(uri);
            send(diagnostics_of(uri, {}));
            // The others now read the file from the disk, which may make a
            // document part of a program again.
            load::TextMap texts = buffers();
            for (auto& [u, prog] : program) {
                std::string was = prog;
                find_program(u, texts);
                if (prog != was) progs.insert(prog);
            }
            check(progs);
        } else if (method == "textDocument/formatting") {
            if (id) reply(*id, formatting(uri));
        } else if (id && !method.empty()) {
            reply_error(*id, -32601, "unknown method " + method);
        }
        return true;
    }
};

}  // namespace

int lsp_command(const std::string& std_dir) {
    Reader r;
    Server s;
    s.std_dir = std_dir;
    int status = 1;
    for (;;) {
        auto body = next_message(r);
        if (!body) return s.shut ? 0 : 1;
        auto doc = parse_json(*body);
        if (!doc || doc->tag != Json::Obj) {
            reply_error(Json::null(), -32700, doc ? "a message is a JSON object" : doc.error().message);
            continue;
        }
        if (!s.handle(*doc, status)) return status;
    }
}

}  // namespace zyl::main
