/*
 * Implements the array on C allocation, holding one reference for each stored item. The plain
 * append functions write without checking for room; the WithResize variants first call
 * carrayEnsureExtraCapacity. Removals end in carrayRemoveAtIndex or carrayRemoveAll, which both
 * lower the count before releasing, because a release may run a destructor that comes back to the
 * array.
 */
#include "engine/core/CArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Ref.h"

namespace engine {

namespace {
constexpr int kDefaultCapacity = 7;

// The old block survives a failed realloc, so the result goes into a local first and the array is
// still whole when bad_alloc is thrown. Added slots are not zeroed.
void reallocate(CArray* array, int capacity) {
    auto* items = static_cast<Ref**>(std::realloc(array->items, sizeof(Ref*) * static_cast<std::size_t>(capacity)));
    if (items == nullptr) {
        throw std::bad_alloc();
    }
    array->items = items;
    array->capacity = capacity;
}
}  // namespace

CArray* carrayNew(int capacity) {
    if (capacity <= 0) capacity = kDefaultCapacity;
    // malloc runs no constructor, so the defaults in the struct do not apply and every field has
    // to be set below.
    auto* array = static_cast<CArray*>(std::malloc(sizeof(CArray)));
    if (array == nullptr) return nullptr;
    array->items = static_cast<Ref**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(Ref*)));
    if (array->items == nullptr) {
        std::free(array);
        return nullptr;
    }
    array->count = 0;
    array->capacity = capacity;
    return array;
}

void carrayFree(CArray*& array) {
    if (array == nullptr) return;
    carrayRemoveAll(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void carrayRemoveAll(CArray* array) {
    // Shrink the count before each release: a destructor that runs here
    // may look at the array again.
    while (array->count > 0) {
        Ref* object = array->items[--array->count];
        if (object != nullptr) object->release();
    }
}

void carrayDoubleCapacity(CArray* array) { reallocate(array, array->capacity * 2); }

void carrayEnsureExtraCapacity(CArray* array, int extra) {
    int needed = array->count + extra;
    if (array->capacity >= needed) return;
    // Starting from 1 matters because doubling 0 would loop forever. With 7 items in 7 slots and
    // 10 more to come, 17 are needed and the capacity goes 7, 14, 28.
    int capacity = array->capacity > 0 ? array->capacity : 1;
    while (capacity < needed) capacity *= 2;
    reallocate(array, capacity);
}

int carrayIndexOf(const CArray* array, const Ref* object) {
    for (int i = 0; i < array->count; ++i) {
        if (array->items[i] == object) return i;
    }
    return -1;
}

bool carrayContains(const CArray* array, const Ref* object) { return carrayIndexOf(array, object) != -1; }

void carrayAppend(CArray* array, Ref* object) {
    // The object must not be null; retain is called on it unchecked.
    object->retain();
    array->items[array->count] = object;
    ++array->count;
}

void carrayAppendWithResize(CArray* array, Ref* object) {
    carrayEnsureExtraCapacity(array, 1);
    carrayAppend(array, object);
}

void carrayAppendArray(CArray* array, const CArray* other) {
    // other may be array itself: read its count once.
    int count = other->count;
    for (int i = 0; i < count; ++i) {
        carrayAppend(array, other->items[i]);
    }
}

void carrayAppendArrayWithResize(CArray* array, const CArray* other) {
    carrayEnsureExtraCapacity(array, other->count);
    carrayAppendArray(array, other);
}

// An index out of range is ignored. With releaseObject false, the reference taken at append is not
// dropped and passes to the caller.
void carrayRemoveAtIndex(CArray* array, int index, bool releaseObject) {
    if (index < 0 || index >= array->count) return;
    Ref* object = array->items[index];
    --array->count;
    // With 5 items and index 1, the count is now 4 and 3 items move down, from slots 2 to 4 into 1
    // to 3.
    int remaining = array->count - index;
    if (remaining > 0) {
        std::memmove(&array->items[index], &array->items[index + 1],
                     sizeof(Ref*) * static_cast<std::size_t>(remaining));
    }
    // Release after the array is consistent again.
    if (releaseObject && object != nullptr) object->release();
}

void carrayRemoveObject(CArray* array, Ref* object, bool releaseObject) {
    int index = carrayIndexOf(array, object);
    if (index != -1) carrayRemoveAtIndex(array, index, releaseObject);
}

void carrayRemoveArray(CArray* array, const CArray* other) {
    // Walking the array while removing from it would skip items: with A, B, C, the first step
    // removes A, the second C, and B stays.
    if (array == other) {
        carrayRemoveAll(array);
        return;
    }
    for (int i = 0; i < other->count; ++i) {
        carrayRemoveObject(array, other->items[i], true);
    }
}

}  // namespace engine
