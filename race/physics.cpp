// Car physics: the parameter file, the derived specification, the
// drivetrain reset and the wall responses.
#include "physics.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "bworldslices.h"
#include "collide.h"
#include "newton.h"
#include "unbuilt.h"

int32_t Physics_gWallKind;

namespace {

constexpr Fix16 kTen = 10 << 16;
constexpr Fix16 kOnePercent = 655;
constexpr Fix16 kOptionFrontShare = 29491;  // 0.45
constexpr Fix16 kOptionMass = 81920;  // 1.25
constexpr Fix16 kTwoPiOver256 = 1608;
constexpr int32_t kLastTorqueIndex = kTorquePoints - 1;
constexpr int32_t kLargestRedline = 32767;  // redline x 65536 stays a 32-bit value
constexpr int32_t kLargestWholeTopSpeed = 1290;  // its cube stays a 32-bit value
constexpr Fix16 kEdgeMargin = 16384;  // 0.25
constexpr Fix16 kOverEdgeDepth = 3 << 16;
constexpr Fix16 kHardCrashSpeed = 10 << 16;
constexpr Fix16 kAlongWallBrakeSpeed = 5 << 16;

// The parameter file's fields in file order.
template <class F>
void forEachField(F &&f) {
    f(&carSpecs::driveDivisor);
    f(&carSpecs::gearCount);
    f(&carSpecs::shiftTime);
    f(&carSpecs::gearRatio);
    f(&carSpecs::gearEfficiency);
    f(&carSpecs::torqueCurve);
    f(&carSpecs::redline);
    f(&carSpecs::topSpeed);
    f(&carSpecs::driveFrontShare);
    f(&carSpecs::brakeForce);
    f(&carSpecs::brakeFrontShare);
    f(&carSpecs::byteTableA);
    f(&carSpecs::byteTableB);
    f(&carSpecs::brakeRise);
    f(&carSpecs::brakeFall);
    f(&carSpecs::wheelbase);
    f(&carSpecs::frontWeightShare);
    f(&carSpecs::steeringGain);
    f(&carSpecs::steerRate);
    f(&carSpecs::centringRate);
    f(&carSpecs::mass);
    f(&carSpecs::axleFactorGain);
    f(&carSpecs::engineBraking);
    f(&carSpecs::loadTransferCoeff);
    f(&carSpecs::slideFactor);
    f(&carSpecs::spinLimit);
    f(&carSpecs::slideRuleValue);
    f(&carSpecs::steerThreshold);
    f(&carSpecs::slideThreshold);
    f(&carSpecs::steerFalloff);
    f(&carSpecs::steerFalloffThrottle);
}

// Reads the fields in order from a source of 32-bit words and bytes.
template <class Words, class Bytes>
void readFields(carSpecs *specs, Words &&word, Bytes &&byte) {
    forEachField([&](auto member) {
        auto &field = specs->*member;
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, int32_t>) {
            field = word();
        } else if constexpr (std::is_same_v<std::remove_extent_t<std::remove_reference_t<decltype(field)>>, uint8_t>) {
            for (uint8_t &b : field)
                b = static_cast<uint8_t>(byte());
        } else {
            for (int32_t &w : field)
                w = word();
        }
    });
}

Fix16 sliceAxisDot(const Vec3 &v, const Vec3 &axis) { return Vec_Dot(v, axis); }

bool isPlayer(const carObj *car) { return car->kindFlags & kCarPlayer; }

}  // namespace

void Physics_ReadCarParams(carSpecs *specs, udffhandle *handle) {
    readFields(
        specs, [&] { return Udff_ReadInt(handle); }, [&] { return Udff_ReadByte(handle); });
}

bool Physics_ParseCarParams(const uint8_t *bytes, int32_t size, carSpecs *specs) {
    if (size < kCarParamsBytes)
        return false;
    const uint8_t *p = bytes;
    readFields(
        specs,
        [&] {
            int32_t v = loadles32(p);
            p += 4;
            return v;
        },
        [&] { return static_cast<int32_t>(*p++); });
    return true;
}

const char *Physics_CheckCarParams(const carSpecs &s) {
    if (s.driveDivisor == 0)
        return "the drive divisor is 0";
    if (s.gearCount < 3 || s.gearCount > kCarGears)
        return "the gear count is not 3..8";
    if (s.redline < 1 || s.redline > kLargestRedline)
        return "the redline is not 1..32767";
    if (s.topSpeed < kFixOne || s.topSpeed / kFixOne > kLargestWholeTopSpeed)
        return "the top speed is not 1.0..1290.0";
    if (s.mass <= 0 || fixmul(s.mass, kOptionMass) <= 0)
        return "the mass is not positive";
    if ((fixmul(s.wheelbase / 2, kTwoPiOver256) << 8) == 0)
        return "the wheelbase is too short";
    const int64_t topRpm = fixmul(s.topSpeed, s.gearRatio[s.gearCount - 1]) / kFixOne;
    if (topRpm < 0 || topRpm / 256 > kLastTorqueIndex)
        return "the top gear's engine speed at the top speed lies beyond the torque curve";
    return nullptr;
}

const char *Physics_DeriveCarSpecs(carSpecs *s, const GameSetupPlayer &record) {
    if (const char *problem = Physics_CheckCarParams(*s))
        return problem;
    const GameSetupData &setup = GameSetup_gData;
    const bool modelB = setup.simLevel == 0;
    const bool option = (setup.optionBits & 4) && record.car < kSelectableCarRows;
    const Fix16 ratioTuning = record.tuning[4];
    if (option) {
        s->driveFrontShare = kOptionFrontShare;
        s->mass = fixmul(s->mass, kOptionMass);
    }
    s->redlineScale = 65536 / s->redline;
    const Fix16 redlineFix = s->redline * kFixOne;
    for (int32_t i = 0; i < kCarGears; ++i) {
        if (modelB && ratioTuning != 0)
            s->gearRatio[i] = fixdiv(s->gearRatio[i], ratioTuning);
        s->gearInverse[i] = s->gearRatio[i] ? fixdiv(kFixOne, s->gearRatio[i]) : kOnePercent;
        s->gearDrive[i] = fixmul(fixdiv(fixdiv(s->gearRatio[i], s->driveDivisor), kTen), s->gearEfficiency[i]);
        if (option)  // doubled as the 32-bit word wraps
            s->gearDrive[i] = static_cast<Fix16>(static_cast<uint32_t>(s->gearDrive[i]) * 2u);
        const Fix16 atRedline = fixmul(s->gearInverse[i], redlineFix);
        if (i < s->gearCount && atRedline == 0)
            return "a gear's speed at the redline is 0";
        s->gearRpmFactor[i] = atRedline ? fixdiv(kFixOne, atRedline) : 0;  // 0 only in unused slots
    }
    if (modelB)
        s->steeringGain = fixmul(s->steeringGain, record.tuning[2]);
    const int32_t top = s->gearCount - 1;
    const int32_t whole = s->topSpeed / kFixOne;
    const int64_t topRpm = fixmul(s->topSpeed, s->gearRatio[top]) / kFixOne;
    if (topRpm < 0 || topRpm / 256 > kLastTorqueIndex)
        return "the top gear's engine speed at the top speed lies beyond the torque curve";
    s->dragCoefficient = fixdiv(fixmul(s->torqueCurve[topRpm / 256], s->gearDrive[top]), whole * whole * whole);
    s->yawLever = fixmul(s->wheelbase / 2, kTwoPiOver256) << 8;
    s->yawLeverInverse = fixdiv(kFixOne, s->yawLever);
    s->invMass = fixdiv(kFixOne, s->mass);
    s->maxTorque = *std::max_element(s->torqueCurve, s->torqueCurve + kTorquePoints);
    return nullptr;
}

void Physics_Reset(carObj *car) {
    car->gear = car->requestedGear = 2;
    car->velocityIncrement = car->angularIncrement = car->localVelocity = Vec3{};
    car->slideState = 0;
    car->lateralSlip = 0;
    car->frontSkid = car->rearSkid = 0;
    car->controlLockA = 0;
}

void Physics_Resync(carObj *car) {
    const Mat3 &f = car->roadFrame;
    car->localVelocity.x = Vec_Dot(car->velocity, Vec3{f[0][0], f[0][1], f[0][2]});
    car->localVelocity.z = Vec_Dot(car->velocity, Vec3{f[2][0], f[2][1], f[2][2]});
    if (GameSetup_gData.simLevel == 1 && car->specs && car->gear >= 2 && car->gear < kCarGears) {
        const carSpecs &s = *car->specs;
        car->engineSpeed = static_cast<int32_t>(
            static_cast<int64_t>(fixmul(car->localVelocity.z, s.gearRpmFactor[car->gear])) * s.redline / kFixOne);
    }
    car->lateralSlip = 0;
    car->frontSkid = car->rearSkid = 0;
    car->slideState = 0;
}

void Physics_SetWallKind(int32_t kind) { Physics_gWallKind = kind; }

Fix16 Physics_WallBounce(carObj *car, Fix16 overlap, const Mat3 &frame) {
    const Vec3 normal{frame[0][0], frame[0][1], frame[0][2]};
    const Vec3 along{frame[2][0], frame[2][1], frame[2][2]};
    car->position = Vec_Add(car->position, Vec_Scale(normal, std::abs(overlap)));
    const Fix16 into = Vec_Dot(car->velocity, normal);
    if (into >= 0)
        return 0;
    car->velocity = Vec_Sub(car->velocity, Vec_Scale(normal, into));
    const Fix16 alongSpeed = Vec_Dot(car->velocity, along);
    if (std::abs(alongSpeed) > kAlongWallBrakeSpeed) {
        const Fix16 brake = fixmul(-into / 2, Cars_Tune().wallBraking / 4);
        const Fix16 slowed = std::max(0, std::abs(alongSpeed) - brake);
        const Fix16 change = (alongSpeed > 0 ? slowed : -slowed) - alongSpeed;
        car->velocity = Vec_Add(car->velocity, Vec_Scale(along, change));
    }
    return -into;
}

void Physics_WallTorque(carObj *car, Fix16 strength, const Vec3 &n) {
    if (!isPlayer(car)) {
        Ai_EdgeResponse(car, strength, n, Physics_gWallKind);
        return;
    }
    car->impactStrength = 6 * strength;
    car->impactOther = nullptr;
    car->impactKind = Physics_gWallKind | 0x40000;
    if (strength >= (15 << 16) && car->localVelocity.z > (20 << 16))
        return;
    const Vec3 f{car->roadFrame[2][0], car->roadFrame[2][1], car->roadFrame[2][2]};
    Vec3 turn = Vec_Cross(n, f);
    if (Vec_Dot(n, f) > 0)
        turn = Vec_Scale(turn, -kFixOne);
    car->angularVelocity = Vec_Add(car->angularVelocity, turn);
}

EdgeContact Physics_EdgeTest(carObj *car) {
    EdgeContact contact{0, 0, 0};
    const int32_t slice = car->trackPos.slice;
    if (slice < 0 || slice >= BWorld_gSliceCount)
        return contact;
    const TrackSlice &s = BWorld_gSlices[slice];
    const Vec3 next = Vec_Add(car->position, Vec3{car->velocity.x / 32, car->velocity.y / 32, car->velocity.z / 32});
    const Fix16 lateral = sliceAxisDot(Vec_Sub(next, BWorld_SliceCentre(slice)), Newton_SliceRight(slice));
    car->edgeOffset = lateral;
    const Fix16 left = s.leftHalfWidth * 256 - kEdgeMargin, right = s.rightHalfWidth * 256 - kEdgeMargin;
    const int32_t leftWall = s.sideFlags >> 4, rightWall = s.sideFlags & 15;
    if (leftWall && lateral < -left)
        contact = {-1, -left - lateral, leftWall};
    else if (rightWall && lateral > right)
        contact = {1, lateral - right, rightWall};
    if (contact.side == 0)
        return contact;
    const int32_t track = GameSetup_gData.track;
    if ((track == 6 && ((slice >= 361 && slice <= 1061) || (slice >= 1161 && slice <= 1608))) ||
        (track == 7 && slice >= 1201 && slice <= 1720))
        contact.wallKind = 7;
    Physics_gWallKind = contact.wallKind;
    return contact;
}

int32_t Physics_EdgeResponse(carObj *car) {
    const EdgeContact contact = Physics_EdgeTest(car);
    if (contact.side == 0)
        return 0;
    const int32_t slice = car->trackPos.slice;
    Ffb_WallJolt(car);
    if (contact.wallKind == 6 && contact.overlap > kOverEdgeDepth) {
        car->crashRespawn = 96;
        car->smokeFlag = 1;
        car->crashSlice = slice;
        car->angularVelocity.x += 32768;
        car->angularVelocity.z += 13107;
        return 1;
    }
    if (contact.wallKind == 7 && car->horizSpeed > kHardCrashSpeed) {
        car->impactStrength = 30 << 16;
        car->impactKind = 0x40004;
        car->impactOther = nullptr;
        car->crashRespawn = 128;
        car->smokeFlag = 1;
        car->crashSlice = slice;
        car->angularVelocity.x += 98304;
        car->angularVelocity.z = static_cast<int32_t>((static_cast<uint32_t>(car->angularVelocity.z) & 0xFFFF0000u) |
                                                      ((static_cast<uint32_t>(car->angularVelocity.z) + 1) & 0xFFFFu));
        if (car->throttleControl >= 201)
            Collide_CrashTumble(car);
        return 1;
    }
    // The wall's normal points back into the road.
    const Vec3 inward = Vec_Scale(Newton_SliceRight(slice), -contact.side * kFixOne);
    if (car->clearance >= kAirborneClearance || car->normalDotUp < 58982 || car->airborneCount != 0) {
        const Fix16 edge = contact.side < 0 ? -(BWorld_gSlices[slice].leftHalfWidth * 256)
                                            : BWorld_gSlices[slice].rightHalfWidth * 256;
        const Vec3 wallPoint = Vec_Add(BWorld_SliceCentre(slice), Vec_Scale(Newton_SliceRight(slice), edge));
        Collide_Plane(car, inward, wallPoint);
        if (car->impactStrength)
            car->impactKind = contact.wallKind | (1 << 18);
        return 1;
    }
    const Vec3 along = Newton_SliceForward(slice);
    const Mat3 frame{{{inward.x, inward.y, inward.z}, {0, kFixOne, 0}, {along.x, along.y, along.z}}};
    const Fix16 strength = Physics_WallBounce(car, 2 * contact.overlap, frame);
    Physics_WallTorque(car, strength, Newton_SliceUp(slice));
    return 1;
}
