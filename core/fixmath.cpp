/*
 * Does the race's 16.16 arithmetic with integers and lookup tables. Trigonometry starts from a
 * quarter-turn sine table at 1024 steps; the finer angles add a first-order correction, and the
 * rotation matrices and Fix_Rotate2D build on that. Lengths and Fix_Normalize first shrink the
 * vector until its squares fit 32 bits, then take a table root. The projection setters share
 * projstate: one supplies the centre, the other the half sizes, and both recompute the right and
 * bottom edges, so they may be called in either order. The float helpers at the end stand apart
 * from the integer code.
 */
#include "fixmath.h"

#include <bit>
#include <cmath>

#include "fixtables.h"

// The scales stay 0 until setprojection has run; the edges and half sizes start out consistent for
// a 320 x 200 view.
ProjState projstate;

namespace {

// Wrapping 32-bit arithmetic: the race relies on sums wrapping, which signed
// arithmetic may not do in C++.
Fix16 wrapAdd(Fix16 a, Fix16 b) { return static_cast<Fix16>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
Fix16 wrapSub(Fix16 a, Fix16 b) { return static_cast<Fix16>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// The lowest value, 0x80000000, negates to itself, so wrapAbs can return a negative number for
// that one input.
Fix16 wrapNeg(Fix16 a) { return static_cast<Fix16>(0u - static_cast<uint32_t>(a)); }
Fix16 wrapAbs(Fix16 a) { return a < 0 ? wrapNeg(a) : a; }
// Unsigned, so that 0x80000000 gives 2^31 instead of staying negative; the octant and scaling code
// compare these results as unsigned.
uint32_t magnitude(Fix16 a) { return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a); }

const Mat3 kIdentity = {{{kFixOne, 0, 0}, {0, kFixOne, 0}, {0, 0, kFixOne}}};

// Weights of D, D^2 and D^3 in the re-orthonormalisation series; entry 0 is
// part of the table but not used.
constexpr int32_t kSeries[4] = {16384, -8192, 6144, -5120};

// Octant reduction shared by both arctangents: the smaller magnitude over the
// larger as an unsigned 0.32 fraction.
struct Octant {
    bool xNeg, zNeg;
    bool equal;  // |x| == |z|, including 0, 0
    bool xSmaller;  // |x| < |z|
    uint32_t ratio;  // smaller * 2^32 / larger
};

Octant octant(Fix16 x, Fix16 z) {
    Octant o{x < 0, z < 0, false, false, 0};
    const uint32_t ax = magnitude(x), az = magnitude(z);
    o.equal = ax == az;
    o.xSmaller = ax < az;
    if (!o.equal) {
        const uint32_t small = o.xSmaller ? ax : az, large = o.xSmaller ? az : ax;
        // The larger value is above the smaller, so it is not 0 and the quotient stays below 2^32.
        // Magnitudes 1 and 2 give 0x80000000, one half. The smaller is at most 2^31 - 1, so the
        // cast to int32_t keeps it positive.
        o.ratio = udiv64by32(static_cast<uint64_t>(shl64(static_cast<int32_t>(small), 32)), large);
    }
    return o;
}

// Places the octant angle t (0..quarter) into the full circle; quarter is 256
// or 16384. The equal case takes the first form of each pair.
int32_t placeOctant(const Octant &o, int32_t t, int32_t quarter) {
    // In the first form t is measured from the z axis, in the second from the x axis. With quarter
    // 256, x = 1, z = 0 has t = 0 in the second form and gives 256; x = 0, z = -1 has t = 0 in the
    // first form and gives 512.
    const bool first = o.equal || o.xSmaller;
    const int32_t half = 2 * quarter;
    if (!o.xNeg && !o.zNeg)
        return first ? t : quarter - t;
    if (!o.xNeg)
        return first ? half - t : quarter + t;
    if (!o.zNeg)
        return first ? -t : t - quarter;
    return first ? t - half : -quarter - t;
}

// Fix_Normalize and the lengths scale large vectors down so that the squares
// and their sum fit in 32 bits. A component of exactly 256.0 would square to
// 2^32 and wrap to 0, so halving continues while any component reaches 256.0;
// the sum is also kept below 2^32 where the quarter-sum test alone lets a few
// units wrap.
struct Scaled {
    Vec3 v;
    uint32_t sx, sy, sz;
    // Undoing the scaling takes one left shift per halving for a length, and two for a squared
    // length.
    int halvings;
    uint32_t sum() const { return sx + sy + sz; }
};

void halve(Vec3 &v) {
    // The shift rounds down, so -3 becomes -2 and -1 stays -1; negative components do not reach 0
    // this way.
    v.x >>= 1;
    v.y >>= 1;
    v.z >>= 1;
}

void square(Scaled &s) {
    s.sx = static_cast<uint32_t>(fixmul(s.v.x, s.v.x));
    s.sy = static_cast<uint32_t>(fixmul(s.v.y, s.v.y));
    s.sz = static_cast<uint32_t>(fixmul(s.v.z, s.v.z));
}

bool squaresTooLarge(const Scaled &s) {
    const uint32_t quarters = (s.sx >> 2) + (s.sy >> 2) + (s.sz >> 2);
    const uint64_t exact = uint64_t{s.sx} + s.sy + s.sz;
    return quarters > (1u << 30) || exact > 0xFFFFFFFFu;
}

Scaled scaleDown(const Vec3 &v) {
    constexpr uint32_t kLimit = 1u << 24;
    Scaled s{v, 0, 0, 0, 0};
    // A component of 1000.0 takes two halvings, to 250.0. The comparison is on magnitudes, so the
    // lowest negative value is reduced as well.
    while (magnitude(s.v.x) >= kLimit || magnitude(s.v.y) >= kLimit || magnitude(s.v.z) >= kLimit) {
        halve(s.v);
        ++s.halvings;
    }
    square(s);
    // One halving is enough here: components are already below 256.0, so after it each square is
    // at most 2^30 and three of them fit in 32 bits. The squares must be taken again from the
    // halved vector.
    while (squaresTooLarge(s)) {
        halve(s.v);
        ++s.halvings;
        square(s);
    }
    return s;
}

Fix16 quarterOf(Fix16 v) { return v >> 2; }

// The larger value plus a quarter of the smaller: 4.0 and 3.0 give 4.75, where the exact length is
// 5.0.
Fix16 approxPair(Fix16 a, Fix16 b) { return a > b ? wrapAdd(a, quarterOf(b)) : wrapAdd(b, quarterOf(a)); }

}  // namespace

// --- Square root --------------------------------------------------------------

Fix16 Fix_Sqrt(uint32_t s) {
    // Zero has no highest set bit; k would be -1 and index before the tables.
    if (s == 0)
        return 0;
    const int k = std::bit_width(s) - 1;
    // The root is approximated by a straight line per power of two, slope times s plus an offset.
    // The product needs 64 bits before its 16 fraction bits are dropped.
    const uint64_t p = uint64_t{s} * Fix_gSqrtSlope[k];
    return static_cast<Fix16>(static_cast<uint32_t>(p >> 16) + Fix_gSqrtOffset[k]);
}

int32_t Fix_gReciprocals[1024];

void initreciprocals() {
    // Entry 1 doubles as the filled mark, since filling sets it to 2^30 + 1. Entry 3 becomes
    // 357913942.
    if (Fix_gReciprocals[1])
        return;
    for (int32_t n = 1; n < 1024; ++n)
        Fix_gReciprocals[n] = (1 << 30) / n + 1;
}

// --- Trigonometry ---------------------------------------------------------------

void fixsincos1024(Angle1024 a, Fix16 *sin, Fix16 *cos) {
    // The shift and masks bring negative angles into the circle: -256 gives quadrant 3 and i = 0,
    // so the sine is -1.0 and the cosine 0. The cosine reads the table backwards at 256 - i, which
    // reaches 256 and needs the 257th entry.
    const int q = (a >> 8) & 3;
    const int i = a & 255;
    const Fix16 ti = Fix_gQuarterSine[i], tj = Fix_gQuarterSine[256 - i];
    switch (q) {
    case 0:
        *sin = ti;
        *cos = tj;
        break;
    case 1:
        *sin = tj;
        *cos = -ti;
        break;
    case 2:
        *sin = -ti;
        *cos = -tj;
        break;
    default:
        *sin = -tj;
        *cos = ti;
        break;
    }
}

namespace {

// The coarse angle's sine and cosine and the leftover angle in radians << 23.
struct SineStep {
    Fix16 s, c;
    int32_t delta;
};

SineStep sineStep(Angle16 a) {
    SineStep st{};
    fixsincos1024(a >> 6, &st.s, &st.c);
    // The low 6 bits are what the 1024-step angle leaves over. A leftover of 32 gives 25735, about
    // 0.00307 radians in units of 2^-23. It is not negative even for negative angles, because a >>
    // 6 rounds down.
    st.delta = ((a & 63) * 411774) >> 9;
    return st;
}

}  // namespace

Fix16 fixsin(Angle16 a) {
    const SineStep st = sineStep(a);
    // Uses sin(a + d) = sin a + d cos a for a small d. Dropping two bits of the cosine first keeps
    // the product in 32 bits (16384 * 50667 at most); the final shift is therefore 21 rather than
    // 23.
    return st.s + (((st.c >> 2) * st.delta) >> 21);
}

Fix16 fixcos(Angle16 a) {
    const SineStep st = sineStep(a);
    // The sine is negated before the shifts, which round down, while fixsincos subtracts after
    // them. The two cosines can differ in the last bit, so swapping one for the other changes
    // results.
    return st.c + ((((-st.s) >> 2) * st.delta) >> 21);
}

void fixsincos(Angle16 a, Fix16 *sin, Fix16 *cos) {
    const SineStep st = sineStep(a);
    *sin = st.s + (((st.c >> 2) * st.delta) >> 21);
    *cos = st.c - (((st.s >> 2) * st.delta) >> 21);
}

uint32_t udiv64by32(uint64_t n, uint32_t d) { return static_cast<uint32_t>(n / d); }

int64_t shl64(int32_t v, int shift) { return static_cast<int64_t>(static_cast<uint64_t>(int64_t{v}) << shift); }

Angle1024 fixatan2(Fix16 x, Fix16 z) {
    const Octant o = octant(x, z);
    int32_t t = 128;
    // The top 8 bits of the ratio, rounded by the next bit, pick the entry; a ratio near 1 rounds
    // up to entry 256. Equal magnitudes leave the ratio at 0 and must keep the preset eighth of a
    // turn.
    if (!o.equal)
        t = Fix_gAtanCoarse[(o.ratio >> 24) + ((o.ratio >> 23) & 1)];
    return placeOctant(o, t, 256);
}

Angle16 fixatan2fine(Fix16 x, Fix16 z) {
    const Octant o = octant(x, z);
    int32_t t = 8192;
    if (!o.equal) {
        // The top 8 bits choose an entry and the next 16 the position between it and its
        // neighbour: ratio 0x80800000 lies halfway between entries 128 and 129.
        const uint32_t i = o.ratio >> 24, r = (o.ratio >> 8) & 65535;
        const int32_t f0 = Fix_gAtanFine[i], f1 = Fix_gAtanFine[i + 1];
        t = f0 + (((f1 - f0) * static_cast<int32_t>(r)) >> 16);
    }
    return placeOctant(o, t, 16384);
}

Angle1024 fixasin(Fix16 v) {
    const uint32_t b = magnitude(v);
    const uint32_t i = b >> 7;
    int32_t angle;
    // Table entries are 128 units apart. Up to 64000 the nearest one will do; nearer to 1.0 the
    // arcsine climbs steeply, so the value is interpolated. Input beyond 1.0 counts as a quarter
    // turn.
    if (b <= 64000) {
        angle = Fix_gAsin[i + ((b >> 6) & 1)];
    } else if (b >= 65536) {
        angle = 256;
    } else {
        const int32_t lo = Fix_gAsin[i];
        // A quarter turn, 256, does not fit the table's bytes, so the end point after entry 511 is
        // supplied here.
        const int32_t hi = i == 511 ? 256 : Fix_gAsin[i + 1];
        angle = lo + (((hi - lo) * static_cast<int32_t>(b & 127)) >> 7);
    }
    return v < 0 ? -angle : angle;
}

Angle1024 fixacos(Fix16 v) { return 256 - fixasin(v); }

// --- Matrices -------------------------------------------------------------------

void Fix_MatIdentity(Mat3 &m) { m = kIdentity; }

void transpose3(const Mat3 &src, Mat3 &dst) {
    const Mat3 t = src;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dst[i][j] = t[j][i];
}

void rotatex(Mat3 &m, Angle16 a) {
    Fix16 s, c;
    fixsincos(a, &s, &c);
    m = {{{kFixOne, 0, 0}, {0, c, s}, {0, -s, c}}};
}

void rotatey(Mat3 &m, Angle16 a) {
    Fix16 s, c;
    fixsincos(a, &s, &c);
    // A quarter turn carries the forward row to +x, the same sense in which fixatan2fine measures
    // its angle.
    m = {{{c, 0, -s}, {0, kFixOne, 0}, {s, 0, c}}};
}

void rotatez(Mat3 &m, Angle16 a) {
    Fix16 s, c;
    fixsincos(a, &s, &c);
    m = {{{c, s, 0}, {-s, c, 0}, {0, 0, kFixOne}}};
}

void matmul3(const Mat3 &a, const Mat3 &b, Mat3 &out) {
    // Results collect in a temporary because orthonormalize3 passes the same matrix as input and
    // output.
    Mat3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Fix16 sum = 0;
            for (int k = 0; k < 3; ++k)
                sum = wrapAdd(sum, fixmul(a[i][k], b[k][j]));
            t[i][j] = sum;
        }
    out = t;
}

void mulvecmat3(const Vec3 &v, const Mat3 &m, Vec3 &out) {
    Vec3 t;
    for (int j = 0; j < 3; ++j) {
        // The exact products are summed in 64 bits and cut once, unlike matmul3, which rounds
        // each. Three products of 0x8000 give 1 here but 3 there, so the two are not
        // interchangeable bit for bit. Unsigned addition lets the sum wrap.
        uint64_t sum = 0;
        for (int k = 0; k < 3; ++k)
            sum += static_cast<uint64_t>(int64_t{v[k]} * m[k][j]);
        t[j] = static_cast<Fix16>(static_cast<uint32_t>(sum >> 16));
    }
    out = t;
}

Mat3 &matadd3(const Mat3 &a, const Mat3 &b, Mat3 &out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = wrapAdd(a[i][j], b[i][j]);
    return out;
}

Mat3 &matsub3(const Mat3 &a, const Mat3 &b, Mat3 &out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = wrapSub(a[i][j], b[i][j]);
    return out;
}

Mat3 &matscale3(const Mat3 &a, Fix16 s, Mat3 &out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = fixmul(a[i][j], s);
    return out;
}

// Each pass multiplies M by a truncated series of (M^T M)^(-1/2) around the
// identity: S = I + c1 D + c2 D^2 + c3 D^3 with D = M^T M - I.
void orthonormalize3(Mat3 &m) {
    // matscale3 takes the weights as 16.16, so they act as -1/8, 3/32 and -5/64. A pass thus
    // removes about a quarter of a small error: a squared row length of 1.04 comes out near 1.03.
    for (int pass = 0; pass < 4; ++pass) {
        Mat3 d, power, term, s = kIdentity;
        transpose3(m, d);
        matmul3(d, m, d);
        matsub3(d, kIdentity, d);
        power = d;
        for (int k = 1; k <= 3; ++k) {
            if (k > 1)
                matmul3(power, d, power);
            matadd3(s, matscale3(power, kSeries[k], term), s);
        }
        matmul3(m, s, m);
    }
}

// --- Vectors and angles ------------------------------------------------------

Angle1024 Fix_AngleDiff(Angle1024 a, Angle1024 b) {
    // 500 and -500 differ by 1000, which becomes -24, the short way across the half-turn seam.
    const int32_t d = a - b;
    if ((a < 0) != (b < 0) && (d > 512 || d < -512))
        return a >= 0 ? d - 1024 : d + 1024;
    return d;
}

Fix16 Fix_NormalizeSmall(Vec3 &v) {
    const Fix16 s = wrapAdd(wrapAdd(fixmul(v.x, v.x), fixmul(v.y, v.y)), fixmul(v.z, v.z));
    const Fix16 len = Fix_Sqrt(static_cast<uint32_t>(s));
    if (len != 0) {
        // One reciprocal and three rounded products, cheaper but less exact than the three
        // divisions in Fix_Normalize. A zero length skips this, as the division would fail.
        const Fix16 r = fixdiv(kFixOne, len);
        v.x = fixmul(v.x, r);
        v.y = fixmul(v.y, r);
        v.z = fixmul(v.z, r);
    }
    return v.z;
}

void Fix_Normalize(Vec3 &v) {
    const Scaled s = scaleDown(v);
    const Fix16 len = Fix_Sqrt(s.sum());
    if (len == 0)
        return;
    // Scaled components over the scaled length, so the halvings cancel: (300, 400, 0) is divided
    // as (150, 200, 0) by about 250, giving roughly (0.6, 0.8, 0).
    v.x = fixdiv(s.v.x, len);
    v.y = fixdiv(s.v.y, len);
    v.z = fixdiv(s.v.z, len);
}

Fix16 Fix_LengthSquared(const Vec3 &v) {
    const Scaled s = scaleDown(v);
    // The low 32 bits are kept. A length of 181.0 still gives a positive Fix16; a length of 300.0
    // squares to 90000.0 and wraps to 24464.0.
    return static_cast<Fix16>(static_cast<uint32_t>(uint64_t{s.sum()} << (2 * s.halvings)));
}

Fix16 Fix_Length(const Vec3 &v) {
    const Scaled s = scaleDown(v);
    const uint32_t root = static_cast<uint32_t>(Fix_Sqrt(s.sum()));
    return static_cast<Fix16>(static_cast<uint32_t>(uint64_t{root} << s.halvings));
}

void Fix_ClampUnit(Vec3 &v) {
    for (int i = 0; i < 3; ++i) {
        if (v[i] > kFixOne)
            v[i] = kFixOne;
        if (v[i] < -kFixOne)
            v[i] = -kFixOne;
    }
}

void Fix_Rotate2D(Fix16 x, Fix16 z, int32_t angle, Fix16 *x2, Fix16 *z2) {
    // Division truncates towards zero, so angles from -255 to 255 do not rotate at all. A positive
    // angle turns +x towards +z, the opposite sense to rotatey.
    const Angle16 a = angle / 256;
    const Fix16 s = fixsin(a), c = fixcos(a);
    *x2 = wrapSub(fixmul(x, c), fixmul(z, s));
    *z2 = wrapAdd(fixmul(x, s), fixmul(z, c));
}

namespace {

// Shift rows of the fast 2-D length, by where the smaller value lies against
// the larger: each adds the smaller shifted right by these amounts.
constexpr int kShiftsQuarter[] = {4, 6, 7, 9, 14, 15, 16};
// Added up, the four rows multiply the smaller value by about 0.088, 0.186, 0.287 and 0.374.
constexpr int kShiftsHalf[] = {3, 5, 6, 7, 8, 9, 12, 13, 14, 16};
constexpr int kShiftsThreeQuarters[] = {2, 5, 8, 10, 11, 12, 13};
constexpr int kShiftsRest[] = {2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};

template <size_t N>
Fix16 addShifted(Fix16 sum, Fix16 m, const int (&shifts)[N]) {
    // Each shifted term loses its own low bits, so one multiplication by the summed factor would
    // not give the same result.
    for (int s : shifts)
        sum = wrapAdd(sum, m >> s);
    return sum;
}

}  // namespace

// For 4.0 and 3.0 the smaller is not below three quarters of the larger, so the last row applies:
// about 4 + 3 * 0.374 = 5.12.
Fix16 Fix_FastLength2D(Fix16 a, Fix16 b) {
    const Fix16 big = a > b ? a : b, m = a > b ? b : a;
    if (m < (big >> 2))
        return addShifted(big, m, kShiftsQuarter);
    if (m < (big >> 1))
        return addShifted(big, m, kShiftsHalf);
    if (m < (big >> 1) + (big >> 2))
        return addShifted(big, m, kShiftsThreeQuarters);
    return addShifted(big, m, kShiftsRest);
}

Fix16 Fix_ApproxDistance3D(const Vec3 &p, const Vec3 &q) {
    const Fix16 dx = wrapAbs(wrapSub(p.x, q.x));
    const Fix16 dy = wrapAbs(wrapSub(p.y, q.y));
    const Fix16 dz = wrapAbs(wrapSub(p.z, q.z));
    // The order of pairing matters: x and y are combined first, and that result is then weighed
    // against z.
    return approxPair(approxPair(dx, dy), dz);
}

Fix16 Fix_ApproxDistanceXZ(const Vec3 &p, const Vec3 &q) {
    return approxPair(wrapAbs(wrapSub(p.x, q.x)), wrapAbs(wrapSub(p.z, q.z)));
}

// --- Quaternions ----------------------------------------------------------------

void Quat_ToMatrix(const Quat16 &q, Mat3 &m) {
    // 32-bit products that wrap as the original's did; 2^28 is 1.0 squared.
    auto twice = [](int32_t a, int32_t b) { return 2u * static_cast<uint32_t>(a * b); };
    const uint32_t one = 1u << 28;
    const int32_t a = q.x, b = q.y, c = q.z, d = q.w;
    // Takes 2^28 down to 2^16, the 16.16 value of 1.0. The quaternion (0, 0, 0, 16384) gives the
    // identity matrix.
    auto row = [](uint32_t v) { return static_cast<int32_t>(v) >> 12; };
    m[0][0] = row(one - twice(b, b) - twice(c, c));
    m[0][1] = row(twice(a, b) + twice(c, d));
    m[0][2] = row(twice(a, c) - twice(b, d));
    m[1][0] = row(twice(a, b) - twice(c, d));
    m[1][1] = row(one - twice(a, a) - twice(c, c));
    m[1][2] = row(twice(a, d) + twice(b, c));
    m[2][0] = row(twice(a, c) + twice(b, d));
    m[2][1] = row(twice(b, c) - twice(a, d));
    m[2][2] = row(one - twice(a, a) - twice(b, b));
}

void Quat_LerpPose(const Quat16 &qa, const Quat16 &qb, const Vec3 &pa, const Vec3 &pb, Fix16 t, Quat16 &qOut,
                   Vec3 &pOut) {
    // The two weights sum to 1.0, so t = 0 returns the first pose and t = 1.0 the second, exactly.
    const Fix16 u = kFixOne - t;
    for (int i = 0; i < 4; ++i)
        qOut[i] = static_cast<int16_t>(wrapAdd(fixmul(qa[i], u), fixmul(qb[i], t)));
    for (int j = 0; j < 3; ++j)
        pOut[j] = wrapAdd(fixmul(pa[j], u), fixmul(pb[j], t));
}

// --- Projection -----------------------------------------------------------------

void setviewcentre(int32_t cx, int32_t cy) {
    projstate.centrex = cx;
    projstate.centrey = cy;
    projstate.rightx = cx + projstate.halfwidth;
    projstate.bottomy = cy + projstate.halfheight;
}

void setfieldofview(int32_t hdeg, int32_t vdeg, int32_t width, int32_t height) {
    // Whole steps, truncated: 60 degrees becomes 170. A vertical angle of 0 stays 0 and selects
    // the aspect rule in setprojection.
    setprojection(hdeg * 1024 / 360, vdeg * 1024 / 360, width, height);
}

void setprojection(Angle1024 h, Angle1024 v, int32_t width, int32_t height) {
    ProjState &p = projstate;
    p.halfwidth = width >> 1;
    p.halfheight = height >> 1;
    p.rightx = p.centrex + p.halfwidth;
    p.bottomy = p.centrey + p.halfheight;
    Fix16 s, c;
    fixsincos1024(h, &s, &c);
    // Half width times cosine over sine, so h is the angle from the view axis to the screen edge,
    // half the full view. With width 320 and h = 128 sine and cosine are equal and the scale is
    // 160.
    p.scalex = static_cast<int32_t>(static_cast<uint32_t>(p.halfwidth) * static_cast<uint32_t>(c)) / s;
    if (v != 0) {
        fixsincos1024(v, &s, &c);
        p.scaley = wrapNeg(static_cast<int32_t>(static_cast<uint32_t>(p.halfheight) * static_cast<uint32_t>(c))) / s;
    } else {
        p.scaley = wrapNeg(fixmul(p.scalex, p.aspect));
    }
}

// --- Float helpers --------------------------------------------------------------

float veclengthf(const Vec3f &v) {
    const long double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float costurns(float x) {
    constexpr double kTurn = 6.283184714;  // slightly below 2 pi, as the game has it
    return static_cast<float>(std::cos(static_cast<long double>(x) * kTurn));
}

void mulvecsmatf(int32_t n, const Vec3f *in, const Mat3f &m, Vec3f *out) {
    for (int32_t k = 0; k < n; ++k) {
        // Copied first, so that out may be the same array as in.
        const Vec3f v = in[k];
        out[k] = {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
    }
}
