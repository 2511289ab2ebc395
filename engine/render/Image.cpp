#include "engine/render/Image.h"

#include <spng.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

// Only for writing screenshots: reading goes through libspng and libjpeg-turbo, which are
// fuzzed upstream and let us refuse a picture by its declared size before decoding it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace eng {

namespace {

// A progressive JPEG can ask for any number of scans, each a pass over the whole picture; real
// pictures have about ten.
constexpr int kMaxJpegScans = 100;

// What a size-only read takes of a file: far more than a PNG's signature and header chunk
// (33 bytes), and one page.
constexpr size_t kPngHeaderBytes = 4096;

bool isPng(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

bool isJpeg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

bool tooLarge(uint64_t width, uint64_t height) {
    return width > uint64_t(Image::kMaxDimension) || height > uint64_t(Image::kMaxDimension);
}

std::string sizeProblem(uint64_t width, uint64_t height) {
    return "it declares " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
           std::to_string(Image::kMaxDimension) + " on a side";
}

bool pngIsOpaque(spng_ctx* ctx, const spng_ihdr& ihdr) {
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
        ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA)
        return false;
    spng_trns trns{};
    return spng_get_trns(ctx, &trns) == SPNG_ECHUNKAVAIL;
}

// Decodes into `pixels` (RGBA8, top row first) without a copy of the decoded picture.
// `opaque`: the file has no alpha channel and no transparent colour.
bool decodePng(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& pixels,
               bool& opaque, std::string& error) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    // Text and other side chunks are kept by the decoder; a file cannot make it keep more than
    // the whole file's worth.
    spng_set_chunk_limits(ctx, Image::kMaxFileBytes, Image::kMaxFileBytes);
    spng_set_image_limits(ctx, Image::kMaxDimension, Image::kMaxDimension);
    int rc = spng_set_png_buffer(ctx, data, size);
    spng_ihdr ihdr{};
    if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
    if (rc == SPNG_EWIDTH || rc == SPNG_EHEIGHT || rc == SPNG_EUSER_WIDTH || rc == SPNG_EUSER_HEIGHT) {
        // The header is read before the limit applies; name the size when it could be read.
        uint32_t w = size >= 24 ? uint32_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19] : 0;
        uint32_t h = size >= 24 ? uint32_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23] : 0;
        error = tooLarge(w, h) ? sizeProblem(w, h) : spng_strerror(rc);
        spng_ctx_free(ctx);
        return false;
    }
    size_t bytes = 0;
    if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes);
    if (rc == 0) {
        pixels.resize(bytes);
        rc = spng_decode_image(ctx, pixels.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    }
    if (rc == 0) opaque = pngIsOpaque(ctx, ihdr);
    spng_ctx_free(ctx);
    if (rc != 0) {
        error = spng_strerror(rc);
        pixels.clear();
        return false;
    }
    width = static_cast<int>(ihdr.width);
    height = static_cast<int>(ihdr.height);
    return true;
}

struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands this struct's address back as its own
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Level -1 is corrupt data, which libjpeg would paint grey and carry on: a broken file is a
// failure, not a half-grey picture. Other levels are tracing.
void jpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jpegFail(cinfo);
}

void jpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(errors->jump, 1);
    }
}

// Plain C state only between setjmp and the jumps: nothing here has a destructor to skip.
bool decodeJpegInto(jpeg_decompress_struct& cinfo, JpegErrors& errors, const uint8_t* data, size_t size,
                    int& width, int& height, std::vector<uint8_t>& pixels, std::string& error) {
    if (setjmp(errors.jump)) {
        error = errors.message;
        pixels.clear();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &errors.progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (tooLarge(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(errors.message, sizeof errors.message, "%s",
                      sizeProblem(cinfo.image_width, cinfo.image_height).c_str());
        std::longjmp(errors.jump, 1);
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t row = size_t(cinfo.output_width) * 4;
    pixels.resize(row * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW line = pixels.data() + row * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    return true;
}

bool decodeJpeg(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& pixels,
                std::string& error) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    errors.progress.progress_monitor = jpegProgress;
    const bool ok = decodeJpegInto(cinfo, errors, data, size, width, height, pixels, error);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// The header's size only: the signature and the header chunk (its checksum included).
// A plainly sound header says its size without a decoder: the signature, then an IHDR chunk of
// 13 bytes whose CRC matches, up to 2^24 pixels on a side, a colour type with a bit depth it
// allows, the one compression and filter method, no or Adam7 interlacing. A headless level
// reads some fifty headers, and libspng's context cost more than the rest of each picture's
// load. Anything else goes to libspng, which accepts all of these and names what is wrong with
// the rest.
bool plainPngSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    if (size < 33 || !isPng(data, size)) return false;
    auto bigEndian = [data](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
               data[at + 3];
    };
    if (bigEndian(8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    if (crc32(crc32(0L, nullptr, 0), data + 12, 17) != bigEndian(29)) return false;
    const uint32_t w = bigEndian(16), h = bigEndian(20);
    if (w == 0 || h == 0 || w > (1u << 24) || h > (1u << 24)) return false;
    const uint8_t depth = data[24];
    bool depthFits = false;
    switch (data[25]) {  // the colour type
        case 0:
            depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            break;
        case 2:
        case 4:
        case 6:
            depthFits = depth == 8 || depth == 16;
            break;
        case 3:
            depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
            break;
        default:
            break;
    }
    if (!depthFits || data[26] != 0 || data[27] != 0 || data[28] > 1) return false;
    width = w;
    height = h;
    return true;
}

bool pngSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, std::string& error) {
    if (plainPngSize(data, size, width, height)) return true;
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    spng_ihdr ihdr{};
    int rc = spng_set_png_buffer(ctx, data, size);
    if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
    spng_ctx_free(ctx);
    if (rc != 0 && size >= 24 && (rc == SPNG_EWIDTH || rc == SPNG_EHEIGHT)) {
        // Past what PNG allows: still say what it declares.
        width = uint32_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
        height = uint32_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
        return true;
    }
    if (rc != 0) {
        error = spng_strerror(rc);
        return false;
    }
    width = ihdr.width;
    height = ihdr.height;
    return true;
}

bool jpegSizeInto(jpeg_decompress_struct& cinfo, JpegErrors& errors, const uint8_t* data, size_t size,
                  uint32_t& width, uint32_t& height, std::string& error) {
    if (setjmp(errors.jump)) {
        error = errors.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    width = cinfo.image_width;
    height = cinfo.image_height;
    return true;
}

bool jpegSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, std::string& error) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    const bool ok = jpegSizeInto(cinfo, errors, data, size, width, height, error);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

}  // namespace

Image::Image(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
    if (width_ < 0 || height_ < 0 || pixels_.size() != size_t(width_) * size_t(height_) * 4) {
        width_ = height_ = 0;
        pixels_.clear();
    }
}

std::unique_ptr<Image> Image::fromFile(const std::string& filename) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty()) return nullptr;  // FileUtils has logged the missing file
    return fromPath(path);
}

std::unique_ptr<Image> Image::fromPath(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!FileUtils::readFile(path, bytes, kMaxFileBytes)) return nullptr;  // logged
    return fromData(bytes.data(), bytes.size(), path);
}

bool Image::readSize(const std::string& path, int& width, int& height) {
    width = height = 0;
    // A PNG says its size in its first chunk, right after the signature: the start of the file
    // is enough. A JPEG's frame header may follow any amount of metadata: it is read whole.
    std::vector<uint8_t> bytes;
    if (!FileUtils::readFile(path, bytes, kMaxFileBytes, kPngHeaderBytes)) return false;  // logged
    if (!isPng(bytes.data(), bytes.size()) && bytes.size() == kPngHeaderBytes &&
        !FileUtils::readFile(path, bytes, kMaxFileBytes))
        return false;
    uint32_t w = 0, h = 0;
    std::string error;
    bool ok = false;
    if (isPng(bytes.data(), bytes.size()))
        ok = pngSize(bytes.data(), bytes.size(), w, h, error);
    else if (isJpeg(bytes.data(), bytes.size()))
        ok = jpegSize(bytes.data(), bytes.size(), w, h, error);
    else
        error = "not a PNG or JPEG file";
    if (ok && (w == 0 || h == 0)) {
        ok = false;
        error = "it declares no pixels";
    }
    if (ok && tooLarge(w, h)) {
        ok = false;
        error = sizeProblem(w, h);
    }
    if (!ok) {
        log("Image: %s is not a PNG or JPEG picture (%s)", path.c_str(), error.c_str());
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::unique_ptr<Image> Image::fromData(const uint8_t* data, size_t size, const std::string& name) {
    if (!data || size == 0) {
        log("Image: %s is empty", name.c_str());
        return nullptr;
    }
    auto image = std::make_unique<Image>();
    std::string error;
    bool ok = false;
    if (isPng(data, size)) {
        ok = decodePng(data, size, image->width_, image->height_, image->pixels_, image->opaqueFile_, error);
    } else if (isJpeg(data, size)) {
        ok = decodeJpeg(data, size, image->width_, image->height_, image->pixels_, error);
        image->opaqueFile_ = ok;  // decoded with alpha 255 throughout
    } else
        error = "not a PNG or JPEG file";
    if (!ok) {
        log("Image: cannot decode %s (%s)", name.c_str(), error.c_str());
        return nullptr;
    }
    return image;
}

uint32_t Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool Image::saveToFile(const std::string& path) const {
    if (empty()) {
        log("Image: nothing to save to %s", path.c_str());
        return false;
    }
    if (!stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4)) {
        log("Image: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

void Image::flipVertically() {
    coverage_ = {};  // flipped rows: the opaque file stays opaque
    size_t row = size_t(width_) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &pixels_[size_t(y) * row];
        uint8_t* b = &pixels_[size_t(height_ - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

}  // namespace eng
