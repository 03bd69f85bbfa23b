#!/usr/bin/env bash
# The layer check on a small tree with upward includes planted in it: it
# must fail and name exactly these lines (the base's include of the scene
# graph among them), and pass over the allowed include, downward includes
# (the scene graph's of the base), the platform's own, the program's
# includes of the platform and the game, an include in a comment, and the
# GL library's header in engine/render/GL.h (in any other file it is named);
# and it must place every folder.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
expected="engine/extra/Extra.h: in no known layer; give its folder a place in $here/check_layers.sh"'
Classes/Game.cpp:3: Classes includes engine/platform/linux/GLView.h; only the program includes the platform
Classes/Game.cpp:5: Classes includes proj.linux/app/Controller.h from the higher layer proj.linux
engine/core/Planted.cpp:3: core includes engine/render/Renderer.h from the higher layer render
engine/core/Planted.cpp:4: core includes engine/scene/Node.h from the higher layer scene
engine/core/Planted.cpp:5: core includes engine/platform/linux/GLView.h from the higher layer platform/linux
engine/core/Planted.h:2: core includes engine/sprites/Sprite.h from the higher layer sprites
engine/render/Renderer.h:4: includes engine/unknown/Thing.h, which is in no known layer
engine/text/Label.h:4: text includes engine/platform/linux/Device.h from the higher layer platform/linux
proj.linux/services/Service.cpp:3: proj.linux/services includes Classes/Game.h from the higher layer Classes
engine/platform/linux/Surface.cpp:2: includes the GL header directly; include engine/render/GL.h
11 include(s) against the layer order (core scene actions render sprites text widgets scenefile platform/linux proj.linux/services Classes proj.linux); see '"$here/fixture/layers.allow"
exec bash "$here/../expect_report.sh" "$expected" "the planted includes were named, and only they" \
    bash "$here/check_layers.sh" "$here/fixture" "$here/fixture/layers.allow"
