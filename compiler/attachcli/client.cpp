// The attach client: discovery files, the choice of a program, one exchange
// over TCP and the command line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "attachcli/attachcli.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::attachcli {

// Finds running programs by the discovery files in the temporary directory, exchanges one JSON
// line with one of them over loopback TCP, and builds that line from command words. command ties
// the steps together: running lists the programs, pick chooses one, and connect does the exchange
// under a single deadline. SendError's `connected` flag separates a failure to reach the program
// from one that came later, and command relies on it to decide whether a lost `input` reply may
// mean that the program exited.
std::string SendError::to_str() const {
    return "attachcli.SendError(message: " + quote_display(message) + ", connected: " + (connected ? "true" : "false") +
           ")";
}

std::string usage() {
    return "usage: zyl attach [--port N] observe|screen|heap|tools|input [key=value ...] | call TOOL [key=value ...] | "
           "mcp   e.g. zyl attach screen role=button budget=200; zyl attach input kind=press id=pay (needs `zyl run "
           "--attach-input`); zyl attach call add item=tea qty=2 (needs it too); zyl attach observe names=n,total "
           "since=3; `zyl attach` alone lists the running programs";
}

std::string temp_dir() { return env::any_temp_dir(); }

std::optional<std::string> read_private(const std::string& path) {
    // Opened first and examined through the descriptor, so the file read is
    // the file judged; a link is never followed and a fifo never waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    // fstat comes first because `st` means nothing if it fails. Being readable by others is
    // allowed: mode 0644 passes, while 0664 fails on the group's write bit.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && int64_t(st.st_uid) == fs::user_id() &&
              (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && size_t(st.st_size) <= MAX_DISCOVERY_BYTES;
    std::string text;
    if (ok) {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            text.append(buf, size_t(n));
            // Counted again although the size was checked above, since the file can grow while it
            // is being read.
            if (text.size() > MAX_DISCOVERY_BYTES) {
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    if (!ok || !text::valid_utf8(text)) return std::nullopt;
    return text;
}

// A file that fails any step is skipped without a message, so one bad file doesn't hide the
// others. No connection is tried, so being listed doesn't prove that the program still answers.
std::vector<App> running() {
    std::string dir = temp_dir();
    if (text::ends_with(dir, "/")) dir.pop_back();
    else if (text::ends_with(dir, "\\")) dir.pop_back();
    std::vector<App> out;
    auto names = fs::list_dir(dir);
    if (!names) return out;
    std::vector<std::string> sorted = *names;
    // Fixes the order of the result, which command prints as it stands.
    text::sort_bytes(sorted);
    for (const std::string& name : sorted) {
        if (!text::starts_with(name, "zyl-attach-") || !text::ends_with(name, ".json")) continue;
        auto body = read_private(dir + "/" + name);
        if (!body || text::trim(*body).empty()) continue;
        auto doc = parse_json(*body);
        if (!doc) continue;
        auto addr = doc->str_of("addr");
        auto token = doc->str_of("token");
        if (!addr || !token) continue;
        auto pieces = text::split(*addr, ":");
        auto port = num::parse_int(pieces.empty() ? "" : pieces.back());
        if (!port) continue;
        out.push_back(App{*port, *token});
    }
    return out;
}

// Port 0 means that none was named, which works only when a single program is listed. If two
// entries share the named port, the later one is taken.
std::optional<App> pick(const std::vector<App>& apps, int64_t port) {
    std::optional<size_t> match;
    for (size_t i = 0; i < apps.size(); ++i)
        if (port == 0 || apps[i].port == port) match = i;
    // Has to precede the use of `match`: with port 0 the loop matches every entry and would leave
    // the last one chosen.
    if (port == 0 && apps.size() > 1) {
        io::err("error: " + std::to_string(apps.size()) +
                " programs publish a socket; name one with `--port N` (`zyl attach` lists them)\n");
        return std::nullopt;
    }
    if (!match) {
        std::string on = port != 0 ? " on port " + std::to_string(port) : "";
        io::err("error: no program publishes an attach socket" + on + "\n");
        return std::nullopt;
    }
    return apps[*match];
}

namespace {

// The system's text of an error number, lower case first as the network
// layer's messages read.
std::string net_message(int e) {
    std::string m = std::strerror(e);
    if (!m.empty() && m[0] >= 'A' && m[0] <= 'Z') m[0] = char(m[0] - 'A' + 'a');
    return m;
}

// Never negative, because poll takes a negative timeout as waiting without end.
int64_t left_ms(int64_t deadline) {
    int64_t now = time::now_ms();
    return deadline > now ? deadline - now : 0;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool wait_for(int fd, short events, int64_t deadline) {
    for (;;) {
        struct pollfd p{fd, events, 0};
        // The time left is worked out anew on each turn, so interrupting signals can't stretch the
        // wait past the deadline.
        int r = ::poll(&p, 1, int(left_ms(deadline)));
        if (r < 0 && errno == EINTR) continue;
        // A timeout and a poll failure both give false. An error or hangup on the socket gives
        // true, and the caller's next socket call then reports it.
        return r > 0;
    }
}

// Owns the descriptor and closes it at the end of the scope; -1 means there is nothing to close.
// Pass it by reference, as a copy would close the same descriptor twice.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// A connection to 127.0.0.1 at the port, or the error's text.
Result<Unit, std::string> open_local(Socket& s, int64_t port, int64_t deadline) {
    // Checked before the narrowing to 16 bits below, where 65616 would turn into port 80.
    if (port < 1 || port > 65535) return err(std::string("port ") + std::to_string(port) + " is out of range");
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0) return err(net_message(errno));
    struct sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.fd, reinterpret_cast<struct sockaddr*>(&a), sizeof a) == 0) return Unit{};
    // On a non-blocking socket, EINPROGRESS means the connection is still being made; any other
    // error is final.
    if (errno != EINPROGRESS) return err(net_message(errno));
    if (!wait_for(s.fd, POLLOUT, deadline)) return err(std::string("timed out"));
    int e = 0;
    socklen_t len = sizeof e;
    // The socket also becomes writable when the connection attempt fails, so the outcome has to be
    // fetched from SO_ERROR.
    if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0) e = errno;
    if (e != 0) return err(net_message(e));
    return Unit{};
}

Result<Unit, std::string> send_all(int fd, const std::string& data, int64_t deadline) {
    size_t done = 0;
    while (done < data.size()) {
        // May take only part of the data, hence the offset `done`. MSG_NOSIGNAL makes a closed
        // peer an EPIPE error here instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for(fd, POLLOUT, deadline)) return err(std::string("timed out"));
            continue;
        }
        return err(net_message(errno));
    }
    return Unit{};
}

// One line, without its line end; none when the stream ended before a byte.
Result<std::optional<std::string>, std::string> read_line(int fd, int64_t deadline) {
    std::string line;
    char buf[4096];
    for (;;) {
        if (!wait_for(fd, POLLIN, deadline)) return err(std::string("timed out"));
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // No data after all is no failure: the loop returns to the wait, which still keeps the
        // deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) return err(net_message(errno));
        // At the end of the stream, bytes without a line end still count as the reply.
        if (n == 0) {
            if (line.empty()) return std::optional<std::string>{};
            return std::optional<std::string>{line};
        }
        const char* nl = static_cast<const char*>(std::memchr(buf, '\n', size_t(n)));
        // Whatever follows the first newline in the buffer is dropped: `abc\ndef` adds only `abc`.
        line.append(buf, nl ? size_t(nl - buf) : size_t(n));
        if (line.size() > MAX_REPLY_BYTES)
            return err("the reply is longer than " + std::to_string(MAX_REPLY_BYTES) + " bytes");
        if (nl) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return std::optional<std::string>{line};
        }
    }
}

}  // namespace

Result<std::string, SendError> connect(const App& app, const std::string& request) {
    // One deadline covers all three steps: if connecting takes 2000 ms, 3000 ms remain for writing
    // and reading together.
    int64_t deadline = time::now_ms() + EXCHANGE_MS;
    Socket s;
    auto opened = open_local(s, app.port, deadline);
    if (!opened)
        return err(
            SendError{"can't connect to 127.0.0.1:" + std::to_string(app.port) + ": " + opened.error(), false});
    // The newline ends the request, so `request` itself must be a single line.
    auto sent = send_all(s.fd, request + "\n", deadline);
    if (!sent) return err(SendError{sent.error(), true});
    auto line = read_line(s.fd, deadline);
    if (!line) return err(SendError{line.error(), true});
    if (!*line) return err(SendError{"the program closed the connection without a reply", true});
    return **line;
}

// Tries the port up to ten times, pausing 50 ms after each success, to give an exiting program
// about half a second to stop accepting. Any failure to connect, a timeout included, counts as
// gone.
bool gone(const App& app) {
    for (int i = 0; i < 10; ++i) {
        Socket s;
        if (!open_local(s, app.port, time::now_ms() + EXCHANGE_MS)) return true;
        ::close(s.fd);
        // Keeps the destructor from closing the same number again, which may by then belong to
        // another open file.
        s.fd = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

namespace {

// A text written unchanged into a request must be a JSON number itself,
// or the line would not be JSON.
bool is_number_text(const std::string& v) {
    // A JSON parser may skip blanks around a value, so they are ruled out separately; ` 5` ends up
    // as a quoted string.
    if (v.empty() || text::trim(v) != v) return false;
    auto j = parse_json(v);
    return j && j->tag == Json::Num;
}

bool is_query(const std::string& q) {
    for (const char* w : {"observe", "screen", "heap", "tools", "input", "call"})
        if (q == w) return true;
    return false;
}

void usage_error(const std::string& first) { io::err(first + "\n" + usage() + "\n"); }

}  // namespace

// Picks the JSON form by key: `names=n,total` gives `["n","total"]`, `budget=200` gives `200` and
// `ctrl=true` gives `true`. A value that doesn't fit its key is sent as a string, not refused:
// `budget=lots` gives `"lots"`.
std::string field_json(const std::string& key, const std::string& value) {
    if (key == "names") {
        std::string out = "[";
        auto parts = text::split(value, ",");
        for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + json_quote(parts[i]);
        return out + "]";
    }
    for (const char* k : {"x", "y", "w", "h", "dx", "dy", "budget", "since"})
        if (key == k) return is_number_text(value) ? value : json_quote(value);
    for (const char* k : {"ctrl", "alt", "shift", "meta"})
        if (key == k) return value == "true" || value == "false" ? value : json_quote(value);
    return json_quote(value);
}

// Returns 0 for a plain reply or a listing, 1 when no program is listed or the reply holds an
// error, and 2 for wrong usage, no program chosen or a failed exchange. `--port N` may stand
// anywhere among the words, and the last one counts.
int command(const std::vector<std::string>& args) {
    int64_t port = 0;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--port") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            usage_error("error: `--port` needs a port number");
            return 2;
        }
        port = num::parse_int(args[++i]).value_or(0);
    }
    std::vector<App> apps = running();
    if (rest.empty()) {
        if (apps.empty()) {
            io::err("no program publishes an attach socket (a program publishes one with std.attach's `attach.publish()`)\n");
            return 1;
        }
        for (const App& a : apps) io::print("127.0.0.1:" + std::to_string(a.port));
        return 0;
    }
    const std::string& query = rest[0];
    // Handled before is_query, which doesn't know this word, and before pick, so the port is
    // passed on without a program being chosen here.
    if (query == "mcp") return mcp_serve(port);
    if (!is_query(query)) {
        usage_error("error: unknown query `" + query +
                    "`; the queries are observe, screen, heap and tools, and input and call when the program runs "
                    "with --attach-input");
        return 2;
    }
    auto app = pick(apps, port);
    if (!app) return 2;
    // Each entry is a finished `"key":value` text; they are only joined with commas at the end.
    std::vector<std::string> members{"\"v\":1", "\"q\":" + json_quote(query), "\"token\":" + json_quote(app->token)};
    std::vector<std::string> pairs(rest.begin() + 1, rest.end());
    bool call = query == "call";
    if (call) {
        if (pairs.empty() || text::contains(pairs[0], "=")) {
            usage_error("error: `call` needs a tool name (`zyl attach tools` lists them)");
            return 2;
        }
        members.push_back("\"name\":" + json_quote(pairs[0]));
        // Removed so that the loop below meets only key=value words.
        pairs.erase(pairs.begin());
    }
    std::string kind;
    std::vector<std::string> call_args;
    for (const std::string& p : pairs) {
        size_t eq = p.find('=');
        if (eq == std::string::npos) {
            usage_error("error: `" + p + "` is not key=value");
            return 2;
        }
        // Split at the first `=`, so `text=a=b` has the value `a=b`, and `text=` has an empty one.
        std::string key = p.substr(0, eq), value = p.substr(eq + 1);
        if (key == "kind") kind = value;
        // Arguments of a called tool are sent as strings whatever they look like: `qty=2` becomes
        // `"qty":"2"` inside `args`. Fields of the other queries go through field_json.
        if (call) call_args.push_back(json_quote(key) + ":" + json_quote(value));
        else members.push_back(json_quote(key) + ":" + field_json(key, value));
    }
    if (call) members.push_back("\"args\":{" + text::join(call_args, ",") + "}");
    std::string request = "{" + text::join(members, ",") + "}";
    auto got = connect(*app, request);
    if (got) {
        io::print(*got);
        // A text search, not a parse: the quoted word `"error"` anywhere in the reply gives 1. The
        // reply is printed either way.
        return text::contains(*got, "\"error\"") ? 1 : 0;
    }
    // An input can make the program exit before it replies. If the request had a connection and
    // the port then stops accepting, a reply with `exited` is printed in its place and the command
    // succeeds. `connected` is tested before gone, so a program that was never reached stays an
    // error and isn't probed.
    if (query == "input" && got.error().connected && gone(*app)) {
        io::print("{\"v\":1,\"applied\":" + json_quote(kind) + ",\"exited\":true}");
        return 0;
    }
    io::err("error: " + got.error().message + "\n");
    return 2;
}

}  // namespace zyl::attachcli
