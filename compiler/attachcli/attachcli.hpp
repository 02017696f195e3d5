#pragma once
// `zyl attach`: finds running programs through their discovery files, sends
// one request line to one of them over TCP on 127.0.0.1 and prints the reply
// line; with the word `mcp` it serves the same queries as MCP tools on
// standard input and output.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/json.hpp"
#include "host/result.hpp"

namespace zyl::attachcli {

struct App {
    int64_t port = 0;
    std::string token;
};

struct SendError {
    std::string message;
    bool connected = false;
    // "attachcli.SendError(message: \"...\", connected: false)"
    std::string to_str() const;
};

// The longest reply line taken in; a longer one fails the exchange.
constexpr size_t MAX_REPLY_BYTES = size_t(8) << 20;
// The longest discovery file read.
constexpr size_t MAX_DISCOVERY_BYTES = size_t(64) << 10;
// How long one exchange may wait for the connection, the write and the reply.
constexpr int EXCHANGE_MS = 5000;

int command(const std::vector<std::string>& args);
std::string temp_dir();
std::vector<App> running();
// The discovery file's text when it is a private file of this user: a
// regular file (no link followed) owned by the current user and writable by
// no one else. None for anything else.
std::optional<std::string> read_private(const std::string& path);
std::optional<App> pick(const std::vector<App>& apps, int64_t port);
Result<std::string, SendError> connect(const App& app, const std::string& request);
bool gone(const App& app);
std::string field_json(const std::string& key, const std::string& value);
std::string usage();

// An MCP server on standard input and output: its name, its tools and how
// a tools/call is answered (the attach bridge's, or the toolchain's own).
struct McpServer {
    std::string name;
    std::function<std::vector<Json>()> tools;
    // `cancel_fd` becomes readable when the client cancels the call.
    std::function<Json(const Json& params, int cancel_fd)> call;
    // Calls run beside the reading of requests, so that a ping or a
    // notifications/cancelled is taken while a call runs; a cancelled call
    // gets no response.
    bool concurrent = false;
    // A call of a tool that `tools` does not list is error -32602.
    bool listed_only = false;
};
std::string mcp_answer(const std::string& line, const McpServer& server);
int mcp_loop(const McpServer& server);

// The MCP bridge.
int mcp_serve(int64_t port);
// One request line to the response line it gets ("" for none).
std::string mcp_handle(const std::string& line, int64_t port);
std::vector<Json> mcp_tools();
std::vector<Json> app_tools(int64_t port);
Json mcp_call(const Json& params, int64_t port);
std::vector<JsonMember> request_for(const std::string& name, const Json& args);
std::string reply(const Json& id, Json result);
std::string reply_error(const Json& id, int64_t code, const std::string& message);
JsonMember prop(const std::string& name, const std::string& type, const std::string& description);
Json tool(const std::string& name, const std::string& description, std::vector<JsonMember> props,
          const std::vector<std::string>& required);
Json text_result(const std::string& text, bool is_error);
std::string version();

}  // namespace zyl::attachcli
