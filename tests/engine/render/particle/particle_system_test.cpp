// Particle systems: what a file sets, emission and the gravity-mode motion, changes after
// loading, finishing and auto-removal, determinism, and drawing (headless and not).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/null/NullRenderer.h"
#include "engine/render/particle/ParticleSystem.h"
#include "tests/support/TestEnv.h"

namespace {

using eng::ParticleSystem;
using eng::Value;
using eng::ValueMap;

// Builds particle systems from the spark.plist effect or from an in-memory dictionary, steps them
// in small fixed frames and compares the particles, or the vertices drawn from them, with figures
// worked out in the tests. Most of the dictionary tests start from singleParticle and override a
// few keys. Where drawing matters, TrianglesRenderer takes the place of a screen and keeps what
// was submitted. The random seed, the Director, the autorelease pool and the file search paths
// outlive a test, so the fixture's TearDown or the test itself puts them back. Time is counted in
// frames: 60 updates of kDt make one second.
constexpr float kDt = 1.f / 60.f;

// Copies the triangle commands it receives into batches, so a test can read vertices and blend
// factors after the visit. Batches pile up across visits until the test clears them. Custom
// commands run at once, and quads are dropped.
class TrianglesRenderer : public eng::Renderer {
public:
    void beginFrame(const eng::Color4F&) override {}
    void endFrame() override {}
    void drawQuad(const eng::QuadCommand&) override {}
    void drawTriangles(const eng::TrianglesCommand& t) override { batches.push_back(t); }
    void addCustomCommand(std::function<void()> c) override { c(); }
    unsigned getDrawCalls() const override { return 0; }
    bool isDrawing() const override { return true; }
    std::vector<eng::TrianglesCommand> batches;
};

// One particle at a time, no randomness in its motion.
ValueMap singleParticle() {
    return {{"maxParticles", Value(1)},         {"duration", Value(-1.0)},
            {"particleLifespan", Value(10.0)},  {"speed", Value(0.0)},
            {"gravityx", Value(0.0)},           {"gravityy", Value(-120.0)},
            {"startParticleSize", Value(10.0)}, {"finishParticleSize", Value(30.0)},
            {"startColorAlpha", Value(1.0)},    {"finishColorAlpha", Value(0.0)},
            {"blendFuncSource", Value(1)},      {"blendFuncDestination", Value(771)}};
}

class ParticleSystemTest : public ::testing::Test {
protected:
    // Reseeding undoes the seeds that SameSeedGivesTheSameParticles sets, so later tests do not
    // depend on whether it ran. The pool is drained after the director is destroyed, which also
    // releases anything the director's teardown hands to the pool.
    void TearDown() override {
        eng::fixRandomSeed(12345);
        eng::Director::destroyInstance();
        eng::AutoreleasePool::instance().drain();
    }
};

TEST_F(ParticleSystemTest, ReadsTheEffectFile) {
    // The RefPtr holds its own reference, so the system lives to the end of the test whatever
    // happens to the autorelease pool.
    eng::RefPtr<ParticleSystem> ps(ParticleSystem::create("engine/particle/spark.plist"));
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->getTotalParticles(), 40);
    EXPECT_FLOAT_EQ(ps->getDuration(), 0.5f);
    EXPECT_EQ(ps->getGravity(), eng::Vec2(0, -300));
    EXPECT_FLOAT_EQ(ps->getSpeed(), 200.f);
    EXPECT_FLOAT_EQ(ps->getSpeedVar(), 50.f);
    EXPECT_FLOAT_EQ(ps->getAngle(), 90.f);
    EXPECT_FLOAT_EQ(ps->getLife(), 1.f);
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 40.f);  // maxParticles / lifespan
    EXPECT_EQ(ps->getPosVar(), eng::Vec2(10, 5));
    EXPECT_FLOAT_EQ(ps->getStartColor().g, 0.9f);
    EXPECT_FLOAT_EQ(ps->getEndColor().a, 0.f);
    EXPECT_EQ(ps->getBlendFunc(), eng::BlendFunc::ADDITIVE);
    ASSERT_NE(ps->getTexture(), nullptr);  // "spark.png" next to the file
    EXPECT_EQ(ps->getTexture()->getPixelsWide(), 8);
    EXPECT_TRUE(ps->isActive());
}

TEST_F(ParticleSystemTest, EmitsAtItsRateUpToTheCapAndStopsAfterItsDuration) {
    eng::RefPtr<ParticleSystem> ps(ParticleSystem::create("engine/particle/spark.plist"));
    ASSERT_TRUE(ps);
    for (int i = 0; i < 15; ++i) ps->update(kDt);  // 0.25 s at 40 per second
    EXPECT_NEAR(double(ps->getParticleCount()), 10.0, 1.0);
    for (const auto& p : ps->getParticles()) {
        // The system sits at the origin, so startPos.x must be exactly 0. The file's position
        // variance of (10, 5) may not leak into startPos.
        EXPECT_LE(std::fabs(p.startPos.x), 0.f);
        EXPECT_GT(p.timeToLive, 0.f);
    }
    // This brings the total to 45 frames, or 0.75 s, which is past the duration of 0.5 s.
    for (int i = 0; i < 30; ++i) ps->update(kDt);
    EXPECT_FALSE(ps->isActive());  // past 0.5 s
    const size_t afterStop = ps->getParticleCount();
    // 0.5 s at 40 per second gives 20 particles, with one more allowed for rounding at the frame
    // where emission stops.
    EXPECT_LE(afterStop, 21u);
    ps->update(kDt);
    EXPECT_LE(ps->getParticleCount(), afterStop);  // no new ones
    // 90 frames are 1.5 s, so even a particle born in the last emitting frame with the longest
    // life has died by the end.
    for (int i = 0; i < 90; ++i) ps->update(kDt);  // longest life 1.25 s
    EXPECT_EQ(ps->getParticleCount(), 0u);

    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    // Now the cap sets the count. At 40 per second three particles are out within about 0.075 s,
    // and a life of 1 s, give or take 0.25 s, keeps them alive through the 0.5 s stepped here.
    ps->setTotalParticles(3);
    for (int i = 0; i < 30; ++i) ps->update(kDt);
    EXPECT_EQ(ps->getParticleCount(), 3u);
    EXPECT_TRUE(ps->isFull());
}

TEST_F(ParticleSystemTest, GravityModeMotionColourAndSize) {
    eng::RefPtr<ParticleSystem> ps(ParticleSystem::createWithDictionary(singleParticle(), ""));
    ASSERT_TRUE(ps);
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 0.1f);
    // At the dictionary's rate of 0.1 the first particle would take 10 s to appear. At 120 per
    // second one frame is worth two particles, and the cap of 1 lets a single one through.
    ps->setEmissionRate(120.f);  // the first frame emits the one particle allowed
    ps->update(kDt);
    ASSERT_EQ(ps->getParticleCount(), 1u);
    EXPECT_NEAR(ps->getParticles()[0].size, 10.f, 0.05f);
    // Together with the update above this makes 60 steps. The new particle is already stepped in
    // the frame that emits it, so its velocity reaches the full -120; one step fewer would give
    // -118 and fail.
    for (int i = 0; i < 59; ++i) ps->update(kDt);
    const ParticleSystem::Particle& p = ps->getParticles()[0];
    EXPECT_NEAR(p.dir.y, -120.f, 0.01f);  // one second of gravity
    // Velocity first, then position (semi-implicit): y = -g * dt^2 * n(n+1)/2.
    EXPECT_NEAR(p.pos.y, -120.f * kDt * kDt * 60 * 61 / 2, 0.05f);
    EXPECT_NEAR(p.pos.x, 0.f, 1e-4f);
    EXPECT_NEAR(p.size, 10.f + 20.f * (1.f / 10.f), 0.05f);  // 1 s of a 10 s life
    EXPECT_NEAR(p.color.a, 0.9f, 0.01f);

    // New settings apply to particles emitted afterwards.
    ps->resetSystem();
    ps->setGravity({50.f, 0.f});
    ps->setSpeed(100.f);
    ps->setAngle(0.f);
    ps->update(kDt);
    ps->update(1.f);
    ASSERT_EQ(ps->getParticleCount(), 1u);
    // The particle starts at 100 along x and is pulled for kDt and then for 1 s, which gives 100 +
    // 50 * 1.0167, about 150.83.
    EXPECT_NEAR(ps->getParticles()[0].dir.x, 100.f + 50.f * (1.f + kDt), 0.01f);
    EXPECT_NEAR(ps->getParticles()[0].dir.y, 0.f, 0.01f);
}

// Frame by frame, every particle steps by the laws alone, whatever dies around it: each one
// (told apart by its own spin rate) is aged by dt, pulled (gravity, and radial and
// tangential acceleration when it has them), moved by its new velocity and changes colour,
// size and spin by its deltas; the dead leave, their places taken by the last particle, and
// a lowered cap drops the last ones (checked once emission has stopped). Lives, angles, accelerations and
// colours vary, so particles die at different frames and some have a pull while others have none.
TEST_F(ParticleSystemTest, EachParticleStepsByItsOwnValuesThroughDeathsAndALoweredCap) {
    // The loop covers a system where no particle has radial or tangential acceleration and one
    // where they vary, and both must give the results of the same formula.
    for (bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "with pull" : "gravity only");
        ValueMap dict = singleParticle();
        // 40 particles over a mean life of 0.5 s make a rate of 80 per second, so the 20 frames
        // below emit about 26. Lives range from 0.1 to 0.9 s, so some of these die before the
        // comparison starts.
        dict["maxParticles"] = Value(40);
        dict["particleLifespan"] = Value(0.5);
        dict["particleLifespanVariance"] = Value(0.4);
        dict["speed"] = Value(80.0);
        dict["speedVariance"] = Value(40.0);
        dict["angleVariance"] = Value(180.0);
        dict["sourcePositionVariancex"] = Value(30.0);
        dict["sourcePositionVariancey"] = Value(30.0);
        dict["startColorVarianceRed"] = Value(0.5);
        dict["rotationEnd"] = Value(90.0);
        // The variance gives the particles different values of deltaRotation, which does not
        // change during a life. The comparison below uses it to recognise a particle after it has
        // moved to another index.
        dict["rotationEndVariance"] = Value(45.0);
        if (pulled) {
            dict["radialAcceleration"] = Value(20.0);
            dict["radialAccelVariance"] = Value(40.0);
            dict["tangentialAcceleration"] = Value(10.0);
        }
        eng::RefPtr<ParticleSystem> ps(ParticleSystem::createWithDictionary(dict, ""));
        ASSERT_TRUE(ps);
        for (int frame = 0; frame < 20; ++frame) ps->update(kDt);
        // From here on nothing new is emitted, so every particle is one of the frame before.
        ps->stopSystem();
        ASSERT_GT(ps->getParticleCount(), 12u);
        int deaths = 0;
        for (int frame = 20; frame < 80; ++frame) {
            if (frame == 30) {
                // The drop to ten must show at once, before the next update. The copy in before is
                // taken after this, so the particles cut off here are not counted as deaths.
                ps->setTotalParticles(10);
                EXPECT_EQ(ps->getParticleCount(), 10u);
            }
            // This has to be a copy, because update changes the system's own particles in place.
            const std::vector<ParticleSystem::Particle> before = ps->getParticles();
            ps->update(kDt);
            const std::vector<ParticleSystem::Particle>& after = ps->getParticles();
            // The survivors in the order the swap-removal leaves them, then the new ones.
            std::vector<ParticleSystem::Particle> expected = before;
            for (auto& q : expected) q.timeToLive -= kDt;
            // The index stays put after a removal, because the particle moved in from the back has
            // not been checked yet. With A, B, C, D where B and D are dead, D lands in B's place,
            // is found dead as well and gives way to C, leaving A, C.
            for (size_t i = 0; i < expected.size();) {
                if (expected[i].timeToLive <= 0.f) {
                    expected[i] = expected.back();
                    expected.pop_back();
                    ++deaths;
                } else {
                    ++i;
                }
            }
            ASSERT_EQ(expected.size(), after.size()) << "frame " << frame;
            for (size_t i = 0; i < expected.size(); ++i) {
                ParticleSystem::Particle& q = expected[i];
                const ParticleSystem::Particle& got = after[i];
                // A mismatch means a different particle sits at this index, so the comparison
                // stops here instead of reporting differences in every field that follows.
                ASSERT_EQ(got.deltaRotation, q.deltaRotation) << "frame " << frame << " particle " << i;
                EXPECT_EQ(got.startPos, q.startPos);
                // The pull is measured from the emitter, so pos itself is the offset. A particle
                // exactly on the emitter has no direction and gets no radial or tangential pull.
                eng::Vec2 radial = q.pos.lengthSquared() > 0.f ? q.pos.normalized() : eng::Vec2::ZERO;
                // This must come before radial is scaled on the next line, since it needs the unit
                // direction; otherwise the tangential pull would be multiplied by radialAccel too.
                const eng::Vec2 tangential = eng::Vec2(-radial.y, radial.x) * q.tangentialAccel;
                radial *= q.radialAccel;
                // The comparisons below are exact, not within a tolerance, so the order of the
                // float operations matters. Adding the three pulls first and multiplying by kDt
                // once can differ in the last bit from scaling them one by one.
                q.dir += (radial + tangential + ps->getGravity()) * kDt;
                q.pos += q.dir * kDt;
                EXPECT_EQ(got.timeToLive, q.timeToLive);
                EXPECT_EQ(got.dir, q.dir);
                EXPECT_EQ(got.pos, q.pos);
                EXPECT_EQ(got.color.r, q.color.r + q.deltaColor.r * kDt);
                EXPECT_EQ(got.color.a, q.color.a + q.deltaColor.a * kDt);
                // Size stops at 0 when a shrinking particle would go below it.
                EXPECT_EQ(got.size, std::max(0.f, q.size + q.deltaSize * kDt));
                EXPECT_EQ(got.rotation, q.rotation + q.deltaRotation * kDt);
                // These values do not change with time. Checking them shows that a swap carries
                // the whole particle over and not just the fields that move.
                EXPECT_EQ(got.deltaColor.r, q.deltaColor.r);
                EXPECT_EQ(got.radialAccel, q.radialAccel);
            }
        }
        // The cap leaves ten particles at frame 30, and the 50 frames after it outlast the longest
        // life, so those ten alone account for the minimum. The same reasoning makes the count end
        // at 0.
        EXPECT_GE(deaths, 10);
        EXPECT_EQ(ps->getParticleCount(), 0u);
    }
}

TEST_F(ParticleSystemTest, RadialAccelerationPushesOutwardsAndTangentialSideways) {
    struct Case {
        const char* key;
        float along;     // expected velocity along the offset after one second
        float sideways;  // and at right angles to it (anticlockwise)
    };
    const Case cases[] = {{"radialAcceleration", 100.f, 0.f}, {"tangentialAcceleration", 0.f, 100.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ValueMap dict = singleParticle();
        dict["gravityy"] = Value(0.0);
        dict["sourcePositionVariancex"] = Value(0.0);
        dict["sourcePositiony"] = Value(20.0);  // the particle starts 20 above the emitter
        // The offset from the emitter is (0, 20), so the unit direction is (0, 1). Radial pull
        // then acts along +y, while tangential pull acts along (-1, 0), which is why the sideways
        // check negates dir.x.
        dict[c.key] = Value(100.0);
        eng::RefPtr<ParticleSystem> ps(ParticleSystem::createWithDictionary(dict, ""));
        ASSERT_TRUE(ps);
        ps->setEmissionRate(120.f);
        ps->update(kDt);
        ASSERT_EQ(ps->getParticleCount(), 1u);
        // Short enough that the particle has hardly moved from its first direction.
        for (int i = 0; i < 5; ++i) ps->update(kDt);
        const auto& p = ps->getParticles()[0];
        // One update plus five make 0.1 s, so an acceleration of 100 gives a speed of about 10.
        // The particle drifts roughly 0.6 in that time against an offset of 20, and the tolerance
        // of 0.2 absorbs the slight turn of the pull.
        const float t = 6 * kDt;
        EXPECT_NEAR(p.dir.y, c.along * t, 0.2f);
        EXPECT_NEAR(-p.dir.x, c.sideways * t, 0.2f);
    }
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSameParticles) {
    auto run = [] {
        // The seed is set before the system is created, so any random draw made during creation
        // repeats as well.
        eng::fixRandomSeed(99);
        eng::RefPtr<ParticleSystem> ps(ParticleSystem::create("engine/particle/spark.plist"));
        for (int i = 0; i < 20; ++i) ps->update(kDt);
        std::vector<float> out;
        for (const auto& p : ps->getParticles()) {
            out.push_back(p.pos.x);
            out.push_back(p.pos.y);
            out.push_back(p.size);
            out.push_back(p.color.g);
        }
        return out;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    eng::fixRandomSeed(100);
    eng::RefPtr<ParticleSystem> other(ParticleSystem::create("engine/particle/spark.plist"));
    for (int i = 0; i < 20; ++i) other->update(kDt);
    // first[0] is the pos.x of the first particle in the earlier run, so the same quantity is
    // compared under two seeds.
    EXPECT_NE(other->getParticles()[0].pos.x, first[0]);
}

TEST_F(ParticleSystemTest, RemovesItselfWhenFinishedIfAsked) {
    eng::Scene* scene = eng::Scene::create();
    ParticleSystem* keep = ParticleSystem::create("engine/particle/spark.plist");
    ParticleSystem* gone = ParticleSystem::create("engine/particle/spark.plist");
    ASSERT_TRUE(keep && gone);
    gone->setAutoRemoveOnFinish(true);
    EXPECT_TRUE(gone->isAutoRemoveOnFinish());
    scene->addChild(keep);
    scene->addChild(gone);
    eng::Director::getInstance()->runWithScene(scene);
    // Three seconds cover the emission of 0.5 s and the longest life of 1.25 s. The pointer gone
    // is not used after this loop, because leaving the scene may have dropped its last reference.
    for (int i = 0; i < 60 * 3; ++i) eng::Director::getInstance()->stepFrame(kDt);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren()[0], keep);
    // The system that did not ask for removal has finished too, yet it stays in the scene.
    EXPECT_EQ(keep->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, FreeParticlesStayWhereTheyWereEmitted) {
    ValueMap dict = singleParticle();
    dict["gravityy"] = Value(0.0);
    eng::Scene* scene = eng::Scene::create();
    ParticleSystem* ps = ParticleSystem::createWithDictionary(dict, "");
    ASSERT_NE(ps, nullptr);
    ps->setPosition(100, 100);
    scene->addChild(ps);
    ps->setEmissionRate(120.f);
    ps->update(kDt);
    ASSERT_EQ(ps->getParticleCount(), 1u);
    // The emitter moves after the emission, so the vertices show whether a particle follows it or
    // keeps to the place where it was born.
    ps->setPosition(500, 500);

    TrianglesRenderer renderer;
    scene->visit(renderer, eng::AffineTransform::IDENTITY);
    ASSERT_EQ(renderer.batches.size(), 1u);
    const auto& v = renderer.batches[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // Vertices 0 and 3 are opposite corners of the particle's quad, so their mean is its centre
    // and their difference in x is its width.
    EXPECT_NEAR((v[0].x + v[3].x) / 2, 100.f, 1e-3f);
    EXPECT_NEAR((v[0].y + v[3].y) / 2, 100.f, 1e-3f);
    EXPECT_NEAR(v[3].x - v[0].x, 10.f, 0.05f);  // the start size, one frame grown
    // Premultiplied blending: colour carries the alpha.
    EXPECT_EQ(renderer.batches[0].blend, (eng::BlendFunc{1, 771}));

    // The same living particle is now drawn relative to the emitter, so its centre moves to x =
    // 500 without another update. The batches are cleared first so that index 0 is the new draw.
    ps->setPositionType(ParticleSystem::PositionType::GROUPED);
    renderer.batches.clear();
    scene->visit(renderer, eng::AffineTransform::IDENTITY);
    ASSERT_EQ(renderer.batches.size(), 1u);
    EXPECT_NEAR((renderer.batches[0].vertices[0].x + renderer.batches[0].vertices[3].x) / 2, 500.f, 1e-3f);

    // Headless: nothing is submitted.
    eng::NullRenderer null;
    null.beginFrame({});
    scene->visit(null, eng::AffineTransform::IDENTITY);
    null.endFrame();
    EXPECT_EQ(null.getDrawCalls(), 0u);
    eng::AutoreleasePool::instance().drain();
}

TEST_F(ParticleSystemTest, BadFilesGiveNullAndOneLogLine) {
    {
        testenv::LogCapture logs;
        EXPECT_EQ(ParticleSystem::create("engine/particle/none.plist"), nullptr);
        EXPECT_EQ(logs.lines().size(), 1u);
    }
    testenv::LogCapture logs;
    ValueMap dict = singleParticle();
    dict["textureFileName"] = Value("missing.png");
    // A missing texture fails the whole creation instead of giving a system without a picture, and
    // the one log line names the file.
    EXPECT_EQ(ParticleSystem::createWithDictionary(dict, "engine/particle"), nullptr);
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.count("missing.png"), 1u);
}

// An effect file is parsed once and kept while it stays as it was; a changed file is read anew.
TEST_F(ParticleSystemTest, AnEffectFileIsReadAgainOnlyWhenItChanges) {
    const std::string dir = testenv::freshWritableDir();
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    // The temporary directory joins the search paths of the shared FileUtils instance, so the
    // saved list is put back at the end to keep fx.plist out of later lookups.
    files->addSearchPath(dir, true);
    const auto write = [&](int count, const char* padding) {
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before create reads it.
        std::ofstream(dir + "/fx.plist", std::ios::trunc)
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>maxParticles</key><integer>" << count
            << "</integer><key>particleLifespan</key><real>1</real></dict></plist>" << padding;
    };
    write(7, "");
    eng::RefPtr<ParticleSystem> first(ParticleSystem::create("fx.plist"));
    eng::RefPtr<ParticleSystem> again(ParticleSystem::create("fx.plist"));
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->getTotalParticles(), 7);
    // The two-digit count and the extra newline make the new file longer than the old one, so the
    // two differ in size even if they are written within the same clock tick.
    write(42, "\n");
    eng::RefPtr<ParticleSystem> changed(ParticleSystem::create("fx.plist"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->getTotalParticles(), 42);
    files->setSearchPaths(saved);
}

TEST_F(ParticleSystemTest, AnAbsurdParticleCountIsLoweredToWhatOneDrawShows) {
    // Reserving room for two billion particles used to abort the process.
    ValueMap dict = singleParticle();
    dict["maxParticles"] = Value(2000000000);
    testenv::LogCapture logs;
    eng::RefPtr<ParticleSystem> ps(ParticleSystem::createWithDictionary(dict, ""));
    ASSERT_TRUE(ps);
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(ps->getTotalParticles(), ParticleSystem::MAX_PARTICLES);
    // The rate must come from the lowered count; from the raw one it would be 200 million per
    // second.
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), ParticleSystem::MAX_PARTICLES / 10.f);  // lifespan 10 s
    for (int i = 0; i < 60; ++i) ps->update(kDt);
    // One second of a 10 s life has passed, so nothing has died and a tenth of the cap is alive.
    EXPECT_NEAR(double(ps->getParticleCount()), ParticleSystem::MAX_PARTICLES / 10.0, 2.0);

    ps->setTotalParticles(1 << 30);
    EXPECT_EQ(ps->getTotalParticles(), ParticleSystem::MAX_PARTICLES);
    ps->setTotalParticles(150);
    EXPECT_EQ(ps->getTotalParticles(), 150);
    // Lowering the cap below the number alive drops the surplus at once, without an update.
    EXPECT_EQ(ps->getParticleCount(), 150u);
}

// Blend factors of -1 or inf once became out-of-range float-to-unsigned conversions, and
// infinite numbers NaN colours turned into bytes: both undefined behaviour (UBSan aborts).
TEST_F(ParticleSystemTest, WildNumbersFallBackInsteadOfBecomingUndefinedBehaviour) {
    const double inf = HUGE_VAL;
    struct Case {
        const char* what;
        const char* key;
        Value value;
        eng::BlendFunc blend;
    } cases[] = {
        {"source -1", "blendFuncSource", Value(-1), {0x0302, 771}},
        {"source inf", "blendFuncSource", Value(inf), {0x0302, 771}},
        {"destination -1", "blendFuncDestination", Value(-1.0), {1, 0x0303}},
        {"destination 4e9", "blendFuncDestination", Value(4e9), {1, 0x0303}},
        {"destination 770.5", "blendFuncDestination", Value(770.5), {1, 0x0303}},
        {"destination text", "blendFuncDestination", Value("one"), {1, 0}},
        {"source constant colour", "blendFuncSource", Value(0x8001), {0x8001, 771}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueMap dict = singleParticle();
        dict[c.key] = c.value;
        testenv::LogCapture logs;
        eng::RefPtr<ParticleSystem> ps(ParticleSystem::createWithDictionary(dict, ""));
        ASSERT_TRUE(ps);
        EXPECT_EQ(ps->getBlendFunc(), c.blend);
        // One message is expected for a number that had to be replaced, and none for the accepted
        // 0x8001 or for text.
        EXPECT_EQ(logs.count("not a blend factor"),
                  c.blend.src == 0x8001 || c.value.getType() == Value::Type::STRING ? 0u : 1u);
    }

    ValueMap dict = singleParticle();
    dict["maxParticles"] = Value(50);
    for (const char* key : {"speed", "gravityy", "startParticleSize", "startColorRed", "finishColorAlpha",
                            "particleLifespan", "rotationEnd", "sourcePositionVariancex"})
        dict[key] = Value(inf);
    // Adjacent string literals join, so this is the single key startColorVarianceAlpha.
    dict
        ["startColorVariance"
         "Alpha"] = Value(-inf);
    eng::RefPtr<ParticleSystem> ps(ParticleSystem::createWithDictionary(dict, ""));
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->getSpeed(), 0.f);
    EXPECT_EQ(ps->getGravity().y, 0.f);
    EXPECT_EQ(ps->getLife(), 0.f);
    // Nothing emitted with a lifespan of 0; with one set afterwards, particles draw finite bytes.
    ps->setLife(1.f);
    // The rate normally comes from maxParticles / lifespan, and the lifespan was 0 when the
    // dictionary was read, so it is set by hand here.
    ps->setEmissionRate(50.f);
    // NaN and -1 must end as byte 0, and 2 must be held to 255.
    ps->setStartColor({NAN, 2.f, -1.f, NAN});
    ps->setEndColor({NAN, 2.f, -1.f, NAN});
    // Alpha ends as 0 here, and premultiplied blending would multiply it into the colour, hiding
    // whether green was clamped to 255.
    ps->setBlendFunc(eng::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // The speed is close to the float limit of about 3.4e38, so positions become huge but stay
    // finite during the half second stepped below.
    ps->setSpeed(1e38f);
    for (int i = 0; i < 30; ++i) ps->update(kDt);
    ASSERT_GT(ps->getParticleCount(), 0u);
    TrianglesRenderer renderer;
    ps->draw(renderer, eng::AffineTransform::IDENTITY);
    ASSERT_EQ(renderer.batches.size(), 1u);
    for (const eng::Vertex& v : renderer.batches[0].vertices) {
        EXPECT_EQ(v.color.r, 0);
        EXPECT_EQ(v.color.g, 255);
        EXPECT_EQ(v.color.b, 0);
        EXPECT_EQ(v.color.a, 0);
    }
}

}  // namespace
