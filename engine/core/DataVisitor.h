#pragma once

namespace engine {

class Ref;
class __String;
class __Array;

// Receives the legacy data objects through their acceptVisitor operation.
// Nothing in the engine visits objects; this is the hook for whoever wants
// to (a printer, a serialiser). The default for each kind forwards to
// visitObject, which does nothing.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visitObject(const Ref* object) {}
    virtual void visit(const __String* value);
    virtual void visit(const __Array* value);
};

}  // namespace engine
