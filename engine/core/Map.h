#pragma once

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

// A keyed container of reference-counted objects; each entry holds one
// reference on its value.
template <class K, class V>
class Map {
public:
    using iterator = typename std::unordered_map<K, V>::iterator;
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() = default;
    explicit Map(std::size_t capacity) { _data.reserve(capacity); }
    ~Map() {
        // Checked here rather than on the class so that members of a
        // forward-declared element type can be declared.
        static_assert(std::is_convertible_v<V, Ref*>, "engine::Map holds pointers to Ref subclasses");
        clear();
    }

    Map(const Map& other) : _data(other._data) {
        for (auto& entry : _data) entry.second->retain();
    }
    Map& operator=(const Map& other) {
        if (this != &other) {
            for (auto& entry : other._data) entry.second->retain();
            auto old = std::move(_data);
            _data = other._data;
            for (auto& entry : old) entry.second->release();
        }
        return *this;
    }

    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (auto& entry : _data) result.push_back(entry.first);
        return result;
    }

    // The new value is retained before the old one is released, so
    // re-inserting an object that only this map holds does not free it.
    void insert(const K& key, V object) {
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            it->second = object;
            old->release();
        } else {
            _data.emplace(key, object);
        }
    }

    std::size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        V object = it->second;
        _data.erase(it);
        object->release();
        return 1;
    }
    iterator erase(const_iterator position) {
        V object = position->second;
        auto next = _data.erase(position);
        object->release();
        return next;
    }

    void clear() {
        auto old = std::move(_data);
        _data.clear();
        for (auto& entry : old) entry.second->release();
    }

private:
    std::unordered_map<K, V> _data;
};

}  // namespace engine
