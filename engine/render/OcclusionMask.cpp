#include "engine/render/OcclusionMask.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/core/JobQueue.h"
#include "engine/render/AlphaCoverage.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// How far inside its opaque texels a sample must fall, in texels: the GPU interpolates the
// texture coordinates in its own precision.
constexpr float kMargin = 1.f / 32.f;

// std::floor and std::ceil are library calls or long bit-fiddling chains without SSE4.1, and
// cover() needs several per pixel row: a truncating conversion is one instruction. Values are
// clamped first so that far-off quads cannot overflow the conversion.
constexpr float kFar = 1073741824.f;  // 2^30
inline float clampFar(float v) {
    return v < -kFar ? -kFar : v > kFar ? kFar : v;
}
inline int floorInt(float v) {
    v = clampFar(v);
    const int i = int(v);
    return i - int(float(i) > v);
}
inline int ceilInt(float v) {
    v = clampFar(v);
    const int i = int(v);
    return i + int(float(i) < v);
}

// The bits of pixels [x0, x1) within the word that holds pixel x0 and the one that holds x1 - 1.
inline uint64_t fromBit(int x) {
    return ~uint64_t(0) << (x & 63);
}
inline uint64_t upToBit(int x) {
    return ~uint64_t(0) >> (63 - (x & 63));
}
inline bool isSet(const uint64_t* row, int x) {
    return (row[size_t(x) >> 6] >> (x & 63)) & 1u;
}

}  // namespace

void OcclusionMask::reset(int width, int height, float pixelsPerUnitX, float pixelsPerUnitY) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    scaleX_ = pixelsPerUnitX;
    scaleY_ = pixelsPerUnitY;
    words_ = (size_t(width_) + 63) / 64;
    bits_.assign(words_ * size_t(height_), 0);
    leftOut_ = 0;
}

bool OcclusionMask::box(const Quad& q, Box& b) const {
    b.minX = std::min({q.x[0], q.x[1], q.x[2], q.x[3]});
    b.maxX = std::max({q.x[0], q.x[1], q.x[2], q.x[3]});
    b.minY = std::min({q.y[0], q.y[1], q.y[2], q.y[3]});
    b.maxY = std::max({q.y[0], q.y[1], q.y[2], q.y[3]});
    if (!(b.maxX > b.minX) || !(b.maxY > b.minY) || !(scaleX_ > 0.f) || !(scaleY_ > 0.f)) return false;
    // Every pixel whose centre may be inside (edges included): what the quad can draw.
    b.x0 = std::max(0, ceilInt(b.minX * scaleX_ - 0.5f));
    b.x1 = std::min(width_, floorInt(b.maxX * scaleX_ - 0.5f) + 1);
    b.y0 = std::max(0, ceilInt(b.minY * scaleY_ - 0.5f));
    b.y1 = std::min(height_, floorInt(b.maxY * scaleY_ - 0.5f) + 1);
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return false;

    // Axis-aligned: each corner on one of the four, all four there, u following x and v y.
    unsigned corners = 0;
    bool haveLeft = false, haveRight = false, haveBottom = false, haveTop = false;
    b.aligned = true;
    for (int k = 0; k < 4 && b.aligned; ++k) {
        const bool left = q.x[k] == b.minX, right = q.x[k] == b.maxX;
        const bool bottom = q.y[k] == b.minY, top = q.y[k] == b.maxY;
        if (!(left || right) || !(bottom || top)) {
            b.aligned = false;
            break;
        }
        corners |= 1u << ((right ? 2 : 0) + (top ? 1 : 0));
        float& u = left ? b.uLeft : b.uRight;
        bool& haveU = left ? haveLeft : haveRight;
        float& v = bottom ? b.vBottom : b.vTop;
        bool& haveV = bottom ? haveBottom : haveTop;
        if (haveU && u != q.u[k]) b.aligned = false;
        if (haveV && v != q.v[k]) b.aligned = false;
        u = q.u[k];
        v = q.v[k];
        haveU = haveV = true;
    }
    b.aligned = b.aligned && corners == 0xF;
    return true;
}

OcclusionMask::Cut OcclusionMask::cut(Quad& q) const {
    Box b;
    if (!box(q, b)) return Cut::Whole;
    Shown shown;
    shownRows(b, b.y0, b.y1, shown);
    return finishCut(q, b, shown, leftOut_);
}

void OcclusionMask::shownRows(const Box& b, int ry0, int ry1, Shown& out) const {
    ry0 = std::max(ry0, b.y0);
    ry1 = std::min(ry1, b.y1);
    if (ry1 <= ry0) return;
    // Opposite corners both showing: every edge keeps a pixel that shows. The usual case for
    // the frontmost quads, answered without a walk over the rows.
    const uint64_t* firstRow = &bits_[size_t(ry0) * words_];
    const uint64_t* lastRow = &bits_[size_t(ry1 - 1) * words_];
    if ((!isSet(firstRow, b.x0) && !isSet(lastRow, b.x1 - 1)) ||
        (!isSet(firstRow, b.x1 - 1) && !isSet(lastRow, b.x0))) {
        out.add(b.x0, b.x1, ry0, ry1);
        return;
    }
    const size_t w0 = size_t(b.x0) >> 6, w1 = size_t(b.x1 - 1) >> 6;
    const uint64_t headMask = fromBit(b.x0), tailMask = upToBit(b.x1 - 1);
    const auto clearIn = [&](const uint64_t* row, size_t w) {
        uint64_t clear = ~row[w];
        if (w == w0) clear &= headMask;
        if (w == w1) clear &= tailMask;
        return clear;
    };
    for (int y = ry0; y < ry1; ++y) {
        const uint64_t* row = &bits_[size_t(y) * words_];
        size_t w = w0;
        uint64_t clear = 0;
        while (w <= w1 && !(clear = clearIn(row, w))) ++w;
        if (!clear) continue;
        if (!b.aligned) {
            // Not cut: that something shows is all it takes.
            out.add(b.x0, b.x1, ry0, ry1);
            return;
        }
        const int first = int(w << 6) + __builtin_ctzll(clear);
        w = w1;
        while (!(clear = clearIn(row, w))) --w;
        const int last = int(w << 6) + 63 - __builtin_clzll(clear);
        out.add(first, last + 1, y, y + 1);
    }
}

OcclusionMask::Cut OcclusionMask::finishCut(Quad& q, const Box& b, const Shown& shown,
                                            uint64_t& leftOut) const {
    const uint64_t area = uint64_t(b.x1 - b.x0) * uint64_t(b.y1 - b.y0);
    if (!shown.any()) {
        leftOut += area;
        return Cut::Hidden;
    }
    const int bx0 = shown.x0, bx1 = shown.x1, by0 = shown.y0, by1 = shown.y1;
    if (!b.aligned || (bx0 == b.x0 && bx1 == b.x1 && by0 == b.y0 && by1 == b.y1)) return Cut::Whole;
    leftOut += area - uint64_t(bx1 - bx0) * uint64_t(by1 - by0);

    // New edges on pixel borders, between pixel centres; an edge that stays keeps its place.
    const float minX = bx0 == b.x0 ? b.minX : float(bx0) / scaleX_;
    const float maxX = bx1 == b.x1 ? b.maxX : float(bx1) / scaleX_;
    const float minY = by0 == b.y0 ? b.minY : float(by0) / scaleY_;
    const float maxY = by1 == b.y1 ? b.maxY : float(by1) / scaleY_;
    const auto u = [&](float x) { return b.uLeft + (x - b.minX) / (b.maxX - b.minX) * (b.uRight - b.uLeft); };
    const auto v = [&](float y) {
        return b.vBottom + (y - b.minY) / (b.maxY - b.minY) * (b.vTop - b.vBottom);
    };
    for (int k = 0; k < 4; ++k) {
        const bool left = q.x[k] == b.minX, bottom = q.y[k] == b.minY;
        q.x[k] = left ? minX : maxX;
        q.y[k] = bottom ? minY : maxY;
        q.u[k] = left ? (minX == b.minX ? b.uLeft : u(minX)) : (maxX == b.maxX ? b.uRight : u(maxX));
        q.v[k] = bottom ? (minY == b.minY ? b.vBottom : v(minY)) : (maxY == b.maxY ? b.vTop : v(maxY));
    }
    return Cut::Trimmed;
}

void OcclusionMask::setSpan(int y, int x0, int x1) {
    uint64_t* row = &bits_[size_t(y) * words_];
    const size_t w0 = size_t(x0) >> 6, w1 = size_t(x1 - 1) >> 6;
    if (w0 == w1) {
        row[w0] |= fromBit(x0) & upToBit(x1 - 1);
        return;
    }
    row[w0] |= fromBit(x0);
    for (size_t w = w0 + 1; w < w1; ++w) row[w] = ~uint64_t(0);
    row[w1] |= upToBit(x1 - 1);
}

void OcclusionMask::cover(const Quad& q, const Texture2D* texture, bool wholeOpaque) {
    Box b;
    if (!box(q, b)) return;
    Rect rect;
    const bool textured = !wholeOpaque && b.aligned && rectOf(texture, q, rect);
    Cover c;
    if (!prepareCover(b, wholeOpaque, textured ? &texture->opaqueRowsFor(rect) : nullptr, texture, c)) return;
    coverRows(c, 0, height_);
}

bool OcclusionMask::rectOf(const Texture2D* texture, const Quad& q, Rect& rect) {
    if (!texture || texture->getCoverage().empty()) return false;
    const float ua = std::min({q.u[0], q.u[1], q.u[2], q.u[3]}),
                ub = std::max({q.u[0], q.u[1], q.u[2], q.u[3]});
    const float va = std::min({q.v[0], q.v[1], q.v[2], q.v[3]}),
                vb = std::max({q.v[0], q.v[1], q.v[2], q.v[3]});
    if (!(ub > ua) || !(vb > va)) return false;
    const float tw = float(texture->getCoverage().getWidth()), th = float(texture->getCoverage().getHeight());
    rect = Rect(ua * tw, va * th, (ub - ua) * tw, (vb - va) * th);
    return true;
}

bool OcclusionMask::prepareCover(const Box& b, bool wholeOpaque, const OpaqueRows* rows,
                                 const Texture2D* texture, Cover& c) const {
    if (!b.aligned) return false;
    // Only pixels whose centres are strictly inside: sure to be drawn.
    c.x0 = std::max(0, floorInt(b.minX * scaleX_ - 0.5f) + 1);
    c.x1 = std::min(width_, ceilInt(b.maxX * scaleX_ - 0.5f));
    c.y0 = std::max(0, floorInt(b.minY * scaleY_ - 0.5f) + 1);
    c.y1 = std::min(height_, ceilInt(b.maxY * scaleY_ - 0.5f));
    if (c.x1 <= c.x0 || c.y1 <= c.y0) return false;
    c.whole = wholeOpaque;
    if (wholeOpaque) return true;
    if (!rows || rows->spans.size() < 2) return false;
    c.rows = rows;
    const float tw = float(texture->getCoverage().getWidth()), th = float(texture->getCoverage().getHeight());
    // Both mappings are affine: texel row of a pixel row's centres, and target x of a texel x.
    const float kv = (b.vTop - b.vBottom) / (b.maxY - b.minY) * th;
    c.rowStep = kv / scaleY_;
    c.rowAtZero = (b.vBottom * th + (0.5f / scaleY_ - b.minY) * kv) - 0.5f;
    const float ku = (b.maxX - b.minX) / (b.uRight - b.uLeft);
    c.xStep = ku * scaleX_ / tw;
    c.xAtZero = (b.minX + (0.5f / tw - b.uLeft) * ku) * scaleX_;
    return true;
}

void OcclusionMask::coverRows(const Cover& c, int ry0, int ry1) {
    const int y0 = std::max(ry0, c.y0), y1 = std::min(ry1, c.y1);
    if (c.whole) {
        for (int y = y0; y < y1; ++y) setSpan(y, c.x0, c.x1);
        return;
    }
    const OpaqueRows& rows = *c.rows;
    const int rowCount = int(rows.spans.size());
    // Rows and pixels are found with comparisons and truncation rather than floor and ceil:
    // everything compared against is a whole number, so the outcome is the same.
    const float firstRow = float(rows.top), lastRow = float(rows.top + rowCount - 1);
    const float left = float(c.x0), right = float(c.x1);
    for (int y = y0; y < y1; ++y) {
        // The texel rows the linear filter reads for this pixel row: [r0, r1], one or two apart
        // (the margins are much less than a texel).
        const float ty = c.rowAtZero + float(y) * c.rowStep;
        const float above = ty - kMargin, below = ty + kMargin;
        if (!(above >= firstRow) || !(below < lastRow)) continue;
        const int r0 = int(above) - rows.top, r1 = int(below) + 1 - rows.top;
        const std::pair<int, int>* span = &rows.spans[size_t(r0)];
        int a = std::max(span[0].first, span[1].first), z = std::min(span[0].second, span[1].second);
        if (r1 - r0 == 2) {
            a = std::max(a, span[2].first);
            z = std::min(z, span[2].second);
        }
        // Samples at texel x in [a, z - 1) read only texels a to z - 1.
        const float t0 = float(a) + kMargin, t1 = float(z - 1) - kMargin;
        if (!(t1 > t0)) continue;
        // To the pixels whose centres sample there: from ceil(lo) to floor(hi), within [x0, x1).
        const float xa = c.xAtZero + t0 * c.xStep, xb = c.xAtZero + t1 * c.xStep;
        const float lo = std::max(std::min(xa, xb) - 0.5f, left),
                    hi = std::min(std::max(xa, xb) - 0.5f, right);
        if (!(hi >= left) || !(lo <= right)) continue;
        const int px0 = int(lo) + int(float(int(lo)) < lo), px1 = std::min(c.x1, int(hi) + 1);
        if (px1 > px0) setSpan(y, px0, px1);
    }
}

void OcclusionMask::cutAll(std::vector<Entry>& entries, bool onWorkers) {
    const size_t n = entries.size();
    if (n == 0) return;
    // The rows of the texture rectangles that quads cover with, looked up here: a texture's
    // cache of them is for this thread only, and bounded, so that the next look-up may empty it.
    // Each is copied once for the walk.
    rowsIndex_.clear();
    rowsCopies_.clear();
    for (auto& slot : rowsMemo_) slot.second = kNoRows;
    rowsOfQuad_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = entries[i];
        rowsOfQuad_[i] = kNoRows;
        Rect rect;
        if (!e.covers || e.wholeOpaque || !rectOf(e.texture, e.quad, rect)) continue;
        const RowsKey key{e.texture, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
        auto& memo = rowsMemo_[RowsKeyHash()(key) % rowsMemo_.size()];
        if (memo.second == kNoRows || !(memo.first == key)) {
            auto [at, added] = rowsIndex_.try_emplace(key, uint32_t(rowsCopies_.size()));
            if (added) rowsCopies_.push_back(e.texture->opaqueRowsFor(rect));
            memo = {key, at->second};
        }
        rowsOfQuad_[i] = memo.second;
    }

    // Bands of rows are independent: a quad's cover only changes the rows it spans, and its cut
    // only reads them. Each band walks all quads back to front; the band that holds a quad's
    // first row keeps its box for the cut below.
    JobQueue* workers = onWorkers && n >= kQuadsForBands ? JobQueue::getInstanceIfExists() : nullptr;
    const unsigned bands =
        workers
            ? std::min({workers->workerCount() + 1, kMaxBands, unsigned(std::max(1, height_ / kMinBandRows))})
            : 1;
    boxes_.resize(n);
    valid_.assign(n, 0);
    bandShown_.resize(bands);
    forkJoin(workers, bands, [&](unsigned k) {
        const int ry0 = int(int64_t(height_) * k / bands), ry1 = int(int64_t(height_) * (k + 1) / bands);
        const float bandBottom = float(ry0), bandTop = float(ry1);
        std::vector<std::pair<uint32_t, Shown>>& found = bandShown_[k];
        found.clear();
        for (size_t i = n; i-- > 0;) {
            const Entry& e = entries[i];
            // Rows first, from the corners: most quads miss most bands. The box's rows run from
            // ceil(minY - 0.5) to floor(maxY - 0.5) in pixels; what is left out here is outside.
            const float lo = std::min({e.quad.y[0], e.quad.y[1], e.quad.y[2], e.quad.y[3]}) * scaleY_ - 0.5f;
            const float hi = std::max({e.quad.y[0], e.quad.y[1], e.quad.y[2], e.quad.y[3]}) * scaleY_ - 0.5f;
            if (!(hi >= bandBottom - 1.f) || !(lo <= bandTop)) continue;
            Box b;
            if (!box(e.quad, b) || b.y1 <= ry0 || b.y0 >= ry1) continue;
            if (b.y0 >= ry0) {
                boxes_[i] = b;
                valid_[i] = 1;
            }
            Shown shown;
            shownRows(b, ry0, ry1, shown);
            if (shown.any()) found.emplace_back(uint32_t(i), shown);
            Cover c;
            const OpaqueRows* rows = rowsOfQuad_[i] == kNoRows ? nullptr : &rowsCopies_[rowsOfQuad_[i]];
            if (e.covers && prepareCover(b, e.wholeOpaque, rows, e.texture, c)) coverRows(c, ry0, ry1);
        }
    });
    shown_.assign(n, Shown{});
    for (const auto& found : bandShown_)
        for (const auto& [i, shown] : found) shown_[i].add(shown.x0, shown.x1, shown.y0, shown.y1);
    for (size_t i = 0; i < n; ++i) {
        entries[i].cut = Cut::Whole;
        if (valid_[i]) entries[i].cut = finishCut(entries[i].quad, boxes_[i], shown_[i], leftOut_);
    }
}

// Runs work(k) for every k below `count`, on the workers and this thread, and returns when all
// have run. Parts are taken one at a time by whoever comes first: a worker busy with something
// else never holds the frame up, and one that starts after every part is taken finds nothing to
// do (and never touches `work`, which is gone by then).
void OcclusionMask::forkJoin(JobQueue* workers, unsigned count, const std::function<void(unsigned)>& work) {
    if (!workers || count <= 1) {
        for (unsigned k = 0; k < count; ++k) work(k);
        return;
    }
    struct Shared {
        std::atomic<unsigned> next{0};
        std::atomic<unsigned> done{0};
        unsigned count = 0;
        const std::function<void(unsigned)>* work = nullptr;
        std::mutex mutex;
        std::condition_variable finished;
    };
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->work = &work;
    const auto take = [shared] {
        for (;;) {
            const unsigned k = shared->next.fetch_add(1);
            if (k >= shared->count) return;
            (*shared->work)(k);
            if (shared->done.fetch_add(1) + 1 == shared->count) {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->finished.notify_all();
            }
        }
    };
    for (unsigned k = 1; k < count; ++k) workers->post(take);
    take();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done.load() == shared->count; });
}

}  // namespace eng
