#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Data.h"
#include "engine/core/Geometry.h"
#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"
#include "engine/core/Vector.h"

namespace engine {
class Node;
class SpriteFrame;
}  // namespace engine

namespace engine::scenefile {

class CCBAnimationManager;
class CCBKeyframe;
class CCBMemberVariableAssigner;
class CCBSelectorResolver;
class NodeLoader;
class NodeLoaderLibrary;
class NodeLoaderListener;

// The animation managers of a document and of the documents it embeds, by
// their root nodes; the managers are retained, the nodes are not.
using NodeToManagerMap = Map<Node*, CCBAnimationManager*>;

// Turns one scene file (".ccbi") into a tree of nodes made by the loaders of
// its library, binds named members and callbacks to the document root or to
// the owner, records the timelines in the document's animation manager and
// reads embedded files through child readers.
//
// Scene files are outside input: every read is bounds-checked, and a file
// that is cut short, holds a run of 64 zero bits, a string index past its
// table, a count larger than the bytes left, a class without a loader or an
// unknown property type fails the whole read: it returns null after one log
// line naming the file and the byte offset, and frees what was built.
//
// One read (a file with everything it embeds) has a budget: kMaxReadBytes of
// file bytes, kMaxEmbeddedReads embedded files and kMaxNodes nodes. A file is
// measured before it is read; going over any of them fails the whole read
// the same way. The game's files are small and embed a few others each; the
// budget stops files that would take any amount of time and memory, such as
// a few small files that embed each other many times over.
class CCBReader : public Ref {
public:
    static constexpr std::uint32_t kFileVersion = 5;
    // Deeper trees and embeddings are refused: they only come from broken or
    // hostile files, and each level costs stack.
    static constexpr int kMaxNodeDepth = 64;
    static constexpr int kMaxEmbeddingDepth = 8;
    static constexpr std::int64_t kMaxReadBytes = 64 * 1024 * 1024;
    static constexpr int kMaxEmbeddedReads = 1024;
    static constexpr int kMaxNodes = 65536;

    CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* memberAssigner = nullptr,
              CCBSelectorResolver* selectorResolver = nullptr, NodeLoaderListener* listener = nullptr);
    // A reader for a file embedded in the parent's document.
    explicit CCBReader(CCBReader* parent);
    ~CCBReader() override;

    // The factor that "scaled" positions, sizes and scales are multiplied by.
    static float getResolutionScale();

    // No owner, the window size as the parent size.
    Node* readNodeGraphFromFile(const std::string& fileName);
    // ".ccbi" is appended unless the name ends with it already.
    Node* readNodeGraphFromFile(const std::string& fileName, Ref* owner, const Size& parentSize);
    Node* readFromData(const Data& data, Ref* owner, const Size& parentSize);

    CCBAnimationManager* getAnimationManager() const { return _animationManager.get(); }

    // For tools that walk a file's records themselves: takes the data, reads
    // the header and the string table and stops before the sequences. False
    // when the data is no scene file of this version or is broken.
    bool beginDecoding(const Data& data, const std::string& name);
    bool isAtEnd() const { return getBytesLeft() == 0; }
    // Every string of the document's table, once beginDecoding has read it.
    const std::vector<std::string>& getStringTable() const { return _stringCache; }

    // --- decoding, used by the node loaders --------------------------------
    // A packed integer; the unsigned form gives values above INT32_MAX as
    // their 32-bit pattern.
    int readInt(bool isSigned);
    std::uint32_t readUInt();
    unsigned char readByte();
    bool readBool();
    float readFloat();
    // An entry of the string table, by its index (an empty string once the
    // read has failed). The entry lives as long as the reader's table: until
    // this reader decodes another file.
    const std::string& readCachedString();
    // A count of items that each take at least one byte: zero (and a fault)
    // when it is larger than the bytes left.
    std::uint32_t readCount();

    // True once the document is known to be unreadable; every decoding
    // operation then returns zero values and the reading steps stop.
    bool hasFailed() const { return _failed; }
    // Marks the document unreadable, remembering the first reason and where.
    void fail(const std::string& reason);
    const std::string& getFailReason() const { return _failReason; }
    std::size_t getFailOffset() const { return static_cast<std::size_t>(_failOffset); }
    std::size_t getBytesLeft() const;

    // --- state the node loaders consult ------------------------------------
    Ref* getOwner() const { return _owner.get(); }
    std::set<std::string>& getAnimatedProperties() { return _animatedProps; }
    std::set<std::string>& getLoadedSpriteSheets() { return _loadedSpriteSheets; }
    // A read that leaves out every picture (sprite frames, textures,
    // animations come out null, nothing is loaded or decoded) builds the
    // rest of the nodes as usual: what their text is, say, without the
    // cost of their pictures. Readers of embedded files follow the parent.
    void setPicturesLeftOut(bool leftOut) { _picturesLeftOut = leftOut; }
    bool arePicturesLeftOut() const { return _picturesLeftOut; }
    const std::string& getCCBRootPath() const { return _ccbRootPath; }
    bool isScriptControlled() const { return _scriptControlled; }
    CCBSelectorResolver* getSelectorResolver() const { return _selectorResolver; }

    // The container a node's relative values are measured in: its parent's
    // content size, or the document's root container size.
    Size getContainerSize(Node* parent) const;

    // A sprite frame named by a file: a frame of the sheet (added to the
    // sprite-frame cache the first time this reader meets it), or with no
    // sheet the whole image of that name. Null when there is none.
    SpriteFrame* loadSpriteFrame(const std::string& sheet, const std::string& frame);

    // Reads the embedded scene file through a child reader; null when it
    // cannot be read (missing, broken, too deep, or embedding itself).
    Node* readEmbeddedFile(const std::string& fileName, Node* parent);

    // Script-controlled documents: names and nodes bound to the owner, for a
    // script host.
    std::vector<std::string>& getOwnerOutletNames() { return _ownerOutletNames; }
    std::vector<std::string>& getOwnerCallbackNames() { return _ownerCallbackNames; }
    Vector<Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }
    Vector<Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    Vector<CCBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

private:
    // What is left of the budget of one read; a reader and the child
    // readers of its embedded files share it.
    struct ReadBudget {
        std::int64_t bytesLeft = kMaxReadBytes;
        int embeddedReadsLeft = kMaxEmbeddedReads;
        int nodesLeft = kMaxNodes;
        // Set once any part ran out: the whole read fails, not only the
        // embedded file that went over.
        bool exceeded = false;
    };
    // Takes the bytes of data just read from the budget; false (and a fault)
    // when they are more than it has left.
    bool chargeBytes(const Data& data);
    void failOverBudget(const std::string& reason);

    bool readHeader();
    bool readStringCache();
    bool readSequences();
    bool readKeyframe(std::uint32_t propertyType, CCBKeyframe** keyframeOut);
    Node* readDocument(bool cleanUp);
    Node* readNodeGraph(Node* parent, int depth);
    void bindMember(Node* node, std::uint32_t memberType, const std::string& memberName);
    void offerCustomProperties(Node* node, NodeLoader* loader);
    void cleanUpNodeGraph(Node* node);
    // "unreadable at byte N: why".
    std::string failureText() const;
    void logFailure() const;
    bool isEmbedding(const std::string& fullPath) const;
    bool hasBytes(std::size_t count) const;

    Data _data;
    std::int64_t _currentByte = -1;
    int _currentBit = -1;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    RefPtr<Ref> _owner;
    RefPtr<CCBAnimationManager> _animationManager;
    std::shared_ptr<NodeToManagerMap> _managers;
    std::set<std::string> _animatedProps;
    RefPtr<NodeLoaderLibrary> _library;
    NodeLoaderListener* _listener = nullptr;
    CCBMemberVariableAssigner* _memberAssigner = nullptr;
    CCBSelectorResolver* _selectorResolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    Vector<Node*> _ownerOutletNodes;
    Vector<Node*> _nodesWithAnimationManagers;
    Vector<CCBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    Vector<Node*> _ownerCallbackNodes;
    ValueVector _ownerCallbackControlEvents;
    std::string _ccbRootPath;
    bool _picturesLeftOut = false;
    bool _scriptControlled = false;

    // Fault handling and the guards against runaway files.
    std::string _fileName = "(data)";
    std::shared_ptr<ReadBudget> _budget = std::make_shared<ReadBudget>();
    // The full paths of the files being read, outermost first, this one last.
    std::vector<std::string> _embeddingChain;
    bool _failed = false;
    std::string _failReason;
    std::int64_t _failOffset = 0;
};

}  // namespace engine::scenefile
