/*
 * Prints a sample Windows executable as hexadecimal text, either built directly by the object
 * writer or generated from MIR first and then wrapped into an image; a fault at either stage goes
 * to standard error and gives status 2.
 */
#include "main/cmd_pe.hpp"

#include "host/sys.hpp"
#include "main/driver.hpp"
#include "obj/pe.hpp"
#include "x64/gen.hpp"

namespace zyl::main {

namespace {

int print_or_fail(const Result<codegen::Bytes, codegen::Fault>& r) {
    if (!r) {
        io::eprint("error[" + r.error().rule + "]: " + r.error().to_str());
        return 2;
    }
    io::print(obj::hex(*r));
    return 0;
}

}  // namespace

int pe_sample_command() { return print_or_fail(obj::pe_sample()); }

int pe_mir_sample_command() {
    auto img = x64::generate_windows(x64::win_sample(), settings());
    if (!img) {
        io::eprint("error[" + img.error().rule + "]: " + img.error().to_str());
        return 2;
    }
    return print_or_fail(obj::pe_image(*img));
}

}  // namespace zyl::main
