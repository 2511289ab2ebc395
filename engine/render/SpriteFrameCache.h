// Named sprite frames, shared by sprites and animations.
#pragma once

#include <map>
#include <string>

#include "engine/base/Ref.h"

namespace eng {

class SpriteFrame;

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Cuts an image into a grid of cells named "<name>%d" (row by row from the top-left).
    // Returns the number of frames added; 0 and one log line when the image is missing.
    int addSpriteFramesFromGrid(const std::string& imageFile, int cellWidth, int cellHeight,
                                const std::string& name);
    // Null and one log line when there is no such frame.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    // Drops frames no sprite or animation uses.
    void removeUnusedSpriteFrames();
    size_t size() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
};

}  // namespace eng
