// The process entry: take the command line, run `main`, and end with its
// status. An error passed out of a command prints "error: " and its text.
#include "host/fail.hpp"
#include "host/sys.hpp"
#include "main/driver.hpp"

int main(int argc, char** argv) {
    zyl::env::set_args(argc, argv);
    try {
        zyl::io::exit(zyl::main::run_main(zyl::env::args()));
    } catch (const zyl::MainError& e) {
        zyl::io::eprint("error: " + e.text);
        zyl::io::exit(1);
    }
}
