// Scene files: the reader builds the node tree (sprites, buttons, bars, text), which is then
// searched, run and drawn for a frame.
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/io/SceneReader.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string xml(reinterpret_cast<const char*>(data), size);
    if (eng::Node* root = eng::SceneReader::createNodeWithString(xml, "fuzz.csb")) {
        (void)eng::SceneReader::findNodeByName(root, "Button_1");
        eng::Director::getInstance()->getRunningScene()->addChild(root);
        fuzz::stepFrames(1);
        root->removeFromParent();
    }
    eng::AutoreleasePool::instance().drain();
    return 0;
}
