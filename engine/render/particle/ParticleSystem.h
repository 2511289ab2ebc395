// Point-particle effects read from property-list files (the usual particle-designer keys), in
// gravity mode: each particle leaves the emitter at speed ± variance in angle ± variance, is
// pulled by gravity, radial and tangential acceleration, and changes colour, size and rotation
// linearly over its life. Emission rate = maxParticles / particleLifespan. Randomness comes
// from eng::random01, so a seeded run repeats exactly. Headless the system simulates as usual
// and draws nothing.
//
// Parameters read from the file may be changed afterwards; they apply to new particles.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/core/Node.h"
#include "engine/io/Value.h"
#include "engine/render/Renderer.h"

namespace eng {

class Texture2D;

class ParticleSystem : public Node {
public:
    // Where particles live once emitted: FREE in the world (moving the emitter leaves them
    // behind), RELATIVE to the emitter's parent, GROUPED with the emitter.
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr float DURATION_INFINITY = -1.f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.f;
    // As many as one draw can show (16-bit indices); a larger cap is lowered to it.
    static constexpr int MAX_PARTICLES = 16000;

    struct Particle {
        Vec2 pos;       // offset from the emission point, node units
        Vec2 startPos;  // the emitter's position at emission (world, or parent space if RELATIVE)
        Vec2 dir;       // velocity, units per second
        Color4F color;
        Color4F deltaColor;
        float size = 0.f;
        float deltaSize = 0.f;
        float rotation = 0.f;
        float deltaRotation = 0.f;
        float timeToLive = 0.f;
        float radialAccel = 0.f;
        float tangentialAccel = 0.f;
    };

    // Null and one log line when the file is missing or malformed, or its texture cannot be
    // loaded.
    static ParticleSystem* create(const std::string& plistFile);
    // textureDir: the folder the dictionary's textureFileName is looked up in first.
    static ParticleSystem* createWithDictionary(const ValueMap& dictionary, const std::string& textureDir);
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& textureDir);
    ~ParticleSystem() override;

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

    // Stops emitting; particles alive finish their lives.
    void stopSystem();
    // Starts over: no particles, emitting from now.
    void resetSystem();
    bool isActive() const { return active_; }
    bool isFull() const { return getParticleCount() >= static_cast<size_t>(totalParticles_); }
    size_t getParticleCount() const { return columns_[kTimeToLive].size(); }
    // The live particles as they stand now (assembled from the columns they are kept in; valid
    // until the next call or update).
    const std::vector<Particle>& getParticles() const;

    // Removes itself from its parent once it has stopped and its last particle died.
    void setAutoRemoveOnFinish(bool remove) { autoRemoveOnFinish_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }

    // The cap on live particles (at most MAX_PARTICLES); particles above a lowered cap are
    // dropped at once. The emission rate stays as loaded.
    void setTotalParticles(int total);
    int getTotalParticles() const { return totalParticles_; }
    void setEmissionRate(float rate) { emissionRate_ = rate; }
    float getEmissionRate() const { return emissionRate_; }
    void setDuration(float seconds) { duration_ = seconds; }
    float getDuration() const { return duration_; }

    void setGravity(const Vec2& gravity) { gravity_ = gravity; }
    const Vec2& getGravity() const { return gravity_; }
    void setSpeed(float speed) { speed_ = speed; }
    float getSpeed() const { return speed_; }
    void setSpeedVar(float v) { speedVar_ = v; }
    float getSpeedVar() const { return speedVar_; }
    void setAngle(float degrees) { angle_ = degrees; }
    float getAngle() const { return angle_; }
    void setAngleVar(float degrees) { angleVar_ = degrees; }
    float getAngleVar() const { return angleVar_; }
    void setLife(float seconds) { life_ = seconds; }
    float getLife() const { return life_; }
    void setLifeVar(float seconds) { lifeVar_ = seconds; }
    float getLifeVar() const { return lifeVar_; }
    void setRadialAccel(float a) { radialAccel_ = a; }
    float getRadialAccel() const { return radialAccel_; }
    void setTangentialAccel(float a) { tangentialAccel_ = a; }
    float getTangentialAccel() const { return tangentialAccel_; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    const Vec2& getPosVar() const { return posVar_; }
    void setStartSize(float size) { startSize_ = size; }
    float getStartSize() const { return startSize_; }
    void setEndSize(float size) { endSize_ = size; }
    float getEndSize() const { return endSize_; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    const Color4F& getStartColor() const { return startColor_; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    const Color4F& getEndColor() const { return endColor_; }
    void setPositionType(PositionType type) { positionType_ = type; }
    PositionType getPositionType() const { return positionType_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }

    ParticleSystem();

private:
    void addParticle();
    void removeParticle(size_t index);
    void clearParticles();
    Vec2 emitterPosition() const;

    // The live particles, one column of floats per property (index i is particle i), so that
    // an update steps each property of every particle in one straight loop.
    enum Column {
        kPosX,
        kPosY,
        kStartX,
        kStartY,
        kDirX,
        kDirY,
        kRed,
        kGreen,
        kBlue,
        kAlpha,
        kDeltaRed,
        kDeltaGreen,
        kDeltaBlue,
        kDeltaAlpha,
        kSize,
        kDeltaSize,
        kRotation,
        kDeltaRotation,
        kTimeToLive,
        kRadialAccel,
        kTangentialAccel,
        kColumnCount
    };
    std::array<std::vector<float>, kColumnCount> columns_;
    size_t pulled_ = 0;                   // live particles with a radial or tangential acceleration
    mutable std::vector<Particle> view_;  // getParticles()
    int totalParticles_ = 0;
    float emissionRate_ = 0.f;
    float emitCounter_ = 0.f;
    float elapsed_ = 0.f;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;

    float duration_ = DURATION_INFINITY;
    Vec2 gravity_;
    float speed_ = 0.f, speedVar_ = 0.f;
    float angle_ = 0.f, angleVar_ = 0.f;
    float life_ = 0.f, lifeVar_ = 0.f;
    float radialAccel_ = 0.f, radialAccelVar_ = 0.f;
    float tangentialAccel_ = 0.f, tangentialAccelVar_ = 0.f;
    bool rotationIsDir_ = false;
    Vec2 sourcePosition_;
    Vec2 posVar_;
    float startSize_ = 0.f, startSizeVar_ = 0.f;
    float endSize_ = 0.f, endSizeVar_ = 0.f;
    float startSpin_ = 0.f, startSpinVar_ = 0.f;
    float endSpin_ = 0.f, endSpinVar_ = 0.f;
    Color4F startColor_, startColorVar_{0.f, 0.f, 0.f, 0.f};
    Color4F endColor_, endColorVar_{0.f, 0.f, 0.f, 0.f};
    PositionType positionType_ = PositionType::FREE;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    RefPtr<Texture2D> texture_;
    TrianglesCommand command_;  // reused every frame
};

}  // namespace eng
