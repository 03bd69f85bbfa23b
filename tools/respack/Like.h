// A scene description that starts from another one of the same description
// file ("like": that scene's "file") and lists only what differs, so that a
// family of near-identical scenes is written once.
#pragma once

#include <nlohmann/json.hpp>

namespace respack {

// Returns `scenes` with every "like" replaced by the whole scene it makes.
// Throws std::runtime_error naming the scene at fault: a base no scene of
// the list has, a cycle of likes, a change to a node or timeline the base
// does not have.
nlohmann::json resolveLikes(const nlohmann::json& scenes);

}  // namespace respack
