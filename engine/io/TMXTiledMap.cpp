/*
 * Turns a parsed tile map into triangle batches once at load and redraws them under the node's
 * transform. initWithTMXFile parses the file, copies each layer's visibility and calls
 * buildBatches, which groups tiles by layer and tileset into quads in map coordinates. draw
 * recomputes positions and colours of the visible batches from those kept quads and hands them to
 * the renderer. layerVisible_ runs parallel to the map's layers, and a batch finds both through
 * its layer index, so hiding a layer needs no rebuild.
 */
#include "engine/io/TMXTiledMap.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {
// Keeps the 16-bit indices of a batch in range.
constexpr size_t kMaxQuadsPerBatch = 16000;
constexpr float kTexelInset = 0.5f;
}  // namespace

TMXTiledMap::TMXTiledMap() = default;
TMXTiledMap::~TMXTiledMap() = default;

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createObjectWith<TMXTiledMap>(
        [&](TMXTiledMap& object) { return object.initWithTMXFile(tmxFile); });
}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    if (!Node::init()) return false;
    info_ = TMXMapInfo::parse(tmxFile);
    if (!info_) return false;
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(info_->getMapSizeInPixels());
    layerVisible_.clear();
    for (const TMXLayerInfo& layer : info_->getLayers()) layerVisible_.push_back(layer.visible);
    buildBatches();
    return true;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) {
    return info_ ? info_->getObjectGroup(groupName) : nullptr;
}

// Changes the first layer of that name and tells whether there was one. The batches stay as they
// are; draw and getDrawnTileCount skip them by the flag.
bool TMXTiledMap::setLayerVisible(const std::string& layerName, bool visible) {
    const auto& layers = info_->getLayers();
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == layerName) {
            layerVisible_[i] = visible;
            return true;
        }
    }
    return false;
}

bool TMXTiledMap::isLayerVisible(const std::string& layerName) const {
    const auto& layers = info_->getLayers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == layerName) return layerVisible_[i];
    return false;
}

// Four vertices make one tile. Cells without a tile or without a usable texture never became quads
// and are not counted.
size_t TMXTiledMap::getDrawnTileCount() const {
    size_t tiles = 0;
    for (const Batch& batch : batches_)
        if (layerVisible_[batch.layer]) tiles += batch.local.size() / 4;
    return tiles;
}

// Walks the layers in file order, so batches_ ends up in drawing order. Inside a layer tiles are
// grouped by tileset, so where tiles of different tilesets overlap, the batch opened first is
// drawn first.
void TMXTiledMap::buildBatches() {
    batches_.clear();
    const Size mapPx = info_->getMapSizeInPixels();
    const Size& cell = info_->getTileSize();
    const auto& tilesets = info_->getTilesets();

    // One texture per tileset, loaded once; tilesets without a usable image draw nothing.
    std::vector<Texture2D*> textures(tilesets.size(), nullptr);
    for (size_t i = 0; i < tilesets.size(); ++i)
        if (!tilesets[i].imageSource.empty())
            textures[i] = TextureCache::getInstance()->addImage(tilesets[i].imageSource);

    const auto& layers = info_->getLayers();
    for (size_t li = 0; li < layers.size(); ++li) {
        const TMXLayerInfo& layer = layers[li];
        // Batches of this layer, by tileset, in order of first use.
        std::map<const TMXTilesetInfo*, size_t> open;
        for (int row = 0; row < layer.height; ++row) {
            for (int col = 0; col < layer.width; ++col) {
                const uint32_t gid = layer.gids[static_cast<size_t>(row) * layer.width + col];
                const TMXTilesetInfo* ts = info_->tilesetForGid(gid);
                if (!ts) continue;
                // tilesetForGid returns a pointer into this same vector, so the difference is the
                // tileset's index and finds its texture.
                Texture2D* texture = textures[static_cast<size_t>(ts - tilesets.data())];
                if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) continue;

                auto found = open.find(ts);
                // A full batch is followed by a new one for the same tileset: 16000 quads are
                // 64000 vertices, so the highest index, 63999, fits in 16 bits. open keeps
                // positions in batches_ rather than references, which growth could invalidate.
                if (found == open.end() || batches_[found->second].local.size() / 4 >= kMaxQuadsPerBatch) {
                    Batch batch;
                    batch.layer = li;
                    batch.texture = texture;
                    batches_.push_back(std::move(batch));
                    open[ts] = batches_.size() - 1;
                    found = open.find(ts);
                }
                Batch& batch = batches_[found->second];

                // A tile sits on the bottom-left corner of its cell (taller tiles reach upwards).
                const Rect src = ts->rectForGid(gid);
                const float x0 = col * cell.width + layer.offset.x + ts->tileOffset.x;
                // Both offsets count downwards in the file, so they are subtracted here. In a map
                // 576 high with cells 32 high and no offsets, row 0 has its bottom edge at 576 -
                // 32 = 544.
                const float y0 = mapPx.height - (row + 1) * cell.height - layer.offset.y - ts->tileOffset.y;
                const float x1 = x0 + src.size.width, y1 = y0 + src.size.height;
                const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
                // Half a texel in from the tile's edges: stretched by a scale that is not whole,
                // linear filtering at the very edge would mix in the neighbouring tile of the
                // image and draw a thin seam of it.
                const float u0 = (src.getMinX() + kTexelInset) / tw, u1 = (src.getMaxX() - kTexelInset) / tw;
                const float v0 = (src.getMinY() + kTexelInset) / th;  // v0: top row
                const float v1 = (src.getMaxY() - kTexelInset) / th;
                // Texture corners in vertex order bottom-left, bottom-right, top-left, top-right.
                std::pair<float, float> uv[4] = {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}};
                // Tiled applies the diagonal flip (a transpose) first, then horizontal, then vertical.
                if (gid & TMX_FLIPPED_DIAGONALLY) std::swap(uv[0], uv[3]);
                // With the diagonal bit set too, this gives a quarter turn clockwise; flipping
                // before the transpose would turn the tile the other way.
                if (gid & TMX_FLIPPED_HORIZONTALLY) {
                    std::swap(uv[0], uv[1]);
                    std::swap(uv[2], uv[3]);
                }
                if (gid & TMX_FLIPPED_VERTICALLY) {
                    std::swap(uv[0], uv[2]);
                    std::swap(uv[1], uv[3]);
                }
                const float xs[4] = {x0, x1, x0, x1};
                const float ys[4] = {y0, y0, y1, y1};
                for (int k = 0; k < 4; ++k) {
                    Vertex v;
                    v.x = xs[k];
                    v.y = ys[k];
                    v.u = uv[k].first;
                    v.v = uv[k].second;
                    batch.local.push_back(v);
                }
            }
        }
    }
    for (Batch& batch : batches_) {
        // Done after the loops above, when each batch is complete. The copied vertices keep their
        // texture coordinates for good; draw rewrites only position and colour.
        batch.command.texture = batch.texture.get();
        batch.command.vertices = batch.local;
        const size_t quads = batch.local.size() / 4;
        batch.command.indices.reserve(quads * 6);
        for (size_t q = 0; q < quads; ++q) {
            // The two triangles share the edge from bottom-right to top-left and run the same way
            // round: quad 1 gives 4, 5, 6 and 6, 5, 7.
            const auto b = static_cast<uint16_t>(q * 4);
            for (uint16_t idx :
                 {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)})
                batch.command.indices.push_back(idx);
        }
    }
}

void TMXTiledMap::draw(Renderer& renderer, const AffineTransform& transform) {
    const auto& layers = info_->getLayers();
    for (Batch& batch : batches_) {
        if (!layerVisible_[batch.layer]) continue;
        // Displayed opacity 200 and layer opacity 0.5 give alpha 100. The clamp below keeps a
        // layer opacity above 1 or below 0 from leaving the byte's range.
        const float alpha = getDisplayedOpacity() * layers[batch.layer].opacity;
        const Color4B color{displayedColor_.r, displayedColor_.g, displayedColor_.b,
                            static_cast<uint8_t>(std::clamp(alpha, 0.f, 255.f))};
        for (size_t i = 0; i < batch.local.size(); ++i) {
            // Starts from local each time, so transforms do not pile up from one call to the next.
            const Vec2 p = transform.apply({batch.local[i].x, batch.local[i].y});
            Vertex& out = batch.command.vertices[i];
            out.x = p.x;
            out.y = p.y;
            out.color = color;
        }
        renderer.drawTriangles(batch.command);
    }
}

}  // namespace eng
