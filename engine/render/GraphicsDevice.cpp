/*
 * Holds the one installed device, which the drawing code and resources share; null means headless.
 */
#include "engine/render/GraphicsDevice.h"

#include "engine/base/Log.h"

namespace eng {

namespace {
GraphicsDevice* g_device = nullptr;
}

GraphicsDevice* graphicsDevice() {
    return g_device;
}
// Does not delete the previous device; passing null returns to headless.
void setGraphicsDevice(GraphicsDevice* device) {
    g_device = device;
}

uint32_t checkGraphicsError(const char* file, const char* function, int line) {
    if (!g_device) return 0;
    uint32_t error = g_device->getError();
    if (error != 0) log("OpenGL error 0x%04X in %s %s %d\n", unsigned(error), file, function, line);
    return error;
}

}  // namespace eng
