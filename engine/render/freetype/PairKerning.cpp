/*
 * Reads pair kerning straight from the bytes of a GPOS table and adds it to glyph positions.
 * Construction walks the script, feature and lookup lists once and keeps only the offsets of pair
 * subtables; apply() then goes over neighbouring glyphs lookup by lookup and asks the subtables in
 * turn. Reads go through u16() or follow an inRange() check, so an offset beyond the end gives
 * zero or drops the entry.
 */
#include "engine/render/freetype/PairKerning.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace eng {

namespace {
constexpr uint16_t kPairAdjustment = 2;
constexpr uint16_t kExtension = 9;
// Value record fields, in the order they are stored.
constexpr uint16_t kXPlacement = 0x1, kYPlacement = 0x2, kXAdvance = 0x4;

// Each set bit among the low eight is one 16-bit field: format 0x5 has two, so 4 bytes; format 0
// takes none.
size_t valueSize(uint16_t format) {
    return size_t(std::popcount(unsigned(format & 0xFF))) * 2;
}
}  // namespace

PairKerning::PairKerning(std::vector<uint8_t> gpos) : table_(std::move(gpos)) {
    collectLookups();
}

// Big-endian. Past the end it gives 0, which callers meet as a zero count, an unknown format or a
// missing offset, so their loops end by themselves.
uint16_t PairKerning::u16(size_t at) const {
    return inRange(at, 2) ? uint16_t(table_[at] << 8 | table_[at + 1]) : 0;
}

// The lookups of the 'kern' features of one script's default language: DFLT, then dflt, then
// latn (what shapers fall back to when the text's own script is not in the font), else the
// first script.
void PairKerning::collectLookups() {
    if (table_.size() < 10 || u16(0) != 1) return;
    const size_t scripts = u16(4), features = u16(6), lookupList = u16(8);
    const uint16_t scriptCount = u16(scripts);
    size_t script = 0;
    for (const char* wanted : {"DFLT", "dflt", "latn"}) {
        for (uint16_t i = 0; i < scriptCount && !script; ++i) {
            // Records follow a 2-byte count and take 6 bytes: a 4-byte tag, then an offset from
            // the start of the script list.
            const size_t record = scripts + 2 + 6 * size_t(i);
            if (inRange(record, 6) && std::memcmp(&table_[record], wanted, 4) == 0)
                script = scripts + u16(record + 4);
        }
        if (script) break;
    }
    if (!script && scriptCount > 0) script = scripts + u16(scripts + 2 + 4);
    // A script's first field is the offset of its default language; at 0 it has none, and no
    // kerning is collected.
    if (!script || !u16(script)) return;
    const size_t langSys = script + u16(script);

    std::vector<uint16_t> lookupIndices;
    const uint16_t featureIndexCount = u16(langSys + 4);
    const uint16_t featureCount = u16(features);
    for (uint16_t i = 0; i < featureIndexCount; ++i) {
        const uint16_t feature = u16(langSys + 6 + 2 * size_t(i));
        if (feature >= featureCount) continue;
        const size_t record = features + 2 + 6 * size_t(feature);
        if (!inRange(record, 6) || std::memcmp(&table_[record], "kern", 4) != 0) continue;
        const size_t table = features + u16(record + 4);
        const uint16_t count = u16(table + 2);
        for (uint16_t k = 0; k < count; ++k) lookupIndices.push_back(u16(table + 4 + 2 * size_t(k)));
    }
    // Lookups apply in the order of the lookup list, each once.
    std::sort(lookupIndices.begin(), lookupIndices.end());
    // Several features may name the same lookup; left doubled, its adjustment would be added
    // twice.
    lookupIndices.erase(std::unique(lookupIndices.begin(), lookupIndices.end()), lookupIndices.end());

    const uint16_t lookupCount = u16(lookupList);
    for (uint16_t index : lookupIndices) {
        if (index >= lookupCount) continue;
        const size_t lookup = lookupList + u16(lookupList + 2 + 2 * size_t(index));
        const uint16_t type = u16(lookup);
        const uint16_t subtableCount = u16(lookup + 4);
        std::vector<size_t> subtables;
        for (uint16_t k = 0; k < subtableCount; ++k) {
            size_t subtable = lookup + u16(lookup + 6 + 2 * size_t(k));
            uint16_t subtableType = type;
            // An extension only points on: the real type at byte 2, a 32-bit offset at byte 4,
            // counted from the extension subtable itself.
            if (type == kExtension && u16(subtable) == 1) {
                subtableType = u16(subtable + 2);
                const size_t at = subtable + 4;
                if (!inRange(at, 4)) continue;
                subtable += size_t(table_[at]) << 24 | size_t(table_[at + 1]) << 16 |
                            size_t(table_[at + 2]) << 8 | table_[at + 3];
            }
            if (subtableType == kPairAdjustment && inRange(subtable, 10)) subtables.push_back(subtable);
        }
        if (!subtables.empty()) lookups_.push_back(std::move(subtables));
    }
}

// The glyph's position in a coverage table, or -1 when it is not covered. Both formats are binary
// searched, so they must be sorted by glyph. In a range from 10 to 20 whose first index is 5,
// glyph 12 gives 7.
int PairKerning::coverageIndex(size_t coverage, uint32_t glyph) const {
    const uint16_t format = u16(coverage), count = u16(coverage + 2);
    if (format == 1) {
        size_t lo = 0, hi = count;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const uint16_t g = u16(coverage + 4 + 2 * mid);
            if (g == glyph) return int(mid);
            if (g < glyph)
                lo = mid + 1;
            else
                hi = mid;
        }
    } else if (format == 2) {
        size_t lo = 0, hi = count;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const size_t range = coverage + 4 + 6 * mid;
            if (glyph < u16(range))
                hi = mid;
            else if (glyph > u16(range + 2))
                lo = mid + 1;
            else
                return int(u16(range + 4) + (glyph - u16(range)));
        }
    }
    return -1;
}

// Format 1 lists classes for consecutive glyphs, format 2 for sorted ranges. A glyph in neither
// belongs to class 0, which has values like any other class.
int PairKerning::glyphClass(size_t classDef, uint32_t glyph) const {
    const uint16_t format = u16(classDef);
    if (format == 1) {
        const uint16_t start = u16(classDef + 2), count = u16(classDef + 4);
        if (glyph >= start && glyph - start < count) return u16(classDef + 6 + 2 * size_t(glyph - start));
    } else if (format == 2) {
        size_t lo = 0, hi = u16(classDef + 2);
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const size_t range = classDef + 4 + 6 * mid;
            if (glyph < u16(range))
                hi = mid;
            else if (glyph > u16(range + 2))
                lo = mid + 1;
            else
                return u16(range + 4);
        }
    }
    return 0;
}

// A field is stored only when its bit is set, so each one present moves the position on; vertical
// placement is stepped over. Values are signed and added to what is there.
void PairKerning::readValue(size_t at, uint16_t format, int& placement, int& advance) const {
    if (format & kXPlacement) {
        placement += int16_t(u16(at));
        at += 2;
    }
    if (format & kYPlacement) at += 2;
    if (format & kXAdvance) advance += int16_t(u16(at));
}

// `out` is written only after the checks have passed, so a miss leaves it untouched. A pair found
// with zero values is still a match and keeps later subtables from being asked.
bool PairKerning::applySubtable(size_t at, uint32_t first, uint32_t second, Adjustment& out) const {
    const uint16_t format = u16(at);
    const int covered = coverageIndex(at + u16(at + 2), first);
    if (covered < 0) return false;
    const uint16_t format1 = u16(at + 4), format2 = u16(at + 6);
    const size_t size1 = valueSize(format1), size2 = valueSize(format2);
    size_t values = 0;
    if (format == 1) {
        if (covered >= u16(at + 8)) return false;
        const size_t pairSet = at + u16(at + 10 + 2 * size_t(covered));
        const size_t recordSize = 2 + size1 + size2;
        size_t lo = 0, hi = u16(pairSet);
        while (lo < hi && !values) {
            const size_t mid = (lo + hi) / 2;
            const size_t record = pairSet + 2 + recordSize * mid;
            const uint16_t g = u16(record);
            if (g == second)
                values = record + 2;
            else if (g < second)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (!values) return false;
    } else if (format == 2) {
        const uint16_t class1Count = u16(at + 12), class2Count = u16(at + 14);
        const int class1 = glyphClass(at + u16(at + 8), first);
        const int class2 = glyphClass(at + u16(at + 10), second);
        if (class1 >= class1Count || class2 >= class2Count) return false;
        // A matrix with a row per first class. With 5 second classes, classes 2 and 3 and 2 bytes
        // per pair, the values start at 16 + 13 * 2 = 42.
        values = at + 16 + (size_t(class1) * class2Count + size_t(class2)) * (size1 + size2);
    } else {
        return false;
    }
    if (!inRange(values, size1 + size2)) return false;
    readValue(values, format1, out.firstPlacement, out.firstAdvance);
    readValue(values + size1, format2, out.secondPlacement, out.secondAdvance);
    out.consumesSecond = format2 != 0;
    return true;
}

void PairKerning::apply(const std::vector<uint32_t>& glyphs, std::vector<GlyphPosition>& positions,
                        int64_t xScale) const {
    if (positions.size() < glyphs.size()) return;
    // Rounds to the nearest unit: with an xScale of 83886 (1000 units per em at 20 pixels), -50
    // units become -64, one pixel to the left.
    const auto scaled = [xScale](int units) { return (int64_t(units) * xScale + 0x8000) >> 16; };
    for (const std::vector<size_t>& subtables : lookups_) {
        // Within a lookup the first matching subtable decides; separate lookups add up.
        for (size_t i = 0; i + 1 < glyphs.size();) {
            Adjustment adjustment;
            bool matched = false;
            for (size_t subtable : subtables)
                if ((matched = applySubtable(subtable, glyphs[i], glyphs[i + 1], adjustment))) break;
            if (!matched) {
                ++i;
                continue;
            }
            positions[i].offset += scaled(adjustment.firstPlacement);
            positions[i].advance += scaled(adjustment.firstAdvance);
            positions[i + 1].offset += scaled(adjustment.secondPlacement);
            positions[i + 1].advance += scaled(adjustment.secondAdvance);
            i += adjustment.consumesSecond ? 2 : 1;
        }
    }
}

}  // namespace eng
