#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"

namespace engine {

// One finger on the screen, from the platform's touch-began report to its
// end or cancel. Points are kept in view coordinates (design points, origin
// at the top left) and converted to GL coordinates on request.
class Touch : public Ref {
public:
    Touch();

    // GL coordinates (origin at the bottom left), through the director.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Current minus previous location, in GL coordinates.
    Vec2 getDelta() const;

    // View coordinates, as reported.
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // Written by the GL view for every report of this touch. The previous
    // point becomes the old current point (zero after the first report);
    // the first report also fixes the start point.
    void setTouchInfo(int id, float x, float y);

    // The GL view's touch slot, 0 to 4.
    int getID() const { return _id; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace engine
