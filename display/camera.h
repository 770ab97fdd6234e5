// The eye a view is drawn from, as the cameras hand it to the projection.
#pragma once

#include "core/core.h"

struct CameraEye {
    Vec3 position;
    Mat3 orientation;  // rows right, up, forward
    Vec3 translation;  // the inverse orientation applied to -position
    Mat3 inverse;  // the transpose of the orientation
};
