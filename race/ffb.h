// Force feedback: one force-feedback joystick feels the local player's car.
// A rumble follows the speed and the road surface, a centring spring the
// body lean and grip, and short jolts mark landings, gear changes, walls,
// scrapes, knocked objects and other cars. Three effects made once through
// the input library drive it; the race task runs in "Sc32". The front end's
// strength slider previews the rumble. Everything is a no-op until Ffb_Init
// finds a force-feedback joystick. Force feedback only reads the race: it
// never changes the simulation.
#pragma once

#include <cstdint>

#include "core/core.h"

struct carObj;
struct ScheduleEntry;

// The force-feedback joystick mask of the last reset; non-zero = available.
extern uint32_t Ffb_gAvailable;
extern int32_t Ffb_gActive;  // race force feedback running
extern carObj *Ffb_gCar;  // the car that is felt
extern int32_t Ffb_gSurface;  // surface under the car at the last rumble update
extern Fix16 Ffb_gHalfWidth;  // a quarter of the car's half-width
extern int32_t Ffb_gSpeedShift;  // shifts the spring's speed term
extern int32_t Ffb_gInAir;  // no road contact at the last task run
extern int32_t Ffb_gFalling;  // the car's clearance was negative
extern int32_t Ffb_gRumbleOn, Ffb_gRumbleFreq, Ffb_gRumbleMag;
extern int32_t Ffb_gRumbleStop;  // task runs until the reverse buzz stops
extern int16_t Ffb_gSpringOn;
extern int32_t Ffb_gSpringCoef;  // smoothed, -100..100
extern int32_t Ffb_gSpringOffset;  // smoothed, -10000..10000
extern int32_t Ffb_gJoltNext;  // tick before which no new jolt starts
extern int32_t Ffb_gLastGear;  // 100 before the first gear event
extern int32_t Ffb_gTaskCount;  // task runs to the next spring update
extern int16_t Ffb_gVendorDevice;  // joystick 0's name holds "Microsoft"
// The three effects' input-library slots (-1 before Ffb_Init made them).
extern int32_t Ffb_gJoltEffect, Ffb_gRumbleEffect, Ffb_gSpringEffect;

inline constexpr int32_t kFfbAvailable = 2;

// 2 when force feedback is available (at once when it already was), else 0.
int32_t Ffb_Init();
// Arms force feedback for the local player's car and schedules its task.
void Ffb_RaceStart();
void Ffb_RaceTask(carObj *car);
void Ffb_StopRaceEffects();
// |forward speed| (planar speed when the player has no car) x 2.24, whole.
int32_t Ffb_SpeedUnits(const carObj *car);
void Ffb_Rumble(carObj *car);
void Ffb_Spring(carObj *car);
// A jolt: duration in ms, direction in degrees, magnitude 0..10000; none
// while the last one still runs.
void Ffb_Jolt(int32_t direction, int32_t duration, int32_t magnitude);

// 1 when jolts of this car are felt; while a held replay is shown the
// rumble and spring stop instead (0).
int32_t Ffb_CarFelt(carObj *car);
void Ffb_GearChange(carObj *car);
void Ffb_ScrapeJolt(carObj *car, int32_t magnitude);
// side: +1 a wall on the road's right, -1 on its left, 0 straight ahead.
void Ffb_WallJolt(carObj *car, int32_t side);
void Ffb_CarHitJolt(carObj *car, carObj *other, Fix16 impulse);
// flag: the knock's result; side: where the object lies across the car
// (positive: right).
void Ffb_ObjectJolt(carObj *car, int32_t flag, int32_t side);

void Ffb_ActuatorsOff();
void Ffb_ActuatorsOn();
void Ffb_Continue();
void Ffb_Pause();
// Restart and quit: rumble and spring stopped, continue, actuators off.
void Ffb_EndRaceEffects();
void Ffb_SetGain(int32_t gain);
// The strength slider's preview.
void Ffb_StartTestEffect();
void Ffb_SetTestGain(int32_t gain);
void Ffb_StopTestEffect();
void Ffb_Shutdown();
