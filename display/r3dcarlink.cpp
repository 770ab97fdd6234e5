// Car drawing: the race simulation's side. The car objects of the race are
// read here, and only here, into the car drawing's records; while the race
// has no car objects the records are the ones their callers fill.
//
// Drawing never writes the race: the records are copies, and the corner
// points are worked out on a copy of the car.
#include <algorithm>
#include <cstdlib>

#include "r3dcar_internal.h"
#include "race/race.h"

namespace {

constexpr int32_t kOwnSetupRecord = 0x100;

int32_t modelRow(const carObj &car) { return car.driverRecord ? car.driverRecord->car : 0; }

// What the drawing reads of the car, every frame.
void copyMotion(CarDrawFields &d, const carObj &car) {
    d.trackPos = const_cast<TrackPos *>(&car.trackPos);
    d.slice = car.trackPos.slice;
    d.offTrack = car.trackPos.slice < 0 ? 1 : 0;
    d.visible = car.active;
    d.position = car.position;
    d.orientation = car.orientation;
    d.displayYaw = d.secondYaw = 0;
    d.bodyPitch = car.drawnPitch;
    d.bodyRoll = car.drawnRoll;
    std::copy(std::begin(car.corners), std::end(car.corners), std::begin(d.corners));
    d.speed = car.signedSpeed ? car.signedSpeed : car.horizSpeed;
    d.groundSpeed = car.horizSpeed;
    d.detailSpeed = car.horizSpeed;
    d.vertical = car.velocity.y;
    d.shakeAmplitude = car.effectIntensity;
    d.shakeSpeed = car.horizSpeed;
    d.steer = car.steering;
    d.brake = car.brake;
    d.rpm = car.engineSpeed;
    d.frontSpin = (car.wheelspin & 1) ? 1 : 0;
    d.rearSpin = (car.wheelspin & 2) ? 1 : 0;
    d.lockBits = car.lockedWheels;
    d.status = car.finishState;
    d.crashing = car.crashSlice != 0 ? 1 : 0;
    d.blink = 0;
}

void copyIdentity(CarDrawFields &d, const carObj &car) {
    d.firstWord = car.bodyNumber;
    d.model = modelRow(car);
    d.name = car.tag;
    d.setupRecord = (car.bodyNumber & kOwnSetupRecord) && car.driverRecord
                        ? reinterpret_cast<const uint8_t *>(car.driverRecord)
                        : nullptr;
    d.art = car.textures.art;
    d.kind = car.kindFlags;
    d.player = car.playerNumber;
}

// The values the model gives the race's car.
void giveBack(carObj &car, const R3DCarObject &object) {
    const CarDrawFields &d = object.car;
    car.mass = d.mass;
    car.invMass = d.invMass;
    car.inertia = d.inertia;
    car.invInertia = d.invInertia;
    car.halfExtents = d.halfExtents;
    car.radius = d.radius;
    car.textures = object.render.tex;
}

}  // namespace

void R3DCar_SyncObjects() {
    const CarList &cars = Cars_gObjects;
    if (cars.count <= 0)
        return;
    R3DCar_gObjectCount = std::min(cars.count, kCarObjects);
    for (int32_t i = 0; i < R3DCar_gObjectCount; ++i)
        if (const carObj *car = cars.cars[i]) {
            copyIdentity(R3DCar_gObjects[i].car, *car);
            copyMotion(R3DCar_gObjects[i].car, *car);
        }
}

// The corner points of a car made fresh for its shadow, on a copy of the
// car: the race's own corner points stay as its body motion left them.
void R3DCar_RefreshCorners(R3DCarObject &object) {
    const int32_t i = static_cast<int32_t>(&object - R3DCar_gObjects);
    if (i < 0 || i >= Cars_gObjects.count || !Cars_gObjects.cars[i])
        return;
    carObj copy = *Cars_gObjects.cars[i];
    Newton_CornerPoints(&copy);
    std::copy(std::begin(copy.corners), std::end(copy.corners), std::begin(object.car.corners));
}

int32_t R3DCar_SliceGap(int32_t a, int32_t b) {
    const int32_t d = std::abs(a - b);
    const int32_t ring = BWorld_gSliceCount;
    return ring > 0 && d > ring - d ? ring - d : d;
}

void R3DCar_Load(carObj *car) {
    if (!car)
        return;
    const int32_t i = car->objectNumber;
    if (i < 0 || i >= kCarObjects)
        FATALERROR("R3DCar_Load: object number %d has no drawing record\n", i);
    R3DCarObject &object = R3DCar_gObjects[i];
    object = {};
    copyIdentity(object.car, *car);
    copyMotion(object.car, *car);
    R3DCar_gObjectCount = std::max(R3DCar_gObjectCount, i + 1);
    R3DCar_gArchive = {Cars_gArchive.base, static_cast<size_t>(std::max(Cars_gArchive.size, 0))};
    R3DCar_Load(object);
    R3DCar_gArchive = {nullptr, 0};
    giveBack(*car, object);
}

void R3DCar_CycleFrame(carObj *car) {
    const int32_t i = car ? car->objectNumber : -1;
    if (i < 0 || i >= R3DCar_gObjectCount)
        return;
    R3DCar_CycleFrame(R3DCar_gObjects[i]);
    car->textures = R3DCar_gObjects[i].render.tex;
}

void R3DCar_Free(carObj *car) {
    if (!car)
        return;
    // The race frees its car art after this: the models only borrowed it.
    for (CarGeoModel *model : R3DCar_gModels)
        if (model && model->art == car->textures.art)
            model->art = nullptr;
    car->textures.art = nullptr;
    // The transform nodes of all cars go together: no record keeps a root.
    for (R3DCarObject &object : R3DCar_gObjects)
        R3DCar_Free(object);
    R3DCar_gObjectCount = 0;
}
