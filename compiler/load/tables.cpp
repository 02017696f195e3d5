/*
 * Holds the loader's fixed lookup lists: where library modules lie on disk, which module a
 * standard type belongs to, which short words stand for a library module, and the words of
 * PUB_KINDS. Each accessor fills a function-local static on its first call and returns the same
 * object by const reference afterwards, so no set-up call or call order is needed. The code does
 * not link the tables: module and path of each IMPLICIT_STD row repeat a row of STD_FILES, so a
 * change to one belongs in both.
 */
#include "load/tables.hpp"

namespace zyl::load {

// The path follows from the module name: after `std`, a single segment is doubled, so `std.csv`
// gives "csv/csv.zyl", while two segments become folder and file, so `std.net.jar` gives
// "net/jar.zyl". Rows are not sorted, so a binary search would not work.
const std::vector<StdFile>& STD_FILES() {
    static const std::vector<StdFile> t{
        {"std.app", "app/app.zyl"},
        {"std.args", "args/args.zyl"},
        {"std.audio", "audio/audio.zyl"},
        {"std.audio.device", "audio/device.zyl"},
        {"std.audio.opus", "audio/opus.zyl"},
        {"std.bigint", "bigint/bigint.zyl"},
        {"std.attach", "attach/attach.zyl"},
        {"std.attach.serve", "attach/serve.zyl"},
        {"std.csv", "csv/csv.zyl"},
        {"std.file", "file/file.zyl"},
        {"std.gfx", "gfx/gfx.zyl"},
        {"std.gfx.host", "gfx/host.zyl"},
        {"std.gfx.watch", "gfx/watch.zyl"},
        {"std.kv", "kv/kv.zyl"},
        {"std.log", "log/log.zyl"},
        {"std.mcp", "mcp/mcp.zyl"},
        {"std.media.webm", "media/webm.zyl"},
        {"std.net.http", "net/http.zyl"},
        {"std.screen", "screen/screen.zyl"},
        {"std.screen.pixels", "screen/pixels.zyl"},
        {"std.screen.cells", "screen/cells.zyl"},
        {"std.screen.view", "screen/view.zyl"},
        {"std.net.jar", "net/jar.zyl"},
        {"std.term", "term/term.zyl"},
        {"std.time.date", "time/date.zyl"},
        {"std.test", "test/test.zyl"},
        {"std.toml", "toml/toml.zyl"},
        {"std.ui.widgets", "ui/widgets.zyl"},
        {"std.video.vp9", "video/vp9.zyl"},
        {"std.yaml", "yaml/yaml.zyl"},
    };
    return t;
}

// Maps a type name to the short name of its module, as "Regex" to "regex", without the `std.`
// prefix used in the other tables. The type name is the key, so it can lead to one module only.
const OrderedMap<std::string, std::string>& STD_TYPES() {
    // The lambda runs once, when the static is initialised; the map is filled in row order and is
    // const from then on.
    static const OrderedMap<std::string, std::string> t = [] {
        OrderedMap<std::string, std::string> m;
        const char* rows[][2] = {
            {"CompressError", "compress"}, {"CompressKind", "compress"}, {"IoError", "fs"},
            {"IoKind", "fs"},              {"Metadata", "fs"},           {"Volume", "fs"},
            {"Entry", "fs"},               {"Scan", "fs"},               {"ScanCount", "fs"},
            {"Response", "net"},           {"RawResponse", "net"},       {"RawOutput", "proc"},
            {"NetError", "net"},           {"NetKind", "net"},           {"Options", "net"},
            {"Request", "net"},            {"Server", "net"},            {"Exchange", "net"},
            {"Body", "net"},               {"Listener", "net"},          {"Conn", "net"},
            {"Output", "proc"},            {"Child", "proc"},            {"ProcError", "proc"},
            {"ProcKind", "proc"},          {"Window", "ui"},             {"Size", "ui"},
            {"Modifiers", "ui"},           {"Event", "ui"},              {"Style", "ui"},
            {"Cursor", "ui"},              {"UiError", "ui"},            {"UiKind", "ui"},
            {"KeyCode", "ui"},             {"MouseButton", "ui"},        {"MouseKind", "ui"},
            {"Tensor", "tensor"},          {"Regex", "regex"},           {"RegexError", "regex"},
            {"RegexKind", "regex"},        {"Match", "regex"},           {"Captures", "regex"},
            {"Dfa", "regex"},              {"Adfa", "regex"},
        };
        for (auto& r : rows) m.set(r[0], r[1]);
        return m;
    }();
    return t;
}

// In each row the word is the last segment of the module: `date` stands for `std.time.date`,
// `http` for `std.net.http`. Modules such as `std.net.jar` or `std.gfx.host` are in STD_FILES but
// have no word here.
const std::vector<ImplicitStd>& IMPLICIT_STD() {
    static const std::vector<ImplicitStd> t{
        {"app", "std.app", "app/app.zyl"},
        {"args", "std.args", "args/args.zyl"},
        {"attach", "std.attach", "attach/attach.zyl"},
        {"audio", "std.audio", "audio/audio.zyl"},
        {"bigint", "std.bigint", "bigint/bigint.zyl"},
        {"csv", "std.csv", "csv/csv.zyl"},
        {"date", "std.time.date", "time/date.zyl"},
        {"file", "std.file", "file/file.zyl"},
        {"gfx", "std.gfx", "gfx/gfx.zyl"},
        {"http", "std.net.http", "net/http.zyl"},
        {"kv", "std.kv", "kv/kv.zyl"},
        {"log", "std.log", "log/log.zyl"},
        {"mcp", "std.mcp", "mcp/mcp.zyl"},
        {"opus", "std.audio.opus", "audio/opus.zyl"},
        {"screen", "std.screen", "screen/screen.zyl"},
        {"term", "std.term", "term/term.zyl"},
        {"test", "std.test", "test/test.zyl"},
        {"toml", "std.toml", "toml/toml.zyl"},
        {"vp9", "std.video.vp9", "video/vp9.zyl"},
        {"webm", "std.media.webm", "media/webm.zyl"},
        {"yaml", "std.yaml", "yaml/yaml.zyl"},
    };
    return t;
}

// Plain words without `pub` itself, compared as whole strings.
const std::vector<std::string>& PUB_KINDS() {
    static const std::vector<std::string> t{"fn",     "struct",   "enum", "trait", "error",
                                            "unique", "distinct", "type", "extern"};
    return t;
}

}  // namespace zyl::load
