/*
 * Decodes a binary scene file into a tree of nodes and an animation manager for its timelines. A
 * read goes through header, string table, sequences and node graph, each part starting where the
 * last one stopped, so one value read out of step spoils what follows. The decoding methods share
 * the byte position and a failure flag: the first fault is kept, later reads give zero or empty
 * values, and the document methods then back out. Embedded files go through child readers that
 * share one budget with the outermost reader, which attaches the managers to their nodes at the
 * end.
 */
#include "engine/scenefile/CCBReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "engine/core/BrokenInstall.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBFile.h"
#include "engine/scenefile/CCBKeyframe.h"
#include "engine/scenefile/CCBMemberVariableAssigner.h"
#include "engine/scenefile/CCBRelativePositioning.h"
#include "engine/scenefile/CCBSequence.h"
#include "engine/scenefile/CCBSequenceProperty.h"
#include "engine/scenefile/NodeLoader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "engine/scenefile/NodeLoaderListener.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine::scenefile {

namespace {

constexpr std::uint32_t kMagic = 0x63636269;  // "ibcc" read little-endian
constexpr const char* kExtension = ".ccbi";

// A packed integer of 64 or more leading zero bits would not fit the 64-bit
// accumulator; only a broken file holds one.
constexpr int kMaxZeroBits = 64;

// Each byte with its eight bits in the opposite order.
constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned reversed = 0;
        // Bit b moves to bit 7 - b, so 6 (00000110) becomes 96 (01100000).
        for (unsigned b = 0; b < 8; ++b) reversed |= ((i >> b) & 1u) << (7 - b);
        table[i] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}();

// Tells, after a failed read, a file of another kind from a scene file of another version:
// readHeader returns false for both without setting the failure flag.
bool hasSceneFileMagic(const Data& data) {
    if (data.getSize() < 4) return false;
    const std::uint8_t* b = data.getBytes();
    return (static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24)) == kMagic;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The window size is only a starting value for the container size; readFromData and
// readEmbeddedFile replace it with the size that applies to their document.
RefPtr<CCBAnimationManager> newAnimationManager() {
    auto manager = RefPtr<CCBAnimationManager>::adopt(new CCBAnimationManager());
    manager->init();
    if (Director* director = Director::getInstance()) manager->setRootContainerSize(director->getWinSize());
    return manager;
}

// A node of a document that failed: its timelines may already have started
// (an embedded document plays its auto-play timeline as soon as it is read),
// and running actions hold their nodes; stop them so the tree can go.
void abandonNode(Node* node) {
    if (!node) return;
    node->stopAllActions();
    // The root held by a placeholder is not one of its children, so the loop below would miss it.
    if (auto* file = dynamic_cast<CCBFile*>(node)) abandonNode(file->getFileNode());
    for (Node* child : node->getChildren()) abandonNode(child);
}

}  // namespace

CCBReader::CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* memberAssigner,
                     CCBSelectorResolver* selectorResolver, NodeLoaderListener* listener)
    : _library(library), _listener(listener), _memberAssigner(memberAssigner), _selectorResolver(selectorResolver) {
    _animationManager = newAnimationManager();
}

// Makes the reader of an embedded file. It takes over the loaders, listeners and settings of its
// parent but gets an animation manager of its own, since each document has its own timelines. The
// budget, owner, embedding chain and data are filled in by readEmbeddedFile before anything is
// read.
CCBReader::CCBReader(CCBReader* parent)
    : _loadedSpriteSheets(parent->_loadedSpriteSheets),
      _library(parent->_library),
      _listener(parent->_listener),
      _memberAssigner(parent->_memberAssigner),
      _selectorResolver(parent->_selectorResolver),
      _ccbRootPath(parent->_ccbRootPath),
      _picturesLeftOut(parent->_picturesLeftOut) {
    _animationManager = newAnimationManager();
}

CCBReader::~CCBReader() = default;

float CCBReader::getResolutionScale() { return kResolutionScale; }

// --- reading files ----------------------------------------------------------

Node* CCBReader::readNodeGraphFromFile(const std::string& fileName) {
    Director* director = Director::getInstance();
    return readNodeGraphFromFile(fileName, nullptr, director ? director->getWinSize() : Size());
}

// Finds and loads the file, hands its bytes to readFromData and, when that gives no root, works
// out which reason to report. A name without the extension gets it, so "menu" is looked up as
// "menu.ccbi". An empty name gives null without a report.
Node* CCBReader::readNodeGraphFromFile(const std::string& fileName, Ref* owner, const Size& parentSize) {
    if (fileName.empty()) return nullptr;
    std::string name = fileName;
    if (!endsWith(name, kExtension)) name += kExtension;
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    // When the lookup finds nothing, the name itself is kept, so that the messages below still
    // have something to show.
    _fileName = path.empty() ? name : path;
    // The chain starts with the outermost file, so an embedded file that leads back to it is
    // refused by isEmbedding.
    _embeddingChain = {_fileName};
    // The size is checked before loading, so that an oversized file is not brought into memory
    // first.
    const std::int64_t size = files->getFileSize(path);
    if (size > kMaxReadBytes) {
        logError("CCBReader: %s: %lld bytes, over the %lld MiB a scene file may have; not read", _fileName.c_str(),
                 static_cast<long long>(size), static_cast<long long>(kMaxReadBytes / (1024 * 1024)));
        reportBrokenInstall(InstallFile::SceneFile, _fileName, "too large");
        return nullptr;
    }
    const Data data = files->getDataFromFile(path);
    if (data.isNull()) {
        const bool exists = !path.empty() && files->isFileExist(path);
        const char* why = exists ? "empty or unreadable" : "no such file";
        logError("CCBReader: %s: %s", _fileName.c_str(), why);
        reportBrokenInstall(InstallFile::SceneFile, _fileName, why);
        return nullptr;
    }
    Node* root = readFromData(data, owner, parentSize);
    if (root != nullptr) return root;
    // A damaged read or another version has said why; a file that is no
    // scene file at all has not.
    if (_failed) {
        reportBrokenInstall(InstallFile::SceneFile, _fileName, failureText());
    } else if (!hasSceneFileMagic(data)) {
        logError("CCBReader: %s: not a scene file (no scene-file signature)", _fileName.c_str());
        reportBrokenInstall(InstallFile::SceneFile, _fileName, "not a scene file");
    } else {
        reportBrokenInstall(InstallFile::SceneFile, _fileName, "not a scene file of this reader's version");
    }
    return nullptr;
}

// Reads a whole document from memory. The position, failure flag, managers map and budget are
// reset first, so one reader can be used again after a failed read. On success the order is: build
// the tree, start the auto-play timeline, then attach the managers.
Node* CCBReader::readFromData(const Data& data, Ref* owner, const Size& parentSize) {
    _data = data;
    _currentByte = 0;
    _currentBit = 0;
    _failed = false;
    _owner = owner;
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->setOwner(_owner.get());
    _managers = std::make_shared<NodeToManagerMap>();
    _budget = std::make_shared<ReadBudget>();

    // A document over the budget is not decoded at all; chargeBytes has then set the failure that
    // is logged below.
    Node* root = chargeBytes(_data) ? readDocument(true) : nullptr;
    if (!root) {
        if (_failed) logFailure();
        // The manager knows nodes that are about to go; hand out a clean one.
        _animationManager = newAnimationManager();
        _animationManager->setRootContainerSize(parentSize);
        _managers.reset();
        return nullptr;
    }
    // -1 stands for no auto-play timeline.
    if (_animationManager->getAutoPlaySequenceId() != -1) {
        _animationManager->runAnimationsForSequenceId(_animationManager->getAutoPlaySequenceId());
    }
    // The map holds the root of this document and of each embedded one that was read whole, with
    // their managers. This must come after readDocument, whose clean-up sets the user object of
    // every node in the tree to null and would wipe the managers again.
    for (auto& [node, manager] : *_managers) {
        node->setUserObject(manager);
        if (_scriptControlled) {
            _nodesWithAnimationManagers.pushBack(node);
            _animationManagersForNodes.pushBack(manager);
        }
    }
    _managers.reset();
    return root;
}

// Decodes only the header and the string table, and leaves the position at the first sequence.
// Neither the budget nor the managers map is created here, unlike in readFromData.
bool CCBReader::beginDecoding(const Data& data, const std::string& name) {
    _data = data;
    _currentByte = 0;
    _currentBit = 0;
    _failed = false;
    _fileName = name;
    return readHeader() && readStringCache();
}

// Reads another scene file for a placeholder under the given parent and returns its root. A file
// that is missing, damaged, nested too deep or embedding itself gives null and leaves this
// reader's failure flag alone, so the outer document is read on without it. Running over the
// shared budget instead fails the whole read.
Node* CCBReader::readEmbeddedFile(const std::string& fileName, Node* parent) {
    std::string name = _ccbRootPath + fileName;
    // Only the last path component carries the extension: "dir.v2/file"
    // keeps its folder name.
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // Any extension is dropped before the new one goes on, so "ui/button.ccb" becomes
    // "ui/button.ccbi". A dot in a folder name is left alone because it comes before the last
    // slash.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    name += kExtension;

    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(name);
    if (path.empty()) path = name;
    // The chain includes the outermost file, so that one counts as a level as well.
    if (_embeddingChain.size() >= static_cast<std::size_t>(kMaxEmbeddingDepth)) {
        logError("CCBReader: %s: embedded files nested more than %d deep; %s not read", _fileName.c_str(),
                 kMaxEmbeddingDepth, path.c_str());
        reportBrokenInstall(InstallFile::SceneFile, path, "embedded too deep");
        return nullptr;
    }
    // The chain holds only the files from the outermost down to this one. The same file may
    // therefore be embedded twice side by side; only a file inside itself is refused, which would
    // otherwise recurse until a limit stops it.
    if (isEmbedding(path)) {
        logError("CCBReader: %s: %s embeds itself; not read", _fileName.c_str(), path.c_str());
        reportBrokenInstall(InstallFile::SceneFile, path, "embeds itself");
        return nullptr;
    }

    // The test sees the count before it is lowered: with 1 left this file is still read, and the
    // next one finds 0 and fails.
    if (_budget->embeddedReadsLeft-- <= 0) {
        failOverBudget("more than " + std::to_string(kMaxEmbeddedReads) + " embedded files in one read, at " + path);
        return nullptr;
    }
    const std::int64_t size = files->getFileSize(path);
    // Compared before loading, like the size of the outermost file, but against what the files
    // read so far have left over.
    if (size > _budget->bytesLeft) {
        failOverBudget("embedded file " + path + " of " + std::to_string(size) + " bytes is over the " +
                       std::to_string(_budget->bytesLeft) + " bytes left of the " +
                       std::to_string(kMaxReadBytes / (1024 * 1024)) + " MiB one read may take");
        return nullptr;
    }

    auto* child = new CCBReader(this);
    child->autorelease();
    // Shared and not copied, so the limits on bytes, nodes and embedded files hold for the whole
    // tree of documents together.
    child->_budget = _budget;
    child->_fileName = path;
    child->_embeddingChain = _embeddingChain;
    child->_embeddingChain.push_back(path);
    // Sizes and positions of the embedded document relate to the node it is placed in, not to the
    // window.
    child->_animationManager->setRootContainerSize(_animationManager->getContainerSize(parent));
    child->_data = files->getDataFromFile(path);
    if (!child->chargeBytes(child->_data)) {
        // The child has recorded the fault in itself; repeating it here makes this reader stop
        // too.
        failOverBudget(child->_failReason);
        return nullptr;
    }
    child->_currentByte = 0;
    child->_currentBit = 0;
    child->_owner = _owner;
    child->_animationManager->setOwner(_owner.get());
    // The child's managers join ours only when its document is whole, so a
    // broken embedded file leaves nothing behind that points into it.
    child->_managers = std::make_shared<NodeToManagerMap>();

    // No clean-up for an embedded tree: the outermost reader cleans the whole tree once, embedded
    // nodes included.
    Node* root = child->readDocument(false);
    if (!root) {
        // Logged once, by the outermost reader.
        if (_budget->exceeded) {
            // The budget belongs to the whole read, so each reader on the way out fails with the
            // same reason until the outermost one logs it.
            fail(child->_failReason);
            return nullptr;
        }
        if (child->_failed) {
            child->logFailure();
            reportBrokenInstall(InstallFile::SceneFile, path, child->failureText());
        } else {
            logError("CCBReader: %s: cannot read embedded file %s", _fileName.c_str(), path.c_str());
            reportBrokenInstall(InstallFile::SceneFile, path,
                                child->_data.isNull() ? "missing or empty" : "not a scene file");
        }
        return nullptr;
    }
    CCBAnimationManager* childManager = child->_animationManager.get();
    if (childManager->getAutoPlaySequenceId() != -1) {
        childManager->runAnimationsForSequenceId(childManager->getAutoPlaySequenceId());
    }
    // Passes the managers up one level; through each level they reach the outermost reader, which
    // attaches them.
    for (auto& [node, manager] : *child->_managers) _managers->insert(node, manager);

    // With a script-controlled pair of documents and no owner object, the names and nodes meant
    // for an owner are handed up, so that they can be picked up from the outer reader. Name i
    // belongs to node i in both lists, and taking the shorter length keeps the pairs matched.
    if (_scriptControlled && child->_scriptControlled && !_owner) {
        if (!child->_ownerCallbackNames.empty() && !child->_ownerCallbackNodes.empty()) {
            const std::size_t count = std::min(child->_ownerCallbackNames.size(), child->_ownerCallbackNodes.size());
            for (std::size_t i = 0; i < count; ++i) {
                _ownerCallbackNames.push_back(child->_ownerCallbackNames[i]);
                _ownerCallbackNodes.pushBack(child->_ownerCallbackNodes.at(i));
            }
        }
        if (!child->_ownerOutletNames.empty() && !child->_ownerOutletNodes.empty()) {
            const std::size_t count = std::min(child->_ownerOutletNames.size(), child->_ownerOutletNodes.size());
            for (std::size_t i = 0; i < count; ++i) {
                _ownerOutletNames.push_back(child->_ownerOutletNames[i]);
                _ownerOutletNodes.pushBack(child->_ownerOutletNodes.at(i));
            }
        }
    }
    return root;
}

bool CCBReader::isEmbedding(const std::string& fullPath) const {
    for (const auto& path : _embeddingChain) {
        if (path == fullPath) return true;
    }
    return false;
}

Size CCBReader::getContainerSize(Node* parent) const { return _animationManager->getContainerSize(parent); }

// --- faults -----------------------------------------------------------------

void CCBReader::fail(const std::string& reason) {
    if (_failed) return;
    _failed = true;
    _failReason = reason;
    _failOffset = _currentByte < 0 ? 0 : _currentByte;
}

// Subtracts the real size of the loaded data from what the read may still take. The limit is
// cumulative: two files that each fit alone can fail together.
bool CCBReader::chargeBytes(const Data& data) {
    const std::int64_t size = data.getSize();
    if (size > _budget->bytesLeft) {
        failOverBudget(std::to_string(size) + " bytes of scene files, over the " +
                       std::to_string(kMaxReadBytes / (1024 * 1024)) + " MiB one read may take");
        return false;
    }
    _budget->bytesLeft -= size;
    return true;
}

// Marks the shared budget as well as this reader, which is how readEmbeddedFile tells a fault of
// the whole read from one of a single file.
void CCBReader::failOverBudget(const std::string& reason) {
    _budget->exceeded = true;
    fail(reason);
}

std::string CCBReader::failureText() const {
    return "unreadable at byte " + std::to_string(_failOffset) + ": " + _failReason;
}

void CCBReader::logFailure() const { logError("CCBReader: %s: %s", _fileName.c_str(), failureText().c_str()); }

// --- decoding -----------------------------------------------------------------

bool CCBReader::hasBytes(std::size_t count) const {
    if (_currentByte < 0) return false;
    const auto size = static_cast<std::size_t>(_data.getSize());
    const auto position = static_cast<std::size_t>(_currentByte);
    return position <= size && count <= size - position;
}

// Gives 0 for a position at or past the end, where the plain subtraction would wrap to a huge
// number.
std::size_t CCBReader::getBytesLeft() const {
    const auto size = static_cast<std::size_t>(_data.getSize());
    const auto position = static_cast<std::size_t>(_currentByte < 0 ? 0 : _currentByte);
    return position < size ? size - position : 0;
}

std::uint32_t CCBReader::readUInt() { return static_cast<std::uint32_t>(readInt(false)); }

// Signed numbers alternate around zero: a decoded value of 1 is 0, 2 is -1, 3 is 1, 4 is -2 and 5
// is 2. Unsigned ones are the value less one, so that zero can be stored too. The byte 0x06 gives
// the bits 0, 1, 1 from its low end: one zero, the one bit and a value bit of 1, thus 3, read as 2
// unsigned or 1 signed.
int CCBReader::readInt(bool isSigned) {
    if (_failed) return 0;
    if (_currentByte < 0) {
        fail("cut short inside a packed integer");
        return 0;
    }
    // Elias gamma: n zero bits, a one bit, then n bits most significant
    // first. Bits are taken from the least significant end of each byte; the
    // run of zeros and the value bits are both taken a byte at a time.
    const std::uint8_t* bytes = _data.getBytes();
    const auto size = static_cast<std::size_t>(_data.getSize());
    auto position = static_cast<std::size_t>(_currentByte);
    int bit = _currentBit;
    // Stores the local position before failing, so that the message names the byte where the
    // number broke off and not the one where it began.
    const auto stopAt = [&](std::size_t atByte, int atBit, const char* reason) {
        _currentByte = static_cast<std::int64_t>(atByte);
        _currentBit = atBit;
        fail(reason);
        return 0;
    };

    int zeros = 0;
    for (;;) {
        if (position >= size) return stopAt(position, 0, "cut short inside a packed integer");
        // Shifting drops the bits already read. If nothing is left set, the remaining 8 - bit bits
        // are all zeros and the run goes on in the next byte.
        const unsigned unread = static_cast<unsigned>(bytes[position]) >> bit;
        const int run = unread != 0 ? std::countr_zero(unread) : 8 - bit;
        // At most 63 zeros pass, which makes the value a one bit and 63 more: just what 64 bits
        // hold.
        if (zeros + run >= kMaxZeroBits) {
            // Fails where the last zero bit allowed was read.
            const std::size_t end = position * 8 + static_cast<std::size_t>(bit + kMaxZeroBits - zeros);
            return stopAt(end / 8, static_cast<int>(end % 8), "a packed integer longer than 64 bits");
        }
        zeros += run;
        if (unread != 0) {
            bit += run + 1;  // past the one bit
            break;
        }
        bit = 0;
        ++position;
    }
    if (bit == 8) {
        bit = 0;
        ++position;
    }

    // The value starts with the one bit that ended the run of zeros, and each value bit is
    // appended below it.
    std::uint64_t value = 1;
    for (int remaining = zeros; remaining > 0;) {
        if (position >= size) return stopAt(position, 0, "cut short inside a packed integer");
        // Takes no more than this byte still has, so a chunk is 1 to 8 bits. A chunk of three bits
        // whose first is set and the others clear is 001 here; the table gives 10000000, and
        // shifting right by 5 leaves 100, the order needed.
        const int take = std::min(remaining, 8 - bit);
        const unsigned chunk = (static_cast<unsigned>(bytes[position]) >> bit) & ((1u << take) - 1u);
        // The first bit read is the most significant: reverse the chunk.
        value = (value << take) | (kReversedBits[chunk] >> (8 - take));
        remaining -= take;
        bit += take;
        if (bit == 8) {
            bit = 0;
            ++position;
        }
    }
    // A number takes whole bytes: the bits left over in its last byte are skipped. The other read
    // methods work on whole bytes and depend on this.
    if (bit != 0) ++position;
    _currentByte = static_cast<std::int64_t>(position);
    _currentBit = 0;

    // The result is cut to 32 bits, and the negative case is formed by unsigned wrap-around before
    // the final cast turns it into an int.
    std::uint32_t result;
    if (!isSigned) {
        result = static_cast<std::uint32_t>(value - 1);
    } else if (value & 1) {
        result = static_cast<std::uint32_t>((value - 1) / 2);
    } else {
        result = static_cast<std::uint32_t>(0 - (value / 2));
    }
    return static_cast<int>(result);
}

unsigned char CCBReader::readByte() {
    if (_failed) return 0;
    if (!hasBytes(1)) {
        fail("cut short before a byte");
        return 0;
    }
    return _data.getBytes()[_currentByte++];
}

bool CCBReader::readBool() { return readByte() != 0; }

// A tag byte comes first. Tags 0 to 3 stand for common numbers that need no more bytes, and 4 is
// followed by a signed packed integer, so the bytes 04 1C give 3.0. Any other tag is followed by
// the four bytes of the float, low byte first; the tag is not part of them.
float CCBReader::readFloat() {
    const unsigned char tag = readByte();
    switch (tag) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return -1.0f;
        case 3: return 0.5f;
        case 4: return static_cast<float>(readInt(true));
        default: break;
    }
    if (_failed) return 0.0f;
    if (!hasBytes(4)) {
        fail("cut short inside a float");
        return 0.0f;
    }
    const std::uint8_t* bytes = _data.getBytes() + _currentByte;
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                               (static_cast<std::uint32_t>(bytes[2]) << 16) |
                               (static_cast<std::uint32_t>(bytes[3]) << 24);
    _currentByte += 4;
    float value;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules that a pointer
    // cast would.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Strings are stored once in the table and named by index elsewhere. The result refers into the
// table, so copy it if it must outlast the next load of the table.
const std::string& CCBReader::readCachedString() {
    static const std::string none;
    const std::uint32_t index = readUInt();
    if (_failed) return none;
    if (index >= _stringCache.size()) {
        fail("string index " + std::to_string(index) + " past a table of " + std::to_string(_stringCache.size()));
        return none;
    }
    return _stringCache[index];
}

std::uint32_t CCBReader::readCount() {
    const std::uint32_t count = readUInt();
    if (_failed) return 0;
    // Each listed item takes at least one byte, so a count above the bytes left can only come from
    // a broken file. Refusing it here bounds the loops and the reserve in readStringCache: a count
    // of 5 with 4 bytes left fails at once.
    if (!hasBytes(count)) {
        fail("count " + std::to_string(count) + " larger than the bytes left");
        return 0;
    }
    return count;
}

// --- the document -------------------------------------------------------------

bool CCBReader::readHeader() {
    if (_data.isNull()) return false;
    if (!hasBytes(4)) {
        fail("cut short inside the header");
        return false;
    }
    const std::uint8_t* bytes = _data.getBytes();
    const std::uint32_t magic = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    if (magic != kMagic) return false;
    _currentByte = 4;
    const std::uint32_t version = readUInt();
    if (_failed) return false;
    if (version != kFileVersion) {
        logError("WARNING! Incompatible ccbi file version (file: %d reader: %d) in %s", static_cast<int>(version),
                 static_cast<int>(kFileVersion), _fileName.c_str());
        return false;
    }
    _scriptControlled = readBool();
    _animationManager->setScriptControlled(_scriptControlled);
    return !_failed;
}

bool CCBReader::readStringCache() {
    const std::uint32_t count = readCount();
    _stringCache.clear();
    _stringCache.reserve(count);
    for (std::uint32_t i = 0; i < count && !_failed; ++i) {
        if (!hasBytes(2)) {
            fail("cut short inside the string table");
            break;
        }
        const std::uint8_t* bytes = _data.getBytes() + _currentByte;
        // High byte first, unlike the floats: the bytes 01 02 mean a length of 258.
        const std::size_t length = (static_cast<std::size_t>(bytes[0]) << 8) | bytes[1];
        _currentByte += 2;
        if (!hasBytes(length)) {
            fail("a string longer than the bytes left");
            break;
        }
        const char* text = reinterpret_cast<const char*>(_data.getBytes() + _currentByte);
        // A NUL inside the entry ends the text.
        _stringCache.emplace_back(text, strnlen(text, length));
        // Steps over the full stored length even where a NUL ended the text early; otherwise the
        // next entry would be read from the middle of this one.
        _currentByte += static_cast<std::int64_t>(length);
    }
    return !_failed;
}

// Reads the timelines of the document, each with its optional callback and sound channels, and
// after them the id of the one to play by itself. A sequence is added to the manager only once it
// is complete. Script-controlled documents also register each callback as target type and name,
// such as "1:onShown".
bool CCBReader::readSequences() {
    const bool script = _scriptControlled;
    const std::uint32_t count = readCount();
    for (std::uint32_t i = 0; i < count && !_failed; ++i) {
        CCBSequence* sequence = CCBSequence::create();
        sequence->setDuration(readFloat());
        sequence->setName(readCachedString());
        sequence->setSequenceId(static_cast<int>(readUInt()));
        sequence->setChainedSequenceId(readInt(true));

        const std::uint32_t callbackCount = readCount();
        if (callbackCount != 0) {
            CCBSequenceProperty* channel = CCBSequenceProperty::create();
            for (std::uint32_t k = 0; k < callbackCount && !_failed; ++k) {
                const float time = readFloat();
                const std::string name = readCachedString();
                const int targetType = static_cast<int>(readUInt());
                // Checked before the keyframe is made, so that the zeros of a failed read do not
                // end up in the channel.
                if (_failed) break;
                CCBKeyframe* keyframe = CCBKeyframe::create();
                keyframe->setTime(time);
                keyframe->setValue(CCBKeyframe::makeCallback(name, targetType));
                channel->getKeyframes().pushBack(keyframe);
                if (script) {
                    _animationManager->addKeyframeCallback(std::to_string(targetType) + ":" + name);
                }
            }
            sequence->setCallbackChannel(channel);
        }

        const std::uint32_t soundCount = readCount();
        if (soundCount != 0) {
            CCBSequenceProperty* channel = CCBSequenceProperty::create();
            for (std::uint32_t k = 0; k < soundCount && !_failed; ++k) {
                const float time = readFloat();
                const std::string file = readCachedString();
                const float pitch = readFloat();
                const float pan = readFloat();
                const float gain = readFloat();
                if (_failed) break;
                CCBKeyframe* keyframe = CCBKeyframe::create();
                keyframe->setTime(time);
                keyframe->setValue(CCBKeyframe::makeSound(file, pitch, pan, gain));
                channel->getKeyframes().pushBack(keyframe);
            }
            sequence->setSoundChannel(channel);
        }
        if (_failed) break;
        _animationManager->getSequences().pushBack(sequence);
    }
    if (_failed) return false;
    _animationManager->setAutoPlaySequenceId(readInt(true));
    return !_failed;
}

// Finds a picture either in a sprite sheet or, when no sheet is named, as an image file of its own
// shown in full. Gives null for an empty name, for pictures left out, or when the image cannot be
// loaded; callers must accept that, as readKeyframe does by leaving the object unset.
SpriteFrame* CCBReader::loadSpriteFrame(const std::string& sheet, const std::string& frame) {
    if (frame.empty() || _picturesLeftOut) return nullptr;
    if (!sheet.empty()) {
        const std::string sheetPath = _ccbRootPath + sheet;
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        // A frame cut out of its sheet ahead is what the sheet would give
        // (the first to name a frame wins); loading the sheet for it would
        // decode the whole picture the cut is there to spare.
        if (cache->hasCutSpriteFrame(frame)) return cache->getSpriteFrameByName(frame);
        // The insert reports whether the path is new, so a sheet that this reader already knows is
        // not handed to the cache again.
        if (_loadedSpriteSheets.insert(sheetPath).second) cache->addSpriteFramesWithFile(sheetPath);
        return cache->getSpriteFrameByName(frame);
    }
    Director* director = Director::getInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = textures ? textures->addImage(_ccbRootPath + frame) : nullptr;
    if (!texture) return nullptr;
    const Size size = texture->getContentSize();
    return SpriteFrame::createWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

// Reads time, easing, its option if it has one, and then the value in the layout of the property
// type. On failure it returns false and leaves the output pointer untouched. A type without a
// layout here takes no value bytes from the file.
bool CCBReader::readKeyframe(std::uint32_t propertyType, CCBKeyframe** keyframeOut) {
    const float time = readFloat();
    const int easingType = static_cast<int>(readUInt());
    float easingOption = 0.0f;
    // Only the cubic and elastic kinds carry an option.
    if (CCBKeyframe::easingHasOption(easingType)) easingOption = readFloat();

    Value value;
    SpriteFrame* frame = nullptr;
    switch (static_cast<PropertyType>(propertyType)) {
        case PropertyType::Position:
        case PropertyType::Scale:
        case PropertyType::FloatPair: {
            // Read in separate statements, since C++ does not fix the order in which function
            // arguments are evaluated and x comes first in the file.
            const float x = readFloat();
            const float y = readFloat();
            value = CCBKeyframe::makeFloatPair(x, y);
            break;
        }
        case PropertyType::Degrees: value = Value(readFloat()); break;
        case PropertyType::Bool: value = Value(readBool()); break;
        case PropertyType::Byte: value = Value(readByte()); break;
        case PropertyType::Color: {
            const unsigned char r = readByte();
            const unsigned char g = readByte();
            const unsigned char b = readByte();
            value = CCBKeyframe::makeColor(r, g, b);
            break;
        }
        case PropertyType::SpriteFrame: {
            const std::string sheet = readCachedString();
            const std::string name = readCachedString();
            if (!_failed) frame = loadSpriteFrame(sheet, name);
            break;
        }
        default: break;
    }
    if (_failed) return false;
    CCBKeyframe* keyframe = CCBKeyframe::create();
    keyframe->setTime(time);
    keyframe->setEasingType(easingType);
    keyframe->setEasingOpt(easingOption);
    keyframe->setValue(value);
    if (frame) keyframe->setObject(frame);
    *keyframeOut = keyframe;
    return true;
}

// Runs the parts in file order and stops at the first that fails. The root is entered in the
// managers map only when the whole tree is there, and embedded documents are read with cleanUp
// off.
Node* CCBReader::readDocument(bool cleanUp) {
    if (!readHeader() || !readStringCache() || !readSequences()) return nullptr;
    Node* root = readNodeGraph(nullptr, 0);
    if (!root || _failed) return nullptr;
    _managers->insert(root, _animationManager.get());
    if (cleanUp) cleanUpNodeGraph(root);
    return root;
}

void CCBReader::cleanUpNodeGraph(Node* node) {
    node->setUserObject(nullptr);
    for (Node* child : node->getChildren()) cleanUpNodeGraph(child);
}

// Reads one node and, by recursion, its children. In the file come the class name, the controller
// name if script-controlled, the member binding, the timelines, the properties and finally the
// children. A null result goes with a set failure flag on every path, so a parent that gets null
// gives up its own node too.
Node* CCBReader::readNodeGraph(Node* parent, int depth) {
    if (depth >= kMaxNodeDepth) {
        fail("nodes nested more than " + std::to_string(kMaxNodeDepth) + " deep");
        return nullptr;
    }
    const std::string className = readCachedString();
    std::string controllerName;
    if (_scriptControlled) controllerName = readCachedString();
    const std::uint32_t memberType = readUInt();
    std::string memberName;
    if (memberType != 0) memberName = readCachedString();
    if (_failed) return nullptr;

    // Counts nodes across all documents of one read, while the depth limit above starts again at 0
    // for each embedded document.
    if (_budget->nodesLeft-- <= 0) {
        failOverBudget("more than " + std::to_string(kMaxNodes) + " nodes in one read");
        return nullptr;
    }
    NodeLoader* loader = _library ? _library->findNodeLoader(className) : nullptr;
    if (!loader) {
        log("no corresponding node loader for %s", className.c_str());
        // Its properties and children would be read out of step; the
        // document cannot be read on.
        fail("no node loader for class \"" + className + "\"");
        return nullptr;
    }
    Node* node = loader->buildNode(parent, this);
    if (!node) {
        fail("the loader of \"" + className + "\" made no node");
        return nullptr;
    }
    // The first node built is the root, as a parent is built before its children are read. It must
    // be set before them, because bindMember looks it up for members that go to the document root.
    if (!_animationManager->getRootNode()) _animationManager->setRootNode(node);
    if (_scriptControlled && node == _animationManager->getRootNode()) {
        _animationManager->setDocumentControllerName(controllerName);
    }

    // Timelines of this node, by sequence id.
    CCBNodeTimelines sequences;
    _animatedProps.clear();
    const std::uint32_t sequenceCount = readCount();
    for (std::uint32_t s = 0; s < sequenceCount && !_failed; ++s) {
        const int sequenceId = static_cast<int>(readUInt());
        const std::uint32_t propertyCount = readCount();
        for (std::uint32_t p = 0; p < propertyCount && !_failed; ++p) {
            const std::string name = readCachedString();
            const std::uint32_t type = readUInt();
            const std::uint32_t keyframeCount = readCount();
            if (_failed) break;
            CCBSequenceProperty* property = CCBSequenceProperty::create();
            property->setName(name);
            property->setType(static_cast<int>(type));
            _animatedProps.insert(name);
            for (std::uint32_t k = 0; k < keyframeCount; ++k) {
                CCBKeyframe* keyframe = nullptr;
                if (!readKeyframe(type, &keyframe)) break;
                property->getKeyframes().pushBack(keyframe);
            }
            sequences[sequenceId].insert(name, property);
        }
    }
    if (_failed) {
        // The node is not in any tree yet, so no caller could stop its actions.
        abandonNode(node);
        return nullptr;
    }
    if (!sequences.empty()) _animationManager->addNode(node, sequences);

    loader->readProperties(node, parent, this);
    if (_failed) {
        abandonNode(node);
        return nullptr;
    }

    bool isEmbeddedRoot = false;
    // Puts the embedded root in the place of its placeholder. It takes over position, rotation,
    // scale and tag, and is made visible whatever the placeholder says. If the embedded file could
    // not be read there is no file node, and the placeholder itself stays in the tree.
    if (auto* file = dynamic_cast<CCBFile*>(node); file && file->getFileNode()) {
        Node* embedded = file->getFileNode();
        embedded->setPosition(file->getPosition());
        embedded->setRotation(file->getRotation());
        embedded->setScaleX(file->getScaleX());
        embedded->setScaleY(file->getScaleY());
        embedded->setTag(file->getTag());
        embedded->setVisible(true);
        // The timelines were registered for the placeholder further up, before the embedded root
        // was known, so they have to move with the swap.
        _animationManager->moveAnimationsFromNode(file, embedded);
        // The placeholder never enters the tree; keep the embedded root alive
        // past its release.
        embedded->retain();
        embedded->autorelease();
        file->setFileNode(nullptr);
        // A document whose root is an embedded file: the embedded root is the
        // document root now, not the placeholder that is about to go.
        if (_animationManager->getRootNode() == file) _animationManager->setRootNode(embedded);
        node = embedded;
        isEmbeddedRoot = true;
    }

    // Comes after the swap, so that members and custom properties reach the embedded root and not
    // the discarded placeholder.
    bindMember(node, memberType, memberName);
    offerCustomProperties(node, loader);
    _animatedProps.clear();

    const std::uint32_t childCount = readCount();
    for (std::uint32_t i = 0; i < childCount && !_failed; ++i) {
        Node* child = readNodeGraph(node, depth + 1);
        if (!child) break;
        // A child is attached only when its own subtree is finished, so its listener call below
        // happens while it has no parent yet.
        node->addChild(child);
    }
    if (_failed) {
        abandonNode(node);
        return nullptr;
    }

    // An embedded root has already been announced by the child reader that built it, so it is not
    // announced again. A node that listens for itself takes precedence over the shared listener.
    if (!isEmbeddedRoot) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node)) {
            listener->notifyNodeLoaded(node, loader);
        } else if (_listener) {
            _listener->notifyNodeLoaded(node, loader);
        }
    }
    return node;
}

// Type 0 means no member and type 1 the document root. In a script-controlled document nothing is
// assigned: names and nodes are collected in pairs, with types other than 1 going to the owner's
// lists. Otherwise type 2 means the owner, and a type beyond that, or a missing owner, binds
// nothing.
void CCBReader::bindMember(Node* node, std::uint32_t memberType, const std::string& memberName) {
    if (memberType == 0) return;
    if (_scriptControlled) {
        if (memberType == 1) {
            _animationManager->addDocumentOutletName(memberName);
            _animationManager->addDocumentOutletNode(node);
        } else {
            _ownerOutletNames.push_back(memberName);
            _ownerOutletNodes.pushBack(node);
        }
        return;
    }
    Ref* target = nullptr;
    if (memberType == 1) {
        target = _animationManager->getRootNode();
    } else if (memberType == 2) {
        target = _owner.get();
    }
    if (!target) return;
    auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(target);
    // The target is asked first; the shared assigner gets the member only if the target cannot
    // take members or declines this one.
    if (assigner && assigner->onAssignCCBMemberVariable(target, memberName, node)) return;
    if (_memberAssigner) _memberAssigner->onAssignCCBMemberVariable(target, memberName, node);
}

// Offers each custom property to the node itself, and to the shared assigner only when the node
// declines it. A node that does not implement the assigner interface is skipped entirely, without
// trying the shared one.
void CCBReader::offerCustomProperties(Node* node, NodeLoader* loader) {
    ValueMap& properties = loader->getCustomProperties();
    if (properties.empty() || _scriptControlled) return;
    auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(node);
    if (!assigner) return;
    for (const auto& [name, value] : properties) {
        if (!assigner->assignCustomProperty(node, name, value) && _memberAssigner) {
            _memberAssigner->assignCustomProperty(node, name, value);
        }
    }
}

}  // namespace engine::scenefile
