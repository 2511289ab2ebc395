// The world step's own timing (b2World::GetProfile) is read only while step profiling is on.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/GamePhysics.h"

namespace {

// A pile of boxes falling onto a floor: enough work a step that Box2D's own timer (microsecond
// ticks) could not read 0 over the run.
struct Pile {
    b2World world{b2Vec2(0.f, gamephysics::kGravityY)};
    std::vector<b2Body*> boxes;

    Pile() {
        b2BodyDef floorDef;
        b2Body* floor = world.CreateBody(&floorDef);
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(-40.f, 0.f), b2Vec2(40.f, 0.f));
        floor->CreateFixture(&edge, 0.f);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        for (int i = 0; i < 60; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(float(i % 10) * 1.1f - 5.f, 1.f + float(i / 10) * 1.2f);
            def.angle = 0.1f * float(i);
            b2Body* body = world.CreateBody(&def);
            body->CreateFixture(&box, 1.f);
            boxes.push_back(body);
        }
    }

    // The summed profile of `steps` steps at the game's step and iterations.
    b2Profile run(int steps) {
        b2Profile sum{};
        for (int i = 0; i < steps; ++i) {
            world.Step(1.f / 60.f, gamephysics::kVelocityIterations, gamephysics::kPositionIterations);
            const b2Profile& p = world.GetProfile();
            sum.step += p.step;
            sum.collide += p.collide;
            sum.solve += p.solve;
            sum.solveInit += p.solveInit;
            sum.solveVelocity += p.solveVelocity;
            sum.solvePosition += p.solvePosition;
            sum.broadphase += p.broadphase;
            sum.solveTOI += p.solveTOI;
        }
        return sum;
    }
};

class StepProfilingTest : public ::testing::Test {
protected:
    void TearDown() override { gamephysics::setStepProfiling(false); }
};

TEST_F(StepProfilingTest, OffByDefaultAndEveryProfileTimeIsZero) {
    EXPECT_FALSE(gamephysics::stepProfiling());
    Pile pile;
    const b2Profile p = pile.run(120);
    // Box2D's own timer would have measured these steps; a zero shows this game's timer runs.
    EXPECT_EQ(p.step, 0.f);
    EXPECT_EQ(p.collide, 0.f);
    EXPECT_EQ(p.solve, 0.f);
    EXPECT_EQ(p.solveInit, 0.f);
    EXPECT_EQ(p.solveVelocity, 0.f);
    EXPECT_EQ(p.solvePosition, 0.f);
    EXPECT_EQ(p.broadphase, 0.f);
    EXPECT_EQ(p.solveTOI, 0.f);
}

TEST_F(StepProfilingTest, OnTheStepIsTimedAndHoldsItsParts) {
    gamephysics::setStepProfiling(true);
    Pile pile;
    const b2Profile p = pile.run(120);
    EXPECT_GT(p.step, 0.f);
    EXPECT_GT(p.solve, 0.f);
    EXPECT_GE(p.step, p.solve);
    EXPECT_GE(p.step, p.collide);
    EXPECT_GE(p.solve, p.solveVelocity);
}

}  // namespace
