/*
 * Turns a code image into the bytes of a PE32+ executable. The imports are gathered from the
 * relocations and grouped by DLL; then sections get their RVAs and file offsets, relocations are
 * resolved against those RVAs, and headers and section contents are written in file order. Memory
 * positions are rounded to PE_SECTION_ALIGN and file positions to PE_FILE_ALIGN, so the two must
 * be kept apart. The import tables are built twice, first at base 0 for their size and then at
 * their real RVA.
 */
#include "obj/pe.hpp"

#include "codegen/image_tables.hpp"
#include "host/text.hpp"

namespace zyl::obj {

namespace {

// A Winsock function without the WSA prefix has to be in this list, or pe_dll_of files it under
// KERNEL32.dll.
bool is_winsock(const std::string& f) {
    static const char* const NAMES[] = {"socket",      "connect",     "bind",       "listen",      "accept",
                                        "recv",        "send",        "closesocket", "ioctlsocket", "getsockname",
                                        "getpeername", "setsockopt",  "getsockopt", "sendto",      "recvfrom",
                                        "shutdown",    "select"};
    if (text::starts_with(f, "WSA")) return true;
    for (const char* n : NAMES)
        if (f == n) return true;
    return false;
}

// Does nothing when out is already longer than n, so a caller that needs an exact position must
// check the size itself, as pe does for the headers.
void pad_to_pe(Out& out, int64_t n) {
    while (out.size() < n) out.bytes.push_back(0);
}

void put_bytes(Out& out, const Bytes& b) { out.bytes.insert(out.bytes.end(), b.begin(), b.end()); }

void put_text(Out& out, const std::string& s) {
    out.bytes.insert(out.bytes.end(), s.begin(), s.end());
    out.bytes.push_back(0);
}

// The target RVA of a relocation's symbol.
Result<int64_t, Fault> pe_address(const codegen::Image& img, const OrderedMap<std::string, int64_t>& slots,
                                  const std::string& sym, int64_t code_rva, int64_t rdata_rva, int64_t bss_rva) {
    // The form of the symbol chooses the table. Lookups use the whole symbol, so the keys of slots
    // and data_syms include their "imp:" and "d:" prefixes; a symbol without a known prefix is
    // taken as a function.
    if (sym == "globals") return bss_rva;
    if (text::starts_with(sym, "imp:")) {
        const int64_t* s = slots.find(sym);
        if (!s) return err(Fault{"no import " + sym});
        return *s;
    }
    if (text::starts_with(sym, "d:")) {
        const int64_t* off = img.data_syms.find(sym);
        if (!off) return err(Fault{"no data " + sym});
        return rdata_rva + *off;
    }
    const int64_t* off = img.funcs.find(sym);
    if (!off) return err(Fault{"no function " + sym});
    return code_rva + *off;
}

}  // namespace

// Each DLL that pe_dll_of can return must be here: pe_image_for walks this list, and the functions
// of a DLL missing from it would get no slot and fail in pe_address.
const std::vector<std::string>& PE_DLLS() {
    static const std::vector<std::string> t = {"KERNEL32.dll", "WS2_32.dll", "bcryptprimitives.dll", "crypt32.dll",
                                               "iphlpapi.dll", "ntdll.dll",  "SHELL32.dll"};
    return t;
}

// The first matching rule wins.
std::string pe_dll_of(const std::string& f) {
    if (is_winsock(f)) return "WS2_32.dll";
    if (text::starts_with(f, "Cert")) return "crypt32.dll";
    if (f == "GetNetworkParams" || f == "GetAdaptersAddresses") return "iphlpapi.dll";
    if (f == "SHFileOperationW") return "SHELL32.dll";
    if (f == "ProcessPrng") return "bcryptprimitives.dll";
    if (f == "NtCreateFile" || f == "NtDeviceIoControlFile" || f == "NtSetInformationFile" ||
        f == "RtlNtStatusToDosError")
        return "ntdll.dll";
    if (f == "RtlWaitOnAddress" || f == "RtlWakeAddressSingle" || f == "RtlWakeAddressAll") return "ntdll.dll";
    return "KERNEL32.dll";
}

// Computes all positions first and then writes the bytes in the same order, so the two halves must
// change together. base is only added to stored RVAs and doesn't affect the size.
PeImports pe_imports(const std::vector<PeDll>& dlls, int64_t base) {
    PeImports r;
    int64_t n = int64_t(dlls.size());
    // 20 bytes per DLL descriptor and a zero one that ends the directory.
    r.dir_size = 20 * (n + 1);
    // Positions first: the directory, then each DLL's lookup and address
    // tables, then the DLL names, then the hint/name entries.
    std::vector<int64_t> lookup(n), addr(n), name(n);
    std::vector<std::vector<int64_t>> hint(n);
    int64_t pos = r.dir_size;
    for (int64_t d = 0; d < n; ++d) {
        // An 8-byte entry per function and a zero entry at the end. For a single DLL with 2
        // functions, the directory takes 40 bytes, the lookup table starts at 40, the address
        // table at 64, and the names at 88.
        int64_t table = 8 * (int64_t(dlls[d].funcs.size()) + 1);
        lookup[d] = pos;
        addr[d] = pos + table;
        pos += 2 * table;
        r.iat_size += table;
    }
    for (int64_t d = 0; d < n; ++d) {
        name[d] = pos;
        pos += int64_t(dlls[d].name.size()) + 1;
    }
    for (int64_t d = 0; d < n; ++d)
        for (const auto& f : dlls[d].funcs) {
            // Hint/name entries must start at an even offset.
            if (pos % 2 != 0) pos += 1;
            hint[d].push_back(pos);
            // A 2-byte hint, the name and its terminating zero.
            pos += 2 + int64_t(f.size()) + 1;
        }
    Out out;
    for (int64_t d = 0; d < n; ++d) {
        put(out, base + lookup[d], 4);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, base + name[d], 4);
        put(out, base + addr[d], 4);
    }
    out.bytes.insert(out.bytes.end(), 20, 0);
    // Both tables start out with the same contents. The loader overwrites the address table with
    // the real function addresses and leaves the lookup table alone.
    for (int64_t d = 0; d < n; ++d)
        for (int table = 0; table < 2; ++table) {
            for (int64_t h : hint[d]) put(out, base + h, 8);
            put(out, 0, 8);
        }
    for (int64_t d = 0; d < n; ++d) put_text(out, dlls[d].name);
    for (int64_t d = 0; d < n; ++d)
        for (size_t j = 0; j < dlls[d].funcs.size(); ++j) {
            // Writes the byte that the first half skipped to reach an even offset.
            pad_to_pe(out, hint[d][j]);
            put(out, 0, 2);
            put_text(out, dlls[d].funcs[j]);
        }
    r.bytes = std::move(out.bytes);
    r.iat = n > 0 ? base + addr[0] : 0;
    // The code reaches a function through its address table entry. With base 0x3000 and the single
    // DLL above, the second function's slot is 0x3000 + 64 + 8 = 0x3048.
    for (int64_t d = 0; d < n; ++d)
        for (size_t j = 0; j < dlls[d].funcs.size(); ++j)
            r.slots.set("imp:" + dlls[d].funcs[j], base + addr[d] + 8 * int64_t(j));
    return r;
}

// Writes one 40-byte section header. The name is cut or zero-padded to 8 bytes. vsize is the exact
// size, while raw_size is the rounded space in the file.
void pe_section(Out& out, const std::string& name, int64_t vsize, int64_t rva, int64_t raw_size, int64_t raw_off,
                int64_t characteristics) {
    for (size_t k = 0; k < 8; ++k) out.bytes.push_back(k < name.size() ? uint8_t(name[k]) : 0);
    put(out, vsize, 4);
    put(out, rva, 4);
    put(out, raw_size, 4);
    put(out, raw_off, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, characteristics, 4);
}

// Writes a 12-byte table entry per frame: start, end and the RVA of its unwind data. info_rva must
// be the final place of info, since it is stored in the table.
PeUnwind pe_unwind(const codegen::Image& img, int64_t code_rva, int64_t info_rva) {
    enum { PUSH_NONVOL = 0, ALLOC_LARGE = 1, ALLOC_SMALL = 2, SET_FPREG = 3 };
    Out table, info;
    for (const codegen::FrameRow& f : img.frames) {
        put(table, code_rva + f.start, 4);
        put(table, code_rva + f.end, 4);
        // Taken before this frame's data is appended, so it points at the start of that data.
        put(table, info_rva + info.size(), 4);
        // The codes undo the prolog from its last instruction back.
        std::vector<std::pair<int64_t, int64_t>> codes;  // offset, op | info << 4, or a bare slot
        // A frame with rbp records two steps to undo: setting the frame pointer, and the push of
        // rbp, register 5, in the upper four bits.
        if (f.rbp) {
            codes = {{f.prolog, SET_FPREG}, {f.pushed, PUSH_NONVOL | 5 << 4}};
        } else {
            if (f.alloc > 0 && f.alloc <= 128) {
                // The upper four bits hold the size in 8-byte steps, less one: 56 bytes give 6, so
                // the code is 0x62.
                codes.push_back({f.prolog, ALLOC_SMALL | (f.alloc - 8) / 8 << 4});
            } else if (f.alloc > 0) {
                codes.push_back({f.prolog, ALLOC_LARGE});
                // A larger size takes a second slot, in units of 8 bytes: 4096 is stored as 512.
                // The offset -1 marks it as a bare 16-bit value for the loop below.
                codes.push_back({-1, f.alloc / 8});
            }
            // Last push first. The offset k + 1 is where push k ends, counting one byte per push.
            for (size_t k = f.pushes.size(); k-- > 0;) codes.push_back({int64_t(k) + 1, PUSH_NONVOL | f.pushes[k] << 4});
        }
        put(info, 1, 1);  // version 1, no handler
        // Prolog length and code count are one-byte fields, so neither may exceed 255.
        put(info, f.prolog, 1);
        put(info, int64_t(codes.size()), 1);
        put(info, f.rbp ? 5 : 0, 1);  // rbp at offset 0 from rsp
        for (const auto& [at, code] : codes) {
            if (at < 0) {
                put(info, code, 2);
            } else {
                put(info, at, 1);
                put(info, code, 1);
            }
        }
        // Keeps the next frame's data on a 4-byte boundary: 3 codes take 4 + 6 bytes, and the
        // padding makes 12. The count above leaves the padding out.
        if (codes.size() % 2 != 0) put(info, 0, 2);
    }
    return PeUnwind{std::move(table.bytes), std::move(info.bytes)};
}

// Patches a copy, so img stays as it was, and stops at the first symbol or relocation that fails.
Result<Bytes, Fault> pe_resolve(const codegen::Image& img, const OrderedMap<std::string, int64_t>& slots,
                                int64_t code_rva, int64_t rdata_rva, int64_t bss_rva) {
    Bytes out = img.code;
    for (const codegen::Reloc& r : img.relocs) {
        auto to = pe_address(img, slots, r.sym, code_rva, rdata_rva, bss_rva);
        if (!to.ok()) return err(to.error());
        auto done = link_reloc(out, r, *to, code_rva + r.at);
        if (!done.ok()) return err(done.error());
    }
    return out;
}

Result<Bytes, Fault> pe(const codegen::Image& img, const std::vector<PeDll>& dlls, int machine) {
    int64_t c = int64_t(img.code.size()), g = 8 * img.globals;
    // Only the size matters here: the sections after .idata can't be placed without it.
    int64_t i = int64_t(pe_imports(dlls, 0).bytes.size());
    int64_t rdata = align_up(PE_CODE_RVA + c, PE_SECTION_ALIGN);
    // The unwind data follows the read-only data, the function table has a
    // section of its own.
    Bytes data = img.data;
    // Unwind data must start on a 4-byte boundary. .rdata itself starts on a section boundary, so
    // padding the data's length is enough.
    if (!img.frames.empty())
        while (data.size() % 4 != 0) data.push_back(0);
    PeUnwind unwind = pe_unwind(img, PE_CODE_RVA, rdata + int64_t(data.size()));
    data.insert(data.end(), unwind.info.begin(), unwind.info.end());
    int64_t d = int64_t(data.size()), p = int64_t(unwind.table.size());
    int64_t idata = align_up(rdata + d, PE_SECTION_ALIGN);
    int64_t pdata = align_up(idata + i, PE_SECTION_ALIGN);
    // Without frames there is no .pdata, and .bss takes its place.
    int64_t bss = p > 0 ? align_up(pdata + p, PE_SECTION_ALIGN) : pdata;
    int64_t end = align_up(bss + g, PE_SECTION_ALIGN);
    // Code of 0x1234 bytes takes 0x1400 in the file, so .rdata lies at file offset 0x1800 but at
    // RVA 0x3000.
    int64_t text_raw = align_up(c, PE_FILE_ALIGN), rdata_raw = align_up(d, PE_FILE_ALIGN);
    int64_t idata_raw = align_up(i, PE_FILE_ALIGN);
    int64_t pdata_raw = align_up(p, PE_FILE_ALIGN);
    int64_t text_off = PE_HEADERS, rdata_off = text_off + text_raw, idata_off = rdata_off + rdata_raw;
    int64_t pdata_off = idata_off + idata_raw;
    PeImports imp = pe_imports(dlls, idata);
    if (int64_t(imp.bytes.size()) != i) return err(Fault{"pe: the import section changed size with its base"});
    auto code = pe_resolve(img, imp.slots, PE_CODE_RVA, rdata, bss);
    if (!code.ok()) return err(code.error());

    Out out;
    out.bytes.push_back('M');
    out.bytes.push_back('Z');
    // The field at 0x3C gives the offset of the PE signature, here 0x80.
    pad_to_pe(out, 0x3C);
    put(out, 0x80, 4);
    pad_to_pe(out, 0x80);
    put_bytes(out, Bytes{'P', 'E', 0, 0});
    // COFF header: relocations stripped, executable, large-address aware.
    put(out, machine, 2);
    // Must match the number of pe_section calls below.
    put(out, p > 0 ? 5 : 4, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    // The size of the optional header: 112 bytes of fields and 16 directory entries of 8 bytes.
    put(out, 0xF0, 2);
    put(out, 0x23, 2);
    // Optional header.
    put(out, 0x20B, 2);
    put(out, 1, 1);
    put(out, 0, 1);
    put(out, text_raw, 4);
    put(out, rdata_raw + idata_raw + pdata_raw, 4);
    put(out, g, 4);
    put(out, PE_CODE_RVA + img.entry, 4);
    put(out, PE_CODE_RVA, 4);
    put(out, PE_BASE, 8);
    put(out, PE_SECTION_ALIGN, 4);
    put(out, PE_FILE_ALIGN, 4);
    for (int64_t v : {6, 0, 0, 0, 6, 0}) put(out, v, 2);
    put(out, 0, 4);
    // The size in memory, .bss included, rounded up to the section alignment as the loader
    // requires.
    put(out, end, 4);
    put(out, PE_HEADERS, 4);
    put(out, 0, 4);
    put(out, 3, 2);       // console
    put(out, 0x8100, 2);  // terminal-server aware, NX compatible; fixed base
    for (int64_t v : {0x100000, 0x1000, 0x100000, 0x1000}) put(out, v, 8);
    put(out, 0, 4);
    put(out, 16, 4);
    // The position in this list gives an entry its meaning: 1 is the import directory, 3 the
    // exception table and 12 the import address table. Unused entries are still written, as zeros.
    for (int k = 0; k < 16; ++k) {
        if (k == 1) {
            put(out, idata, 4);
            put(out, imp.dir_size, 4);
        } else if (k == 3 && p > 0) {
            put(out, pdata, 4);
            put(out, 12 * int64_t(img.frames.size()), 4);
        } else if (k == 12) {
            put(out, imp.iat, 4);
            put(out, imp.iat_size, 4);
        } else {
            put(out, 0, 8);
        }
    }
    pe_section(out, ".text", c, PE_CODE_RVA, text_raw, text_off, 0x60000020);
    pe_section(out, ".rdata", d, rdata, rdata_raw, rdata_off, 0x40000040);
    pe_section(out, ".idata", i, idata, idata_raw, idata_off, 0xC0000040);
    if (p > 0) pe_section(out, ".pdata", p, pdata, pdata_raw, pdata_off, 0x40000040);
    // No file bytes: the loader supplies zeros for the whole section.
    pe_section(out, ".bss", g, bss, 0, 0, 0xC0000080);
    // Must come before the padding, which can't shrink headers that are too long; the code would
    // then start after text_off.
    if (out.size() > PE_HEADERS) return err(Fault{"pe: the headers outgrew their 0x400 bytes"});
    pad_to_pe(out, text_off);
    put_bytes(out, *code);
    pad_to_pe(out, rdata_off);
    put_bytes(out, data);
    pad_to_pe(out, idata_off);
    put_bytes(out, imp.bytes);
    // Without frames the table is empty and pdata_raw is 0, so these steps add nothing.
    pad_to_pe(out, idata_off + idata_raw);
    put_bytes(out, unwind.table);
    pad_to_pe(out, pdata_off + pdata_raw);
    if (out.fault) return err(*out.fault);
    return std::move(out.bytes);
}

Result<Bytes, Fault> pe_image_for(const codegen::Image& img, int machine) {
    // The import tables follow the order of first reference in the code.
    std::vector<std::string> names;
    // A function gets one entry however often it is referenced: calls to A, B and A give the list
    // A, B.
    for (const codegen::Reloc& r : img.relocs) {
        if (!text::starts_with(r.sym, "imp:")) continue;
        std::string n = r.sym.substr(4);
        bool seen = false;
        for (const auto& x : names) seen = seen || x == n;
        if (!seen) names.push_back(n);
    }
    std::vector<PeDll> dlls;
    for (const std::string& dll : PE_DLLS()) {
        PeDll d{dll, {}};
        for (const auto& n : names)
            if (pe_dll_of(n) == dll) d.funcs.push_back(n);
        // A DLL that nothing refers to is left out, so the program doesn't load it.
        if (!d.funcs.empty()) dlls.push_back(std::move(d));
    }
    return pe(img, dlls, machine);
}

Result<Bytes, Fault> pe_image(const codegen::Image& img) { return pe_image_for(img, PE_AMD64); }

Result<Bytes, Fault> pe_sample() {
    const std::string msg = "hello from ZYL on Windows\n";
    codegen::Image img = codegen::new_image();
    Bytes& c = img.code;
    auto bytes = [&](std::initializer_list<uint8_t> b) { c.insert(c.end(), b); };
    // Records a relocation at the current end of the code and reserves its four bytes, so it must
    // come directly after the opcode bytes it belongs to.
    auto field = [&](const std::string& sym) {
        img.relocs.push_back(codegen::Reloc{int64_t(c.size()), "rel32", sym, 0});
        bytes({0, 0, 0, 0});
    };
    auto call_import = [&](const std::string& name) {
        bytes({0xFF, 0x15});
        field("imp:" + name);
    };
    bytes({0x48, 0x83, 0xEC, 0x38});
    bytes({0xB9, 0xF5, 0xFF, 0xFF, 0xFF});
    call_import("GetStdHandle");
    bytes({0x48, 0x89, 0xC1});
    bytes({0x48, 0x8D, 0x15});
    field("d:msg");
    int64_t n = int64_t(msg.size());
    // The message length as four bytes, lowest first: 26 gives 1A 00 00 00.
    bytes({0x41, 0xB8, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    bytes({0x4C, 0x8D, 0x4C, 0x24, 0x28});
    bytes({0x48, 0xC7, 0x44, 0x24, 0x20, 0, 0, 0, 0});
    call_import("WriteFile");
    bytes({0x31, 0xC9});
    call_import("ExitProcess");
    // Never reached: puts a WS2_32.dll import into the file.
    call_import("closesocket");
    // Offset 0 is right because the message is the first thing put into the data.
    img.data_syms.set("d:msg", 0);
    img.data.insert(img.data.end(), msg.begin(), msg.end());
    return pe_image(img);
}

}  // namespace zyl::obj
