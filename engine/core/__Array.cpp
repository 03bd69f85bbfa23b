/*
 * Implements a reference-counted array by handing storage and element handling to the carray
 * functions, which work on the owned data. Creation runs through createWithCapacity, which returns
 * an autoreleased array, so a caller that keeps it must retain it. The DataVisitor overloads for
 * strings and arrays both forward to visitObject.
 */
#include "engine/core/__Array.h"

#include <new>

#include "engine/core/DataVisitor.h"
#include "engine/core/__String.h"

namespace engine {

void DataVisitor::visit(const __String* value) { visitObject(value); }
void DataVisitor::visit(const __Array* value) { visitObject(value); }

// Also runs with data still null, when createWithCapacity deletes an array whose initWithCapacity
// failed.
__Array::~__Array() { carrayFree(data); }

bool __Array::initWithCapacity(int capacity) {
    data = carrayNew(capacity);
    return data != nullptr;
}

__Array* __Array::create() { return createWithCapacity(7); }

__Array* __Array::createWithCapacity(int capacity) {
    auto* result = new (std::nothrow) __Array();
    if (result != nullptr && result->initWithCapacity(capacity)) {
        result->autorelease();
        return result;
    }
    delete result;
    return nullptr;
}

void __Array::acceptVisitor(DataVisitor& visitor) const { visitor.visit(this); }

__Array* __Array::clone() const {
    // An empty source asks for 1 slot, since a capacity of 0 would give 7.
    __Array* result = createWithCapacity(data->count > 0 ? data->count : 1);
    if (result == nullptr) return nullptr;
    for (int i = 0; i < data->count; ++i) {
        Ref* item = data->items[i];
        if (item == nullptr) break;
        auto* clonable = dynamic_cast<Clonable*>(item);
        // Skipping closes the gap: if the second of three items is not Clonable, the result holds
        // two and indexes no longer match the source.
        if (clonable == nullptr) continue;
        // Clones come back autoreleased; the array takes its own reference.
        if (auto* copy = dynamic_cast<Ref*>(clonable->clone())) {
            result->addObject(copy);
        }
    }
    return result;
}

void __Array::addObject(Ref* object) { carrayAppendWithResize(data, object); }

void __Array::addObjectsFromArray(const __Array* other) { carrayAppendArrayWithResize(data, other->data); }

void __Array::removeObject(Ref* object, bool releaseObject) { carrayRemoveObject(data, object, releaseObject); }

void __Array::removeObjectsInArray(const __Array* other) { carrayRemoveArray(data, other->data); }

Ref* __Array::getObjectAtIndex(int index) const {
    if (index < 0 || index >= data->count) return nullptr;
    return data->items[index];
}

}  // namespace engine
