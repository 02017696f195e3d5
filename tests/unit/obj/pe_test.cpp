// The PE32+ writer: the import section, the DLL of each function, the
// layout of the headers and sections, and the relocations against RVAs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "codegen/image_tables.hpp"
#include "obj/pe.hpp"
#include "pattern.hpp"
#include "pe_read.hpp"

using namespace zyl;
using namespace zyl::obj;
using codegen::Bytes;
using codegen::Image;
using namespace zyl::pe_read;

namespace {

// An image whose code calls each import once, in order.
Image calling(const std::vector<std::string>& names, int64_t code_len = 16) {
    // Each call takes six bytes, the opcode FF 15 and a four-byte displacement, so the relocations
    // lie at offsets 2, 8, 14 and so on. code_len is a minimum, not a limit: six names make 36
    // bytes even with the default of 16, and no names leave 16 bytes of padding with no
    // relocation.
    Image img = codegen::new_image();
    for (const auto& n : names) {
        img.code.insert(img.code.end(), {0xFF, 0x15});
        // The offset is taken after the opcode and before the four zero bytes go in, so it names
        // the displacement itself. Recording it later would point past the field to be patched.
        img.relocs.push_back({int64_t(img.code.size()), "rel32", "imp:" + n, 0});
        img.code.insert(img.code.end(), {0, 0, 0, 0});
    }
    while (int64_t(img.code.size()) < code_len) img.code.push_back(0xCC);
    // Three bytes, so whatever the writer puts after the data at a multiple of 4 needs a byte of
    // padding; the unwind test counts on this.
    img.data = {1, 2, 3};
    return img;
}

// The last two rows guard against loose matching: "sockets" is not socket and "Send" is not send,
// so both fall to KERNEL32.dll. A match by prefix or without regard to case would fail here.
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
    // KERNEL32.dll must stay in front: tests below expect it to have the first descriptor, even
    // when another DLL is referenced first.
    EXPECT_EQ(PE_DLLS().front(), "KERNEL32.dll");
}

TEST(PeImportsTest, NoImportsIsOneNullDescriptor) {
    PeImports imp = pe_imports({}, 0x3000);
    // The import directory ends at an all-zero descriptor of 20 bytes, so even an empty one has
    // that terminator, and the directory size counts it.
    EXPECT_EQ(imp.bytes, Bytes(20, 0));
    EXPECT_EQ(imp.dir_size, 20);
    EXPECT_EQ(imp.iat, 0);
    EXPECT_EQ(imp.iat_size, 0);
    Bytes f = *pe_image(calling({}));
    // Data directory 1 (imports) and 12 (address tables).
    int64_t dirs = OPT + 112;
    // A directory entry is a four-byte RVA and then a four-byte size. The size of entry 1 is
    // therefore at dirs + 12, and entry 12 must be zero in both halves when there are no address
    // tables.
    EXPECT_EQ(u(f, dirs + 8 * 1 + 4, 4), 20);
    EXPECT_EQ(u(f, dirs + 8 * 12, 4), 0);
    EXPECT_EQ(u(f, dirs + 8 * 12 + 4, 4), 0);
}

TEST(PeImportsTest, TwoDllsLayout) {
    // Three descriptors of 20 bytes fill 0 to 60. Each DLL then has a lookup table and an address
    // table, here 16 bytes each: one entry of 8 and a null one. They start at 60 and 76 for the
    // first DLL, 92 and 108 for the second, and the first DLL name follows at 124.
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
    // Slots are keyed by the full relocation symbol, "imp:" included, and hold RVAs rather than
    // offsets into the bytes, so pe_resolve can take them as they are.
    EXPECT_EQ(*imp.slots.find("imp:ExitProcess"), 0x4000 + 76);
    EXPECT_EQ(*imp.slots.find("imp:send"), 0x4000 + 108);
    // Lookup and address entries point at the hint/name entry.
    int64_t hn = u(b, 60, 8) - 0x4000;
    // Both tables hold the same value in the file. The loader overwrites the address table with
    // the real addresses, while the lookup table keeps the names.
    EXPECT_EQ(u(b, 76, 8), u(b, 60, 8));
    // An entry is a two-byte hint, zero here, followed by the name and its zero byte, which is why
    // the name is read from hn + 2.
    EXPECT_EQ(u(b, hn, 2), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[size_t(hn + 2)])), "ExitProcess");
}

TEST(PeImportsTest, HintNameEntriesStartEven) {
    // "ab" makes an entry of 5 bytes: one zero byte follows before the next;
    // "abc" makes 6, and the next entry follows directly.
    for (const auto& [first, gap] : std::vector<std::pair<std::string, int64_t>>{{"ab", 1}, {"abc", 0}}) {
        // A base of 0 makes RVAs and offsets into the bytes equal, so the values read below need
        // no conversion.
        PeImports imp = pe_imports({{"KERNEL32.dll", {first, "zz"}}}, 0);
        int64_t h0 = u(imp.bytes, imp.iat, 8), h1 = u(imp.bytes, imp.iat + 8, 8);
        EXPECT_EQ(h0 % 2, 0);
        // Two for the hint, the name, one for its zero byte, then the gap: "ab" gives 2 + 2 + 1 +
        // 1 = 6 and "abc" gives 2 + 3 + 1 + 0 = 6.
        EXPECT_EQ(h1 - h0, 2 + int64_t(first.size()) + 1 + gap) << first;
    }
}

TEST(PeFile, HeadersAndSections) {
    // The code is longer than one 0x1000 page, so .text takes two pages in memory but only 0x1200
    // bytes in the file, which keeps RVAs and file offsets apart. closesocket stands between two
    // KERNEL32 names so that the imports have to be grouped by DLL.
    Image img = calling({"GetStdHandle", "closesocket", "WriteFile"}, 0x1200);
    // Globals are counted in words of 8 bytes: 3 of them make the 24 bytes of uninitialized data
    // expected below.
    img.globals = 3;
    // The entry is an offset into the code; with .text at RVA 0x1000 it becomes 0x1004 in the
    // header.
    img.entry = 4;
    Bytes f = *pe_image(img);
    EXPECT_EQ(f[0], 'M');
    EXPECT_EQ(u(f, 0x3C, 4), 0x80);
    // The bytes "PE", 0, 0 read as a little-endian number. With these 4 bytes and the 20 of the
    // file header, the optional header starts at 0x80 + 24 = 0x98, which is OPT.
    EXPECT_EQ(u(f, 0x80, 4), 0x4550);
    EXPECT_EQ(u(f, 0x84, 2), 0x8664);
    EXPECT_EQ(u(f, 0x86, 2), 4);
    // The optional header has 112 bytes of fixed fields and 16 directory entries of 8 bytes: 112 +
    // 128 = 0xF0. The section headers start right after it, as sec() assumes.
    EXPECT_EQ(u(f, 0x94, 2), 0xF0);
    EXPECT_EQ(u(f, 0x96, 2), 0x23);
    EXPECT_EQ(u(f, OPT, 2), 0x20B);
    EXPECT_EQ(u(f, OPT + 4, 4), 0x1200);  // SizeOfCode
    // The file sizes of .rdata and .idata, each rounded up to the file alignment of 0x200; .bss is
    // counted in the next field instead.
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
    // The headers end at 0x98 + 0xF0 + 4 * 40 = 0x228, which rounds up to 0x400, so .text starts
    // there in the file and .rdata follows its 0x1200 bytes.
    EXPECT_EQ(u(f, sec(1) + 20, 4), 0x400 + 0x1200);
    EXPECT_EQ(u(f, sec(2) + 12, 4), 0x4000);
    EXPECT_EQ(u(f, sec(3) + 12, 4), 0x5000);
    EXPECT_EQ(u(f, sec(3) + 16, 4), 0);  // no file bytes
    EXPECT_EQ(u(f, sec(3) + 20, 4), 0);
    // The 24 bytes of .bss at 0x5000 still take a whole page of 0x1000.
    EXPECT_EQ(u(f, OPT + 56, 4), 0x6000);  // SizeOfImage
    EXPECT_EQ(int64_t(f.size()), 0x400 + 0x1200 + 0x200 + 0x200);
    // KERNEL32 first, with its names in first-reference order.
    int64_t idata = u(f, sec(2) + 20, 4);
    // The name field holds an RVA. Subtracting the section's RVA and adding its file offset turns
    // it into a position in f.
    int64_t name0 = u(f, idata + 12, 4) - 0x4000 + idata;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(name0)])), "KERNEL32.dll");
    // The name field is 12 bytes into a descriptor, so the second one's is at 20 + 12 = 32.
    int64_t name1 = u(f, idata + 32, 4) - 0x4000 + idata;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(name1)])), "WS2_32.dll");
}

// The frames of an x86-64 image become an exception directory: a function
// table entry per frame in a .pdata section after .idata, and the unwind
// data of each after the read-only data, which undoes the prolog from its
// last instruction back.
TEST(PeFile, FramesBecomeTheExceptionDirectory) {
    // The code reaches 0x80 so that the four ranges below, the last of which ends at 0x80, lie
    // inside .text.
    Image img = calling({"ExitProcess"}, 0x80);
    // The values are begin and end in the code, whether rbp is the frame pointer, the pushed
    // registers by number, the bytes taken from rsp, and the length of the prolog. The expected
    // tables below show where each one ends up.
    img.frames = {{0, 0x14, false, {}, 56, 20}, {0x20, 0x40, true, {}, 0, 4}, {0x40, 0x60, false, {6, 7}, 200, 9}};
    // An rbp opening padded by alignment: cs push rbp; cs cs mov rbp, rsp.
    codegen::FrameRow padded{0x60, 0x80, true, {}, 0, 8};
    // The code offset just after the push, which the unwind code must record. The second frame
    // leaves it unset, and its push is recorded at 1, the length of a bare push rbp.
    padded.pushed = 2;
    img.frames.push_back(padded);
    Bytes f = *pe_image(img);
    ASSERT_EQ(u(f, 0x86, 2), 5);
    EXPECT_EQ(sec_name(f, 2), ".idata");
    EXPECT_EQ(sec_name(f, 3), ".pdata");
    EXPECT_EQ(sec_name(f, 4), ".bss");
    EXPECT_EQ(u(f, sec(3) + 36, 4), 0x40000040);
    int64_t rva = u(f, sec(3) + 12, 4), at = u(f, sec(3) + 20, 4);
    EXPECT_EQ(rva, 0x4000);
    EXPECT_EQ(u(f, sec(4) + 12, 4), 0x5000);
    // Directory 3, the exception directory, is 3 * 8 = 24 bytes into the table. Its size is 4
    // frames of 12 bytes.
    EXPECT_EQ(u(f, OPT + 112 + 24, 4), rva);
    EXPECT_EQ(u(f, OPT + 112 + 28, 4), 48);
    EXPECT_EQ(u(f, OPT + 8, 4), 0x200 * 3);  // .rdata, .idata and .pdata
    struct Want {
        int64_t begin, end;
        std::vector<int> info;
    };
    // Four header bytes come first: version, prolog length, number of code slots and frame
    // register. Each slot then has a code offset and an operation, with its operand in the high
    // four bits. Taking 56 bytes fits one slot as 56 / 8 - 1 = 6; 200 is over the small form's
    // 128, so a second slot holds 200 / 8 = 25. An odd number of slots is padded with a zero slot,
    // as in the first row.
    const Want want[] = {
        {0x1000, 0x1014, {1, 20, 1, 0, 20, 2 | 6 << 4, 0, 0}},                      // sub rsp, 56
        {0x1020, 0x1040, {1, 4, 2, 5, 4, 3, 1, 0 | 5 << 4}},                        // push rbp; mov rbp, rsp
        {0x1040, 0x1060, {1, 9, 4, 0, 9, 1, 25, 0, 2, 0 | 7 << 4, 1, 0 | 6 << 4}},  // push rsi; push rdi; sub rsp, 200
        {0x1060, 0x1080, {1, 8, 2, 5, 8, 3, 2, 0 | 5 << 4}},                        // the padded opening
    };
    // After the data's three bytes, at a multiple of 4.
    int64_t info = 0x2004, rdata = u(f, sec(1) + 20, 4);
    EXPECT_EQ(u(f, sec(1) + 8, 4), 4 + 8 + 8 + 12 + 8);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(u(f, at + 12 * int64_t(k), 4), want[k].begin);
        EXPECT_EQ(u(f, at + 12 * int64_t(k) + 4, 4), want[k].end);
        // The third field of a table entry is the RVA of its unwind data: 0x2004, 0x200C, 0x2014
        // and 0x2020 for the four frames.
        EXPECT_EQ(u(f, at + 12 * int64_t(k) + 8, 4), info);
        for (size_t b = 0; b < want[k].info.size(); ++b)
            EXPECT_EQ(f[size_t(info - 0x2000 + rdata + int64_t(b))], want[k].info[b]) << "byte " << b;
        // The lengths 8, 8 and 12 are multiples of 4, so the next block starts directly after this
        // one and stays aligned.
        info += int64_t(want[k].info.size());
    }
    // An image without frames (the Arm64 back end's, the samples') keeps
    // the four sections and no exception directory.
    img.frames.clear();
    Bytes plain = *pe_image(img);
    EXPECT_EQ(u(plain, 0x86, 2), 4);
    // One read of 8 bytes covers both the RVA and the size of the directory.
    EXPECT_EQ(u(plain, OPT + 112 + 24, 8), 0);
}

TEST(PeFile, RelocationsResolveAgainstRvas) {
    Image img = calling({"ExitProcess"}, 6);
    // The added bytes give the three relocations below room for their four-byte fields; the last
    // one ends at 32.
    img.code.resize(40, 0);
    img.data_syms.set("d:x", 2);
    img.funcs.set("f", 30);
    img.relocs.push_back({20, "rel32", "d:x", 0});
    img.relocs.push_back({24, "rel32", "f", 0});
    img.relocs.push_back({28, "rel32", "globals", 4});
    PeImports imp = pe_imports({{"KERNEL32.dll", {"ExitProcess"}}}, 0x3000);
    // The three RVAs are those of the code, the data and the globals. Import slots need no base
    // here, since pe_imports already placed them at 0x3000.
    Bytes code = *pe_resolve(img, imp.slots, 0x1000, 0x2000, 0x4000);
    // A rel32 value counts from the end of its four-byte field, hence the + 4. The slot lies after
    // two descriptors and one lookup table, at 0x3000 + 40 + 16 = 0x3038, so the value is 0x3038 -
    // 0x1006 = 0x2032.
    EXPECT_EQ(signed32(read32(code, 2)), *imp.slots.find("imp:ExitProcess") - (0x1000 + 2 + 4));
    EXPECT_EQ(signed32(read32(code, 20)), 0x2002 - (0x1000 + 24));
    // The function is at 0x1000 + 30 = 0x101E and the field ends at 0x101C, so the value is 2.
    EXPECT_EQ(signed32(read32(code, 24)), 0x101E - (0x1000 + 28));
    // The last number of the relocation, 4 here, moves the point counted from further on: 28 + 4 +
    // 4 = 36. It thus lowers the result, as needed when four more bytes of the instruction follow
    // the field.
    EXPECT_EQ(signed32(read32(code, 28)), 0x4000 - (0x1000 + 36));
}

TEST(PeFile, MissingSymbolsAreFaults) {
    struct Row {
        std::string sym;
        std::string message;
    };
    // The prefix of the symbol selects the table searched and the wording of the fault: "imp:" for
    // imports, "d:" for data, no prefix for functions.
    for (const Row& r : {Row{"imp:Nope", "no import imp:Nope"}, Row{"d:nope", "no data d:nope"},
                         Row{"nope", "no function nope"}}) {
        Image img = calling({});
        img.relocs.push_back({0, "rel32", r.sym, 0});
        auto res = pe_resolve(img, {}, 0x1000, 0x2000, 0x3000);
        // This has to stop the test, because error() is only meaningful on a failed result.
        ASSERT_FALSE(res.ok());
        EXPECT_EQ(res.error().message, r.message);
    }
    Image img = calling({});
    // The function exists, so the unknown kind of relocation is the only thing left to fail.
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
    // Follows the lookup table of the descriptor at byte desc to its null entry. Each entry is an
    // RVA, converted to a file position, and the 2 skips the hint.
    auto names_of = [&](int64_t desc) {
        std::vector<std::string> out;
        for (int64_t e = u(f, idata + desc, 4) - rva + idata; u(f, e, 8) != 0; e += 8)
            out.push_back(reinterpret_cast<const char*>(&f[size_t(u(f, e, 8) - rva + idata + 2)]));
        return out;
    };
    EXPECT_EQ(names_of(0), (std::vector<std::string>{"WriteFile", "GetStdHandle"}));
    EXPECT_EQ(names_of(20), (std::vector<std::string>{"send"}));
    // Two DLLs are in use, so the third descriptor, at 2 * 20, has to be the null one.
    EXPECT_EQ(u(f, idata + 40, 4), 0);
}

TEST(PeFile, UnusedDllsAreLeftOut) {
    // Walks the descriptors until one has no name RVA, so the null descriptor ends the list and
    // its absence would send the loop into the tables behind it.
    auto dll_names = [](const Bytes& f) {
        int64_t idata = u(f, sec(2) + 20, 4), rva = u(f, sec(2) + 12, 4);
        std::vector<std::string> out;
        for (int64_t d = idata; u(f, d + 12, 4) != 0; d += 20)
            out.push_back(reinterpret_cast<const char*>(&f[size_t(u(f, d + 12, 4) - rva + idata)]));
        return out;
    };
    EXPECT_EQ(dll_names(*pe_image(calling({"WriteFile"}))), (std::vector<std::string>{"KERNEL32.dll"}));
    // SHFileOperationW is referenced first, yet SHELL32.dll comes last: reference order decides
    // the names within a DLL, not the order of the DLLs.
    EXPECT_EQ(dll_names(*pe_image(calling({"SHFileOperationW", "CertOpenStore", "ExitProcess"}))),
              (std::vector<std::string>{"KERNEL32.dll", "crypt32.dll", "SHELL32.dll"}));
}

TEST(PeFile, ArmMachine) {
    // The image still holds x86-64 call bytes; that does no harm because only the machine field is
    // read.
    Bytes f = *pe_image_for(calling({"ExitProcess"}), PE_ARM64);
    EXPECT_EQ(u(f, 0x84, 2), 0xAA64);
}

TEST(PeSample, HelloFile) {
    Bytes f = *pe_sample();
    EXPECT_EQ(u(f, OPT + 16, 4), 0x1000);
    EXPECT_EQ(u(f, 0x86, 2), 4);
    // This is the size in memory, which keeps the exact length; only the size in the file is
    // rounded to 0x200.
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
        {"GetProcessTimes", "KERNEL32.dll"},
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
        {"SetFileInformationByHandle", "KERNEL32.dll"},
        {"GetFileInformationByHandleEx", "KERNEL32.dll"},
        {"SHFileOperationW", "SHELL32.dll"},
        {"NtSetInformationFile", "ntdll.dll"},
        {"RtlNtStatusToDosError", "ntdll.dll"},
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
        {"setsockopt", "WS2_32.dll"},
        {"getpeername", "WS2_32.dll"},
        {"getsockname", "WS2_32.dll"},
        {"GetNetworkParams", "iphlpapi.dll"},
        {"NtCreateFile", "ntdll.dll"},
        {"NtDeviceIoControlFile", "ntdll.dll"},
        {"CreateIoCompletionPort", "KERNEL32.dll"},
        {"GetQueuedCompletionStatusEx", "KERNEL32.dll"},
        {"CancelIoEx", "KERNEL32.dll"},
        {"PostQueuedCompletionStatus", "KERNEL32.dll"},
        {"GetProcessHeap", "KERNEL32.dll"},
        {"HeapAlloc", "KERNEL32.dll"},
        {"HeapFree", "KERNEL32.dll"},
        {"CertOpenSystemStoreW", "crypt32.dll"},
        {"CertEnumCertificatesInStore", "crypt32.dll"},
        {"CertCloseStore", "crypt32.dll"},
        {"GetDynamicTimeZoneInformation", "KERNEL32.dll"},
        {"GetTimeZoneInformationForYear", "KERNEL32.dll"},
    };
    // These names are checked even if the scan below does not find them. The set also reduces a
    // name imported in several places to one check.
    std::set<std::string> seen = {"GetStdHandle", "WriteFile", "ExitProcess", "closesocket"};
    // Finds only calls whose name is a string literal directly after the parenthesis; a name
    // passed through a variable would not be seen. The group needs at least one character, so
    // name[0] below exists.
    const test_support::Pattern call("import_call\\(\"([A-Za-z0-9_]+)\"");
    // Only files directly in this directory are visited, not those in subdirectories, and a
    // missing directory throws, which fails the test.
    for (const auto& e : std::filesystem::directory_iterator(std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native")) {
        if (e.path().extension() != ".zyl") continue;
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        for (const auto& m : call.all(text)) {
            const std::string& name = m[1];
            // macOS symbols begin with "_"; the dynamic loader is Linux's.
            if (name[0] == '_' || name == "dlopen" || name == "dlsym") continue;
            seen.insert(name);
        }
    }
    // The check runs from the names found to the table, so a row that nothing imports is not
    // tested and does not fail.
    for (const auto& name : seen) {
        auto it = table.find(name);
        if (it == table.end()) {
            // A non-fatal failure, so one run reports every name that lacks a row.
            ADD_FAILURE() << name << " is imported but not in this table: add it with the DLL that exports it";
            continue;
        }
        EXPECT_EQ(pe_dll_of(name), it->second) << name;
    }
}

}  // namespace
