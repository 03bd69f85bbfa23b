#pragma once

#include <string>
#include <unordered_map>

namespace engine {

class Ref;

// A process-wide registry from class names to create functions, filled by
// static initialisers at program start (a TypeInfo registers itself when it
// is constructed with a name and a function).
class ObjectFactory {
public:
    using Instance = Ref* (*)();

    struct TypeInfo {
        TypeInfo() = default;
        // Stores both, then registers a copy of itself with the factory.
        TypeInfo(const std::string& className, Instance function);
        TypeInfo(const TypeInfo& other) = default;
        TypeInfo& operator=(const TypeInfo& other) = default;
        // Sets the name to the empty text and the function to null.
        ~TypeInfo();

        std::string _class;
        Instance _fun = nullptr;
    };

    // Created on first use.
    static ObjectFactory* getInstance();
    static void destroyInstance();

    // Inserts a copy under its class name unless that name is registered
    // already (the first registration of a name stays).
    void registerType(const TypeInfo& type);
    // The registered type, or null.
    const TypeInfo* findType(const std::string& className) const;
    // A new object from the registered function, or null for an unknown
    // name. Nothing in the engine calls it.
    Ref* createObject(const std::string& className) const;

private:
    ObjectFactory();
    ~ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::unordered_map<std::string, TypeInfo> _typeMap;
};

}  // namespace engine
