#include "engine/render/Image.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace eng {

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("Image: cannot open %s", path.c_str());
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromData(bytes.data(), bytes.size(), path);
}

bool Image::readSize(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("Image: cannot open %s", path.c_str());
        return false;
    }
    // Enough for a PNG's header chunk and for the frame header of JPEGs with small metadata;
    // the rest is read only when the header lies further in.
    std::vector<uint8_t> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    int channels = 0;
    if (!head.empty() && stbi_info_from_memory(head.data(), int(head.size()), &width, &height, &channels) &&
        width > 0 && height > 0)
        return true;
    if (in) {
        head.insert(head.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (head.size() <= size_t(INT32_MAX) &&
            stbi_info_from_memory(head.data(), int(head.size()), &width, &height, &channels) && width > 0 &&
            height > 0)
            return true;
    }
    log("Image: %s is not a PNG or JPEG picture (%s)", path.c_str(), stbi_failure_reason());
    width = height = 0;
    return false;
}

std::unique_ptr<Image> Image::fromData(const uint8_t* data, size_t size, const std::string& name) {
    if (!data || size == 0 || size > size_t(INT32_MAX)) {
        log("Image: %s is empty", name.c_str());
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!pixels) {
        log("Image: cannot decode %s (%s)", name.c_str(), stbi_failure_reason());
        return nullptr;
    }
    auto image = std::make_unique<Image>();
    image->width_ = w;
    image->height_ = h;
    image->pixels_.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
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
    coverage_ = {};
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
