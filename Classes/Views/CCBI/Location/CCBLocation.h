#pragma once

// The root class of a location's main scene files. The locations' roots
// differ only by their name (and a few by the words they log when a handler
// is missing), so one template makes them all:
//
//   using CCBBarn = common::CCBLocation<"CCBBarn">;
//
// A tap on an object ("menuSelector") and a timeline's "callBackAnime"
// keyframe go to the handlers the location layer sets, as in a sub-room's
// root.

#include <algorithm>
#include <cstddef>
#include <string>

#include "Classes/Views/CCBI/Common/SubLayerRoots.h"
#include "engine/core/Macros.h"

namespace common {

// A class name given as a template argument.
template <std::size_t N>
struct RootName {
    constexpr RootName(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

class CCBLocationRoot : public CCBSubLayer {
public:
    // "mAnimationManager" names the file's timeline player, which the
    // location layer hands over after reading. A file that binds a node
    // under that name is damaged: the node is refused with a log line and
    // the player stays as it is; a null binding clears it.
    bool onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) override;

protected:
    CCBLocationRoot(const char* className, const char* menuMissingText, const char* animeMissingText);
};

template <RootName Name, RootName MenuMissing = "__menuSelector:: non _handler",
          RootName AnimeMissing = "__AnimeEndCallBack:: non _handler">
class CCBLocation : public CCBLocationRoot {
public:
    ENGINE_CREATE_FUNC(CCBLocation)

protected:
    CCBLocation() : CCBLocationRoot(Name.value, MenuMissing.value, AnimeMissing.value) {}
};

}  // namespace common
