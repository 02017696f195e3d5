/*
 * Links the program's code image with a request appended, runs that executable to have it write a
 * file, and accepts the file only if its size and ending fit. image_make drives this through
 * image_run and image_list, and image_executable then links the same code image with the accepted
 * bytes. Failures before that last link end in no_image, so they reach the caller as empty bytes;
 * only the last link can return a Fault.
 */
#include "compile/start_image.hpp"

#include "compile/private_dirs.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "obj/macho.hpp"

namespace zyl::compile {

namespace {

const char* const REQUEST_MAGIC = "ZYLIMG00";
const char* const IMAGE_MAGIC = "ZYLIMG01";

}  // namespace

codegen::Bytes image_request() {
    codegen::Bytes out(8, 0);
    for (const char* c = REQUEST_MAGIC; *c; c++) out.push_back(uint8_t(*c));
    return out;
}

codegen::Bytes no_image(const std::string& reason, bool why) {
    if (why) io::eprint("note: no start-up image: " + reason);
    return {};
}

codegen::Bytes image_list(const codegen::Bytes& bytes, bool why) {
    // The size is tested first because the magic test reads the last 8 bytes. 40 passes the first
    // test but is no multiple of 16, so 48 is the smallest size accepted.
    size_t n = bytes.size();
    if (n < 40 || n % 16 != 0) return no_image("the image writer wrote " + std::to_string(n) + " bytes", why);
    if (std::string(bytes.end() - 8, bytes.end()) != IMAGE_MAGIC)
        return no_image("the file does not end as an image does", why);
    return bytes;
}

codegen::Bytes image_run(const std::string& writer_bytes, bool why) {
    // The time is read before the random bytes are drawn.
    std::string stem = "zyl-image-" + std::to_string(time::now_ms());
    stem += "-" + random_hex(8);
    auto dir = make_private_temp_dir("zyl-image-");
    if (!dir) return no_image("can't write " + path::join(env::temp_dir(), stem), why);
    std::string writer = path::join(*dir, stem);
    std::string image = writer + ".img";
    // Every return after the directory exists goes through here. The argument is evaluated first,
    // so a reason is printed before the directory goes; a failed removal only warns and keeps the
    // result.
    auto done = [&](codegen::Bytes result) {
        if (!remove_private_dir(*dir)) io::eprint("warning: can't remove " + *dir);
        return result;
    };
    if (!write_new_file(writer, writer_bytes, 0700)) return done(no_image("can't write " + writer, why));
    if (!fs::set_mode(writer, 0755)) {
        remove_temp(writer);
        return done(no_image("can't make " + writer + " executable", why));
    }
    auto ran = proc::run(writer, {image});
    remove_temp(writer);
    if (!ran) return done(no_image("the image writer did not start", why));
    if (ran->status != 0) {
        // A writer that failed may still have left a file, which is dropped unread.
        if (fs::exists(image)) remove_temp(image);
        return done(no_image("the image writer ended with status " + std::to_string(ran->status) + ": " +
                             text::trim(ran->err), why));
    }
    auto bytes = fs::read_bytes(image);
    if (!bytes) return done(no_image("the image writer wrote no file", why));
    remove_temp(image);
    return done(image_list(codegen::Bytes(bytes->begin(), bytes->end()), why));
}

Result<codegen::Bytes, codegen::Fault> image_executable(const codegen::Image& img, const std::string& name,
                                                        const codegen::Bytes& image) {
    // An empty image is replaced by zeros of the same length as image_request's bytes.
    return obj::macho_with(img, name, image.empty() ? codegen::Bytes(16, 0) : image);
}

codegen::Bytes image_make(const codegen::Image& img, const std::string& name, bool why) {
    auto writer = obj::macho_with(img, name, image_request());
    if (!writer) return no_image("the image writer can't be linked: " + writer.error().to_str(), why);
    return image_run(std::string(writer->begin(), writer->end()), why);
}

}  // namespace zyl::compile
