#include "mir/lower/core/tables.hpp"

namespace zyl::mir {

const std::vector<std::string>& STD_ZYL() {
    static const std::vector<std::string> t{
        "std.app",        "std.args",      "std.audio",      "std.audio.device",  "std.audio.opus",
        "std.bigint",     "std.attach",    "std.attach.serve", "std.csv",         "std.file",
        "std.gfx",        "std.gfx.host",  "std.gfx.watch",  "std.kv",            "std.log",
        "std.mcp",        "std.media.webm", "std.net.http",  "std.screen",        "std.screen.pixels",
        "std.screen.cells", "std.screen.view", "std.net.jar", "std.regex",        "std.term",
        "std.time.date",  "std.test",      "std.toml",       "std.ui",            "std.ui.widgets",
        "std.video.vp9",  "std.yaml"};
    return t;
}

}  // namespace zyl::mir
