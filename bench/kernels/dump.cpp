// Writes the x86-64 kernels' bytes to one file and prints "NAME OFFSET" per
// kernel, for the timing driver beside it.
#include <cstdio>
#include <fstream>

#include "codegen/image.hpp"
#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    zyl::codegen::Image img;
    for (const char* name : {"rt.vec_zip", "rt.vec_axpyf", "rt.vec_axpy", "rt.vec_sum16", "rt.vec_escape"}) {
        auto r = zyl::x64::gen_kernel(img, name, zyl::mir::OptSwitches{});
        if (!r.ok()) return 1;
        std::printf("%s %lld\n", name, (long long)img.funcs.get_or(name, 0));
    }
    std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(img.code.data()),
                                                   std::streamsize(img.code.size()));
    return 0;
}
