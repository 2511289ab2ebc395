// Intrusive reference counting for nodes, actions and other engine objects.
// A new object starts with one reference. create() functions hand that reference to the
// autorelease pool, which drops it at the end of the frame unless someone retained it
// (adding a node to a parent or running an action retains it).
#pragma once

#include <new>
#include <utility>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    unsigned getReferenceCount() const { return refCount_; }

protected:
    Ref() = default;

private:
    unsigned refCount_ = 1;
    bool dying_ = false;  // a retain/release pair inside the destructor must not delete again
};

// Objects whose release is deferred to the end of the current frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* object);
    // Releases every pooled object once; called by the director after each frame.
    void drain();
    bool contains(const Ref* object) const;

private:
    std::vector<Ref*> objects_;
};

// Two-phase construction: new T, then `initialise(object)`, which says whether the object is
// usable; the object goes to the autorelease pool, or is deleted and null comes back. The one
// way engine objects are made: for an initialiser named other than init(), e.g.
//   return createObjectWith<Sprite>([&](Sprite& s) { return s.initWithFile(file); });
template <class T, class Initialise>
T* createObjectWith(Initialise&& initialise) {
    T* object = new (std::nothrow) T();
    if (object && initialise(*object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// The usual case: T::init(args...) is the initialiser.
//   static T* create(args...) { return eng::createObject<T>(args...); }
template <class T, class... Args>
T* createObject(Args&&... args) {
    return createObjectWith<T>([&](T& object) { return object.init(std::forward<Args>(args)...); });
}

// Owning handle: retains while it holds an object.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr().swapWith(*this); }

private:
    void swapWith(RefPtr& o) { std::swap(p_, o.p_); }
    T* p_ = nullptr;
};

}  // namespace eng
