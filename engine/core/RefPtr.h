#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace engine {

// An owning handle on a reference-counted object: it holds one reference
// from construction (or assignment) until destruction (or reset). Copies
// retain, moves hand the reference over. The count itself, autorelease and
// the pools stay as they are; this only pairs a retain with its release.
//
// Made from a raw pointer it retains, which is what an autoreleased object
// from a factory needs. An object that already carries the reference the
// handle is to own (fresh from `new`, before any autorelease) is taken with
// `adopt`, which does not retain.
template <class T>
class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}  // null converts, as for a raw pointer
    explicit RefPtr(T* object) : _object(object) { retainObject(); }

    RefPtr(const RefPtr& other) : _object(other._object) { retainObject(); }
    RefPtr(RefPtr&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}

    template <class U>
    requires std::is_convertible_v<U*, T*> RefPtr(const RefPtr<U>& other)
        : _object(other.get()) {  // widening, as for a raw pointer
        retainObject();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> RefPtr(RefPtr<U>&& other)
    noexcept : _object(other.detach()) {}

    ~RefPtr() { releaseObject(_object); }

    RefPtr& operator=(const RefPtr& other) {
        reset(other._object);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(_object, std::exchange(other._object, nullptr));
            releaseObject(old);
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Takes over a reference the caller already holds.
    [[nodiscard]] static RefPtr adopt(T* object) noexcept {
        RefPtr handle;
        handle._object = object;
        return handle;
    }

    // The new object is retained before the old one is released, so that
    // handing the handle its own object (or one the old object alone keeps
    // alive) is safe. The field is updated before the release, so a
    // destructor run by that release sees the handle's new value.
    void reset(T* object = nullptr) {
        if (object != nullptr) object->retain();
        T* old = std::exchange(_object, object);
        releaseObject(old);
    }

    // Gives up the reference without releasing it; the caller now owns it.
    [[nodiscard]] T* detach() noexcept { return std::exchange(_object, nullptr); }

    T* get() const noexcept { return _object; }
    T* operator->() const noexcept { return _object; }
    T& operator*() const noexcept { return *_object; }
    explicit operator bool() const noexcept { return _object != nullptr; }

    template <class U>
    bool operator==(const RefPtr<U>& other) const noexcept {
        return _object == other.get();
    }
    bool operator==(const T* object) const noexcept { return _object == object; }
    bool operator==(std::nullptr_t) const noexcept { return _object == nullptr; }

private:
    void retainObject() const {
        if (_object != nullptr) _object->retain();
    }
    static void releaseObject(T* object) {
        if (object != nullptr) object->release();
    }

    T* _object = nullptr;
};

}  // namespace engine
