/*
 * Sets all four components of a vector in one call.
 */
#include "engine/core/Vec4.h"

namespace engine {

void Vec4::set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

}  // namespace engine
