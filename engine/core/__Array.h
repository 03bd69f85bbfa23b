#pragma once

#include "engine/core/CArray.h"
#include "engine/core/Ref.h"

namespace engine {

class DataVisitor;

// The reference-counted array object of the older engine interface, built on
// a CArray that it owns. Callers read data->count and data->items directly.
class __Array : public Ref, public Clonable {
public:
    ~__Array() override;

    // New autoreleased array over carrayNew(7); null on allocation failure.
    static __Array* create();
    // Likewise over carrayNew(capacity) (0 gives 7).
    static __Array* createWithCapacity(int capacity);

    // Virtual operations after the destructor, in slot order.
    virtual void acceptVisitor(DataVisitor& visitor) const;
    // New autoreleased array of clones of the items, in order, stopping at
    // the first null item; items that cannot be cloned are left out.
    __Array* clone() const override;

    void addObject(Ref* object);
    void addObjectsFromArray(const __Array* other);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectsInArray(const __Array* other);

    int count() const { return data->count; }
    int capacity() const { return data->capacity; }
    // Null for an index out of range.
    Ref* getObjectAtIndex(int index) const;
    bool containsObject(const Ref* object) const { return carrayContains(data, object); }

    CArray* data = nullptr;

private:
    __Array() = default;
    bool initWithCapacity(int capacity);
};

}  // namespace engine
