#pragma once

namespace engine {

class Ref;

// A plain growable array of reference-counted object pointers (not itself
// reference-counted). The scheduler and the action manager keep their
// per-target lists in it, and __Array is built on it. Callers read count and
// items directly.
//
// Every pointer stored through the append functions is retained; removals
// with the release flag, carrayRemoveAll and carrayFree release.
struct CArray {
    int count = 0;          // items in use
    int capacity = 0;       // item slots allocated
    Ref** items = nullptr;  // malloc'd; slots past count are unspecified
};

// New array, count 0, the requested capacity (7 when 0), zeroed slots.
// Returns null when the allocation fails.
CArray* carrayNew(int capacity);
// Releases every item, frees the slots and the structure and sets the pointer
// to null. A null pointer does nothing.
void carrayFree(CArray*& array);
// Releases the items from the last to the first; count becomes 0.
void carrayRemoveAll(CArray* array);
void carrayDoubleCapacity(CArray* array);
// Doubles the capacity until count + extra items fit.
void carrayEnsureExtraCapacity(CArray* array, int extra);
// First index holding the pointer, else -1.
int carrayIndexOf(const CArray* array, const Ref* object);
bool carrayContains(const CArray* array, const Ref* object);
// Retains and stores at count; the caller has made room.
void carrayAppend(CArray* array, Ref* object);
void carrayAppendWithResize(CArray* array, Ref* object);
// Appends each of other's items in order (retaining each); the caller has
// made room.
void carrayAppendArray(CArray* array, const CArray* other);
void carrayAppendArrayWithResize(CArray* array, const CArray* other);
// Releases the item when the flag is set and the item is not null; the later
// items move down one place.
void carrayRemoveAtIndex(CArray* array, int index, bool releaseObject = true);
// Removes the first occurrence; an absent object does nothing.
void carrayRemoveObject(CArray* array, Ref* object, bool releaseObject = true);
// Removes (releasing) the first occurrence of each of other's items.
void carrayRemoveArray(CArray* array, const CArray* other);

}  // namespace engine
