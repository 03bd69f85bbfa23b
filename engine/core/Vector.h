#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

// A dynamic array of reference-counted objects. Every slot holds one
// reference on its object; an object in several slots holds one per slot.
template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    explicit Vector(std::size_t capacity) { _data.reserve(capacity); }
    Vector(std::initializer_list<T> list) {
        for (T object : list) pushBack(object);
    }
    ~Vector() {
        // Checked here rather than on the class so that members of a
        // forward-declared element type can be declared.
        static_assert(std::is_convertible_v<T, Ref*>, "engine::Vector holds pointers to Ref subclasses");
        clear();
    }

    Vector(const Vector& other) : _data(other._data) { addRefForAllObjects(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // Retain the incoming objects first: the two vectors may share
            // objects that only this one still holds.
            for (T object : other._data) object->retain();
            std::vector<T> old = std::move(_data);
            _data = other._data;
            for (T object : old) object->release();
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            std::vector<T> old = std::move(_data);
            _data = std::move(other._data);
            other._data.clear();
            for (T object : old) object->release();
        }
        return *this;
    }

    void reserve(std::size_t n) { _data.reserve(n); }
    std::size_t capacity() const { return _data.capacity(); }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

    T at(std::size_t index) const { return _data.at(index); }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    const std::vector<T>& data() const { return _data; }

    std::ptrdiff_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    bool contains(T object) const { return getIndex(object) >= 0; }

    void pushBack(T object) {
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other) {
        for (T object : other._data) pushBack(object);
    }
    void insert(std::size_t index, T object) {
        _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(index), object);
        object->retain();
    }

    // Detach first, release after: the release may run a destructor that
    // looks at this vector again.
    void erase(std::size_t index) {
        T object = _data[index];
        _data.erase(_data.begin() + static_cast<std::ptrdiff_t>(index));
        object->release();
    }
    iterator erase(iterator position) {
        T object = *position;
        auto next = _data.erase(position);
        object->release();
        return next;
    }
    void eraseObject(T object, bool removeAll = false) {
        if (removeAll) {
            std::size_t count = static_cast<std::size_t>(std::count(_data.begin(), _data.end(), object));
            _data.erase(std::remove(_data.begin(), _data.end(), object), _data.end());
            for (std::size_t i = 0; i < count; ++i) object->release();
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) erase(it);
        }
    }
    // Releases every element from first to last after the array is empty.
    void clear() {
        std::vector<T> old = std::move(_data);
        _data.clear();
        for (T object : old) object->release();
    }

    void replace(std::size_t index, T object) {
        object->retain();
        T old = _data[index];
        _data[index] = object;
        old->release();
    }
    void swap(std::size_t a, std::size_t b) { std::swap(_data[a], _data[b]); }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

    bool equals(const Vector& other) const { return _data == other._data; }

private:
    void addRefForAllObjects() {
        for (T object : _data) object->retain();
    }

    std::vector<T> _data;
};

}  // namespace engine
