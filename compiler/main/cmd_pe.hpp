#pragma once
// `zyl pe-sample ...` and `zyl pe-mir-sample ...`: the two fixed Windows
// sample executables as hexadecimal text, the hand-built one and the one the
// Windows code generator makes from a small MIR module. The arguments are
// ignored.
namespace zyl::main {

int pe_sample_command();
int pe_mir_sample_command();

}  // namespace zyl::main
