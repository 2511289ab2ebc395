/*
 * Simulates particles on the CPU and turns them into one triangle list per frame. Loading copies a
 * property-list dictionary into emitter parameters; update() then emits, ages, removes the dead
 * and moves the rest, and draw() builds a quad for each particle left. The particles sit in
 * parallel columns that must keep equal lengths, so adding and removing touch all of them
 * together. pulled_ has to match the live particles with radial or tangential acceleration, since
 * update() chooses its cheaper loop by it. Parsed files and found texture paths are kept in
 * function-local statics shared by all systems.
 */
#include "engine/render/particle/ParticleSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/io/FileUtils.h"
#include "engine/io/PropertyList.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;

// Centred on zero, so that base + variance * result falls on either side of the base: a random01()
// of 0.75 gives 0.5. Each call uses up one random number, so the order of calls is part of what a
// seed reproduces.
float minus1To1() {
    return random01() * 2.f - 1.f;
}

// A number of the file, or the fallback when it is absent or would not be finite as a float
// (1e300 is a fine double but no float): infinities make NaNs a few steps later.
float number(const ValueMap& dict, const char* key, float fallback = 0.f) {
    const Value& v = valueForKey(dict, key);
    if (v.isNull()) return fallback;
    const float f = v.asFloat();
    return std::isfinite(f) ? f : fallback;
}

// GL's blend factors: zero, one, the colour/alpha factors and the constant ones.
bool isBlendFactor(double v) {
    // The floor test refuses fractions such as 770.5, while 770 (0x302) passes. NaN fails every
    // comparison and is refused too.
    return v == 0 || v == 1 || (v >= 0x300 && v <= 0x308 && v == std::floor(v)) ||
           (v >= 0x8001 && v <= 0x8004 && v == std::floor(v));
}

uint32_t blendFactor(const ValueMap& dict, const char* key, uint32_t fallback) {
    const Value& v = valueForKey(dict, key);
    if (v.isNull()) return fallback;
    const double d = v.asDouble();
    // Checked as a double before the cast, so a negative or huge number never reaches the
    // conversion to unsigned.
    if (isBlendFactor(d)) return static_cast<uint32_t>(d);
    log("ParticleSystem: %s %s is not a blend factor; using %u", key, v.asString().c_str(), fallback);
    return fallback;
}

// Each component falls back by itself: with the prefix "startColor", a file that lacks only
// startColorAlpha keeps its other three values.
Color4F color(const ValueMap& dict, const std::string& prefix, float fallback) {
    return {number(dict, (prefix + "Red").c_str(), fallback),
            number(dict, (prefix + "Green").c_str(), fallback),
            number(dict, (prefix + "Blue").c_str(), fallback),
            number(dict, (prefix + "Alpha").c_str(), fallback)};
}

// NaN reads as 0: the result is turned into a byte, and a NaN there is undefined behaviour.
float clamp01(float v) {
    return v > 0.f ? (v < 1.f ? v : 1.f) : 0.f;
}

// A file (or a caller) asking for millions of particles would exhaust memory long before
// anything shows; keep what one draw can hold.
int particleCap(int requested) {
    // A negative count becomes 0, which makes isFull() true from the start, so nothing is emitted.
    if (requested <= ParticleSystem::MAX_PARTICLES) return std::max(0, requested);
    log("ParticleSystem: %d particles are more than can be drawn; keeping %d", requested,
        ParticleSystem::MAX_PARTICLES);
    return ParticleSystem::MAX_PARTICLES;
}

// "fx/star.plist" gives "fx". A bare file name gives an empty string, which findTexture() takes as
// no folder to try first.
std::string dirOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An effect is made anew for every star taken and every result screen: its file is parsed
// once and kept, as long as the file keeps its size and time.
struct ParsedEffect {
    off_t size = 0;
    timespec modified{};
    ValueMap dict;
};

// Null (logged) when the file cannot be read.
const ValueMap* readEffect(const std::string& plistFile) {
    // Callers get pointers into this map. Its elements stay where they are when others are added,
    // but a changed file replaces the dictionary in its own entry.
    static std::unordered_map<std::string, ParsedEffect> parsed;
    FileUtils* files = FileUtils::getInstance();
    // A missing file is said once, by the reader.
    const std::string path =
        files->isFileExist(plistFile) ? files->fullPathForFilename(plistFile) : std::string();
    struct stat file {};
    if (path.empty() || ::stat(path.c_str(), &file) != 0) {
        // Without a path that can be examined there is no size or time to compare, so the file is
        // read on every call into this one shared dictionary.
        static ValueMap unread;
        return PropertyList::readFile(plistFile, unread) ? &unread : nullptr;
    }
    auto it = parsed.find(path);
    if (it != parsed.end() && it->second.size == file.st_size &&
        it->second.modified.tv_sec == file.st_mtim.tv_sec &&
        it->second.modified.tv_nsec == file.st_mtim.tv_nsec)
        return &it->second.dict;
    // Parsed into a local first, so a failed read leaves an older entry untouched. That entry no
    // longer matches the file's size or time, so the next call tries again.
    ValueMap dict;
    if (!PropertyList::readFile(plistFile, dict)) return nullptr;
    ParsedEffect& kept = parsed[path];
    kept = ParsedEffect{file.st_size, file.st_mtim, std::move(dict)};
    return &kept.dict;
}

// Effect files name their texture relative to themselves; else it is a search-path name.
// Where it was found is kept (looking costs a failed lookup in every asset folder).
std::string findTexture(const std::string& textureDir, const std::string& textureName) {
    // Keyed by folder and name, because the same texture name may mean different files beside
    // different effects. Only successes are stored; a texture that was not found is looked for
    // again next time.
    static std::map<std::pair<std::string, std::string>, std::string> found;
    const auto key = std::make_pair(textureDir, textureName);
    auto it = found.find(key);
    if (it != found.end()) return it->second;
    FileUtils* files = FileUtils::getInstance();
    std::string path = textureDir.empty() ? textureName : textureDir + "/" + textureName;
    if (!files->isFileExist(path)) path = textureName;
    if (!files->isFileExist(path)) return {};
    found.emplace(key, path);
    return path;
}

}  // namespace

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return createObjectWith<ParticleSystem>(
        [&](ParticleSystem& object) { return object.initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithDictionary(const ValueMap& dictionary,
                                                     const std::string& textureDir) {
    return createObjectWith<ParticleSystem>(
        [&](ParticleSystem& object) { return object.initWithDictionary(dictionary, textureDir); });
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    const ValueMap* dict = readEffect(plistFile);
    // The dictionary is used up within this call and its values are copied into members, so no
    // pointer into the kept effects outlives it.
    return dict && initWithDictionary(*dict, dirOf(plistFile));
}

// Absent keys take fallbacks rather than failing. Only the base init or a named texture that
// cannot be found or loaded returns false; with no texture name the system starts without one, and
// setTexture() can supply it later.
bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& textureDir) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);

    totalParticles_ = particleCap(valueForKey(dict, "maxParticles").asInt());
    duration_ = number(dict, "duration", DURATION_INFINITY);
    const int emitterType = valueForKey(dict, "emitterType").asInt();
    if (emitterType != 0)
        log("ParticleSystem: emitter type %d is not supported; simulating it in gravity mode", emitterType);

    gravity_ = {number(dict, "gravityx"), number(dict, "gravityy")};
    speed_ = number(dict, "speed");
    speedVar_ = number(dict, "speedVariance");
    angle_ = number(dict, "angle");
    angleVar_ = number(dict, "angleVariance");
    life_ = number(dict, "particleLifespan");
    lifeVar_ = number(dict, "particleLifespanVariance");
    radialAccel_ = number(dict, "radialAcceleration");
    radialAccelVar_ = number(dict, "radialAccelVariance");
    tangentialAccel_ = number(dict, "tangentialAcceleration");
    tangentialAccelVar_ = number(dict, "tangentialAccelVariance");
    rotationIsDir_ = valueForKey(dict, "rotationIsDir").asBool();
    sourcePosition_ = {number(dict, "sourcePositionx"), number(dict, "sourcePositiony")};
    posVar_ = {number(dict, "sourcePositionVariancex"), number(dict, "sourcePositionVariancey")};
    startSize_ = number(dict, "startParticleSize");
    startSizeVar_ = number(dict, "startParticleSizeVariance");
    // An absent finish size becomes the marker value, and addParticle() then keeps each particle
    // at its starting size.
    endSize_ = number(dict, "finishParticleSize", START_SIZE_EQUAL_TO_END_SIZE);
    endSizeVar_ = number(dict, "finishParticleSizeVariance");
    startSpin_ = number(dict, "rotationStart");
    startSpinVar_ = number(dict, "rotationStartVariance");
    endSpin_ = number(dict, "rotationEnd");
    endSpinVar_ = number(dict, "rotationEndVariance");
    startColor_ = color(dict, "startColor", 1.f);
    startColorVar_ = color(dict, "startColorVariance", 0.f);
    endColor_ = color(dict, "finishColor", 1.f);
    endColorVar_ = color(dict, "finishColorVariance", 0.f);
    blend_ = {blendFactor(dict, "blendFuncSource", BlendFunc::ALPHA_NON_PREMULTIPLIED.src),
              blendFactor(dict, "blendFuncDestination", BlendFunc::ALPHA_NON_PREMULTIPLIED.dst)};
    switch (valueForKey(dict, "positionType").asInt()) {
        case 1:
            positionType_ = PositionType::RELATIVE;
            break;
        case 2:
            positionType_ = PositionType::GROUPED;
            break;
        // 0 and unknown numbers both end up here.
        default:
            positionType_ = PositionType::FREE;
            break;
    }
    // 100 particles living 2 s give 50 per second, which holds the population near the cap.
    // Without a lifespan the rate is 0, and update() emits nothing until setEmissionRate() is
    // given a positive one.
    emissionRate_ = life_ > 0.f ? totalParticles_ / life_ : 0.f;

    const std::string textureName = valueForKey(dict, "textureFileName").asString();
    if (!textureName.empty()) {
        const std::string path = findTexture(textureDir, textureName);
        if (path.empty()) {
            log("ParticleSystem: cannot find the texture \"%s\"", textureName.c_str());
            return false;
        }
        Texture2D* texture = TextureCache::getInstance()->addImage(path);
        if (!texture) return false;  // the cache logged why
        texture_ = texture;
    }
    // Room for the whole cap up front, so emitting does not reallocate the columns in mid-play. A
    // cap raised later simply lets them grow.
    for (std::vector<float>& column : columns_) column.reserve(static_cast<size_t>(totalParticles_));
    resetSystem();
    scheduleUpdate();
    return true;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    texture_ = texture;
}

void ParticleSystem::setTotalParticles(int total) {
    totalParticles_ = particleCap(total);
    while (getParticleCount() > static_cast<size_t>(totalParticles_)) {
        const size_t last = getParticleCount() - 1;
        // Read before the values are popped, or the count of pulled particles would no longer
        // match and update() could choose the wrong loop.
        if (columns_[kRadialAccel][last] != 0.f || columns_[kTangentialAccel][last] != 0.f) --pulled_;
        for (std::vector<float>& column : columns_) column.pop_back();
    }
}

// The last particle moves into the gap, so order is not kept and any index held for the last one
// goes stale. The index must be below the count; for the last particle itself the copy changes
// nothing. pulled_ is settled first, while the old accelerations are still there.
void ParticleSystem::removeParticle(size_t index) {
    if (columns_[kRadialAccel][index] != 0.f || columns_[kTangentialAccel][index] != 0.f) --pulled_;
    for (std::vector<float>& column : columns_) {
        column[index] = column.back();
        column.pop_back();
    }
}

void ParticleSystem::clearParticles() {
    // Clearing keeps the columns' capacity, so a restarted effect does not allocate again.
    for (std::vector<float>& column : columns_) column.clear();
    pulled_ = 0;
}

// Gathers every column into view_ on each call, which costs a full pass over the particles; the
// simulation itself never reads view_.
const std::vector<ParticleSystem::Particle>& ParticleSystem::getParticles() const {
    view_.resize(getParticleCount());
    for (size_t i = 0; i < view_.size(); ++i) {
        auto at = [this, i](Column c) { return columns_[c][i]; };
        Particle& p = view_[i];
        p.pos = {at(kPosX), at(kPosY)};
        p.startPos = {at(kStartX), at(kStartY)};
        p.dir = {at(kDirX), at(kDirY)};
        p.color = {at(kRed), at(kGreen), at(kBlue), at(kAlpha)};
        p.deltaColor = {at(kDeltaRed), at(kDeltaGreen), at(kDeltaBlue), at(kDeltaAlpha)};
        p.size = at(kSize);
        p.deltaSize = at(kDeltaSize);
        p.rotation = at(kRotation);
        p.deltaRotation = at(kDeltaRotation);
        p.timeToLive = at(kTimeToLive);
        p.radialAccel = at(kRadialAccel);
        p.tangentialAccel = at(kTangentialAccel);
    }
    return view_;
}

void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    // Drops the fraction of a particle still owed, so it cannot carry over into a later run.
    emitCounter_ = 0.f;
}

// Parameters, texture and the update schedule stay as they are; only the clock, the emission
// remainder and the particles are reset.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0.f;
    emitCounter_ = 0.f;
    clearParticles();
}

// Gives the origin in the space that draw() expects for the position type: world for FREE, the
// parent's for RELATIVE. GROUPED needs none, because draw() puts those particles through the
// node's full transform.
Vec2 ParticleSystem::emitterPosition() const {
    switch (positionType_) {
        case PositionType::FREE:
            return convertToWorldSpace(Vec2::ZERO);
        case PositionType::RELATIVE:
            return position_;
        case PositionType::GROUPED:
            return Vec2::ZERO;
    }
    return Vec2::ZERO;
}

// Does not check the cap; update() asks isFull() before each call. The random numbers are drawn in
// a fixed order (braced lists evaluate left to right), so inserting or moving one changes
// everything a seeded run produces after it.
void ParticleSystem::addParticle() {
    Particle p;
    // Variance can push the lifespan below zero; it is cut to 0, and the update that emitted such
    // a particle also removes it.
    p.timeToLive = std::max(0.f, life_ + lifeVar_ * minus1To1());
    p.pos = {sourcePosition_.x + posVar_.x * minus1To1(), sourcePosition_.y + posVar_.y * minus1To1()};

    const Color4F start{clamp01(startColor_.r + startColorVar_.r * minus1To1()),
                        clamp01(startColor_.g + startColorVar_.g * minus1To1()),
                        clamp01(startColor_.b + startColorVar_.b * minus1To1()),
                        clamp01(startColor_.a + startColorVar_.a * minus1To1())};
    const Color4F end{clamp01(endColor_.r + endColorVar_.r * minus1To1()),
                      clamp01(endColor_.g + endColorVar_.g * minus1To1()),
                      clamp01(endColor_.b + endColorVar_.b * minus1To1()),
                      clamp01(endColor_.a + endColorVar_.a * minus1To1())};
    p.color = start;
    // Stands in for a zero lifespan so the divisions below stay finite.
    const float life = p.timeToLive > 0.f ? p.timeToLive : 1.f;
    // Change per second: red going from 1 to 0 over 2 s gives -0.5.
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    p.size = std::max(0.f, startSize_ + startSizeVar_ * minus1To1());
    // An exact comparison works because the marker is stored unchanged. This path also draws no
    // random number for the end size.
    if (endSize_ == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0.f;
    } else {
        const float endSize = std::max(0.f, endSize_ + endSizeVar_ * minus1To1());
        p.deltaSize = (endSize - p.size) / life;
    }
    const float startSpin = startSpin_ + startSpinVar_ * minus1To1();
    const float endSpin = endSpin_ + endSpinVar_ * minus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;

    p.startPos = emitterPosition();

    // Degrees counter-clockwise from the x axis: 90 at speed 100 gives a direction of about (0,
    // 100).
    const float a = (angle_ + angleVar_ * minus1To1()) * kPi / 180.f;
    const float s = speed_ + speedVar_ * minus1To1();
    p.dir = Vec2(std::cos(a), std::sin(a)) * s;
    p.radialAccel = radialAccel_ + radialAccelVar_ * minus1To1();
    p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * minus1To1();
    // Replaces the start spin but leaves deltaRotation in force. The minus sign matches draw(),
    // which negates rotation again: a particle heading to 90 degrees stores -90 and its quad is
    // turned by +90.
    if (rotationIsDir_) p.rotation = -std::atan2(p.dir.y, p.dir.x) * 180.f / kPi;
    // The order must be that of the Column enum, since the loop below files values by position.
    // Too few entries would compile and leave the last columns at zero, so a new property needs
    // the same place in both.
    const float values[kColumnCount] = {
        p.pos.x,        p.pos.y,        p.startPos.x,     p.startPos.y, p.dir.x,        p.dir.y,
        p.color.r,      p.color.g,      p.color.b,        p.color.a,    p.deltaColor.r, p.deltaColor.g,
        p.deltaColor.b, p.deltaColor.a, p.size,           p.deltaSize,  p.rotation,     p.deltaRotation,
        p.timeToLive,   p.radialAccel,  p.tangentialAccel};
    for (int c = 0; c < kColumnCount; ++c) columns_[size_t(c)].push_back(values[c]);
    // The same test as in removeParticle() and setTotalParticles(); if they differed, pulled_
    // would drift.
    if (p.radialAccel != 0.f || p.tangentialAccel != 0.f) ++pulled_;
}

void ParticleSystem::update(float dt) {
    if (active_ && emissionRate_ > 0.f) {
        const float interval = 1.f / emissionRate_;
        // No time builds up while the system is full, so a freed place does not set off a burst of
        // overdue particles.
        if (!isFull()) emitCounter_ += dt;
        // At 50 per second the interval is 0.02 s: a step of 0.05 s emits two particles and leaves
        // 0.01 s for the next. Reaching the cap ends the loop with the remainder kept.
        while (!isFull() && emitCounter_ > interval) {
            addParticle();
            emitCounter_ -= interval;
        }
        elapsed_ += dt;
        // Checked after emitting, so the step that passes the duration still emits its particles.
        if (duration_ != DURATION_INFINITY && duration_ < elapsed_) stopSystem();
    } else if (active_ && duration_ != DURATION_INFINITY) {
        elapsed_ += dt;
        if (duration_ < elapsed_) stopSystem();
    }

    // Aged first, all at once; then a particle that died gives its place to the last one,
    // whose age is checked when its turn comes there. Each is aged once and the order is the
    // one a single pass of age, swap-remove and move gave (for additive sparks order does not
    // matter; swap-remove keeps it O(1)).
    {
        // Taken after the emission above, because a push_back may have moved the column's storage.
        float* const age = columns_[kTimeToLive].data();
        const size_t count = getParticleCount();
        for (size_t i = 0; i < count; ++i) age[i] -= dt;
    }
    for (size_t i = 0; i < getParticleCount();) {
        if (columns_[kTimeToLive][i] <= 0.f)
            removeParticle(i);
        else
            ++i;
    }

    // Each property of every particle in a straight loop of its own, which the compiler steps
    // four particles at a time.
    const size_t n = getParticleCount();
    // These pointers hold for the rest of the simulation, as no column changes length after the
    // removals.
    float* const posX = columns_[kPosX].data();
    float* const posY = columns_[kPosY].data();
    float* const dirX = columns_[kDirX].data();
    float* const dirY = columns_[kDirY].data();
    if (pulled_ == 0) {
        // Most effects have neither radial nor tangential pull: gravity alone, the same sum
        // without the direction to the emitter.
        const Vec2 gravityStep = gravity_ * dt;
        for (size_t i = 0; i < n; ++i) dirX[i] += gravityStep.x;
        for (size_t i = 0; i < n; ++i) dirY[i] += gravityStep.y;
    } else {
        const float* const radialAccel = columns_[kRadialAccel].data();
        const float* const tangentialAccel = columns_[kTangentialAccel].data();
        for (size_t i = 0; i < n; ++i) {
            const Vec2 pos{posX[i], posY[i]};
            // pos is the offset from the emission point, so its direction points away from there.
            // A particle exactly on that point has no direction and feels gravity alone, which
            // avoids normalising a zero vector.
            Vec2 radial = pos.lengthSquared() > 0.f ? pos.normalized() : Vec2::ZERO;
            // The radial direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1). It
            // has to be computed before radial is scaled on the next line.
            const Vec2 tangential = Vec2(-radial.y, radial.x) * tangentialAccel[i];
            radial *= radialAccel[i];
            const Vec2 step = (radial + tangential + gravity_) * dt;
            dirX[i] += step.x;
            dirY[i] += step.y;
        }
    }
    // Positions move by the velocity just updated, not the one from before this step; swapping the
    // two stages would change every path.
    for (size_t i = 0; i < n; ++i) posX[i] += dirX[i] * dt;
    for (size_t i = 0; i < n; ++i) posY[i] += dirY[i] * dt;
    // value += delta * dt for the colour and the rotation; the size stops at 0.
    for (Column c : {kRed, kGreen, kBlue, kAlpha, kRotation}) {
        float* const value = columns_[c].data();
        // Colour deltas lie as far behind their colours as kDeltaRed lies behind kRed: kBlue is 8,
        // the distance 4, and kDeltaBlue 12. Rotation does not follow that spacing and is named
        // outright. Reordering the enum breaks this sum.
        const float* const delta =
            columns_[c == kRotation ? kDeltaRotation : Column(c + (kDeltaRed - kRed))].data();
        for (size_t i = 0; i < n; ++i) value[i] += delta[i] * dt;
    }
    float* const size = columns_[kSize].data();
    const float* const deltaSize = columns_[kDeltaSize].data();
    for (size_t i = 0; i < n; ++i) size[i] = std::max(0.f, size[i] + deltaSize[i] * dt);

    if (!active_ && getParticleCount() == 0 && autoRemoveOnFinish_ && getParent()) {
        // Done while the object certainly still exists, since the removal that follows may release
        // the last reference.
        unscheduleUpdate();
        removeFromParent();  // may delete this: nothing after it
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& transform) {
    const size_t count = getParticleCount();
    if (!renderer.isDrawing() || count == 0) return;
    command_.texture = texture_.get();
    command_.blend = blend_;
    // Sized for all particles first and trimmed after the loop. command_ keeps its storage between
    // frames, so a steady count allocates nothing.
    command_.vertices.resize(count * 4);
    command_.indices.resize(count * 6);

    // Particles left behind by a moving emitter are drawn where they were emitted; the
    // emitter's current scale and rotation still apply to them.
    const AffineTransform linear{transform.a, transform.b, transform.c, transform.d, 0.f, 0.f};
    // Taking the node's own transform back out leaves the parent's mapping, which is the space
    // RELATIVE start positions were recorded in.
    const AffineTransform parentToWorld = positionType_ == PositionType::RELATIVE
                                              ? transform * getNodeToParentTransform().inverse()
                                              : AffineTransform::IDENTITY;
    const bool premultiply = blend_.src == 1;  // GL_ONE: colours must carry their alpha
    const float opacity = getDisplayedOpacity() / 255.f;

    size_t n = 0;
    for (size_t at = 0; at < count; ++at) {
        auto value = [this, at](Column c) { return columns_[c][at]; };
        const Vec2 pos{value(kPosX), value(kPosY)};
        const Vec2 startPos{value(kStartX), value(kStartY)};
        const float half = value(kSize) / 2.f;
        // Stored rotation is clockwise in degrees; the sine and cosine below need
        // counter-clockwise radians.
        const float rad = -value(kRotation) * kPi / 180.f;
        const float cr = std::cos(rad), sr = std::sin(rad);
        // Bit 0 of the corner number selects the right side and bit 1 the top; the texture
        // coordinates below rely on this order.
        const Vec2 corners[4] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
        const float alpha = clamp01(value(kAlpha)) * opacity;
        // Node opacity is already in alpha, so premultiplied colours fade along with it. Red 1 at
        // alpha 0.5 is sent as 128.
        const float k = premultiply ? alpha : 1.f;
        // Adding 0.5 rounds to nearest. Update() lets colours run outside 0 to 1, so they are
        // clamped here before becoming bytes.
        const Color4B c{static_cast<uint8_t>(clamp01(value(kRed)) * k * 255.f + 0.5f),
                        static_cast<uint8_t>(clamp01(value(kGreen)) * k * 255.f + 0.5f),
                        static_cast<uint8_t>(clamp01(value(kBlue)) * k * 255.f + 0.5f),
                        static_cast<uint8_t>(alpha * 255.f + 0.5f)};
        for (int i = 0; i < 4; ++i) {
            const Vec2 local =
                pos + Vec2(corners[i].x * cr - corners[i].y * sr, corners[i].x * sr + corners[i].y * cr);
            Vec2 world;
            switch (positionType_) {
                case PositionType::FREE:
                    world = startPos + linear.apply(local);
                    break;
                case PositionType::RELATIVE:
                    // The start point goes through the parent's full transform, while the offset
                    // takes only scale and rotation; otherwise the translation would be added
                    // twice.
                    world = parentToWorld.apply(startPos) + linear.apply(local);
                    break;
                case PositionType::GROUPED:
                    world = transform.apply(local);
                    break;
            }
            Vertex& v = command_.vertices[n * 4 + i];
            v.x = world.x;
            v.y = world.y;
            v.u = (i & 1) ? 1.f : 0.f;
            // Flipped against y, so the top corners read the texture at v = 0.
            v.v = (i & 2) ? 0.f : 1.f;
            v.color = c;
        }
        // The largest index is 16000 * 4 - 1 = 63999, which still fits 16 bits.
        const auto b = static_cast<uint16_t>(n * 4);
        uint16_t* idx = &command_.indices[n * 6];
        // Two triangles share the edge between corners 1 and 2, and both run counter-clockwise in
        // the quad's own space.
        idx[0] = b;
        idx[1] = uint16_t(b + 1);
        idx[2] = uint16_t(b + 2);
        idx[3] = uint16_t(b + 2);
        idx[4] = uint16_t(b + 1);
        idx[5] = uint16_t(b + 3);
        ++n;
        if (n == static_cast<size_t>(MAX_PARTICLES)) break;  // 16-bit indices
    }
    command_.vertices.resize(n * 4);
    command_.indices.resize(n * 6);
    renderer.drawTriangles(command_);
}

}  // namespace eng
