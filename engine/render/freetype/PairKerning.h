// The pair kerning of an OpenType font's 'kern' feature (GPOS pair adjustment lookups), which
// FreeType does not apply by itself: the text shaper under SDL_ttf does, and a headless layout
// must come out as wide as the window's. Looked up in the table's bytes as they are (the game's
// font has 27 000 pairs; nothing is unpacked). A damaged table reads as "no adjustment".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class PairKerning {
public:
    // A glyph's pen advance and its shift from the pen, in 26.6 pixels.
    struct GlyphPosition {
        int64_t advance = 0;
        int64_t offset = 0;
    };

    PairKerning() = default;
    // `gpos`: the font's GPOS table (empty when it has none).
    explicit PairKerning(std::vector<uint8_t> gpos);

    bool empty() const { return lookups_.empty(); }
    // Adds the pairs' adjustments to `positions` (one per glyph), lookup after lookup as a
    // shaper applies them. `xScale`: font units to 26.6 pixels, in 16.16 (FreeType's x_scale).
    void apply(const std::vector<uint32_t>& glyphs, std::vector<GlyphPosition>& positions,
               int64_t xScale) const;

private:
    // What one pair changes, in font units.
    struct Adjustment {
        int firstPlacement = 0, firstAdvance = 0;
        int secondPlacement = 0, secondAdvance = 0;
        bool consumesSecond = false;  // the second glyph was adjusted: it starts no pair
    };
    uint16_t u16(size_t at) const;
    bool inRange(size_t at, size_t bytes) const { return at <= table_.size() && bytes <= table_.size() - at; }
    int coverageIndex(size_t coverage, uint32_t glyph) const;
    int glyphClass(size_t classDef, uint32_t glyph) const;
    bool applySubtable(size_t at, uint32_t first, uint32_t second, Adjustment& out) const;
    void readValue(size_t at, uint16_t format, int& placement, int& advance) const;
    void collectLookups();

    std::vector<uint8_t> table_;
    // Per 'kern' lookup in the order they apply: the offsets of its pair subtables.
    std::vector<std::vector<size_t>> lookups_;
};

}  // namespace eng
