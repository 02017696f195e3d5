#pragma once
// Start-up images: the build runs the program once as its own image writer,
// which computes the module constants and writes them to a file, and links
// the final executable with that file's bytes, so that the program starts
// by loading the constants instead of computing them. Every failure only
// means an executable without an image.
#include <string>

#include "codegen/fault.hpp"
#include "codegen/image.hpp"
#include "host/result.hpp"

namespace zyl::compile {

// 8 zero bytes and "ZYLIMG00": the extra bytes of the image writer.
codegen::Bytes image_request();
// With `why` (the build's settings' image_why, ZYL_IMAGE_WHY set and not
// empty), prints "note: no start-up image: REASON" on standard error, as
// the functions below do for each reason. Always gives no image.
codegen::Bytes no_image(const std::string& reason, bool why);
// The bytes when they are framed as an image: a multiple of 16, at least
// 48 bytes, the last 8 "ZYLIMG01". Else no image.
codegen::Bytes image_list(const codegen::Bytes& bytes, bool why);
// The image of a program for "aarch64-macos", made by linking and running
// its image writer; empty when there is none.
codegen::Bytes image_make(const codegen::Image& img, const std::string& name, bool why);
// The executable of the image route: linked with the image, or without one
// with 16 zero bytes where the program looks for it, so that constants
// ending like an image's count and magic are never taken for one.
Result<codegen::Bytes, codegen::Fault> image_executable(const codegen::Image& img, const std::string& name,
                                                        const codegen::Bytes& image);
// The run part of image_make with the writer's bytes given: in a private
// directory, the writer is created exclusively, run with the image file's
// path, and both files are removed afterwards.
codegen::Bytes image_run(const std::string& writer, bool why);

}  // namespace zyl::compile
