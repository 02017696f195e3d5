// The attach client against a stand-in program: discovery files, the
// request lines it sends, how it judges replies, and the MCP bridge's
// answers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "attachcli/attachcli.hpp"
#include "host/sys.hpp"

using namespace zyl;

namespace {

// A private TMPDIR for one test, removed afterwards.
struct TempDir {
    std::string path;
    // The value of TMPDIR before the test; had tells a variable that was unset from one that held
    // an empty value.
    std::string old;
    bool had = false;
    TempDir() {
        std::string base = std::string(ZYL_SOURCE_DIR) + "/.native/tmp";
        fs::make_dir(base);
        std::string tmpl = base + "/attach-XXXXXX";
        // mkdtemp writes the chosen name over the X characters of its argument, so it needs a
        // writable buffer that ends in a null byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        path = ::mkdtemp(buf.data());
        if (const char* t = ::getenv("TMPDIR")) {
            had = true;
            old = t;
        }
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TempDir() {
        // rmdir removes an empty folder only, so the entries go first. unlink takes files and
        // links but no folders, so a test that makes a subfolder here would leave the tree behind.
        auto names = fs::list_dir(path);
        if (names)
            for (const std::string& n : *names) ::unlink((path + "/" + n).c_str());
        ::rmdir(path.c_str());
        // Putting the variable back matters because the tests share one process.
        if (had) ::setenv("TMPDIR", old.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    // The chmod after the write sets exactly this mode, whatever the umask is. A failed write ends
    // only this function, not the calling test.
    void file(const std::string& name, const std::string& text, int mode = 0600) const {
        std::string p = path + "/" + name;
        ASSERT_TRUE(fs::write_text(p, text));
        ::chmod(p.c_str(), mode_t(mode));
    }
    // Publishes a program the way discovery expects it. The token is put in without escaping, so
    // it must hold no quote or backslash.
    void app(const std::string& name, int64_t port, const std::string& token) const {
        file(name, "{\"addr\":\"127.0.0.1:" + std::to_string(port) + "\",\"token\":\"" + token + "\",\"pid\":1}");
    }
};

// A program's attach socket that records each request line and answers
// with the next of its replies; a reply of "" closes without answering.
struct Server {
    int fd = -1;
    int64_t port = 0;
    // One connection is served for each element, in order, so the length of the list is also the
    // number of connections the thread waits for.
    std::vector<std::string> replies;
    // The server thread fills this without a lock; read it only after finish() has joined the
    // thread.
    std::vector<std::string> got;
    std::thread th;
    explicit Server(std::vector<std::string> rs) : replies(std::move(rs)) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero from the initialisation, so the system picks a free one and
        // getsockname reads it back. Tests can then run side by side without a fixed port.
        struct sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<struct sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<struct sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, 4);
        // The socket is already listening when the thread starts, so a client that connects before
        // the first accept waits in the queue instead of being refused.
        th = std::thread([this] {
            for (const std::string& r : replies) {
                int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) return;
                std::string line;
                char ch;
                while (::read(c, &ch, 1) == 1 && ch != '\n') line += ch;
                // The newline that ends the request is not stored, so tests compare against the
                // bare line.
                got.push_back(line);
                if (!r.empty()) ::write(c, r.data(), r.size());
                ::close(c);
            }
        });
    }
    // Stops listening once every reply has gone out, so the program reads
    // as gone.
    void finish() {
        // Blocks until a client has connected once for every reply. A test that lists more replies
        // than its client makes connections would hang here.
        th.join();
        ::close(fd);
        fd = -1;
    }
    ~Server() {
        // After an earlier finish() the thread is no longer joinable and fd is -1, so nothing is
        // joined or closed twice.
        if (th.joinable()) finish();
        if (fd >= 0) ::close(fd);
    }
};

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the command line in this process and collects what it prints. GoogleTest allows one capture
// of a stream at a time, so don't call this while a test is capturing by itself.
Outcome run(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int s = attachcli::command(args);
    // Pushes text still held in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    std::string o = testing::internal::GetCapturedStdout();
    std::string e = testing::internal::GetCapturedStderr();
    return Outcome{s, o, e};
}

}  // namespace

TEST(AttachDiscovery, OnlyPrivateWellFormedFilesAreListed) {
    TempDir t;
    // Of the eleven entries made here two are listed: this one, and the next, whose address is a
    // port alone. The others fail on their mode, port, missing token, text or name, or on being a
    // link.
    t.app("zyl-attach-1.json", 4100, "a");
    t.file("zyl-attach-2.json", "{\"addr\":\"4200\",\"token\":\"b\"}");
    t.file("zyl-attach-3.json", "{\"addr\":\"127.0.0.1:4300\",\"token\":\"c\"}", 0622);  // others can write
    t.file("zyl-attach-4.json", "{\"addr\":\"127.0.0.1:4400\",\"token\":\"d\"}", 0620);  // the group can write
    t.file("zyl-attach-5.json", "{\"addr\":\"127.0.0.1:\",\"token\":\"e\"}");
    t.file("zyl-attach-6.json", "{\"addr\":\"127.0.0.1:x\",\"token\":\"f\"}");
    t.file("zyl-attach-7.json", "{\"addr\":\"127.0.0.1:4700\"}");
    t.file("zyl-attach-8.json", "   ");
    t.file("zyl-attach-9.json", "{\"addr\":\"127.0.0.1:4900\",\"token\":\"g\"} x");
    // Private and well formed, so its name is the one thing that keeps it out.
    t.file("other-1.json", "{\"addr\":\"127.0.0.1:5000\",\"token\":\"h\"}");
    // Following the link would list port 4100 twice.
    ASSERT_EQ(::symlink((t.path + "/zyl-attach-1.json").c_str(), (t.path + "/zyl-attach-link.json").c_str()), 0);
    auto apps = attachcli::running();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].port, 4100);
    EXPECT_EQ(apps[0].token, "a");
    EXPECT_EQ(apps[1].port, 4200);
    // Without arguments the command lists the programs; the one that gave only a port is printed
    // with the loopback address too.
    Outcome r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "127.0.0.1:4100\n127.0.0.1:4200\n");
}

TEST(AttachDiscovery, PickNamesTheLaterOfTwoOnOnePort) {
    std::vector<attachcli::App> apps{{4000, "a"}, {4000, "b"}, {4001, "c"}};
    testing::internal::CaptureStderr();
    auto one = attachcli::pick(apps, 4000);
    // Port 0 means that no port was asked for. With three programs the choice is open, so pick
    // reports that instead of taking one.
    auto none = attachcli::pick(apps, 0);
    auto missing = attachcli::pick(apps, 9);
    std::string e = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->token, "b");
    EXPECT_FALSE(none);
    EXPECT_FALSE(missing);
    EXPECT_EQ(e,
              "error: 3 programs publish a socket; name one with `--port N` (`zyl attach` lists them)\n"
              "error: no program publishes an attach socket on port 9\n");
}

TEST(AttachRequest, FieldValues) {
    struct Case {
        const char* key;
        const char* value;
        const char* json;
    } cases[] = {
        {"x", "12.5", "12.5"},       {"x", "left", "\"left\""},      {"budget", "200", "200"},
        {"x", "1.", "\"1.\""},       {"y", "inf", "\"inf\""},        {"ctrl", "true", "true"},
        {"ctrl", "yes", "\"yes\""},  {"names", "a,b", "[\"a\",\"b\"]"}, {"names", "a, b", "[\"a\",\" b\"]"},
        {"text", "a=b", "\"a=b\""}, {"role", "", "\"\""},
    };
    // Text becomes a bare JSON number only when it is written as one: 12.5 does, while 1. and inf
    // stay strings. names is split at commas with its spaces kept, so "a, b" gives "a" and " b".
    for (const Case& c : cases) EXPECT_EQ(attachcli::field_json(c.key, c.value), c.json) << c.key << "=" << c.value;
}

TEST(AttachExchange, ScreenSendsOneLineWithTheToken) {
    TempDir t;
    Server s({"{\"v\":1,\"items\":[]}\n"});
    // The discovery file can be written only now, since the port is known once the server has
    // bound its socket.
    t.app("zyl-attach-1.json", s.port, "s3cret");
    Outcome r = run({"screen", "role=button", "budget=200"});
    // Joins the server thread, which must happen before got is read.
    s.finish();
    ASSERT_EQ(s.got.size(), 1u);
    // The query and the token come first, then the fields in the order of the command line.
    EXPECT_EQ(s.got[0], "{\"v\":1,\"q\":\"screen\",\"token\":\"s3cret\",\"role\":\"button\",\"budget\":200}");
    EXPECT_EQ(r.out, "{\"v\":1,\"items\":[]}\n");
    EXPECT_EQ(r.status, 0);
}

TEST(AttachExchange, CallAndErrorReplies) {
    TempDir t;
    // One reply ends in CRLF and the other has no line end; both must be printed with a single
    // newline.
    Server s({"{\"error\":\"no tool add\"}\r\n", "{\"ok\":true}"});
    t.app("zyl-attach-1.json", s.port, "k");
    Outcome failed = run({"--port", std::to_string(s.port), "call", "add", "item=tea", "qty=2"});
    // No port is named here, which works because just one program is published.
    Outcome unended = run({"observe", "names=n,total", "since=3"});
    s.finish();
    ASSERT_EQ(s.got.size(), 2u);
    // The first word after call is the tool name and the pairs go into args as strings: qty=2 is
    // sent as "2", while since=3 of the observe query below is sent as the number 3.
    EXPECT_EQ(s.got[0], "{\"v\":1,\"q\":\"call\",\"token\":\"k\",\"name\":\"add\",\"args\":{\"item\":\"tea\",\"qty\":\"2\"}}");
    // A reply with an error still goes to standard output; the status is what tells it apart.
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "{\"error\":\"no tool add\"}\n");
    EXPECT_EQ(s.got[1], "{\"v\":1,\"q\":\"observe\",\"token\":\"k\",\"names\":[\"n\",\"total\"],\"since\":3}");
    EXPECT_EQ(unended.status, 0);
    EXPECT_EQ(unended.out, "{\"ok\":true}\n");
}

TEST(AttachExchange, InputThatEndsTheProgram) {
    TempDir t;
    Server s({""});
    t.app("zyl-attach-1.json", s.port, "k");
    // finish() blocks until the request has been served and run() blocks this thread, so the two
    // need separate threads. Once the connection is over the listening socket closes too, which
    // lets the client read the missing reply as the program's exit.
    std::thread stop([&] { s.finish(); });
    Outcome r = run({"input", "kind=press", "id=pay"});
    // stop holds a reference to s and must end before s is destroyed; a std::thread destroyed
    // while still joinable would also terminate the process.
    stop.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "{\"v\":1,\"applied\":\"press\",\"exited\":true}\n");
}

TEST(AttachExchange, ClosedWithoutReplyWhileStillListening) {
    TempDir t;
    // The server's destructor joins its thread, so this test ends only if the client connects at
    // least eleven times: once for the request and ten times more. The socket goes on listening
    // meanwhile, so the missing reply is an error here and not an exit.
    Server s({"", "", "", "", "", "", "", "", "", "", ""});
    t.app("zyl-attach-1.json", s.port, "k");
    Outcome r = run({"input", "kind=press"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "error: the program closed the connection without a reply\n");
}

TEST(AttachUsage, Errors) {
    TempDir t;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string first;
    } cases[] = {
        {{"--port"}, 2, "error: `--port` needs a port number\n"},
        {{"bogus"}, 2, "error: unknown query `bogus`;"},
        {{"call"}, 2, "error: no program publishes an attach socket\n"},
        {{"--port", "abc", "heap"}, 2, "error: no program publishes an attach socket\n"},
        {{}, 1, "no program publishes an attach socket (a program publishes one with std.attach's `attach.publish()`)\n"},
    };
    // No program is published yet. The unknown query is reported all the same, while a call
    // without a tool name fails on the missing program first.
    for (const Case& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, c.first.size()), c.first);
    }
    // With a program published, the same kind of call gets as far as its own arguments. add=1
    // holds an equals sign, so it is not taken as a tool name.
    t.app("zyl-attach-1.json", 4000, "k");
    Outcome call = run({"call", "add=1"});
    EXPECT_EQ(call.status, 2);
    EXPECT_EQ(call.err.substr(0, 64), "error: `call` needs a tool name (`zyl attach tools` lists them)\n");
    Outcome pair = run({"screen", "role"});
    // The final u is the first letter of the line after the error, which shows that more text
    // follows.
    EXPECT_EQ(pair.err.substr(0, 32), "error: `role` is not key=value\nu");
}

// A request without an id is a notification and gets no answer, alone or in a batch, but an id of
// null is answered. initialize gives back the version 2024-11-05 it was asked for and answers the
// unknown 2099-01-01 with 2025-06-18.
TEST(AttachMcp, Answers) {
    TempDir t;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"}", "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":{}}"},
        {"{\"id\":null,\"method\":\"ping\"}", "{\"jsonrpc\":\"2.0\",\"id\":null,\"result\":{}}"},
        {"{\"id\":\"a\",\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2024-11-05\"}}",
         "{\"jsonrpc\":\"2.0\",\"id\":\"a\",\"result\":{\"protocolVersion\":\"2024-11-05\""},
        {"{} {}", "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"extra data after value\"}}"},
        {"   ", ""},
        {"{\"id\":\"b\",\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2099-01-01\"}}",
         "{\"jsonrpc\":\"2.0\",\"id\":\"b\",\"result\":{\"protocolVersion\":\"2025-06-18\""},
        {"[{\"id\":1,\"method\":\"ping\"},{\"method\":\"notifications/initialized\"},{\"id\":2,\"method\":\"x\"}]",
         "[{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}},{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":{\"code\":-32601,"
         "\"message\":\"unknown method x\"}}]"},
        {"[{\"method\":\"notifications/initialized\"}]", ""},
        {"[]", "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32600,"},
        {"7", "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32600,"},
        {"{\"method\":\"notifications/initialized\"}", ""},
        {"{\"id\":2}", "{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":{\"code\":-32601,\"message\":\"unknown method \"}}"},
        {"{\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"\"}}",
         "{\"jsonrpc\":\"2.0\",\"id\":3,\"error\":{\"code\":-32602,\"message\":\"tools/call needs `name`\"}}"},
        {"{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"app_observe\"}}",
         "{\"jsonrpc\":\"2.0\",\"id\":4,\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"no running app publishes "
         "an attach socket; a program publishes one with std.attach's `attach.publish()`\"}],\"isError\":true}}"},
    };
    for (const Case& c : cases) {
        // The private TMPDIR holds no discovery file, so app_observe finds no program. That comes
        // back as a tool result with isError set, not as a JSON-RPC error.
        std::string got = attachcli::mcp_handle(c.in, 0);
        // Only the start is compared, so a row can stop before the parts of an answer it doesn't
        // care about.
        EXPECT_EQ(got.substr(0, std::strlen(c.out)), c.out) << c.in;
        // An empty prefix would match any answer, so silence needs this exact comparison.
        if (std::strlen(c.out) == 0) {
            EXPECT_EQ(got, "") << c.in;
        }
    }
}

TEST(AttachMcp, RequestsOfTheFixedTools) {
    auto text = [](const std::string& name, const std::string& args) {
        return Json::obj(attachcli::request_for(name, parse_json(args).value())).to_text();
    };
    // Here names is split at commas and trimmed, unlike the command line's field_json, which keeps
    // the spaces.
    EXPECT_EQ(text("app_observe", "{\"names\":\" a , b\",\"since\":3}"),
              "{\"v\":1,\"q\":\"observe\",\"names\":[\"a\",\"b\"],\"since\":3}");
    // Values of the wrong type are left out of the request rather than converted: a list for names
    // and a string for since both disappear.
    EXPECT_EQ(text("app_observe", "{\"names\":[\"a\"],\"since\":\"3\"}"), "{\"v\":1,\"q\":\"observe\"}");
    // The arguments can't replace q or bring a token of their own; other fields pass through
    // unchanged.
    EXPECT_EQ(text("app_screen", "{\"token\":\"x\",\"q\":\"heap\",\"role\":\"button\",\"x\":2}"),
              "{\"v\":1,\"q\":\"screen\",\"role\":\"button\",\"x\":2}");
    // A name that is not one of the fixed tools becomes a call to the program's tool of that name.
    EXPECT_EQ(text("add", "{\"item\":\"tea\"}"), "{\"v\":1,\"q\":\"call\",\"name\":\"add\",\"args\":{\"item\":\"tea\"}}");
}

TEST(AttachMcp, ToolsOfTheProgram) {
    TempDir t;
    // The first reply answers app_tools and the second the tool call. The parameter and the tool
    // without a name must be skipped, a parameter without a type counts as str, and an empty doc
    // leaves just the sentence about the result.
    Server s({"{\"tools\":[{\"name\":\"add\",\"params\":[{\"name\":\"qty\",\"type\":\"int\"},{\"name\":\"item\"},{}],"
              "\"result\":\"bool\",\"doc\":\"\"},{\"params\":[]}]}\n",
              "{\"error\":\"bad\"}\n"});
    t.app("zyl-attach-1.json", s.port, "k");
    auto tools = attachcli::app_tools(0);
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].to_text(),
              "{\"name\":\"add\",\"description\":\"Returns bool.\",\"inputSchema\":{\"type\":\"object\",\"properties\":"
              "{\"qty\":{\"type\":\"integer\",\"description\":\"int\"},\"item\":{\"type\":\"string\",\"description\":"
              "\"str\"}},\"required\":[\"qty\",\"item\"]}}");
    std::string called = attachcli::mcp_handle(
        "{\"id\":9,\"method\":\"tools/call\",\"params\":{\"name\":\"add\",\"arguments\":{\"qty\":2}}}", 0);
    s.finish();
    // The token comes last because request_for makes the request without one. qty stays the number
    // 2, as the JSON arguments are not turned into strings.
    EXPECT_EQ(s.got[1], "{\"v\":1,\"q\":\"call\",\"name\":\"add\",\"args\":{\"qty\":2},\"token\":\"k\"}");
    // The program's error object is carried as text inside a normal result, so its quotes are
    // escaped and isError marks the failure.
    EXPECT_EQ(called,
              "{\"jsonrpc\":\"2.0\",\"id\":9,\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"{\\\"error\\\":"
              "\\\"bad\\\"}\"}],\"isError\":true}}");
}
