#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

// Objects handed to a pool get one release when it is cleared, in the order
// in which they were added. An object added twice is released twice.
class ReleasePool {
public:
    explicit ReleasePool(const std::string& name = "");
    ~ReleasePool();
    ReleasePool(const ReleasePool&) = delete;
    ReleasePool& operator=(const ReleasePool&) = delete;

    void addObject(Ref* object);
    void clear();

    bool contains(const Ref* object) const;
    std::size_t getObjectCount() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

// The process-wide stack of pools; the last one is the current pool.
class ReleasePoolStack {
public:
    static ReleasePoolStack* getInstance();
    static void destroyInstance();

    ReleasePool* getCurrentPool() const;
    void push(ReleasePool* pool);
    void pop();

private:
    ReleasePoolStack();
    ~ReleasePoolStack();

    std::vector<ReleasePool*> _releasePoolStack;
};

}  // namespace engine
