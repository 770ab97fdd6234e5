/*
 * Checks the fixed-point maths bit for bit: lookup tables first, then the arithmetic,
 * trigonometry, matrices, vectors, quaternions and projection that work in the same number
 * formats. Most tests walk a table of inputs with exact expected integers, because rounding
 * direction and 32-bit wrapping are part of the contract. Others compare with a floating-point
 * formula or a second way of computing the result. The projection tests change the global
 * projstate, which their fixture saves and puts back.
 */
#include "core/core.h"
#include "core/fixtables.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

// Converts to 16.16 fixed point, dropping what is below 1/65536: F(1.5) is 98304. The argument
// must stay within -32768 and just under 32768 to fit the integer.
constexpr Fix16 F(double v) { return static_cast<Fix16>(v * 65536.0); }
// The one int32_t value whose negation does not fit, so it turns up wherever a function may take
// an absolute value.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

void expectVec(const Vec3 &v, Fix16 x, Fix16 y, Fix16 z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

void expectMat(const Mat3 &m, const Mat3 &want) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m[i][j], want[i][j]) << "element " << i << "," << j;
}

const Mat3 kI = {{{kFixOne, 0, 0}, {0, kFixOne, 0}, {0, 0, kFixOne}}};

// --- Tables -------------------------------------------------------------------

TEST(FixTables, QuarterSineIsTheFloorRuleWithItsFourExceptions) {
    // Entry i is the sine of i/256 of a quarter turn, rounded down. Four entries are one lower
    // than that rule gives and are pinned as literals after the loop; recomputing the table from
    // the formula alone would change them.
    for (int i = 0; i < 256; ++i) {
        int32_t want = static_cast<int32_t>(std::floor(65536.0 * std::sin(i * M_PI / 512.0)));
        if (i == 105 || i == 142 || i == 144 || i == 222)
            --want;
        EXPECT_EQ(Fix_gQuarterSine[i], want) << i;
    }
    EXPECT_EQ(Fix_gQuarterSine[105], 39361);
    EXPECT_EQ(Fix_gQuarterSine[142], 50145);
    EXPECT_EQ(Fix_gQuarterSine[144], 50659);
    EXPECT_EQ(Fix_gQuarterSine[222], 64114);
    // The end entry is a full 1.0, which does not fit an unsigned 16-bit element.
    EXPECT_EQ(Fix_gQuarterSine[256], 65536);
}

TEST(FixTables, ArcTablesAreRounded) {
    // Both tables hold atan(i / 256), in units of 1024 to the turn for the coarse one and 65536
    // for the fine one. An eighth of a turn, at i = 256, is therefore 128 and 8192.
    for (int i = 0; i <= 256; ++i) {
        EXPECT_EQ(Fix_gAtanCoarse[i], std::lround(std::atan(i / 256.0) * 512.0 / M_PI)) << i;
        EXPECT_EQ(Fix_gAtanFine[i], std::lround(std::atan(i / 256.0) * 32768.0 / M_PI)) << i;
    }
    EXPECT_EQ(Fix_gAtanCoarse[256], 128);
    EXPECT_EQ(Fix_gAtanFine[256], 8192);
    // This extra entry repeats the last one, so a step from entry 256 to its neighbour adds
    // nothing.
    EXPECT_EQ(Fix_gAtanFine[257], 8192);
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(Fix_gAsin[i], std::lround(std::asin(i / 512.0) * 512.0 / M_PI)) << i;
    // The table stops short of asin(1) = 256, so results between 246 and 256 cannot be read from
    // it directly.
    EXPECT_EQ(Fix_gAsin[511], 246);
}

TEST(FixTables, SquareRootSlopes) {
    // Entry i is the slope of a straight line over inputs from 2^i to 2^(i+1), scaled by 65536. It
    // halves every two entries: eight halvings take 6949350 at entry 0 to 27146 at entry 16.
    for (int i = 0; i <= 32; ++i)
        EXPECT_EQ(Fix_gSqrtSlope[i], std::llround(256.0 * (std::sqrt(2.0) - 1.0) * std::pow(2.0, 16.0 - i / 2.0))) << i;
    EXPECT_EQ(Fix_gSqrtSlope[0], 6949350u);
    EXPECT_EQ(Fix_gSqrtSlope[16], 27146u);
    EXPECT_EQ(Fix_gSqrtOffset[0], 152u);
    EXPECT_EQ(Fix_gSqrtOffset[31], 7047816u);
}

// --- Products, quotients, square root -------------------------------------

struct Binary {
    // Raw integers, so values built with F() and single units of 1/65536 can share a table.
    int32_t a, b, want;
};

TEST(FixArithmetic, FixmulRoundsHalvesUpwardsAndWraps) {
    // The full product gets 0x8000 added and is shifted down by 16, keeping the low 32 bits. For
    // -3 * 0x8000 that is -98304 + 32768 = -65536, giving -1.
    const Binary cases[] = {
        {F(1.5), F(1.5), F(2.25)},
        {1, 0x8000, 1},  // +0.5 ulp -> up
        {-1, 0x8000, 0},  // -0.5 ulp -> up, towards zero
        {-1, 0x7FFF, 0},  // just above -0.5
        {-1, 0x8001, -1},  // just below -0.5
        {-3, 0x8000, -1},  // -1.5 -> -1
        {3, 0x8000, 2},  // +1.5 -> 2
        {F(-2.0), F(3.25), F(-6.5)},
        {kMax, F(2.0), -2},  // bits 16..47 wrap
        {kMin, kMin, 0},
    };
    for (const Binary &c : cases)
        EXPECT_EQ(fixmul(c.a, c.b), c.want) << c.a << " * " << c.b;
}

TEST(FixArithmetic, FixdivTruncatesTowardsZero) {
    // The dividend is scaled by 65536 before dividing: 7 / -2 is 458752 / -2 = -229376. For kMin /
    // -1 the wide quotient is 2^47, whose low 32 bits are 0.
    const Binary cases[] = {
        {F(1.0), F(3.0), 21845},
        {F(-1.0), F(3.0), -21845},  // an arithmetic shift would give -21846
        {F(1.0), F(-3.0), -21845},
        {7, -2, -229376},
        {-7, 2, -229376},
        {-7, -2, 229376},
        {-1, F(2.0), 0},
        {F(3.0), F(2.0), F(1.5)},
        {F(100.0), F(0.5), F(200.0)},
        {0x40000000, 1, 0},  // the integer part wraps
        {kMin, -1, 0},
    };
    for (const Binary &c : cases)
        EXPECT_EQ(fixdiv(c.a, c.b), c.want) << c.a << " / " << c.b;
}

// The quotient as the two truncating divisions it is defined by.
Fix16 fixdivTwoDivisions(Fix16 a, Fix16 b) {
    // Dividing in 64 bits keeps kMin / -1 from overflowing. The remainder takes the sign of a, so
    // both parts pull the same way. The divisor must not be zero; the callers skip that case.
    const int64_t q = int64_t{a} / b, r = int64_t{a} % b;
    // For -7 / 2, q is -3 and r is -1: -196608 - 32768 = -229376, as in the table above. The parts
    // are added unsigned, so a sum beyond 32 bits wraps in a defined way.
    return static_cast<Fix16>(static_cast<uint32_t>(q << 16) + static_cast<uint32_t>(r * 65536 / b));
}

TEST(FixArithmetic, FixdivEqualsItsTwoDivisionsOnEveryKindOfInput) {
    std::vector<int32_t> edges = {0,       kMin,    kMin + 1, kMax,   kMax - 1, 0x40000000,
                                  0x10000, 0x10001, 0xFFFF,   0x8000, 0x7FFF};
    for (int32_t k = 1; k < 31; k += 3)
        edges.push_back(int32_t(1) << k);
    // The size is taken before the loop because push_back grows the vector; reading it live would
    // make the loop chase its own additions. Neighbours are formed in 64 bits so that kMin - 1 and
    // kMax + 1 can be recognised and left out.
    for (size_t i = 0, n = edges.size(); i < n; ++i)
        for (int32_t d : {-1, 0, 1})
            if (int64_t(edges[i]) + d >= kMin && int64_t(edges[i]) + d <= kMax)
                edges.push_back(int32_t(int64_t(edges[i]) + d));
    // Negatives are added last, so they cover the neighbours too. kMin is passed over as it has no
    // positive twin.
    for (size_t i = 0, n = edges.size(); i < n; ++i)
        if (edges[i] != kMin)
            edges.push_back(-edges[i]);
    for (int32_t a : edges)
        for (int32_t b : edges)
            if (b != 0) {
                // An assertion that stops at the first mismatch, since a broken division could
                // otherwise print one message per pair.
                ASSERT_EQ(fixdiv(a, b), fixdivTwoDivisions(a, b)) << a << " / " << b;
            }

    // Random pairs of every width and sign.
    std::mt19937_64 rng(2024);
    for (int i = 0; i < 3000000; ++i) {
        const uint64_t x = rng(), y = rng();
        // The top five bits of x choose a shift of 0 to 31 and the low 32 bits give the value, so
        // small numbers come up as often as large ones. A shift of 31 leaves just 0 or -1, which
        // is why b still needs its zero check.
        const int32_t a = int32_t(uint32_t(x)) >> (x >> 59);
        const int32_t b = int32_t(uint32_t(y)) >> (y >> 59);
        if (b != 0) {
            ASSERT_EQ(fixdiv(a, b), fixdivTwoDivisions(a, b)) << a << " / " << b;
        }
    }
}

TEST(FixArithmetic, SqrtByTopBit) {
    // The top set bit picks the line used for the root. From 2.0 to 3.0 the result climbs by
    // 112646 - 93451 = 19195, which is the slope for bit 17. The input is unsigned, so 0x80000000
    // counts as 32768.0 and not as a negative number.
    const struct {
        uint32_t s;
        Fix16 want;
    } cases[] = {
        {0, 0},
        {1, 258},
        {F(1.0), 66080},  // exact powers of two come out high
        {F(2.0), 93451},
        {F(3.0), 112646},
        {F(4.0), 132160},
        {F(25.0), 325386},
        {1u << 30, 8456966},
        {0x80000000u, 11963016},
        {0xFFFFFFFFu, 16878215},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Fix_Sqrt(c.s), c.want) << c.s;
}

TEST(FixArithmetic, SqrtStaysWithinItsErrorBound) {
    // Below 24 ulps the integer result is too coarse for the bound.
    for (uint64_t s = 24; s <= 0xFFFFFFFFu; s = s * 33 / 32 + 1) {
        // The root of s / 65536, scaled back by 65536, is the root of s * 65536. For s = 65536
        // that is 65536, and the result 66080 is 0.83% high, close to the limit.
        const double exact = std::sqrt(static_cast<double>(s) * 65536.0);
        EXPECT_LT(std::fabs(Fix_Sqrt(static_cast<uint32_t>(s)) - exact) / exact, 0.0085) << s;
    }
}

// --- Trigonometry ---------------------------------------------------------------

TEST(FixTrig, TableSineAndCosineByQuadrant) {
    // A quarter turn is 256 steps. 341 is 85 + 256, so its sine is the cosine of 85 and its cosine
    // is minus the sine of 85. Negative angles and whole turns wrap.
    const struct {
        Angle1024 a;
        Fix16 sin, cos;
    } cases[] = {
        {0, 0, 65536},      {256, 65536, 0},      {512, 0, -65536},  {768, -65536, 0},  {1024, 0, 65536},
        {85, 32651, 56822}, {341, 56822, -32651}, {-1, -402, 65534}, {-256, -65536, 0},
    };
    for (const auto &c : cases) {
        // Starting from 1 shows that expected zeros are really written.
        Fix16 s = 1, co = 1;
        fixsincos1024(c.a, &s, &co);
        EXPECT_EQ(s, c.sin) << c.a;
        EXPECT_EQ(co, c.cos) << c.a;
    }
}

TEST(FixTrig, InterpolatedSineAndCosine) {
    // fixcos negates before its shift and fixsincos after, so their cosines
    // may differ by one.
    const struct {
        // Table entries lie 64 units apart. Angle 100 is entry 1 plus 36/64: 402 + (402 * 36 >> 6)
        // = 628. For -100 the interpolation rounds down as well, which gives -629 and not -628.
        Angle16 a;
        // For angle 100 the cosine falls from 65534 towards 65531, a drop of 3 * 36 = 108 before
        // the shift by 6. Shifting -108 gives -2 and so 65532; shifting 108 first gives 1 and so
        // 65533.
        Fix16 sin, cos, pairCos;
    } cases[] = {
        {0, 0, 65536, 65536},
        {16384, 65536, 0, 0},
        {32768, 0, -65536, -65536},
        {49152, -65536, 0, 0},
        {65536, 0, 65536, 65536},
        {100, 628, 65532, 65533},
        {65536 + 100, 628, 65532, 65533},
        {-100, -629, 65533, 65534},
        {8192, 46340, 46340, 46340},
        {16384 + 37, 65536, -233, -232},
        {-20000, -61637, -22268, -22267},
        {40000, -41885, -50403, -50403},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fixsin(c.a), c.sin) << c.a;
        EXPECT_EQ(fixcos(c.a), c.cos) << c.a;
        Fix16 s = 1, co = 1;
        fixsincos(c.a, &s, &co);
        EXPECT_EQ(s, c.sin) << c.a;
        EXPECT_EQ(co, c.pairCos) << c.a;
    }
}

TEST(FixTrig, Arctangents) {
    // The angle runs from the +z axis towards +x. Each octant is folded onto the same table value:
    // with 76 for atan(1/2), the others are 256 - 76 = 180, 256 + 76 = 332 and 512 - 76 = 436, and
    // negative x flips the sign. Two zeros count as equal arguments and give 128. On the -z side
    // the half turn is 512 or -512 depending on the sign of x.
    const struct {
        Fix16 x, z;
        Angle1024 coarse;
        Angle16 fine;
    } cases[] = {
        {0, 0, 128, 8192},
        {7, 7, 128, 8192},
        {-7, -7, -384, -24576},
        {0, -5, 512, 32768},
        {-1, -(1 << 20), -512, -32768},
        // Every octant: atan(1/2) is 76 coarse, 4836 fine.
        {1, 2, 76, 4836},
        {2, 1, 180, 11548},
        {1, -2, 436, 27932},
        {2, -1, 332, 21220},
        {-1, 2, -76, -4836},
        {-2, 1, -180, -11548},
        {-1, -2, -436, -27932},
        {-2, -1, -332, -21220},
        {1, 3, 52, 3355},  // the fine form interpolates
        {kMin, 0, -256, -16384},
        {0, kMin, 512, 32768},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fixatan2(c.x, c.z), c.coarse) << c.x << "," << c.z;
        EXPECT_EQ(fixatan2fine(c.x, c.z), c.fine) << c.x << "," << c.z;
    }
}

TEST(FixTrig, WideDivisionHelpers) {
    EXPECT_EQ(shl64(-1, 32), static_cast<int64_t>(0xFFFFFFFF00000000ull));
    // Bits pushed past bit 63 are dropped, leaving the two top bits set.
    EXPECT_EQ(shl64(3, 62), static_cast<int64_t>(0xC000000000000000ull));
    EXPECT_EQ(udiv64by32(uint64_t{1} << 32, 3), 1431655765u);
    // The largest quotient that fits: the high word 0xFFFFFFFE is just below the divisor. With a
    // high word equal to the divisor the quotient would need 33 bits.
    EXPECT_EQ(udiv64by32(0xFFFFFFFEFFFFFFFFull, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(FixTrig, ArcSineAndCosine) {
    // One table index spans 128 input units, so 191 rounds to index 1 and 192 to index 2. Near 1.0
    // the result is interpolated instead: 65535 is index 511 plus 127/128, and 246 + 10 * 127 /
    // 128 truncates to 255. Inputs beyond 1.0 in size are clamped to a quarter turn.
    const struct {
        Fix16 v;
        Angle1024 asin;
    } cases[] = {
        {0, 0},       {191, 0},       {192, 1},  // index rounded to the nearer 1/512
        {32768, 85},  {-32768, -85},  {64000, 221},  // rounded entry 500
        {64100, 221}, {65535, 255},   {-65535, -255},  // 511 interpolates towards 256
        {65536, 256}, {-70000, -256}, {kMin, -256},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fixasin(c.v), c.asin) << c.v;
        EXPECT_EQ(fixacos(c.v), 256 - c.asin) << c.v;
    }
    EXPECT_EQ(Fix_gAsin[500], 221);
}

// --- Matrices -------------------------------------------------------------------

TEST(FixMatrix, RotationsFromTheInterpolatedSine) {
    // The same matrix is reused without clearing, so a function that skipped an element would
    // leave the previous rotation's value there.
    Mat3 m;
    rotatey(m, 16384);
    expectMat(m, {{{0, 0, -65536}, {0, 65536, 0}, {65536, 0, 0}}});
    rotatex(m, 100);
    // The diagonal is 65533, the cosine that fixsincos gives for 100, where fixcos gives 65532.
    // Swapping one for the other would change the matrix.
    expectMat(m, {{{65536, 0, 0}, {0, 65533, 628}, {0, -628, 65533}}});
    rotatez(m, -100);
    expectMat(m, {{{65534, -629, 0}, {629, 65534, 0}, {0, 0, 65536}}});
    Fix_MatIdentity(m);
    expectMat(m, kI);
}

TEST(FixMatrix, ProductsMayAliasTheirInputs) {
    const Mat3 a = {{{F(1.5), F(-2.0), 3}, {F(0.25), 7, F(-1.0)}, {0x8000, 1, F(2.0)}}};
    const Mat3 b = {{{1, F(0.5), F(-0.75)}, {F(3.0), 0x8000, 5}, {F(-1.0), 2, F(1.25)}}};
    Mat3 separate;
    matmul3(a, b, separate);
    // Element (0, 0): 0 + -6.0 + fixmul(3, -1.0); each product rounded alone.
    EXPECT_EQ(separate[0][0], fixmul(F(1.5), 1) + F(-6.0) + -3);
    EXPECT_EQ(separate[2][1], fixmul(0x8000, F(0.5)) + fixmul(1, 0x8000) + fixmul(F(2.0), 2));
    // Writing over an input would destroy elements that later rows or columns still need. The
    // output is laid over the left input, the right input and then both, and must match the
    // separate result each time.
    Mat3 left = a, right = b;
    matmul3(left, b, left);
    matmul3(a, right, right);
    expectMat(left, separate);
    expectMat(right, separate);
    Mat3 square = a, squared;
    matmul3(a, a, squared);
    matmul3(square, square, square);
    expectMat(square, squared);
}

TEST(FixMatrix, VectorProductTruncatesTheExactSumOnce) {
    // The vector is a row: out.x sums each component times the first column. Here that is 0x8000 +
    // 0x7FFF = 0xFFFF.
    const Mat3 m = {{{0x8000, 0, 1}, {0x7FFF, 0, 0}, {0, F(2.0), 0}}};
    Vec3 out;
    mulvecmat3({1, 1, 0}, m, out);
    // Rounded products would give 1 + 0; the exact sum 0xFFFF truncates to 0.
    expectVec(out, 0, 0, 0);
    mulvecmat3({-1, 0, F(3.0)}, m, out);
    expectVec(out, -1, F(6.0), -1);  // floor of -0x8000 and -1 ulp
    // Each product is just under 2^62, so two fit in a signed 64-bit sum and the third overflows
    // it.
    mulvecmat3({kMax, kMax, kMax}, {{{kMax, 0, 0}, {kMax, 0, 0}, {kMax, 0, 0}}}, out);
    // 3 (2^31 - 1)^2 wraps past 2^63 as the original's 64-bit sum did.
    const uint64_t sum = 3 * (uint64_t{0x7FFFFFFF} * 0x7FFFFFFF);
    // The expected value is summed unsigned, where wrapping is defined. Bits 16 to 47 come to
    // -196608, that is -3.0.
    EXPECT_EQ(out.x, static_cast<Fix16>(static_cast<uint32_t>(sum >> 16)));
}

TEST(FixMatrix, ElementwiseHelpersAndTranspose) {
    const Mat3 a = {{{1, 2, 3}, {4, 5, 6}, {7, 8, kMax}}};
    Mat3 out;
    // The helpers return their output, so the call can be checked in place. kMax + 65536 wraps to
    // kMin + 65535.
    expectMat(matadd3(a, kI, out), {{{65537, 2, 3}, {4, 65541, 6}, {7, 8, kMin + 65535}}});
    expectMat(matadd3(a, a, out), {{{2, 4, 6}, {8, 10, 12}, {14, 16, -2}}});  // wraps
    expectMat(matsub3(a, kI, out), {{{-65535, 2, 3}, {4, -65531, 6}, {7, 8, kMax - 65536}}});
    // Scaling rounds halves up as fixmul does: half of 3 is 2 and half of 5 is 3.
    expectMat(matscale3(a, 0x8000, out), {{{1, 1, 2}, {2, 3, 3}, {4, 4, 0x40000000}}});
    Mat3 t = a;
    // In place, a plain element-by-element copy would overwrite one half of the matrix before it
    // was read.
    transpose3(t, t);
    expectMat(t, {{{1, 4, 7}, {2, 5, 8}, {3, 6, kMax}}});
    transpose3(a, out);
    expectMat(out, t);
}

TEST(FixMatrix, OrthonormalizeLeavesTheIdentityAndPullsDriftBack) {
    Mat3 m = kI;
    orthonormalize3(m);
    expectMat(m, kI);

    // Four passes of the quarter-weight series move only part of the way.
    m = {{{66847, 0, 0}, {0, 65536, 0}, {0, 0, 64225}}};
    // Each pass leaves about three quarters of the error, so 1311 above 1.0 should shrink to 1311
    // * 0.75^4 = 415; the result is 416 above.
    orthonormalize3(m);
    expectMat(m, {{{65952, 0, 0}, {0, 65536, 0}, {0, 0, 65122}}});

    // A turn of about 30 degrees about y with small errors in its elements, so rows that are not
    // quite perpendicular are corrected too.
    m = {{{56731, -22, -32787}, {-18, 65521, -12}, {32757, -8, 56751}}};
    orthonormalize3(m);
    expectMat(m, {{{56743, -13, -32778}, {-4, 65532, -9}, {32772, 1, 56751}}});
}

// --- Vectors and angles -----------------------------------------------------

TEST(FixVector, AngleDifferenceTakesTheShortWay) {
    // The difference is brought back into one turn of 1024: 500 - -500 = 1000 becomes -24. An
    // exact half turn comes out as 512, while one step more, 513, becomes -511.
    const Binary cases[] = {
        {500, -500, -24}, {-300, 300, 424}, {512, 0, 512},      {512, -1, -511},
        {-512, 511, 1},   {100, 50, 50},    {-500, -100, -400}, {256, -256, 512},
    };
    for (const Binary &c : cases)
        EXPECT_EQ(Fix_AngleDiff(c.a, c.b), c.want) << c.a << " - " << c.b;
}

TEST(FixVector, NormalizeThreeFourZero) {
    Vec3 v = {F(3.0), F(4.0), 0};
    // The exact answer is 39321 and 52428. The root of 25.0 comes out low, 325386 for 327680, so
    // the vector ends slightly long: 39597 and 52796 are 3 and 4 times 13199, the whole part of
    // 2^32 / 325386.
    EXPECT_EQ(Fix_NormalizeSmall(v), 0);
    expectVec(v, 39597, 52796, 0);
    v = {F(3.0), F(4.0), 0};
    Fix_Normalize(v);
    expectVec(v, 39598, 52798, 0);

    // The square root of 1.0 is high, so a unit vector shrinks a little.
    v = {F(1.0), 0, 0};
    Fix_NormalizeSmall(v);
    expectVec(v, 64996, 0, 0);
    v = {F(1.0), 0, 0};
    Fix_Normalize(v);
    expectVec(v, 64996, 0, 0);

    v = {0, F(-3.0), F(4.0)};
    // The return value equals the new z, here as in the first check, where it was 0.
    EXPECT_EQ(Fix_NormalizeSmall(v), 52796);
}

TEST(FixVector, ZeroAndTinyVectorsStayUnchanged) {
    // The squares of single units vanish in 16.16, so the second vector has length 0 just like the
    // first. Dividing by that length must be avoided.
    for (const Vec3 start : {Vec3{0, 0, 0}, Vec3{1, -1, 1}}) {
        Vec3 v = start;
        Fix_NormalizeSmall(v);
        expectVec(v, start.x, start.y, start.z);
        Fix_Normalize(v);
        expectVec(v, start.x, start.y, start.z);
    }
}

TEST(FixVector, NormalizeLargeVectors) {
    // A component of exactly 256.0 would square to 2^32, wrap to 0 and leave
    // (256.0, 0, 0) unchanged or make (256.0, 1.0, 0) about 254 long; it is
    // halved first. Just below 256.0 the squares may still sum to 2^32
    // exactly, which would wrap to a zero length.
    const struct {
        // The row with 5793 hits the exact sum: (2^24 - 1)^2 + 5793^2 = 2^48 + 4418, which is 2^32
        // after the shift by 16. The last row has a component whose absolute value does not fit in
        // 32 bits.
        Vec3 in, want;
    } cases[] = {
        {{F(256.0), 0, 0}, {65006, 0, 0}},         {{F(-256.0), 0, 0}, {-65006, 0, 0}},
        {{F(256.0), F(1.0), 0}, {65005, 253, 0}},  {{F(256.0), F(256.0), F(-256.0)}, {38122, 38122, -38122}},
        {{F(256.0) - 1, 5793, 0}, {65143, 22, 0}}, {{F(300.0), F(400.0), 0}, {39228, 52304, 0}},
        {{kMin, 0, kMax}, {-46080, 0, 46080}},
    };
    for (const auto &c : cases) {
        Vec3 v = c.in;
        Fix_Normalize(v);
        expectVec(v, c.want.x, c.want.y, c.want.z);
    }
}

TEST(FixVector, LengthsCountTheirHalvings) {
    const Vec3 small = {F(3.0), F(4.0), 0};
    EXPECT_EQ(Fix_LengthSquared(small), F(25.0));
    EXPECT_EQ(Fix_Length(small), 325386);
    // (300, 400, 0) is halved once: length = 2 sqrt(62500), the square wraps.
    const Vec3 big = {F(300.0), F(400.0), 0};
    // Halved, the vector is (150, 200, 0) and its squares sum to 62500, which still fits 32
    // unsigned bits. The exact 500.0 would be 32768000; the result is 0.24% high.
    EXPECT_EQ(Fix_Length(big), 32845632);
    // Halving the vector divides its square by 4, so the factor comes back as 4. The true 250000.0
    // is too large for 16.16, and only its low 32 bits are compared.
    EXPECT_EQ(Fix_LengthSquared(big), static_cast<Fix16>(static_cast<uint32_t>(4096000000ull * 4)));
    EXPECT_EQ(Fix_Length({F(256.0), 0, 0}), 16913932);
}

TEST(FixVector, ClampAndRotate) {
    Vec3 v = {F(1.5), F(-0.5), kMin};
    // Each component is limited by itself, so the vector's direction may change.
    Fix_ClampUnit(v);
    expectVec(v, F(1.0), F(-0.5), F(-1.0));

    Fix16 x2 = 0, z2 = 0;
    // The angle carries 8 more fraction bits than an Angle16, hence the factor 256.
    Fix_Rotate2D(F(1.0), F(2.0), 16384 * 256, &x2, &z2);  // a quarter turn
    EXPECT_EQ(x2, F(-2.0));
    EXPECT_EQ(z2, F(1.0));
    // -255 / 256 truncates to 0, not to -1 as a shift would (sin(-1) = -7).
    Fix_Rotate2D(F(1.0), 0, -255, &x2, &z2);
    EXPECT_EQ(x2, F(1.0));
    EXPECT_EQ(z2, 0);
    Fix_Rotate2D(F(1.0), 0, -256, &x2, &z2);
    EXPECT_EQ(z2, -7);
}

TEST(FixVector, DistanceEstimatesWithoutMultiplying) {
    // M is the larger magnitude and m the smaller, and their ratio picks the row. The result is an
    // estimate: (1.0, 1.0) gives 90046 where the exact length is 92682.
    const Binary fast[] = {
        {F(1.0), 6553, 66110},  // m below M/4
        {19660, F(1.0), 69188},  // below M/2, either order
        {F(1.0), 39321, 76817},  // below 3M/4
        {F(1.0), F(1.0), 90046},  // the rest
        {F(4.0), F(3.0), 335674},  // 3M/4 exactly is the last row
        {0, 0, 0},
    };
    for (const Binary &c : fast)
        EXPECT_EQ(Fix_FastLength2D(c.a, c.b), c.want) << c.a << "," << c.b;

    // The differences are 3, 4 and 12, so the exact distance is 13.0. Leaving out y gives 12 + 3/4
    // = 12.75.
    const Vec3 p = {F(1.0), F(2.0), F(-3.0)}, q = {F(4.0), F(-2.0), F(9.0)};
    EXPECT_EQ(Fix_ApproxDistance3D(p, q), F(13.1875));  // (4 + 3/4) / 4 + 12
    EXPECT_EQ(Fix_ApproxDistance3D(q, p), F(13.1875));
    EXPECT_EQ(Fix_ApproxDistanceXZ(p, q), F(12.75));
    // The y values differ by 48.0 and must not count; x is equal, so the z difference of 4.0 is
    // the whole result.
    EXPECT_EQ(Fix_ApproxDistanceXZ(p, {F(1.0), F(50.0), F(-7.0)}), F(4.0));
}

// --- Quaternions ------------------------------------------------------------

TEST(FixQuat, ToMatrix) {
    Mat3 m;
    // Quaternion components have 14 fraction bits, so 16384 is 1.0, while the matrix is 16.16.
    Quat_ToMatrix({0, 0, 0, 16384}, m);
    expectMat(m, kI);
    Quat_ToMatrix({0, 11585, 0, 11585}, m);  // a quarter turn about y
    // 11585 is slightly below sin 45 degrees, so 1 - 2y^2 leaves 2.69, cut to 2, and not 0. The
    // off-diagonal pair differs by one because 65533.3 and -65533.3 are both rounded down.
    expectMat(m, {{{2, 0, -65534}, {0, 65536, 0}, {65533, 0, 2}}});
    // The squares of this one sum to 18/16, not 1: the conversion applies its formula without
    // normalizing.
    Quat_ToMatrix({4096, 8192, -12288, 8192}, m);
    expectMat(m, {{{-40960, -32768, -57344}, {65536, -16384, -32768}, {8192, -65536, 24576}}});
}

TEST(FixQuat, LerpPoseKeepsTheLow16Bits) {
    Quat16 q;
    Vec3 p;
    Quat_LerpPose({0, 0, 1, 16384}, {16384, 0, 0, 0}, {0, 0, 0}, {F(2.0), F(4.0), F(-6.0)}, 0x8000, q, p);
    // The blend is not normalized either: x and w of 8192 make a quaternion about 0.71 long.
    EXPECT_EQ(q.x, 8192);
    EXPECT_EQ(q.y, 0);
    EXPECT_EQ(q.z, 1);  // half of one ulp rounds up
    EXPECT_EQ(q.w, 8192);
    expectVec(p, F(1.0), F(2.0), F(-3.0));
    // Each weighted term is rounded alone, 16383.5 to 16384, so two equal inputs sum to 32768, one
    // more than 16 bits can hold.
    Quat_LerpPose({32767, 0, 0, 0}, {32767, 0, 0, 0}, {}, {}, 0x8000, q, p);
    EXPECT_EQ(q.x, -32768);  // 16384 + 16384 wraps
}

// --- Projection -------------------------------------------------------------

class FixProjection : public ::testing::Test {
protected:
    // projstate is global, so the copy keeps one test's view settings out of the next.
    void SetUp() override { saved_ = projstate; }
    void TearDown() override { projstate = saved_; }
    ProjState saved_;
};

TEST_F(FixProjection, StartsWithTheDefaultRecord) {
    const ProjState fresh;
    EXPECT_EQ(fresh.halfwidth, 160);
    EXPECT_EQ(fresh.halfheight, 100);
    EXPECT_EQ(fresh.rightx, 160);
    EXPECT_EQ(fresh.bottomy, 100);
    EXPECT_EQ(fresh.scalex, 0);
    EXPECT_EQ(fresh.scaley, 0);
    EXPECT_EQ(fresh.aspect, F(1.0));
}

TEST_F(FixProjection, FieldOfView) {
    setviewcentre(10, 20);
    // Degrees become steps of 1024 to the turn, rounded down: 30 * 1024 / 360 = 85.3 gives 85. The
    // right and bottom edges are the centre plus half the size, so 10 + 320 = 330.
    setfieldofview(30, 20, 640, 480);  // 85 and 56 steps
    EXPECT_EQ(projstate.halfwidth, 320);
    EXPECT_EQ(projstate.halfheight, 240);
    EXPECT_EQ(projstate.rightx, 330);
    EXPECT_EQ(projstate.bottomy, 260);
    EXPECT_EQ(projstate.scalex, 556);  // 320 cos / sin of 85 steps, truncated
    EXPECT_EQ(projstate.scaley, -670);  // -(240 cos) / sin of 56 steps

    // Takes the angles in steps already, so 85 and 56 repeat the result above.
    setprojection(85, 56, 640, 480);
    EXPECT_EQ(projstate.scalex, 556);

    // Odd sizes lose their last pixel when halved: 641 / 2 = 320.
    setfieldofview(30, 0, 641, 481);  // no vertical angle: scaley = -scalex
    EXPECT_EQ(projstate.halfwidth, 320);
    EXPECT_EQ(projstate.scaley, -556);

    setfieldofview(45, 36, 512, 384);  // 128 and 102 steps
    EXPECT_EQ(projstate.scalex, 256);
    EXPECT_EQ(projstate.scaley, -265);
    // Moving the centre alone updates the edges from the half sizes already stored.
    setviewcentre(0, 0);
    EXPECT_EQ(projstate.rightx, 256);
    EXPECT_EQ(projstate.bottomy, 192);
}

// --- Float helpers ----------------------------------------------------------

TEST(FixFloat, Helpers) {
    EXPECT_FLOAT_EQ(veclengthf({3.0f, -4.0f, 12.0f}), 13.0f);
    EXPECT_FLOAT_EQ(costurns(0.0f), 1.0f);
    EXPECT_NEAR(costurns(0.5f), -1.0f, 1e-6);
    // The factor sits just below 2 pi: a whole turn is not quite 1.
    EXPECT_NEAR(costurns(0.25f), std::cos(0.25 * 6.283184714), 1e-7);
    // A quarter turn falls just short of pi / 2, which leaves the cosine a little above zero.
    EXPECT_GT(costurns(0.25f), 0.0f);

    const Mat3f m = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}};
    Vec3f in[2] = {{1, 2, 3}, {4, 5, 6}}, out[2] = {};
    // The vectors are rows here too: out[0].x is 1 * 0 + 2 * -1 + 3 * 0 = -2.
    mulvecsmatf(2, in, m, out);
    EXPECT_FLOAT_EQ(out[0].x, -2.0f);
    EXPECT_FLOAT_EQ(out[0].y, 1.0f);
    EXPECT_FLOAT_EQ(out[0].z, 6.0f);
    EXPECT_FLOAT_EQ(out[1].x, -5.0f);
    EXPECT_FLOAT_EQ(out[1].z, 12.0f);
    Vec3f untouched[1] = {{7, 7, 7}};
    // A count of zero or less writes nothing, so the sevens survive.
    mulvecsmatf(0, in, m, untouched);
    mulvecsmatf(-3, in, m, untouched);
    EXPECT_FLOAT_EQ(untouched[0].x, 7.0f);
}

}  // namespace
