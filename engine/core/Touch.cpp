/*
 * Records one touch's points in view coordinates and converts them through the director on each
 * request, so no converted point is stored.
 */
#include "engine/core/Touch.h"

#include "engine/scene/Director.h"

namespace engine {

Touch::Touch() = default;

Vec2 Touch::getLocation() const { return Director::getInstance()->convertToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }

Vec2 Touch::getStartLocation() const { return Director::getInstance()->convertToGL(_startPoint); }

Vec2 Touch::getDelta() const { return getLocation() - getPreviousLocation(); }

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    // Must precede the overwrite: reports (10, 20), then (13, 25) leave (10, 20) here.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

}  // namespace engine
