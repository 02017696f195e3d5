// The PE32+ writer: the import section, the DLL of each function, the
// layout of the headers and sections, and the relocations against RVAs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "built_program.hpp"
#include "codegen/image_tables.hpp"
#include "obj/pe.hpp"

using namespace zyl;
using namespace zyl::obj;
using codegen::Bytes;
using codegen::Image;

namespace {

int64_t u(const Bytes& b, int64_t at, int n) {
    int64_t v = 0;
    for (int i = 0; i < n; i++) v |= int64_t(b[size_t(at + i)]) << (8 * i);
    return v;
}

// Offsets in the file of the optional header and of section k's header.
constexpr int64_t OPT = 0x98;
int64_t sec(int k) { return OPT + 0xF0 + 40 * k; }

std::string sec_name(const Bytes& f, int k) {
    std::string s;
    for (int i = 0; i < 8 && f[size_t(sec(k) + i)] != 0; ++i) s += char(f[size_t(sec(k) + i)]);
    return s;
}

// An image whose code calls each import once, in order.
Image calling(const std::vector<std::string>& names, int64_t code_len = 16) {
    Image img = codegen::new_image();
    for (const auto& n : names) {
        img.code.insert(img.code.end(), {0xFF, 0x15});
        img.relocs.push_back({int64_t(img.code.size()), "rel32", "imp:" + n, 0});
        img.code.insert(img.code.end(), {0, 0, 0, 0});
    }
    while (int64_t(img.code.size()) < code_len) img.code.push_back(0xCC);
    img.data = {1, 2, 3};
    return img;
}

TEST(PeDlls, EachNameGoesToItsDll) {
    struct Row {
        const char* func;
        const char* dll;
    };
    const Row rows[] = {
        {"WSAStartup", "WS2_32.dll"},        {"closesocket", "WS2_32.dll"},
        {"select", "WS2_32.dll"},            {"CertOpenStore", "crypt32.dll"},
        {"GetAdaptersAddresses", "iphlpapi.dll"}, {"GetNetworkParams", "iphlpapi.dll"},
        {"SHFileOperationW", "SHELL32.dll"}, {"ProcessPrng", "bcryptprimitives.dll"},
        {"NtCreateFile", "ntdll.dll"},       {"NtDeviceIoControlFile", "ntdll.dll"},
        {"WriteFile", "KERNEL32.dll"},       {"sockets", "KERNEL32.dll"},
        {"Send", "KERNEL32.dll"},
    };
    for (const Row& r : rows) EXPECT_EQ(pe_dll_of(r.func), r.dll) << r.func;
    EXPECT_EQ(PE_DLLS().size(), 7u);
    EXPECT_EQ(PE_DLLS().front(), "KERNEL32.dll");
}

TEST(PeImportsTest, NoImportsIsOneNullDescriptor) {
    PeImports imp = pe_imports({}, 0x3000);
    EXPECT_EQ(imp.bytes, Bytes(20, 0));
    EXPECT_EQ(imp.dir_size, 20);
    EXPECT_EQ(imp.iat, 0);
    EXPECT_EQ(imp.iat_size, 0);
    Bytes f = *pe_image(calling({}));
    // Data directory 1 (imports) and 12 (address tables).
    int64_t dirs = OPT + 112;
    EXPECT_EQ(u(f, dirs + 8 * 1 + 4, 4), 20);
    EXPECT_EQ(u(f, dirs + 8 * 12, 4), 0);
    EXPECT_EQ(u(f, dirs + 8 * 12 + 4, 4), 0);
}

TEST(PeImportsTest, TwoDllsLayout) {
    PeImports imp = pe_imports({{"KERNEL32.dll", {"ExitProcess"}}, {"WS2_32.dll", {"send"}}}, 0x4000);
    const Bytes& b = imp.bytes;
    EXPECT_EQ(imp.dir_size, 60);
    // Descriptor 0: lookup table, name, address table.
    EXPECT_EQ(u(b, 0, 4), 0x4000 + 60);
    EXPECT_EQ(u(b, 16, 4), 0x4000 + 76);
    EXPECT_EQ(u(b, 12, 4), 0x4000 + 124);
    EXPECT_EQ(u(b, 20, 4), 0x4000 + 92);
    EXPECT_EQ(u(b, 20 + 16, 4), 0x4000 + 108);
    EXPECT_EQ(u(b, 40, 4), 0);  // the null descriptor
    EXPECT_EQ(imp.iat, 0x4000 + 76);
    EXPECT_EQ(imp.iat_size, 32);
    EXPECT_EQ(std::string(b.begin() + 124, b.begin() + 136), "KERNEL32.dll");
    EXPECT_EQ(*imp.slots.find("imp:ExitProcess"), 0x4000 + 76);
    EXPECT_EQ(*imp.slots.find("imp:send"), 0x4000 + 108);
    // Lookup and address entries point at the hint/name entry.
    int64_t hn = u(b, 60, 8) - 0x4000;
    EXPECT_EQ(u(b, 76, 8), u(b, 60, 8));
    EXPECT_EQ(u(b, hn, 2), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[size_t(hn + 2)])), "ExitProcess");
}

TEST(PeImportsTest, HintNameEntriesStartEven) {
    // "ab" makes an entry of 5 bytes: one zero byte follows before the next;
    // "abc" makes 6, and the next entry follows directly.
    for (const auto& [first, gap] : std::vector<std::pair<std::string, int64_t>>{{"ab", 1}, {"abc", 0}}) {
        PeImports imp = pe_imports({{"KERNEL32.dll", {first, "zz"}}}, 0);
        int64_t h0 = u(imp.bytes, imp.iat, 8), h1 = u(imp.bytes, imp.iat + 8, 8);
        EXPECT_EQ(h0 % 2, 0);
        EXPECT_EQ(h1 - h0, 2 + int64_t(first.size()) + 1 + gap) << first;
    }
}

TEST(PeFile, HeadersAndSections) {
    Image img = calling({"GetStdHandle", "closesocket", "WriteFile"}, 0x1200);
    img.globals = 3;
    img.entry = 4;
    Bytes f = *pe_image(img);
    EXPECT_EQ(f[0], 'M');
    EXPECT_EQ(u(f, 0x3C, 4), 0x80);
    EXPECT_EQ(u(f, 0x80, 4), 0x4550);
    EXPECT_EQ(u(f, 0x84, 2), 0x8664);
    EXPECT_EQ(u(f, 0x86, 2), 4);
    EXPECT_EQ(u(f, 0x94, 2), 0xF0);
    EXPECT_EQ(u(f, 0x96, 2), 0x23);
    EXPECT_EQ(u(f, OPT, 2), 0x20B);
    EXPECT_EQ(u(f, OPT + 4, 4), 0x1200);  // SizeOfCode
    EXPECT_EQ(u(f, OPT + 8, 4), 0x200 + 0x200);
    EXPECT_EQ(u(f, OPT + 12, 4), 24);
    EXPECT_EQ(u(f, OPT + 16, 4), 0x1004);
    EXPECT_EQ(u(f, OPT + 24, 8), 0x140000000);
    EXPECT_EQ(u(f, OPT + 32, 4), 0x1000);
    EXPECT_EQ(u(f, OPT + 36, 4), 0x200);
    EXPECT_EQ(u(f, OPT + 40, 2), 6);
    EXPECT_EQ(u(f, OPT + 68, 2), 3);
    EXPECT_EQ(u(f, OPT + 70, 2), 0x8100);
    EXPECT_EQ(u(f, OPT + 108, 4), 16);
    const char* names[] = {".text", ".rdata", ".idata", ".bss"};
    const int64_t chars[] = {0x60000020, 0x40000040, 0xC0000040, 0xC0000080};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(sec_name(f, k), names[k]);
        EXPECT_EQ(u(f, sec(k) + 36, 4), chars[k]) << names[k];
    }
    // A code of 0x1200 bytes puts .rdata at 0x3000; .idata and .bss follow.
    EXPECT_EQ(u(f, sec(1) + 12, 4), 0x3000);
    EXPECT_EQ(u(f, sec(1) + 20, 4), 0x400 + 0x1200);
    EXPECT_EQ(u(f, sec(2) + 12, 4), 0x4000);
    EXPECT_EQ(u(f, sec(3) + 12, 4), 0x5000);
    EXPECT_EQ(u(f, sec(3) + 16, 4), 0);  // no file bytes
    EXPECT_EQ(u(f, sec(3) + 20, 4), 0);
    EXPECT_EQ(u(f, OPT + 56, 4), 0x6000);  // SizeOfImage
    EXPECT_EQ(int64_t(f.size()), 0x400 + 0x1200 + 0x200 + 0x200);
    // KERNEL32 first, with its names in first-reference order.
    int64_t idata = u(f, sec(2) + 20, 4);
    int64_t name0 = u(f, idata + 12, 4) - 0x4000 + idata;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(name0)])), "KERNEL32.dll");
    int64_t name1 = u(f, idata + 32, 4) - 0x4000 + idata;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(name1)])), "WS2_32.dll");
}

// The frames of an x86-64 image become an exception directory: a function
// table entry per frame in a .pdata section after .idata, and the unwind
// data of each after the read-only data, which undoes the prolog from its
// last instruction back.
TEST(PeFile, FramesBecomeTheExceptionDirectory) {
    Image img = calling({"ExitProcess"}, 0x60);
    img.frames = {{0, 0x14, false, {}, 56, 20}, {0x20, 0x40, true, {}, 0, 4}, {0x40, 0x60, false, {6, 7}, 200, 9}};
    Bytes f = *pe_image(img);
    ASSERT_EQ(u(f, 0x86, 2), 5);
    EXPECT_EQ(sec_name(f, 2), ".idata");
    EXPECT_EQ(sec_name(f, 3), ".pdata");
    EXPECT_EQ(sec_name(f, 4), ".bss");
    EXPECT_EQ(u(f, sec(3) + 36, 4), 0x40000040);
    int64_t rva = u(f, sec(3) + 12, 4), at = u(f, sec(3) + 20, 4);
    EXPECT_EQ(rva, 0x4000);
    EXPECT_EQ(u(f, sec(4) + 12, 4), 0x5000);
    EXPECT_EQ(u(f, OPT + 112 + 24, 4), rva);
    EXPECT_EQ(u(f, OPT + 112 + 28, 4), 36);
    EXPECT_EQ(u(f, OPT + 8, 4), 0x200 * 3);  // .rdata, .idata and .pdata
    struct Want {
        int64_t begin, end;
        std::vector<int> info;
    };
    const Want want[] = {
        {0x1000, 0x1014, {1, 20, 1, 0, 20, 2 | 6 << 4, 0, 0}},                      // sub rsp, 56
        {0x1020, 0x1040, {1, 4, 2, 5, 4, 3, 1, 0 | 5 << 4}},                        // push rbp; mov rbp, rsp
        {0x1040, 0x1060, {1, 9, 4, 0, 9, 1, 25, 0, 2, 0 | 7 << 4, 1, 0 | 6 << 4}},  // push rsi; push rdi; sub rsp, 200
    };
    // After the data's three bytes, at a multiple of 4.
    int64_t info = 0x2004, rdata = u(f, sec(1) + 20, 4);
    EXPECT_EQ(u(f, sec(1) + 8, 4), 4 + 8 + 8 + 12);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(u(f, at + 12 * int64_t(k), 4), want[k].begin);
        EXPECT_EQ(u(f, at + 12 * int64_t(k) + 4, 4), want[k].end);
        EXPECT_EQ(u(f, at + 12 * int64_t(k) + 8, 4), info);
        for (size_t b = 0; b < want[k].info.size(); ++b)
            EXPECT_EQ(f[size_t(info - 0x2000 + rdata + int64_t(b))], want[k].info[b]) << "byte " << b;
        info += int64_t(want[k].info.size());
    }
    // An image without frames (the Arm64 back end's, the samples') keeps
    // the four sections and no exception directory.
    img.frames.clear();
    Bytes plain = *pe_image(img);
    EXPECT_EQ(u(plain, 0x86, 2), 4);
    EXPECT_EQ(u(plain, OPT + 112 + 24, 8), 0);
}

// A real x86-64 Windows program as llvm-readobj reads its unwind data: the
// entries in code order without overlaps, the entry routine's first, every
// other a frame kept in rbp or a callback adapter's.
TEST(PeFile, ProgramsCarryTheUnwindDataOfTheirFrames) {
    if (system("command -v llvm-readobj >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-readobj isn't installed";
    Bytes f = built::program(built::TASKS, "x86_64-windows");
    ASSERT_FALSE(f.empty());
    std::istringstream in(built::tool_output(f, "llvm-readobj --unwind"));
    struct Fn {
        uint64_t begin = 0, end = 0;
        std::string codes;
    };
    std::vector<Fn> fns;
    for (std::string line; std::getline(in, line);) {
        auto hex = [&](const char* key) { return std::strtoull(line.c_str() + line.find(key) + 1, nullptr, 16); };
        if (line.find("StartAddress: (0x") != std::string::npos) {
            fns.push_back({hex("(0x"), 0, ""});
        } else if (line.find("EndAddress: (0x") != std::string::npos && !fns.empty()) {
            fns.back().end = hex("(0x");
        } else if (line.find(": ") != std::string::npos && line.find("0x") != std::string::npos && !fns.empty() &&
                   (line.find("ALLOC") != std::string::npos || line.find("PUSH") != std::string::npos ||
                    line.find("SET_FPREG") != std::string::npos)) {
            fns.back().codes += line.substr(line.find_first_not_of(' ')) + ";";
        }
    }
    ASSERT_GT(fns.size(), 50u);
    EXPECT_EQ(fns[0].begin, uint64_t(PE_BASE) + u(f, OPT + 16, 4));
    EXPECT_EQ(fns[0].codes, "0x14: ALLOC_SMALL size=56;");
    for (size_t k = 0; k < fns.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_LT(fns[k].begin, fns[k].end);
        if (k > 0) {
            EXPECT_LE(fns[k - 1].end, fns[k].begin);
            EXPECT_EQ(fns[k].codes, "0x04: SET_FPREG reg=RBP, offset=0x0;0x01: PUSH_NONVOL reg=RBP;");
        }
    }
}

TEST(PeFile, RelocationsResolveAgainstRvas) {
    Image img = calling({"ExitProcess"}, 6);
    img.code.resize(40, 0);
    img.data_syms.set("d:x", 2);
    img.funcs.set("f", 30);
    img.relocs.push_back({20, "rel32", "d:x", 0});
    img.relocs.push_back({24, "rel32", "f", 0});
    img.relocs.push_back({28, "rel32", "globals", 4});
    PeImports imp = pe_imports({{"KERNEL32.dll", {"ExitProcess"}}}, 0x3000);
    Bytes code = *pe_resolve(img, imp.slots, 0x1000, 0x2000, 0x4000);
    EXPECT_EQ(signed32(read32(code, 2)), *imp.slots.find("imp:ExitProcess") - (0x1000 + 2 + 4));
    EXPECT_EQ(signed32(read32(code, 20)), 0x2002 - (0x1000 + 24));
    EXPECT_EQ(signed32(read32(code, 24)), 0x101E - (0x1000 + 28));
    EXPECT_EQ(signed32(read32(code, 28)), 0x4000 - (0x1000 + 36));
}

TEST(PeFile, MissingSymbolsAreFaults) {
    struct Row {
        std::string sym;
        std::string message;
    };
    for (const Row& r : {Row{"imp:Nope", "no import imp:Nope"}, Row{"d:nope", "no data d:nope"},
                         Row{"nope", "no function nope"}}) {
        Image img = calling({});
        img.relocs.push_back({0, "rel32", r.sym, 0});
        auto res = pe_resolve(img, {}, 0x1000, 0x2000, 0x3000);
        ASSERT_FALSE(res.ok());
        EXPECT_EQ(res.error().message, r.message);
    }
    Image img = calling({});
    img.funcs.set("f", 0);
    img.relocs.push_back({0, "abs64", "f", 0});
    auto res = pe_resolve(img, {}, 0x1000, 0x2000, 0x3000);
    ASSERT_FALSE(res.ok());
    EXPECT_EQ(res.error().message, "unknown relocation abs64");
}

TEST(PeFile, ImportsOnceInFirstReferenceOrder) {
    Image img = calling({"WriteFile", "send", "GetStdHandle", "WriteFile", "send", "WriteFile"});
    Bytes f = *pe_image(img);
    int64_t idata = u(f, sec(2) + 20, 4), rva = u(f, sec(2) + 12, 4);
    auto names_of = [&](int64_t desc) {
        std::vector<std::string> out;
        for (int64_t e = u(f, idata + desc, 4) - rva + idata; u(f, e, 8) != 0; e += 8)
            out.push_back(reinterpret_cast<const char*>(&f[size_t(u(f, e, 8) - rva + idata + 2)]));
        return out;
    };
    EXPECT_EQ(names_of(0), (std::vector<std::string>{"WriteFile", "GetStdHandle"}));
    EXPECT_EQ(names_of(20), (std::vector<std::string>{"send"}));
    EXPECT_EQ(u(f, idata + 40, 4), 0);
}

TEST(PeFile, UnusedDllsAreLeftOut) {
    auto dll_names = [](const Bytes& f) {
        int64_t idata = u(f, sec(2) + 20, 4), rva = u(f, sec(2) + 12, 4);
        std::vector<std::string> out;
        for (int64_t d = idata; u(f, d + 12, 4) != 0; d += 20)
            out.push_back(reinterpret_cast<const char*>(&f[size_t(u(f, d + 12, 4) - rva + idata)]));
        return out;
    };
    EXPECT_EQ(dll_names(*pe_image(calling({"WriteFile"}))), (std::vector<std::string>{"KERNEL32.dll"}));
    EXPECT_EQ(dll_names(*pe_image(calling({"SHFileOperationW", "CertOpenStore", "ExitProcess"}))),
              (std::vector<std::string>{"KERNEL32.dll", "crypt32.dll", "SHELL32.dll"}));
}

TEST(PeFile, ArmMachine) {
    Bytes f = *pe_image_for(calling({"ExitProcess"}), PE_ARM64);
    EXPECT_EQ(u(f, 0x84, 2), 0xAA64);
}

TEST(PeSample, HelloFile) {
    Bytes f = *pe_sample();
    EXPECT_EQ(u(f, OPT + 16, 4), 0x1000);
    EXPECT_EQ(u(f, 0x86, 2), 4);
    EXPECT_EQ(u(f, sec(1) + 8, 4), 26);  // the message, no length words
}

}  // namespace

// Every Windows function the runtime and the samples import, with the DLL
// that exports it: a new name must be added here, so a name that the rules
// would send to the wrong DLL fails this test and not a user's program.
namespace {

TEST(PeDlls, EveryImportOfTheRuntimeAndSamples) {
    const std::map<std::string, std::string> table = {
        {"ExitProcess", "KERNEL32.dll"},
        {"FindClose", "KERNEL32.dll"},
        {"FindFirstFileW", "KERNEL32.dll"},
        {"FindNextFileW", "KERNEL32.dll"},
        {"GetCurrentDirectoryW", "KERNEL32.dll"},
        {"GetSystemTimePreciseAsFileTime", "KERNEL32.dll"},
        {"Sleep", "KERNEL32.dll"},
        {"SwitchToThread", "KERNEL32.dll"},
        {"VirtualFree", "KERNEL32.dll"},
        {"CloseHandle", "KERNEL32.dll"},
        {"CreateDirectoryW", "KERNEL32.dll"},
        {"CreateFileW", "KERNEL32.dll"},
        {"DeleteFileW", "KERNEL32.dll"},
        {"GetFileAttributesW", "KERNEL32.dll"},
        {"GetFileInformationByHandle", "KERNEL32.dll"},
        {"GetLastError", "KERNEL32.dll"},
        {"SetLastError", "KERNEL32.dll"},
        {"MoveFileExW", "KERNEL32.dll"},
        {"ReadFile", "KERNEL32.dll"},
        {"RemoveDirectoryW", "KERNEL32.dll"},
        {"SetFilePointerEx", "KERNEL32.dll"},
        {"GetActiveProcessorCount", "KERNEL32.dll"},
        {"GetCommandLineW", "KERNEL32.dll"},
        {"GetCurrentThreadStackLimits", "KERNEL32.dll"},
        {"GetEnvironmentStringsW", "KERNEL32.dll"},
        {"GetFileType", "KERNEL32.dll"},
        {"GetModuleHandleA", "KERNEL32.dll"},
        {"GetProcAddress", "KERNEL32.dll"},
        {"LoadLibraryA", "KERNEL32.dll"},
        {"GetStdHandle", "KERNEL32.dll"},
        {"QueryPerformanceCounter", "KERNEL32.dll"},
        {"QueryPerformanceFrequency", "KERNEL32.dll"},
        {"VirtualAlloc", "KERNEL32.dll"},
        {"WriteFile", "KERNEL32.dll"},
        {"WriteConsoleW", "KERNEL32.dll"},
        {"ReadConsoleW", "KERNEL32.dll"},
        {"CreateThread", "KERNEL32.dll"},
        {"GetCurrentThreadId", "KERNEL32.dll"},
        {"GetTickCount64", "KERNEL32.dll"},
        {"TlsAlloc", "KERNEL32.dll"},
        {"TlsSetValue", "KERNEL32.dll"},
        {"FlushFileBuffers", "KERNEL32.dll"},
        {"SetEndOfFile", "KERNEL32.dll"},
        {"CreatePipe", "KERNEL32.dll"},
        {"CreateProcessW", "KERNEL32.dll"},
        {"GetExitCodeProcess", "KERNEL32.dll"},
        {"PeekNamedPipe", "KERNEL32.dll"},
        {"SetNamedPipeHandleState", "KERNEL32.dll"},
        {"SearchPathW", "KERNEL32.dll"},
        {"SetHandleInformation", "KERNEL32.dll"},
        {"TerminateProcess", "KERNEL32.dll"},
        {"WaitForSingleObject", "KERNEL32.dll"},
        {"CreateSymbolicLinkW", "KERNEL32.dll"},
        {"DeviceIoControl", "KERNEL32.dll"},
        {"ExitThread", "KERNEL32.dll"},
        {"GetDiskFreeSpaceExW", "KERNEL32.dll"},
        {"GetFinalPathNameByHandleW", "KERNEL32.dll"},
        {"GetFullPathNameW", "KERNEL32.dll"},
        {"SetConsoleCtrlHandler", "KERNEL32.dll"},
        {"SetUnhandledExceptionFilter", "KERNEL32.dll"},
        {"SetFileAttributesW", "KERNEL32.dll"},
        {"SetFileTime", "KERNEL32.dll"},
        {"SHFileOperationW", "SHELL32.dll"},
        {"RtlWaitOnAddress", "ntdll.dll"},
        {"RtlWakeAddressAll", "ntdll.dll"},
        {"RtlWakeAddressSingle", "ntdll.dll"},
        {"ProcessPrng", "bcryptprimitives.dll"},
        {"closesocket", "WS2_32.dll"},
        // Sockets, name servers and the completion-port poller.
        {"WSAStartup", "WS2_32.dll"},
        {"WSAGetLastError", "WS2_32.dll"},
        {"WSAPoll", "WS2_32.dll"},
        {"WSAIoctl", "WS2_32.dll"},
        {"socket", "WS2_32.dll"},
        {"ioctlsocket", "WS2_32.dll"},
        {"connect", "WS2_32.dll"},
        {"bind", "WS2_32.dll"},
        {"listen", "WS2_32.dll"},
        {"accept", "WS2_32.dll"},
        {"recv", "WS2_32.dll"},
        {"send", "WS2_32.dll"},
        {"shutdown", "WS2_32.dll"},
        {"select", "WS2_32.dll"},
        {"getsockopt", "WS2_32.dll"},
        {"getpeername", "WS2_32.dll"},
        {"getsockname", "WS2_32.dll"},
        {"GetNetworkParams", "iphlpapi.dll"},
        {"NtCreateFile", "ntdll.dll"},
        {"NtDeviceIoControlFile", "ntdll.dll"},
        {"CreateIoCompletionPort", "KERNEL32.dll"},
        {"GetQueuedCompletionStatusEx", "KERNEL32.dll"},
        {"CancelIoEx", "KERNEL32.dll"},
        {"GetProcessHeap", "KERNEL32.dll"},
        {"HeapAlloc", "KERNEL32.dll"},
        {"HeapFree", "KERNEL32.dll"},
        {"CertOpenSystemStoreW", "crypt32.dll"},
        {"CertEnumCertificatesInStore", "crypt32.dll"},
        {"CertCloseStore", "crypt32.dll"},
        {"GetDynamicTimeZoneInformation", "KERNEL32.dll"},
        {"GetTimeZoneInformationForYear", "KERNEL32.dll"},
    };
    std::set<std::string> seen = {"GetStdHandle", "WriteFile", "ExitProcess", "closesocket"};
    const std::regex call("import_call\\(\"([A-Za-z0-9_]+)\"");
    for (const auto& e : std::filesystem::directory_iterator(std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native")) {
        if (e.path().extension() != ".zyl") continue;
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
            std::string name = (*m)[1];
            // macOS symbols begin with "_"; the dynamic loader is Linux's.
            if (name[0] == '_' || name == "dlopen" || name == "dlsym") continue;
            seen.insert(name);
        }
    }
    for (const auto& name : seen) {
        auto it = table.find(name);
        if (it == table.end()) {
            ADD_FAILURE() << name << " is imported but not in this table: add it with the DLL that exports it";
            continue;
        }
        EXPECT_EQ(pe_dll_of(name), it->second) << name;
    }
}

}  // namespace

// Real programs built for aarch64-windows: an Arm64 console executable whose
// first import is kernel32's ExitProcess, whose entry clears the thread's
// depth limit, starts the runtime on an empty argument vector and ends
// through that import, and whose globals start on a page.
namespace {

// The address an adrp/add pair at file offset `at` forms, the pair at
// virtual address pc.
int64_t adrp_add(const Bytes& f, int64_t at, int64_t pc) {
    uint32_t adrp = built::word(f, size_t(at)), add = built::word(f, size_t(at + 4));
    int64_t pages = int64_t(((adrp >> 29) & 3) | (((adrp >> 5) & 0x7FFFF) << 2));
    if (pages & (int64_t(1) << 20)) pages -= int64_t(1) << 21;
    return (pc & ~int64_t(0xFFF)) + pages * 4096 + ((add >> 10) & 0xFFF);
}

TEST(PeFile, RealProgramsBuildForWindowsOnArm) {
    for (const built::Source& c : built::PROGRAMS) {
        SCOPED_TRACE(c.name);
        Bytes f = built::program(c, "aarch64-windows");
        if (f.empty()) continue;
        EXPECT_EQ(u(f, 0, 2), 0x5A4D);
        EXPECT_EQ(u(f, 0x84, 2), 0xAA64);
        ASSERT_EQ(u(f, 0x86, 2), 4);
        ASSERT_EQ(sec_name(f, 0), ".text");
        ASSERT_EQ(sec_name(f, 2), ".idata");
        ASSERT_EQ(sec_name(f, 3), ".bss");
        // The globals are the start of .bss.
        EXPECT_EQ(u(f, sec(3) + 12, 4) % 4096, 0);
        // The first DLL is KERNEL32.dll and its first name ExitProcess.
        int64_t idata_rva = u(f, sec(2) + 12, 4), idata = u(f, sec(2) + 20, 4);
        auto file_of = [&](int64_t rva) { return rva - idata_rva + idata; };
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(file_of(u(f, idata + 12, 4)))])),
                  "KERNEL32.dll");
        int64_t lookup = file_of(u(f, idata, 4));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(file_of(u(f, lookup, 4)) + 2)])),
                  "ExitProcess");
        int64_t first_slot = u(f, idata + 16, 4);

        int64_t entry = u(f, OPT + 16, 4);
        int64_t text_rva = u(f, sec(0) + 12, 4), text = u(f, sec(0) + 20, 4);
        int64_t at = entry - text_rva + text;
        built::expect_words(f, size_t(at),
                            {built::MOV_X29_0,
                             {0xD10043FF, built::ALL},  // sub sp, sp, #16
                             {0xD2800010, built::ALL},  // mov x16, #0
                             {0xF9001650, built::ALL},  // str x16, [x18, #40]
                             {0xF90003F0, built::ALL},  // str x16, [sp]
                             {0xF90007F0, built::ALL},  // str x16, [sp, #8]
                             built::MOV_X0_0,
                             {0x910003E1, built::ALL},  // mov x1, sp
                             built::BL, built::BL, built::MOV_X0_0, built::BL,
                             {0x90000010, 0x9F00001F},  // adrp x16
                             {0x91000210, 0xFFC003FF},  // add x16, x16, #lo
                             {0xF9400210, built::ALL},  // ldr x16, [x16]
                             {0xD63F0200, built::ALL},  // blr x16
                             built::BRK_0});
        EXPECT_EQ(adrp_add(f, at + 48, PE_BASE + entry + 48), PE_BASE + first_slot);
    }
}

// What is wrong with the PE32+ file f of the given machine; empty when
// nothing is.
std::vector<std::string> pe_faults(const Bytes& f, int64_t machine) {
    std::vector<std::string> bad;
    auto has = [&](int64_t at, int64_t n) { return at >= 0 && n >= 0 && at + n <= int64_t(f.size()); };
    if (!has(0, 0x40) || u(f, 0, 2) != 0x5A4D) return {"no MZ header"};
    int64_t pe = u(f, 0x3C, 4);
    if (!has(pe, 24) || u(f, pe, 4) != 0x4550) return {"no PE signature at " + std::to_string(pe)};
    if (u(f, pe + 4, 2) != machine) bad.push_back("machine " + std::to_string(u(f, pe + 4, 2)));
    int64_t nsec = u(f, pe + 6, 2), optsize = u(f, pe + 20, 2), opt = pe + 24;
    if (optsize != 0xF0 || u(f, opt, 2) != 0x20B) return {"not a PE32+ optional header"};
    int64_t entry = u(f, opt + 16, 4), salign = u(f, opt + 32, 4), falign = u(f, opt + 36, 4);
    int64_t image_size = u(f, opt + 56, 4), headers = u(f, opt + 60, 4);
    if (u(f, opt + 68, 2) != 3) bad.push_back("not a console program");
    if (headers % falign != 0 || headers < opt + optsize + 40 * nsec) bad.push_back("headers size");
    struct Sec {
        std::string name;
        int64_t va, vsize, raw, rawsize, flags;
    };
    std::vector<Sec> secs;
    int64_t end = 0;
    for (int64_t k = 0; k < nsec; ++k) {
        int64_t h = opt + optsize + 40 * k;
        if (!has(h, 40)) return {"section headers past the end"};
        Sec s{std::string(reinterpret_cast<const char*>(&f[size_t(h)]), 8), u(f, h + 12, 4), u(f, h + 8, 4),
              u(f, h + 20, 4), u(f, h + 16, 4), u(f, h + 36, 4)};
        s.name = s.name.substr(0, s.name.find('\0'));
        if (s.va % salign != 0 || s.va < end) bad.push_back(s.name + ": virtual address");
        if (s.rawsize % falign != 0 || (s.rawsize > 0 && (s.raw % falign != 0 || !has(s.raw, s.rawsize))))
            bad.push_back(s.name + ": file bytes");
        end = s.va + (std::max(s.vsize, s.rawsize) + salign - 1) / salign * salign;
        secs.push_back(s);
    }
    if (image_size != end)
        bad.push_back("image size " + std::to_string(image_size) + ", sections end at " + std::to_string(end));
    // The file offset of rva, reading n bytes there; -1 when no section's
    // file bytes hold them.
    auto at = [&](int64_t rva, int64_t n) -> int64_t {
        for (const Sec& s : secs)
            if (rva >= s.va && rva + n <= s.va + s.rawsize) return rva - s.va + s.raw;
        return -1;
    };
    auto text_at = [&](int64_t rva) -> std::string {
        int64_t o = at(rva, 1);
        std::string t;
        while (o >= 0 && o < int64_t(f.size()) && f[size_t(o)] != 0 && t.size() < 256) {
            if (f[size_t(o)] < 0x20 || f[size_t(o)] > 0x7E) return "";
            t += char(f[size_t(o++)]);
        }
        return o >= 0 && o < int64_t(f.size()) ? t : "";
    };
    bool entry_ok = entry % 4 == 0;
    bool in_code = false;
    for (const Sec& s : secs)
        if (entry >= s.va && entry < s.va + s.vsize && (s.flags & 0x20000000) != 0) in_code = true;
    if (!entry_ok || !in_code) bad.push_back("entry " + std::to_string(entry));
    int64_t imp = u(f, opt + 112 + 8, 4), iat = u(f, opt + 112 + 8 * 12, 4);
    int64_t d = at(imp, 20);
    if (d < 0) {
        bad.push_back("import directory");
        return bad;
    }
    int dlls = 0;
    for (; u(f, d, 4) != 0 || u(f, d + 12, 4) != 0; d += 20, ++dlls) {
        if (at(imp + 20 * (dlls + 1), 20) < 0) {
            bad.push_back("import directory runs off");
            break;
        }
        std::string dll = text_at(u(f, d + 12, 4));
        int64_t look = u(f, d, 4), slots = u(f, d + 16, 4);
        if (dll.empty()) bad.push_back("a DLL name");
        // The address table entry starts at the first DLL's slots (the
        // tables lie between the lookup tables, so it covers no more).
        if (dlls == 0 && slots != iat) bad.push_back(dll + ": slots apart from the address table entry");
        for (int64_t k = 0;; ++k) {
            int64_t lo = at(look + 8 * k, 8), so = at(slots + 8 * k, 8);
            if (lo < 0 || so < 0) {
                bad.push_back(dll + ": names run off");
                break;
            }
            int64_t e = u(f, lo, 8);
            if (u(f, so, 8) != e) bad.push_back(dll + ": slot " + std::to_string(k) + " differs from its name");
            if (e == 0) break;
            std::string name = text_at(e + 2);
            if (e < 0 || name.empty())
                bad.push_back(dll + ": name " + std::to_string(k));
            else if (pe_dll_of(name) != dll)
                bad.push_back(name + " taken from " + dll + ", not " + pe_dll_of(name));
        }
    }
    if (dlls == 0) bad.push_back("no imports");
    return bad;
}

// Run cases of several kinds (loops, maps, floats, tasks, parallel loops,
// channels, a deadlock report, traps, files, sockets, C calls, console
// signals) built for aarch64-windows read back as well-formed Arm64 PE
// files: headers and sections inside the file and aligned, the image size
// covering the last section, the entry word-aligned in executable code, and
// an import directory whose every DLL and name resolves, each name bound to
// the DLL that exports it, lookup and address tables alike. They can't run
// here, so the reader is what checks them.
TEST(PeFile, RunCasesReadBackWellFormedForWindowsOnArm) {
    const std::string run = std::string(ZYL_SOURCE_DIR) + "/tests/cases/run/";
    for (const char* c : {"language/loop_labels", "collections/map_grow", "numbers/float_fns", "tasks/wait_results",
                          "par/sums", "channels/pass_values", "threads/deadlock", "errors/defer_on_trap",
                          "os/prog_os_tree_sizes", "net/client_answers", "ffi/c_crash", "std/std_signals"}) {
        SCOPED_TRACE(c);
        std::ifstream in(run + c + ".zyl");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        std::string name = std::filesystem::path(c).filename().string();
        Bytes f = built::program(built::Source{name.c_str(), text.str().c_str()}, "aarch64-windows");
        if (f.empty()) continue;
        EXPECT_EQ(pe_faults(f, 0xAA64), std::vector<std::string>{});
        if (name != "loop_labels") continue;
        // The reader itself sees a file cut short, an image size that misses
        // the last section, an entry off its word and a DLL renamed.
        Bytes cut(f.begin(), f.begin() + f.size() / 2), small = f, off = f, renamed = f;
        small[size_t(OPT + 56 + 1)] ^= 0x10;
        off[size_t(OPT + 16)] ^= 2;
        std::string bytes(renamed.begin(), renamed.end());
        size_t k = bytes.find("KERNEL32.dll", size_t(u(f, sec(2) + 20, 4)));
        ASSERT_NE(k, std::string::npos);
        renamed[k + 7] = '3';
        for (const Bytes* b : {&cut, &small, &off, &renamed})
            EXPECT_NE(pe_faults(*b, 0xAA64), std::vector<std::string>{});
        EXPECT_NE(pe_faults(f, 0x8664), std::vector<std::string>{});
    }
}

// The import slots of KERNEL32.dll by name, in the order of its names.
std::map<std::string, uint64_t> kernel32_slots(const Bytes& f) {
    std::map<std::string, uint64_t> slot;
    std::istringstream heads(built::tool_output(f, "llvm-objdump -p"));
    uint64_t iat = 0, next = 0;
    bool kernel32 = false;
    for (std::string line; std::getline(heads, line);) {
        std::istringstream l(line);
        std::string word, hint, name;
        l >> word;
        if (word == "lookup") {
            std::string w;
            while (l >> w)
                if (w == "addr") l >> std::hex >> iat;
        } else if (word == "DLL") {
            kernel32 = line.find("KERNEL32.dll") != std::string::npos;
            next = uint64_t(PE_BASE) + iat;
        } else if (kernel32 && word == "0" && (l >> name)) {
            slot[name] = next;
            next += 8;
        }
    }
    return slot;
}

// A program with a task, built for aarch64-windows: each worker starts on
// CreateThread with an 8 MiB stack under the start handshake; its entry, a
// function of the program's own convention (the system's C one), names its
// TLS slot and thread id, lets the next start go and leaves for the worker
// loop. The handle is closed. Every depth check reads the limit from the
// thread block's ArbitraryUserPointer word, and no Linux system call is left.
TEST(PeFile, TaskWorkersStartOnCreateThread) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    Bytes f = built::program(built::TASKS, "aarch64-windows");
    ASSERT_FALSE(f.empty());
    std::map<std::string, uint64_t> slot = kernel32_slots(f);
    for (const char* name : {"CreateThread", "CloseHandle", "TlsAlloc", "TlsSetValue", "GetCurrentThreadId",
                             "GetCurrentThreadStackLimits", "SwitchToThread"})
        ASSERT_TRUE(slot.count(name)) << name;

    auto all = built::insns(built::tool_output(f, "llvm-objdump -d --no-show-raw-insn --mattr=+lse"));
    auto create = built::calls_through(all, slot["CreateThread"]);
    ASSERT_EQ(create.size(), 1u);
    size_t c = create[0];
    // No attributes, 8 MiB, the entry, no parameter, no flags, no id.
    std::optional<uint64_t> entry;
    for (size_t k = c - 12; k < c - 3; ++k)
        if (auto v = built::pair_value(all, k, "x2")) entry = v;
    ASSERT_TRUE(entry.has_value()) << "CreateThread isn't given an entry";
    for (const char* arg : {"mov x0, #0", "mov x1, #8388608", "mov x3, #0", "mov x4, #0", "mov x5, #0"})
        EXPECT_TRUE(std::any_of(all.begin() + long(c - 12), all.begin() + long(c),
                                [&](const built::Insn& i) { return i.text == arg; }))
            << arg;
    // The handshake is taken before, the handle closed after.
    bool taken = false;
    for (size_t k = c - 40; k < c; ++k) taken |= all[k].text.rfind("casal ", 0) == 0;
    EXPECT_TRUE(taken);
    auto close = built::calls_through(all, slot["CloseHandle"]);
    EXPECT_TRUE(std::any_of(close.begin(), close.end(), [&](size_t k) { return k > c && k < c + 40; }));

    // The entry, up to the worker loop it never comes back from.
    size_t e = 0;
    while (e < all.size() && all[e].at != *entry) ++e;
    ASSERT_LT(e, all.size());
    EXPECT_EQ(all[e].text, "stp x29, x30, [sp, #-16]!");
    size_t end = e;
    while (end < all.size() && all[end].text != "mov sp, x16" && all[end].text != "ret") ++end;
    ASSERT_TRUE(built::runs(all, end, {"mov sp, x16", "mov x29, #0", "bl 0x", "brk #0"}));
    std::vector<built::Insn> body(all.begin() + long(e), all.begin() + long(end));
    for (const char* name : {"TlsSetValue", "GetCurrentThreadId"})
        EXPECT_EQ(built::calls_through(body, slot[name]).size(), 1u) << name;
    // The handshake goes free by an atomic exchange after the stack top
    // (sp) is taken.
    size_t top = 0, release = 0;
    for (size_t k = 0; k < body.size(); ++k) {
        if (body[k].text.rfind("mov ", 0) == 0 && body[k].text.find(", sp") != std::string::npos && !top) top = k;
        if (body[k].text.rfind("swpal ", 0) == 0) release = k;
    }
    EXPECT_TRUE(top > 0 && release > top) << top << " " << release;

    int checks = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        checks += built::runs(all, k, {"ldr x16, [x18, #40]", "cmp sp, x16", "b.lo "});
        EXPECT_NE(all[k].text.rfind("svc ", 0), 0u) << std::hex << all[k].at << " " << all[k].text;
    }
    EXPECT_GT(checks, 0);
}

// Follows the code from instruction k on, the way it runs when entered with
// unknown registers, and names the entry register whose low 32 bits the
// first 32-bit mask takes ("" when the path leaves the few instructions it
// knows). Moves, constants, comparisons with constants and the branches on
// them are followed; any other instruction that writes a register makes
// its value unknown.
std::string masked_entry_register(const std::vector<built::Insn>& all, size_t k, bool arm) {
    auto reg64 = [&](std::string r) {
        if (arm) return r[0] == 'w' ? "x" + r.substr(1) : r;
        if (r.size() == 3 && r[0] == 'e') return "r" + r.substr(1);
        if (r.size() >= 3 && r[0] == 'r' && r.back() == 'd') r.pop_back();
        return r;
    };
    auto is_reg = [&](const std::string& o) {
        return !o.empty() && o[0] != '#' && o.find('[') == std::string::npos && !std::isdigit(uint8_t(o[0]));
    };
    std::map<std::string, std::string> val;  // a register's entry register, "#n" or "?"
    auto get = [&](const std::string& o) -> std::string {
        if (!is_reg(o)) return "#" + std::to_string(std::strtoll(o.c_str() + (o[0] == '#'), nullptr, 0));
        auto it = val.find(reg64(o));
        return it == val.end() ? reg64(o) : it->second;
    };
    auto goto_addr = [&](const std::string& t) {
        uint64_t to = std::strtoull(t.c_str(), nullptr, 16);
        size_t j = 0;
        while (j < all.size() && all[j].at != to) ++j;
        return j;
    };
    std::string cmp_a, cmp_b;
    for (int steps = 0; steps < 200 && k < all.size(); ++steps) {
        std::string text = all[k].text;
        if (size_t hash = text.find(" #", text.find(']')); !arm && hash != std::string::npos) text.erase(hash);
        std::string op = text.substr(0, text.find(' '));
        std::vector<std::string> ops;
        if (text.size() > op.size()) {
            std::string rest = text.substr(op.size() + 1);
            for (size_t at = 0; at <= rest.size();) {
                size_t comma = rest.find(", ", at);
                if (comma == std::string::npos) comma = rest.size();
                ops.push_back(rest.substr(at, comma - at));
                at = comma + 2;
            }
        }
        ++k;
        if (op == "mov" && ops.size() == 2) {
            val[reg64(ops[0])] = is_reg(ops[1]) || ops[1][0] == '#' || std::isdigit(uint8_t(ops[1][0])) ? get(ops[1]) : "?";
        } else if (op == "xor" && ops.size() == 2 && ops[0] == ops[1]) {
            val[reg64(ops[0])] = "#0";
        } else if (op == "cmp" && ops.size() == 2) {
            cmp_a = get(ops[0]), cmp_b = get(ops[1]);
        } else if (op == "b.ne" || op == "b.eq" || op == "jne" || op == "je") {
            if (cmp_a.empty() || cmp_a[0] != '#' || cmp_b[0] != '#') return "";
            bool equal = cmp_a == cmp_b, on_equal = op == "b.eq" || op == "je";
            if (equal == on_equal) k = goto_addr(ops.at(0));
        } else if (op == "b" || op == "jmp") {
            k = goto_addr(ops.at(0));
        } else if (op == "and" && arm && ops.size() == 3 && ops[2] == "#0xffffffff") {
            return get(ops[1]);
        } else if (op == "and" && !arm && ops.size() == 2 && get(ops[1]) == "#4294967295") {
            return get(ops[0]);
        } else if (op == "ret" || op.rfind("call", 0) == 0 || op.rfind("bl", 0) == 0 || op.rfind("b.", 0) == 0 ||
                   op.rfind("j", 0) == 0 || op.rfind("cb", 0) == 0) {
            return "";
        } else if (!ops.empty() && is_reg(ops[0]) && op.rfind("st", 0) != 0 && op != "push" && op != "nop" &&
                   op != "test") {
            val[reg64(ops[0])] = "?";
        }
    }
    return "";
}

// Every Windows program installs its console control handler as it starts.
// Windows calls it with the event as the first argument of the system's
// convention: on x86-64 in rcx, on AArch64 in x0. The handler, followed
// from its entry along the path it runs, takes the event's 32 bits from
// that register, and ends its thread when it has counted the event.
TEST(PeFile, ConsoleHandlerReadsTheEventOfEachTarget) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    for (auto [target, event] : {std::pair{"aarch64-windows", "x0"}, std::pair{"x86_64-windows", "rcx"}}) {
        SCOPED_TRACE(target);
        bool arm = std::string(target).rfind("aarch64", 0) == 0;
        Bytes f = built::program(built::PROGRAMS[0], target);
        ASSERT_FALSE(f.empty());
        std::map<std::string, uint64_t> slot = kernel32_slots(f);
        ASSERT_TRUE(slot.count("SetConsoleCtrlHandler") && slot.count("ExitThread"));
        auto all = built::insns(built::tool_output(
            f, arm ? "llvm-objdump -d --no-show-raw-insn --mattr=+lse" : "llvm-objdump -d --no-show-raw-insn -M intel"));
        auto calls_to = [&](uint64_t s) {
            if (arm) return built::calls_through(all, s);
            std::vector<size_t> out;
            std::ostringstream tail;
            tail << "] # 0x" << std::hex << s;
            for (size_t k = 0; k < all.size(); ++k)
                if (all[k].text.rfind("call qword ptr [rip + ", 0) == 0 &&
                    all[k].text.size() > tail.str().size() &&
                    all[k].text.compare(all[k].text.size() - tail.str().size(), std::string::npos, tail.str()) == 0)
                    out.push_back(k);
            return out;
        };
        auto install = calls_to(slot["SetConsoleCtrlHandler"]);
        ASSERT_EQ(install.size(), 1u);
        // The handler is the address formed just before the call.
        std::optional<uint64_t> handler;
        for (size_t k = install[0] - 10; k < install[0]; ++k) {
            if (arm) {
                // x16 holds the import slots' addresses.
                for (int r = 0; r < 16 && !handler; ++r) handler = built::pair_value(all, k, "x" + std::to_string(r));
            } else if (all[k].text.rfind("lea ", 0) == 0 && all[k].text.find("[rip + ") != std::string::npos) {
                handler = std::strtoull(all[k].text.c_str() + all[k].text.rfind("0x"), nullptr, 16);
            }
        }
        ASSERT_TRUE(handler.has_value()) << "SetConsoleCtrlHandler isn't given a handler";
        size_t e = 0;
        while (e < all.size() && all[e].at != *handler) ++e;
        ASSERT_LT(e, all.size());
        EXPECT_EQ(masked_entry_register(all, e, arm), event);
        // A counted event ends the thread.
        auto ends = calls_to(slot["ExitThread"]);
        EXPECT_TRUE(std::any_of(ends.begin(), ends.end(), [&](size_t k) { return k > e && k < e + 120; }));
    }
}

// Windows commits a thread's stack a page at a time, as its guard page is
// touched: a frame of more than a page is opened in steps that each touch
// the stack, so no access lands below the guard page (an access violation
// on the main thread, whose stack wine commits whole). A function with 700
// values live at once has a frame of over 5 KiB.
TEST(PeFile, FramesOverAPageTouchEachPage) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    std::string text = "fn big(seed int) int\n";
    for (int i = 0; i < 700; ++i)
        text += "    v" + std::to_string(i) + " := seed * " + std::to_string(i + 3) + " + seed / " + std::to_string(i + 1) + "\n";
    text += "    mut t := 0\n";
    for (int i = 0; i < 700; ++i) text += "    t += v" + std::to_string(i) + " * " + std::to_string(i % 7 + 1) + "\n";
    text += "    t\n\nfn main()\n    print(big(env.args().len() + 5))\n";
    struct Target {
        const char* name;
        std::regex sub;
    };
    const Target targets[] = {
        {"x86_64-windows", std::regex("^sub rsp, (0x[0-9a-f]+|[0-9]+)$")},
        {"aarch64-windows", std::regex("^sub sp, sp, #(0x[0-9a-f]+|[0-9]+)$")},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        Bytes f = built::program(built::Source{"bigframe", text.c_str()}, t.name);
        ASSERT_FALSE(f.empty());
        bool arm = std::string(t.name).rfind("aarch64", 0) == 0;
        auto all = built::insns(
            built::tool_output(f, arm ? "llvm-objdump -d --no-show-raw-insn" : "llvm-objdump -d --no-show-raw-insn -M intel"));
        int64_t most = 0, run = 0;
        for (size_t k = 0; k < all.size(); ++k) {
            std::smatch m;
            // Steps that follow each other without a touch add up.
            if (std::regex_match(all[k].text, m, t.sub)) {
                run += std::stoll(m[1].str(), nullptr, 0);
                most = std::max(most, run);
            } else {
                run = 0;
            }
        }
        EXPECT_LE(most, 4096);
    }
}

// A variadic C call on Windows on Arm passes every argument in x0-x7, a
// float as its bits, the named ones too; the vector registers carry none.
// On Linux the same call put 2.5 in d0 and the text in x4, where Windows
// reads a double from x4.
TEST(PeFile, VariadicCallsOnArmPassFloatsInIntegerRegisters) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    const built::Source src{"variadic",
                            "extern c fn _snprintf(buf *u8, n int, fmt *u8, ...) i32\n"
                            "\n"
                            "fn main()\n"
                            "    half := env.args().len().to_float() + 0.5\n"
                            "    unsafe\n"
                            "        text := mem.alloc(64, 0.to_u8())\n"
                            "        n := _snprintf(text, 64, mem.cstr(\"%d %.1f %s %.1f\"), 42, 2.5, mem.cstr(\"x\"), half)\n"
                            "        print(\"{n}: {mem.from_cstr(text)}\")\n"};
    Bytes f = built::program(src, "aarch64-windows");
    ASSERT_FALSE(f.empty());
    auto all = built::insns(built::tool_output(f, "llvm-objdump -d --no-show-raw-insn"));
    size_t call = 0;
    for (size_t k = 0; k < all.size() && call == 0; ++k)
        if (all[k].text == "blr x8" && k >= 12)
            for (size_t j = k - 12; j < k; ++j)
                if (all[j].text == "mov x3, #42") call = k;
    ASSERT_NE(call, 0u) << "no call of _snprintf";
    std::set<std::string> before;
    for (size_t j = call - 12; j < call; ++j) before.insert(all[j].text);
    EXPECT_TRUE(before.count("mov x4, #4612811918334230528")) << "2.5 is not in x4";
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& t) {
        return t.rfind("fmov x6, d", 0) == 0;
    })) << "the computed float is not in x6";
    for (const std::string& t : before) EXPECT_EQ(t.rfind("fmov d", 0), std::string::npos) << t;
}

}  // namespace
