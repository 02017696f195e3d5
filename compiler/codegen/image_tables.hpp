#pragma once
// Filling an image: string and float constants, trap texts of the sites,
// import slots, and the call table "trace.tab" the runtime reads for traces.
#include <cstdint>
#include <string>

#include "codegen/image.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::codegen {

Image new_image();
void add_str(Image& img, const std::string& sym, const std::string& text);
std::string float_sym(double x);
void add_float(Image& img, double x);
bool is_dl_call(const std::string& name);
int64_t import_slot(Image& img, const std::string& name);
// A reference to "imp?:NAME" reads the import slot of NAME when something
// else made the image import it, else a zero word: it never adds an import.
std::string weak_import_sym(const std::string& name);
void settle_weak_imports(Image& img);
void align(Bytes& bytes, int64_t n);
void put_u64(Bytes& bytes, int64_t v);
Bytes utf8(const std::string& s);
void add_trap_texts(Image& img, const mir::Module& m, int64_t k, const std::string& op);
// The same in two steps, so that the texts of many sites can be made side by
// side: with the image's frame facts filled, trap_texts only reads the image,
// and add_texts stores what it made.
using TrapTexts = std::vector<std::pair<std::string, std::string>>;
void fill_frame_params(Image& img, const mir::Module& m);
TrapTexts trap_texts(const Image& img, const mir::Module& m, int64_t k, const std::string& op);
void add_texts(Image& img, const TrapTexts& texts);
void add_call_table(Image& img, const mir::Module& m);

}  // namespace zyl::codegen
