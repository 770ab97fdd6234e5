// Fixed-point mathematics: 16.16 numbers, table-driven trigonometry and square
// root, 3x3 matrices, vector helpers, orientation quaternions and the
// projection record of the 3D views. Every integer result is bit-exact on
// every machine: replays and linked play recompute the race from the inputs.
#pragma once
#include <cstdint>

// Signed 16.16 fixed point, 1.0 = 0x10000. Sums and differences wrap.
using Fix16 = int32_t;
// A 16.16 constant written as a decimal, rounded to nearest.
constexpr Fix16 fixconst(double v) { return static_cast<Fix16>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
// 1024 steps to the turn; functions use the low 10 bits.
using Angle1024 = int32_t;
// 65536 steps to the turn; functions use the low 16 bits.
using Angle16 = int32_t;

inline constexpr Fix16 kFixOne = 0x10000;

struct Vec3 {
    Fix16 x, y, z;
    Fix16 &operator[](int i) { return this->*kAxes[i]; }
    const Fix16 &operator[](int i) const { return this->*kAxes[i]; }

private:
    static constexpr Fix16 Vec3::*kAxes[3] = {&Vec3::x, &Vec3::y, &Vec3::z};
};
static_assert(sizeof(Vec3) == 12);

// Row-major; vectors are row vectors multiplied on the left (v x M), so row i
// of an orientation is where the body's i-th axis (right, up, forward) points.
struct Mat3 {
    Fix16 m[3][3];
    Fix16 *operator[](int row) { return m[row]; }
    const Fix16 *operator[](int row) const { return m[row]; }
};
static_assert(sizeof(Mat3) == 36);

// Orientation quaternion, vector part first; 1.0 = 16384.
struct Quat16 {
    int16_t x, y, z, w;
    int16_t &operator[](int i) { return this->*kParts[i]; }
    const int16_t &operator[](int i) const { return this->*kParts[i]; }

private:
    static constexpr int16_t Quat16::*kParts[4] = {&Quat16::x, &Quat16::y, &Quat16::z, &Quat16::w};
};
static_assert(sizeof(Quat16) == 8);

// Float vector and row-major matrix of the sky, horizon and weather drawing.
struct Vec3f {
    float x, y, z;
};
struct Mat3f {
    float m[3][3];
};

// --- Products, quotients, square root -------------------------------------

// Rounded 16.16 product: bits 16..47 of the 64-bit product plus its bit 15.
inline Fix16 fixmul(Fix16 a, Fix16 b) {
    const int64_t p = int64_t{a} * b;
    return static_cast<Fix16>(static_cast<uint32_t>(p >> 16) + static_cast<uint32_t>((p >> 15) & 1));
}

// 16.16 quotient truncated towards zero; b must not be 0. The whole part
// (a / b) << 16 plus the fraction (a mod b) * 65536 / b, both truncated, is
// trunc(a * 65536 / b): the two parts share their sign, so one 64-bit
// division gives the same bits.
inline Fix16 fixdiv(Fix16 a, Fix16 b) { return static_cast<Fix16>(static_cast<uint32_t>(int64_t{a} * 65536 / b)); }

// Square root of an unsigned 16.16 value, from the slope and offset tables
// chosen by the highest set bit (no iteration; error below 0.85 %).
Fix16 Fix_Sqrt(uint32_t s);

// 2^30 / n + 1 for n = 1..1023, entry 0 = 0; filled by `initreciprocals`.
extern int32_t Fix_gReciprocals[1024];
// Fills the reciprocal table once.
void initreciprocals();

// --- Trigonometry ----------------------------------------------------------

void fixsincos1024(Angle1024 a, Fix16 *sin, Fix16 *cos);
Fix16 fixsin(Angle16 a);
Fix16 fixcos(Angle16 a);
void fixsincos(Angle16 a, Fix16 *sin, Fix16 *cos);
// Angle from +z towards +x, -512..512.
Angle1024 fixatan2(Fix16 x, Fix16 z);
// The same as an Angle16, -32768..32768.
Angle16 fixatan2fine(Fix16 x, Fix16 z);
// 32 quotient bits of n / d; the high word of n must be below d.
uint32_t udiv64by32(uint64_t n, uint32_t d);
// A sign-extended 32-bit value shifted left by 0..63.
int64_t shl64(int32_t v, int shift);
// -256..256.
Angle1024 fixasin(Fix16 v);
// 0..512.
Angle1024 fixacos(Fix16 v);

// --- Matrices ---------------------------------------------------------------

void Fix_MatIdentity(Mat3 &m);
// dst may be src.
void transpose3(const Mat3 &src, Mat3 &dst);
void rotatex(Mat3 &m, Angle16 a);
void rotatey(Mat3 &m, Angle16 a);
void rotatez(Mat3 &m, Angle16 a);
// out = a x b, each product rounded; out may be a or b.
void matmul3(const Mat3 &a, const Mat3 &b, Mat3 &out);
// out = v x m, one truncation of the exact sum per component.
void mulvecmat3(const Vec3 &v, const Mat3 &m, Vec3 &out);
Mat3 &matadd3(const Mat3 &a, const Mat3 &b, Mat3 &out);
Mat3 &matsub3(const Mat3 &a, const Mat3 &b, Mat3 &out);
Mat3 &matscale3(const Mat3 &a, Fix16 s, Mat3 &out);
// Pulls a drifting rotation back towards an orthonormal one.
void orthonormalize3(Mat3 &m);

// --- Vectors and angles -----------------------------------------------------

// a - b for angles in -512..512, taken the short way round when they differ
// in sign by more than half a turn.
Angle1024 Fix_AngleDiff(Angle1024 a, Angle1024 b);
// In place, for vectors shorter than 181.0; returns the new z.
Fix16 Fix_NormalizeSmall(Vec3 &v);
// In place, any length; a zero vector stays unchanged.
void Fix_Normalize(Vec3 &v);
Fix16 Fix_LengthSquared(const Vec3 &v);
Fix16 Fix_Length(const Vec3 &v);
// Each component to -1.0..+1.0.
void Fix_ClampUnit(Vec3 &v);
// Rotates (x, z) by an angle of 2^24 steps to the turn.
void Fix_Rotate2D(Fix16 x, Fix16 z, int32_t angle, Fix16 *x2, Fix16 *z2);
// Approximate sqrt(a^2 + b^2) of non-negative a, b, without multiplying.
Fix16 Fix_FastLength2D(Fix16 a, Fix16 b);
Fix16 Fix_ApproxDistance3D(const Vec3 &p, const Vec3 &q);
Fix16 Fix_ApproxDistanceXZ(const Vec3 &p, const Vec3 &q);

// --- Quaternions ------------------------------------------------------------

void Quat_ToMatrix(const Quat16 &q, Mat3 &m);
// Blends two poses by t in 0..1.0; the quaternion is not renormalised.
void Quat_LerpPose(const Quat16 &qa, const Quat16 &qb, const Vec3 &pa, const Vec3 &pb, Fix16 t, Quat16 &qOut,
                   Vec3 &pOut);

// --- Projection -------------------------------------------------------------

struct ProjState {
    int32_t halfwidth = 160;
    int32_t halfheight = 100;
    int32_t centrex = 0;
    int32_t centrey = 0;
    int32_t rightx = 160;  // centrex + halfwidth
    int32_t bottomy = 100;  // centrey + halfheight
    int32_t scalex = 0;  // screen units per unit of depth
    int32_t scaley = 0;  // negative: screen y grows downwards
    Fix16 aspect = kFixOne;  // read only
};
extern ProjState projstate;

void setviewcentre(int32_t cx, int32_t cy);
// Whole degrees; calls setprojection.
void setfieldofview(int32_t hdeg, int32_t vdeg, int32_t width, int32_t height);
// Angles in 1024ths of a turn whose table sine is not 0 (1..255).
void setprojection(Angle1024 h, Angle1024 v, int32_t width, int32_t height);

// --- Float helpers (sky, horizon, precipitation only) -----------------------

float veclengthf(const Vec3f &v);
// cos of x turns.
float costurns(float x);
// out[k] = in[k] x m for k < n.
void mulvecsmatf(int32_t n, const Vec3f *in, const Mat3f &m, Vec3f *out);
