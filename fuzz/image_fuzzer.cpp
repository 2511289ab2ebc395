// Pictures: PNG and JPEG decoding, within the size limit.
#include <cstdlib>

#include "engine/render/Image.h"
#include "fuzz/support/FuzzSupport.h"

// Data that does not decode ends the run quietly; a decoded picture that breaks its own size rules
// aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    auto image = eng::Image::fromData(data, size, "fuzz.png");
    if (!image) return 0;
    // The buffer must hold exactly four bytes a pixel: 24 for a 3 by 2 picture.
    if (image->getWidth() <= 0 || image->getHeight() <= 0 || image->getWidth() > eng::Image::kMaxDimension ||
        image->getHeight() > eng::Image::kMaxDimension ||
        image->pixels().size() != size_t(image->getWidth()) * size_t(image->getHeight()) * 4)
        std::abort();
    (void)image->pixelAt(image->getWidth() - 1, image->getHeight() - 1);
    return 0;
}
