# Precompiled headers, where they pay. Most of a unit's compile time is
# spent parsing the same standard and engine headers as the other units of
# its library; a library whose units nearly all include much the same
# large set (the game, the service stand-ins with the JSON library, each
# test program) parses it once into a precompiled header that its units
# load instead. Loading one costs a unit about a second on a busy machine
# (a header of 80 to 110 MB), more than a small unit saves: the engine,
# whose units include little, the program's parts and the resource
# generator, whose JSON code is in 4 of its 24 units, build without
# (bench/data/2026-12-17-build-time.md).
#
# A precompiled header hides a missing include (the unit compiles because
# the header came in anyway): the ThreadSanitizer tree builds without them
# (ENGINE_PCH=OFF, scripts/build.sh), so a unit that forgot one of these
# still fails to compile somewhere.
option(ENGINE_PCH "Precompile the headers most units of each library include" ON)

# The standard headers most units include, directly or through the
# engine's headers.
set(PCH_STANDARD
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <mutex> <optional> <set> <sstream> <string> <string_view> <tuple> <unordered_map> <unordered_set> <utility>
  <vector>)

# The engine's bottom layer, which every layer may include.
set(PCH_ENGINE_CORE
  [["engine/core/AffineTransform.h"]] [["engine/core/Event.h"]] [["engine/core/Geometry.h"]]
  [["engine/core/Log.h"]] [["engine/core/Map.h"]] [["engine/core/Mat4.h"]] [["engine/core/Ref.h"]]
  [["engine/core/RefPtr.h"]] [["engine/core/Types.h"]] [["engine/core/Value.h"]] [["engine/core/Vector.h"]])

# What the game's units and the tests include of the layers above core.
set(PCH_ENGINE_SCENE
  [["engine/scene/Director.h"]] [["engine/scene/Layer.h"]] [["engine/scene/Node.h"]]
  [["engine/scene/Scheduler.h"]])
set(PCH_SCENE_FILES
  [["engine/scenefile/CCBAnimationManager.h"]] [["engine/scenefile/CCBMemberVariableAssigner.h"]]
  [["engine/scenefile/CCBSelectorResolver.h"]] [["engine/scenefile/NodeLoader.h"]])

# engine_precompile(TARGET HEADER...): TARGET's units start from HEADERs
# parsed once.
#
# GCC before 13 does not keep "#pragma GCC diagnostic" in a precompiled
# header, and the standard library's string code silences three of the
# optimiser's bounds warnings with it: once that code is inlined into ours
# at -O2 they fire on what the library knows cannot happen. Those three are
# off in the units that load a precompiled header under such a compiler;
# the tree built without precompiled headers (tsan) still has them.
function(engine_precompile target)
  if(ENGINE_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    engine_precompiled_warnings(${target})
  endif()
endfunction()

# engine_precompile_like(TARGET OWNER): TARGET's units load OWNER's
# precompiled header, made once for both. The test programs all start from
# the same headers: each making its own copy cost a compile of the header
# and over 100 MB of disk a program. The compiler refuses a header made
# with flags that do not fit (an invalid-header warning, an error here).
function(engine_precompile_like target owner)
  if(ENGINE_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    engine_precompiled_warnings(${target})
  endif()
endfunction()

function(engine_precompiled_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()
