#pragma once

// A stage for the puzzle close-ups: a stand-in for the stage script that
// opens one and writes down, in order, every report it hears (a thing
// taken, a gimmick solved, the close-up closed).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "LocationFixture.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"

namespace puzzle_testing {

using Names = std::vector<std::string>;

class Script : public engine::Node {
public:
    ENGINE_CREATE_FUNC(Script)

    void photo() { heard.push_back("photo"); }
    void match() { heard.push_back("match"); }
    void gimmick() { heard.push_back("gimmick"); }
    void key() { heard.push_back("key"); }
    void shoes() { heard.push_back("shoes"); }
    void outfit() { heard.push_back("outfit"); }
    void closed(engine::Node*) { heard.push_back("closed"); }
    Names heard;
};

class PuzzleTest : public location_testing::LocationTest {
protected:
    // The sixteen-piece puzzles tag their pieces from 101, in reading order.
    static constexpr int kFirstPieceTag = 101;

    void SetUp() override {
        LocationTest::SetUp();
        script = Script::create();
        scene->addChild(script);
    }

    // Opens a close-up as the stage script does: told when it closes,
    // added with its tag as z-order, shown.
    template <class Popup>
    Popup* show(Popup* popup, int tag) {
        if (popup == nullptr) return nullptr;
        popup->setCallBackClose(script, &Script::closed);
        scene->addChild(popup, tag, tag);
        popup->show();
        driver->step();
        return popup;
    }

    // The tags among these that a finger can reach now.
    std::vector<int> reachable(const std::vector<int>& tags) const {
        std::vector<int> found;
        for (int tag : tags) {
            if (driver->findMenuItem(tag) != nullptr) found.push_back(tag);
        }
        return found;
    }

    // Taps the sixteen pieces (tags 101 to 116) round the board, each until
    // it reaches the goal, where a tap moves a piece from state s to
    // next(s). Before each tap, whether the puzzle already counts as solved
    // is checked; after it, what the piece shows (afterTap with the piece
    // and its new state). Returns the taps made.
    int tapRoundTo(std::array<int, 16> states, int goal, const std::function<int(int)>& next,
                   const std::function<bool()>& solved, const std::function<void(int, int)>& afterTap) {
        int taps = 0;
        for (bool tapped = true; tapped;) {
            tapped = false;
            for (int piece = 1; piece <= 16; ++piece) {
                int& state = states[static_cast<std::size_t>(piece - 1)];
                if (state == goal) continue;
                EXPECT_FALSE(solved()) << "solved before tap " << taps + 1;
                EXPECT_TRUE(driver->tapTag(kFirstPieceTag + piece - 1)) << piece;
                state = next(state);
                ++taps;
                tapped = true;
                afterTap(piece, state);
            }
        }
        return taps;
    }

    // How often the effect was played since the last clear of the audio.
    int effectsPlayed(const std::string& file) const {
        int played = 0;
        for (const auto& effect : driver->audio().effects) {
            if (effect.path.find(file) != std::string::npos) ++played;
        }
        return played;
    }

    Script* script = nullptr;
};

}  // namespace puzzle_testing
