#pragma once

#include <string>

#include "engine/sprites/AtlasNode.h"
#include "engine/text/LabelProtocol.h"

namespace engine {

class Texture2D;

// A short single-line text drawn from a character map, one quad per byte of
// the text; the code of a cell is the first cell's plus its number.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // Empty and not yet initialised: follow with initWithString.
    static LabelAtlas* create();

    ~LabelAtlas() override;

    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    std::string getDescription() const override;
    void updateColor() override;
    void updateAtlasValues() override;
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }

protected:
    LabelAtlas() = default;

    std::string _string;
    std::uint8_t _mapStartChar = 0;
};

}  // namespace engine
