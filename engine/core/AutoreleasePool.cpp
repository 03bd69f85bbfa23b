#include "engine/core/AutoreleasePool.h"

#include <algorithm>

namespace engine {

namespace {
ReleasePoolStack* g_poolStack = nullptr;
constexpr std::size_t kPoolReserve = 150;
constexpr std::size_t kStackReserve = 10;
}  // namespace

ReleasePool::ReleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(kPoolReserve);
    ReleasePoolStack::getInstance()->push(this);
}

ReleasePool::~ReleasePool() {
    // Drain completely: objects autoreleased by destructors during the last
    // clear must not be lost when the pool goes away.
    while (!_managedObjects.empty()) {
        clear();
    }
    ReleasePoolStack::getInstance()->pop();
}

void ReleasePool::addObject(Ref* object) { _managedObjects.push_back(object); }

void ReleasePool::clear() {
    // Destructors that run here may autorelease new objects into this pool.
    // Swap the list out first so that they land in a fresh list, released at
    // the next clear, and the walk never touches storage that grows under it.
    std::vector<Ref*> releasing;
    releasing.reserve(kPoolReserve);
    releasing.swap(_managedObjects);
    for (Ref* object : releasing) {
        object->release();
    }
    if (_managedObjects.empty()) {
        // Hand the reserved capacity back for the next frame.
        releasing.clear();
        _managedObjects.swap(releasing);
    }
}

bool ReleasePool::contains(const Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

ReleasePoolStack* ReleasePoolStack::getInstance() {
    if (g_poolStack == nullptr) {
        // The instance must be stored before the first pool exists: the
        // pool's constructor pushes itself through getInstance().
        g_poolStack = new ReleasePoolStack();
        new ReleasePool("engine autorelease pool");
    }
    return g_poolStack;
}

void ReleasePoolStack::destroyInstance() {
    delete g_poolStack;
    g_poolStack = nullptr;
}

ReleasePoolStack::ReleasePoolStack() { _releasePoolStack.reserve(kStackReserve); }

ReleasePoolStack::~ReleasePoolStack() {
    // Last-created pool first; each pool's destructor clears it and pops it.
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back();
    }
}

ReleasePool* ReleasePoolStack::getCurrentPool() const { return _releasePoolStack.back(); }

void ReleasePoolStack::push(ReleasePool* pool) { _releasePoolStack.push_back(pool); }

void ReleasePoolStack::pop() {
    if (!_releasePoolStack.empty()) {
        _releasePoolStack.pop_back();
    }
}

}  // namespace engine
