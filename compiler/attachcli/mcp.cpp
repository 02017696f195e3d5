// The MCP bridge: JSON-RPC 2.0 requests, one per line of standard input,
// answered one line each on standard output.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "attachcli/attachcli.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::attachcli {

namespace {

// The longest request line taken in; a longer one is answered as a
// malformed line and skipped up to its line end.
constexpr size_t MAX_REQUEST_BYTES = size_t(64) << 20;

// Bytes read past the line just returned stay in `buf` for the next call, so one reader must serve
// the whole input. `ended` is never reset.
struct LineReader {
    std::string buf;
    bool ended = false;
};

// The next line of standard input without its line end; none once the input
// has ended. `too_long` is set for a line over the bound (its text dropped).
std::optional<std::string> next_line(LineReader& r, bool& too_long) {
    too_long = false;
    bool skipping = false;
    for (;;) {
        size_t nl = r.buf.find('\n');
        if (nl != std::string::npos) {
            // While skipping, what stands before the line end is the tail of an over-long line, so
            // it is dropped; the lines behind it stay in `buf`.
            std::string line = skipping ? std::string() : r.buf.substr(0, nl);
            r.buf.erase(0, nl + 1);
            if (skipping) too_long = true;
            return line;
        }
        // Reached only when `buf` holds no line end, which keeps an endless line from growing it
        // without limit. A line that crosses the bound in the same read that brings its end is
        // still returned whole.
        if (r.buf.size() > MAX_REQUEST_BYTES) {
            skipping = true;
            r.buf.clear();
        }
        if (r.ended) {
            if (skipping) {
                too_long = true;
                return std::string();
            }
            // A last line without a line end is still returned; the call after it finds `buf`
            // empty and reports the end.
            if (r.buf.empty()) return std::nullopt;
            std::string line = std::move(r.buf);
            r.buf.clear();
            return line;
        }
        if (!io::read_some(0, r.buf)) r.ended = true;
    }
}

Json member_obj(std::vector<JsonMember> ms) { return Json::obj(std::move(ms)); }

// Type names other than these three become "string". app_tools() also puts the app's own type name
// in the description, so the client still sees it.
const char* schema_type(const std::string& t) {
    if (t == "int") return "integer";
    if (t == "float") return "number";
    if (t == "bool") return "boolean";
    return "string";
}

}  // namespace

// Reads the file anew at each call, from the current directory when no toolchain root is known. An
// unreadable file gives "unknown", an empty one "".
std::string version() {
    std::string root = env::toolchain_root().value_or(".");
    auto t = fs::read_text(root + "/tools/release/VERSION");
    if (!t) return "unknown";
    auto ls = text::lines(*t);
    return ls.empty() ? "" : text::trim(ls[0]);
}

// The id goes back as the JSON value it came as, so a numeric id stays a number and a string id
// stays a string.
std::string reply(const Json& id, Json result) {
    return member_obj({{"jsonrpc", Json::str("2.0")}, {"id", id}, {"result", std::move(result)}}).to_text();
}

std::string reply_error(const Json& id, int64_t code, const std::string& message) {
    Json e = member_obj({{"code", Json::num(double(code))}, {"message", Json::str(message)}});
    return member_obj({{"jsonrpc", Json::str("2.0")}, {"id", id}, {"error", std::move(e)}}).to_text();
}

// An empty description is left out of the schema instead of being written as "".
JsonMember prop(const std::string& name, const std::string& type, const std::string& description) {
    Json p = member_obj({{"type", Json::str(type)}});
    if (!description.empty()) p.add("description", Json::str(description));
    return JsonMember{name, std::move(p)};
}

// `required` is written even when it is empty, and its names must be among the keys of `props` for
// the schema to make sense.
Json tool(const std::string& name, const std::string& description, std::vector<JsonMember> props,
          const std::vector<std::string>& required) {
    std::vector<Json> req;
    for (const std::string& r : required) req.push_back(Json::str(r));
    Json schema = member_obj({{"type", Json::str("object")},
                              {"properties", Json::obj(std::move(props))},
                              {"required", Json::arr(std::move(req))}});
    return member_obj({{"name", Json::str(name)}, {"description", Json::str(description)}, {"inputSchema", schema}});
}

// A tool that fails still gets a normal JSON-RPC result with `isError` set; reply_error() is for
// requests that are themselves wrong.
Json text_result(const std::string& text, bool is_error) {
    Json item = member_obj({{"type", Json::str("text")}, {"text", Json::str(text)}});
    return member_obj({{"content", Json::arr({item})}, {"isError", Json::boolean(is_error)}});
}

// These names are matched again in request_for(). A tool added here but not there would be sent to
// the app as a call of one of its own tools.
std::vector<Json> mcp_tools() {
    return {
        tool("app_observe",
             "The app's @observe values as JSON; `names` (comma-separated) limits them, `since` gives only those "
             "changed after that revision.",
             {prop("names", "string", ""), prop("since", "integer", "")}, {}),
        tool("app_screen",
             "What the app shows: find by role, color or text; what is at x,y; or describe the region x,y,w,h. Most "
             "important first, within `budget` tokens.",
             {prop("role", "string", "button, field, label, ..."), prop("color", "string", "a palette name such as red"),
              prop("text", "string", ""), prop("x", "number", ""), prop("y", "number", ""), prop("w", "number", ""),
              prop("h", "number", ""), prop("budget", "integer", "")},
             {}),
        tool("app_input",
             "Do what a person does at the window: kind press, edit, submit, toggle, click, scroll or key, on control "
             "`id` (its own id or the #N app_screen shows). Needs the app started with `zyl run --attach-input`.",
             {prop("kind", "string", ""), prop("id", "string", ""), prop("text", "string", ""), prop("x", "number", ""),
              prop("y", "number", ""), prop("dx", "number", ""), prop("dy", "number", "")},
             {"kind"}),
    };
}

// Asks the running app for its own tools at each call. Each failure on the way, from no app to an
// unreadable answer, returns an empty list, so that tools/list can still offer the built-in ones.
std::vector<Json> app_tools(int64_t port) {
    std::vector<Json> out;
    auto app = pick(running(), port);
    if (!app) return out;
    auto got = connect(*app, "{\"v\":1,\"q\":\"tools\",\"token\":" + json_quote(app->token) + "}");
    if (!got) return out;
    auto doc = parse_json(*got);
    if (!doc) return out;
    const std::vector<Json>* tools = doc->arr_of("tools");
    if (!tools) return out;
    for (const Json& t : *tools) {
        auto name = t.str_of("name");
        if (!name) continue;
        std::vector<JsonMember> props;
        std::vector<std::string> required;
        if (const std::vector<Json>* ps = t.arr_of("params")) {
            for (const Json& p : *ps) {
                auto pn = p.str_of("name");
                if (!pn) continue;
                std::string type = p.str_of("type").value_or("str");
                // A parameter `n` of type `int` becomes property "n" of type "integer" with the
                // description "int". A missing type counts as "str".
                props.push_back(prop(*pn, schema_type(type), type));
                // Each named parameter is required; nothing read here marks one as optional.
                required.push_back(*pn);
            }
        }
        std::string doc_text = t.str_of("doc").value_or("");
        std::string result = t.str_of("result").value_or("");
        // The trim matters when there is no doc: "" with result "int" would otherwise give "
        // Returns int." with a leading blank.
        if (!result.empty()) doc_text = text::trim(doc_text + " Returns " + result + ".");
        out.push_back(tool(*name, doc_text, std::move(props), required));
    }
    return out;
}

// Builds the app's request from a tool call, without the token, which mcp_call() adds once it has
// picked the app.
std::vector<JsonMember> request_for(const std::string& name, const Json& args) {
    std::vector<JsonMember> m{{"v", Json::num(1)}};
    if (name == "app_observe") {
        m.push_back({"q", Json::str("observe")});
        if (auto names = args.str_of("names")) {
            std::vector<Json> pieces;
            // "a, b" is sent as the list ["a","b"]; the trim drops the blank after the comma.
            for (const std::string& p : text::split(*names, ",")) pieces.push_back(Json::str(text::trim(p)));
            m.push_back({"names", Json::arr(std::move(pieces))});
        }
        if (auto since = args.num_of("since")) m.push_back({"since", Json::num(*since)});
        return m;
    }
    if (name == "app_screen" || name == "app_input") {
        m.push_back({"q", Json::str(name == "app_screen" ? "screen" : "input")});
        // Arguments are copied to the top level of the request, so the three keys the bridge sets
        // itself are held back; otherwise an argument could stand beside the real version, query
        // or token. Arguments that are not an object add nothing.
        if (const std::vector<JsonMember>* ms = args.as_obj())
            for (const JsonMember& a : *ms)
                if (a.key != "v" && a.key != "q" && a.key != "token") m.push_back(a);
        return m;
    }
    // Any other name is taken as one of the app's own tools. Its arguments stay nested under
    // "args", so they can't clash with the request's own keys.
    m.push_back({"q", Json::str("call")});
    m.push_back({"name", Json::str(name)});
    m.push_back({"args", args});
    return m;
}

// Picks the app afresh for each call, so an app restarted since the last one can be found.
// Failures come back as error results, not as JSON-RPC errors.
Json mcp_call(const Json& params, int64_t port) {
    std::string name = params.str_of("name").value_or("");
    const Json* given = params.get("arguments");
    Json args = given ? *given : Json::obj();
    auto app = pick(running(), port);
    if (!app)
        return text_result("no running app publishes an attach socket; a program publishes one with std.attach's `attach.publish()`", true);
    Json request = Json::obj(request_for(name, args));
    request.add("token", Json::str(app->token));
    auto got = connect(*app, request.to_text());
    if (got) {
        auto doc = parse_json(*got);
        // The app's answer is passed on word for word and parsed only to set the flag: text that
        // is not JSON, or an object with an "error" member, counts as failed.
        bool failed = !doc || (doc->tag == Json::Obj && doc->get("error") != nullptr);
        return text_result(*got, failed);
    }
    // Input may close the app before it answers, for example a press on a quit button. If the
    // connection was made and the app is now gone, that is reported as success:
    // {"v":1,"applied":"press","exited":true}.
    if (name == "app_input" && got.error().connected && gone(*app)) {
        Json made = member_obj(
            {{"v", Json::num(1)}, {"applied", Json::str(args.str_of("kind").value_or(""))}, {"exited", Json::boolean(true)}});
        return text_result(made.to_text(), false);
    }
    return text_result(got.error().message, true);
}

namespace {

// What one request line asks for: a response now, a call to make, or the
// cancelling of a call under way.
struct Taken {
    std::string answer;                 // "" for none
    // Kept beside `call` because the reply is built only after the call has ended.
    Json id = Json::null();
    std::optional<Json> call;           // the params of a tools/call to make
    std::optional<std::string> cancel;  // the id, as JSON text, of the call to cancel
};

// Asks the server for its tools at each check, so the answer follows a list that changes while the
// server runs.
bool lists_tool(const McpServer& server, const std::string& name) {
    for (const Json& t : server.tools())
        if (t.str_of("name") == name) return true;
    return false;
}

// The protocol versions this server speaks; a client that asks for another
// is answered with the last, which it may take or leave.
const char* const VERSIONS[] = {"2024-11-05", "2025-03-26", "2025-06-18"};

// An asked version of "2024-11-05" comes back as it is, an unknown one as "2025-06-18". The newest
// must stay last in the table.
std::string version_for(const std::string& asked) {
    for (const char* v : VERSIONS)
        if (asked == v) return asked;
    return VERSIONS[std::size(VERSIONS) - 1];
}

// Sorts one request without making its call. A request with an id yields either an answer or a
// call; one without an id yields at most a cancel. `doc` must not be null.
Taken take_one(const Json* doc, const McpServer& server) {
    Taken t;
    if (doc->tag != Json::Obj) {
        t.answer = reply_error(Json::null(), -32600, "a request is a JSON object");
        return t;
    }
    const Json* given = doc->get("params");
    Json params = given ? *given : Json::obj();
    std::string method = doc->str_of("method").value_or("");
    const Json* id_at = doc->get("id");
    // Without an id this is a notification, which JSON-RPC leaves unanswered. Even a tools/call is
    // dropped here, since there would be nobody to reply to.
    if (!id_at) {
        if (method == "notifications/cancelled")
            if (const Json* of = params.get("requestId")) t.cancel = of->to_text();
        return t;
    }
    t.id = *id_at;
    const Json& id = t.id;
    if (method == "initialize") {
        std::string pv = version_for(params.str_of("protocolVersion").value_or("2025-03-26"));
        Json caps = member_obj({{"tools", Json::obj()}});
        Json info = member_obj({{"name", Json::str(server.name)}, {"version", Json::str(version())}});
        t.answer =
            reply(id, member_obj({{"protocolVersion", Json::str(pv)}, {"capabilities", caps}, {"serverInfo", info}}));
    } else if (method == "ping") {
        t.answer = reply(id, Json::obj());
    } else if (method == "tools/list") {
        t.answer = reply(id, member_obj({{"tools", Json::arr(server.tools())}}));
    } else if (method == "tools/call") {
        auto name = params.str_of("name");
        // Checked before a call is handed out, so a bad name is a protocol error and never reaches
        // the server's `call`.
        if (!name || name->empty())
            t.answer = reply_error(id, -32602, "tools/call needs `name`");
        else if (server.listed_only && !lists_tool(server, *name))
            t.answer = reply_error(id, -32602, "unknown tool " + *name + " (tools/list lists them)");
        else
            t.call = std::move(params);
    } else {
        t.answer = reply_error(id, -32601, "unknown method " + method);
    }
    return t;
}

// A single tools/call is returned for the caller to make, while the calls of a batch are made
// here. A blank line leaves all of it empty, so nothing is written.
Taken take(const std::string& line, const McpServer& server) {
    Taken t;
    if (text::trim(line).empty()) return t;
    auto doc = parse_json(line);
    if (!doc) {
        t.answer = reply_error(Json::null(), -32700, doc.error().message);
        return t;
    }
    if (doc->tag != Json::Arr) return take_one(&*doc, server);
    // A batch is answered with one array of the answers of its requests,
    // in order, once its calls have ended; its notifications answer
    // nothing, and a batch of notifications only, nothing at all.
    if (doc->items.empty()) {
        t.answer = reply_error(Json::null(), -32600, "a batch holds at least one request");
        return t;
    }
    std::string answers;
    for (const Json& item : doc->items) {
        Taken one = take_one(&item, server);
        if (one.cancel) t.cancel = one.cancel;
        // Batch calls run one after another on this thread, with -1 in place of a cancel
        // descriptor, since the array can be sent only when it is complete. A ping, a notification
        // and a call give two answers, "[A,B]".
        std::string a = one.call ? reply(one.id, server.call(*one.call, -1)) : one.answer;
        if (!a.empty()) answers += (answers.empty() ? "" : ",") + a;
    }
    if (!answers.empty()) t.answer = "[" + answers + "]";
    return t;
}

// An empty string means that no response is due. Callers hold Calls::lock, which keeps the lines
// of different threads apart.
void write_line(const std::string& out) {
    // One write per response, straight to the descriptor: the client has
    // the whole line before the next read blocks.
    if (!out.empty()) io::write_all(1, out + "\n");
}

// The calls under way of a concurrent server, each with the pipe that
// cancels it. Responses are written one at a time.
struct Calls {
    // Guards the map, the counter, the `cancelled` flags and the writing of responses.
    std::mutex lock;
    struct Running {
        int cancel_in = -1;  // written to cancel
        bool cancelled = false;
    };
    std::map<std::string, std::shared_ptr<Running>> by_id;
    // Counts threads, not map entries: a repeated id replaces its entry while the earlier call
    // still runs.
    int64_t under_way = 0;
    std::condition_variable ended;

    // Runs the call on a detached thread that uses `this` and `server` by reference, so both must
    // outlive it; finish() sees to that.
    void start(const McpServer& server, const Json& id, Json params) {
        int fds[2];
        // Without a pipe the call can't be cancelled, but it is still made, on the calling thread.
        // O_CLOEXEC keeps programs started meanwhile from inheriting the pipe's ends.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            std::lock_guard<std::mutex> g(lock);
            write_line(reply(id, server.call(params, -1)));
            return;
        }
        auto run = std::make_shared<Running>();
        run->cancel_in = fds[1];
        std::string key = id.to_text();
        {
            std::lock_guard<std::mutex> g(lock);
            // Entered before the thread starts, so that a cancel on the very next line finds the
            // call and finish() counts it.
            by_id[key] = run;
            ++under_way;
        }
        std::thread([this, &server, id, params = std::move(params), run, key, out = fds[0]] {
            // `out` is the pipe's read end, which has a byte to read once the call is cancelled.
            // The lock is not held here, so other calls and answers go on.
            Json result = server.call(params, out);
            std::lock_guard<std::mutex> g(lock);
            if (!run->cancelled) write_line(reply(id, std::move(result)));
            auto at = by_id.find(key);
            // Erases the entry only if it is still this call's own, as a later call may have
            // reused the id.
            if (at != by_id.end() && at->second == run) by_id.erase(at);
            ::close(out);
            ::close(run->cancel_in);
            --under_way;
            // Notified under the lock, so finish() can't return and let this object be destroyed
            // while `ended` is in use. The closes above are under it too, so cancel() can't write
            // to a closed descriptor.
            ended.notify_all();
        }).detach();
    }

    // An unknown or finished id is ignored, and so is a second cancel, so at most one byte enters
    // a pipe. A call that has its result but still waits for the lock loses its response too.
    void cancel(const std::string& key) {
        std::lock_guard<std::mutex> g(lock);
        auto at = by_id.find(key);
        if (at == by_id.end() || at->second->cancelled) return;
        at->second->cancelled = true;
        (void)!::write(at->second->cancel_in, "x", 1);
    }

    void answer(const std::string& out) {
        std::lock_guard<std::mutex> g(lock);
        write_line(out);
    }

    // Must run before this object goes away. The count is tested before waiting, so calls that
    // ended earlier don't leave it stuck.
    void finish() {
        std::unique_lock<std::mutex> g(lock);
        ended.wait(g, [this] { return under_way == 0; });
    }
};

}  // namespace

// Handles one line to its end and returns "" when nothing is due. A cancel is ignored, because no
// call outlasts this function.
std::string mcp_answer(const std::string& line, const McpServer& server) {
    Taken t = take(line, server);
    if (t.call) return reply(t.id, server.call(*t.call, -1));
    return t.answer;
}

int mcp_loop(const McpServer& server) {
    LineReader r;
    Calls calls;
    for (;;) {
        bool too_long = false;
        auto line = next_line(r, too_long);
        if (!line) break;
        if (too_long) {
            // The id went with the dropped text, so the error carries a null one; the loop then
            // goes on with the next line.
            calls.answer(reply_error(Json::null(), -32700,
                                     "the line is longer than " + std::to_string(MAX_REQUEST_BYTES) + " bytes"));
            continue;
        }
        Taken t = take(*line, server);
        // A server that isn't concurrent ends each call before it reads the next line, so there
        // would be nothing left to cancel.
        if (t.cancel && server.concurrent) calls.cancel(*t.cancel);
        if (t.call && server.concurrent)
            calls.start(server, t.id, std::move(*t.call));
        else if (t.call)
            calls.answer(reply(t.id, server.call(*t.call, -1)));
        else
            calls.answer(t.answer);
    }
    // The calls under way are answered before the server ends.
    calls.finish();
    return 0;
}

// The built-in tools come first, then the app's, fetched each time the list is asked for. `port`
// is captured by value because the functions outlive this one. The cancel descriptor is ignored.
static McpServer attach_server(int64_t port) {
    return McpServer{"zyl-attach",
                     [port] {
                         std::vector<Json> tools = mcp_tools();
                         for (Json& t : app_tools(port)) tools.push_back(std::move(t));
                         return tools;
                     },
                     [port](const Json& params, int) { return mcp_call(params, port); }};
}

std::string mcp_handle(const std::string& line, int64_t port) { return mcp_answer(line, attach_server(port)); }

// The temporary server lives until mcp_loop() returns, and that waits for the calls that refer to
// it.
int mcp_serve(int64_t port) { return mcp_loop(attach_server(port)); }

}  // namespace zyl::attachcli
