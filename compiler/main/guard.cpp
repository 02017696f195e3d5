// The last net under every command: whatever escapes one is reported as an
// internal error naming the command, so no input ends the compiler by an
// uncaught exception.
#include <exception>

#include "host/fail.hpp"
#include "host/sys.hpp"
#include "main/driver.hpp"

namespace zyl::main {

int guarded(const std::string& word, const std::function<int()>& body) {
    std::string shown = word.empty() ? "zyl" : "zyl " + word;
    try {
        return body();
    } catch (const MainError& e) {
        io::eprint("error: " + e.text);
        return 1;
    } catch (const std::exception& e) {
        io::eprint("error: internal error: `" + shown + "` stopped: " + e.what());
    } catch (...) {
        io::eprint("error: internal error: `" + shown + "` stopped on an unknown exception");
    }
    return INTERNAL_STATUS;
}

}  // namespace zyl::main
