#pragma once

// One keyframe of an animated property or of a sequence's callback or sound
// channel: a value at a time, and the easing of the segment that starts here.

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"

namespace engine::scenefile {

class CCBKeyframe : public Ref {
public:
    // The easing of the segment from this keyframe to the next one.
    enum class EasingType : int {
        Instant = 0,
        Linear = 1,
        CubicIn = 2,
        CubicOut = 3,
        CubicInOut = 4,
        ElasticIn = 5,
        ElasticOut = 6,
        ElasticInOut = 7,
        BounceIn = 8,
        BounceOut = 9,
        BounceInOut = 10,
        BackIn = 11,
        BackOut = 12,
        BackInOut = 13,
    };

    // How a keyframe of a property type carries its value in a file and in
    // `getValue`:
    //   FloatPair  a vector of two floats (x, y)       Position, Scale, FloatPair
    //   Float      a float                             Degrees
    //   Bool       a boolean                           Bool
    //   Byte       a byte                              Byte
    //   Color      a map with byte values "r","g","b"  Color
    //   SpriteFrame no value; the frame is the object  SpriteFrame
    //   None       nothing                             every other type
    enum class ValueKind { None, FloatPair, Float, Bool, Byte, Color, SpriteFrame };

    // Property type numbers as the files give them; see `ValueKind`.
    static ValueKind valueKindForPropertyType(int propertyType);
    // Only the cubic and elastic kinds (2 to 7) carry an easing option: the
    // rate of the cubic ones, the period of the elastic ones.
    static bool easingHasOption(int easingType);

    // Values in the layouts above, so that every producer builds them alike.
    static Value makeFloatPair(float x, float y);
    static Value makeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // A callback channel keyframe: [callback name, target type].
    static Value makeCallback(const std::string& name, int targetType);
    // A sound channel keyframe: [sound file, pitch, pan, gain].
    static Value makeSound(const std::string& file, float pitch, float pan, float gain);

    static CCBKeyframe* create();

    CCBKeyframe() = default;
    ~CCBKeyframe() override;

    const Value& getValue() const { return _value; }
    void setValue(const Value& value) { _value = value; }

    // The sprite frame of a "displayFrame" keyframe; retained.
    Ref* getObject() const { return _object.get(); }
    void setObject(Ref* object);

    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }

    // Stored as read: a number outside 0 to 13 is kept so that playing it
    // can report it.
    EasingType getEasingType() const { return _easingType; }
    void setEasingType(EasingType type) { _easingType = type; }
    void setEasingType(int type) { _easingType = static_cast<EasingType>(type); }

    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float option) { _easingOpt = option; }

private:
    Value _value;
    RefPtr<Ref> _object;
    float _time = 0.0f;
    EasingType _easingType = EasingType::Instant;
    float _easingOpt = 0.0f;
};

}  // namespace engine::scenefile
