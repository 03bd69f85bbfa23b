/*
 * Keeps a registry, created on demand, that maps class names to create functions. Constructing a
 * TypeInfo with a name and function registers it, and createObject() later looks the name up and
 * calls the function.
 */
#include "engine/core/ObjectFactory.h"

namespace engine {

namespace {
// Constant-initialised, so static initialisers of other translation units
// can register before this file's own initialisers run.
ObjectFactory* g_objectFactory = nullptr;
}  // namespace

ObjectFactory::TypeInfo::TypeInfo(const std::string& className, Instance function) : _class(className), _fun(function) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TypeInfo::~TypeInfo() {
    _class.clear();
    _fun = nullptr;
}

ObjectFactory::ObjectFactory() { _typeMap.max_load_factor(1.0f); }

ObjectFactory::~ObjectFactory() { _typeMap.clear(); }

ObjectFactory* ObjectFactory::getInstance() {
    if (g_objectFactory == nullptr) {
        g_objectFactory = new ObjectFactory();
    }
    return g_objectFactory;
}

void ObjectFactory::destroyInstance() {
    delete g_objectFactory;
    // Lets the next getInstance() build a new factory, which starts empty.
    g_objectFactory = nullptr;
}

// The map holds its own copy, so the entry outlives the TypeInfo that registered it.
void ObjectFactory::registerType(const TypeInfo& type) { _typeMap.emplace(type._class, type); }

const ObjectFactory::TypeInfo* ObjectFactory::findType(const std::string& className) const {
    auto it = _typeMap.find(className);
    // The pointer survives later registrations, but not destroyInstance().
    return it == _typeMap.end() ? nullptr : &it->second;
}

Ref* ObjectFactory::createObject(const std::string& className) const {
    const TypeInfo* type = findType(className);
    // A type can be registered with a null function, so finding the name is not enough.
    if (type == nullptr || type->_fun == nullptr) return nullptr;
    return type->_fun();
}

}  // namespace engine
