// `zyl lsp`: a language server on standard input and output. It keeps the
// text of every open document, checks a document as `zyl check` does (with
// the open documents in place of what is on disk) when it is opened,
// changed or saved, and publishes its diagnostics; it formats a document as
// `zyl fmt` does.
#include "main/cmd_lsp.hpp"

#include <map>

#include "fmt/fmt.hpp"
#include "host/json.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_check.hpp"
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

bool word_char(char32_t c) { return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c > 127; }

Json position(int64_t line, int64_t character) {
    return obj({{"line", Json::num(double(line))}, {"character", Json::num(double(character))}});
}

struct Server {
    std::map<std::string, std::string> open;  // uri -> text
    std::string std_dir;
    bool shut = false;

    void publish(const std::string& uri) {
        std::vector<Json> out;
        auto path = uri_path(uri);
        auto it = open.find(uri);
        if (path && it != open.end()) {
            load::TextMap texts;
            for (const auto& [u, t] : open)
                if (auto p = uri_path(u)) texts.set(*p, t);
            Found f = find_diags(*path, std_dir, texts, CheckScope{});
            auto lines = text::split(it->second, "\n");
            auto line_of = [&](int64_t l) { return l >= 1 && l <= int64_t(lines.size()) ? lines[size_t(l - 1)] : std::string(); };
            if (!f.loaded && !f.error.empty())
                out.push_back(obj({{"range", obj({{"start", position(0, 0)}, {"end", position(0, 0)}})},
                                   {"severity", Json::num(1)},
                                   {"source", Json::str("zyl")},
                                   {"message", Json::str(f.error)}}));
            for (const auto& d : f.diags) {
                if (!f.loaded) break;
                auto [file, at] = report::locate(f.loaded->program.files, d.pos);
                if (file != *path) continue;
                std::string l = line_of(at.line);
                // The diagnostic covers the word it points at, or one character.
                auto cs = text::chars(l);
                int64_t end = std::max<int64_t>(at.col, 1);
                while (end - 1 < int64_t(cs.size()) && word_char(cs[size_t(end - 1)])) ++end;
                if (end == at.col) ++end;
                int64_t ln = std::max<int64_t>(at.line - 1, 0);
                std::string message = d.message + (d.help ? "\nhelp: " + *d.help : "");
                out.push_back(obj({{"range", obj({{"start", position(ln, units(l, at.col))},
                                                  {"end", position(ln, units(l, end))}})},
                                   {"severity", Json::num(d.warning ? 2 : 1)},
                                   {"code", Json::str(d.rule)},
                                   {"source", Json::str("zyl")},
                                   {"message", Json::str(message)}}));
            }
        }
        send(obj({{"jsonrpc", Json::str("2.0")},
                  {"method", Json::str("textDocument/publishDiagnostics")},
                  {"params", obj({{"uri", Json::str(uri)}, {"diagnostics", Json::arr(std::move(out))}})}}));
    }

    Json formatting(const std::string& uri) {
        auto it = open.find(uri);
        if (it == open.end()) return Json::arr();
        auto f = fmt::format(it->second);
        if (f.outcome != fmt::Outcome::Ok || f.text == it->second) return Json::arr();
        auto lines = text::split(it->second, "\n");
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
        if (method == "initialize") {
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
            publish(uri);
        } else if (method == "textDocument/didChange") {
            // Whole texts only: the server asked for them.
            if (const auto* changes = params.arr_of("contentChanges"))
                for (const auto& c : *changes)
                    if (auto t = c.str_of("text")) open[uri] = *t;
            publish(uri);
        } else if (method == "textDocument/didSave") {
            for (const auto& [u, t] : open) publish(u);
        } else if (method == "textDocument/didClose") {
            open.erase(uri);
            send(obj({{"jsonrpc", Json::str("2.0")},
                      {"method", Json::str("textDocument/publishDiagnostics")},
                      {"params", obj({{"uri", Json::str(uri)}, {"diagnostics", Json::arr()}})}}));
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
