#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine {

class DataVisitor;

// The reference-counted string object of the older engine interface.
class __String : public Ref, public Clonable {
public:
    explicit __String(const std::string& text = "");
    ~__String() override;

    // New autoreleased __String holding a copy of the text.
    static __String* create(const std::string& text);

    // Virtual operations after Ref's destructor, in slot order.
    // False for null or a non-__String; else equal length and bytes.
    virtual bool isEqual(const Ref* object) const;
    virtual void acceptVisitor(DataVisitor& visitor) const;
    __String* clone() const override;

    // strcmp of the text with the argument.
    int compare(const char* text) const;
    const char* getCString() const { return _string.c_str(); }
    int length() const { return static_cast<int>(_string.length()); }

    std::string _string;
};

}  // namespace engine
