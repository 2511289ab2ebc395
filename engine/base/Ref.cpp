#include "engine/base/Ref.h"

#include <algorithm>

#include "engine/base/Assert.h"

namespace eng {

Ref::~Ref() = default;

void Ref::retain() {
    ++refCount_;
}

void Ref::release() {
    ENG_ASSERT(refCount_ > 0, "release of an object nobody holds: one release too many");
    if (refCount_ == 0) return;  // already being destroyed
    if (--refCount_ == 0 && !dying_) {
        dying_ = true;
        delete this;
    }
}

Ref* Ref::autorelease() {
    ENG_ASSERT_MAIN_THREAD("the autorelease pool");
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    // Never destroyed: objects still pooled at exit are released by Director::destroyInstance,
    // and a pool torn down by static destruction could run node destructors too late.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::add(Ref* object) {
    if (object) objects_.push_back(object);
}

void AutoreleasePool::drain() {
    // Releasing may free nodes whose destructors autorelease other objects; those land in
    // the (new) pool list and are released by the next pass.
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        batch.swap(objects_);
        for (Ref* object : batch) object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace eng
