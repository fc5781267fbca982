// Vectors, matrices and tensors addressed from any first index, their frees and the
// failures they report.
#include "spectrum/offset_arrays.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/trace.h"

namespace {

// Fills every index of lo..hi with a value of its own, then checks that each kept it.
template <typename V, typename T> void expectEveryIndexUsable(V& v, long lo, long hi, T (*valueOf)(long)) {
    // Holds for an empty range too: 7..6 gives a usable vector with no elements, and the loops
    // below do not run.
    ASSERT_TRUE(v);
    EXPECT_EQ(v.low(), lo);
    EXPECT_EQ(v.high(), hi);
    // The whole range is checked for zero before the first write.
    for (long i = lo; i <= hi; ++i)
        EXPECT_EQ(v[i], T{}) << "starts zeroed at " << i;
    // All writes come before the first check, so two indexes sharing one element would show up as
    // a wrong value.
    for (long i = lo; i <= hi; ++i)
        v[i] = valueOf(i);
    for (long i = lo; i <= hi; ++i)
        EXPECT_EQ(v[i], valueOf(i)) << i;
}

TEST(OffsetArrays, VectorsOfEveryTypeAreAddressedFromTheirLowIndex) {
    // The ranges cover a start at 1, a negative start, a single element and no element at all.
    const std::pair<long, long> ranges[] = {{1, 50}, {-3, 3}, {0, 0}, {7, 6} /* no element */};
    for (const auto& [lo, hi] : ranges) {
        SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
        FloatVector f = vector(lo, hi);
        // The template arguments are spelled out because T cannot be deduced from a lambda; once T
        // is known, the lambda converts to the function pointer.
        expectEveryIndexUsable<FloatVector, float>(f, lo, hi,
                                                   [](long i) { return 0.5f * static_cast<float>(i); });
        ByteVector c = cvector(lo, hi);
        // The values run from 197 for index -3 to 250 for index 50, so they fit a byte without
        // wrapping.
        expectEveryIndexUsable<ByteVector, std::uint8_t>(
            c, lo, hi, [](long i) { return static_cast<std::uint8_t>(i + 200); });
        ULongVector l = lvector(lo, hi);
        // Values near 4000000000 lie above the signed 32-bit maximum of 2147483647, so they show
        // that the elements are unsigned.
        expectEveryIndexUsable<ULongVector, std::uint32_t>(
            l, lo, hi, [](long i) { return static_cast<std::uint32_t>(4000000000L + i); });
        IntVector n = ivector(lo, hi);
        expectEveryIndexUsable<IntVector, std::int32_t>(
            n, lo, hi, [](long i) { return static_cast<std::int32_t>(-7 * i); });
        DoubleVector d = dvector(lo, hi);
        expectEveryIndexUsable<DoubleVector, double>(d, lo, hi,
                                                     [](long i) { return 1.0e-3 * static_cast<double>(i); });

        // A free releases the vector; freeing again, or a copy's later free, does nothing more.
        FloatVector copy = f;
        free_vector(f, lo, hi);
        free_vector(f, lo, hi);
        EXPECT_FALSE(f);
        ASSERT_TRUE(copy);
        // The range 7..6 has no element at hi to read. For 1..50 the copy must still hold 25.0
        // after f was freed.
        if (hi >= lo) {
            EXPECT_EQ(copy[hi], 0.5f * static_cast<float>(hi));
        }
        free_vector(copy, lo, hi);
        free_cvector(c, lo, hi);
        free_lvector(l, lo, hi);
        free_ivector(n, lo, hi);
        free_dvector(d, lo, hi);
        free_dvector(d, lo, hi);
        EXPECT_FALSE(copy || c || l || n || d);
    }
}

TEST(OffsetArrays, MatricesAreRowsOfColumnsFromTheirLowIndexes) {
    // Three rows of four columns. Rows and columns have separate low indexes, and here the columns
    // start below zero.
    FloatMatrix m = matrix(1, 3, -1, 2);
    DoubleMatrix d = dmatrix(0, 2, 0, 3);
    IntMatrix n = imatrix(5, 6, 10, 12);
    ASSERT_TRUE(m && d && n);
    for (long i = 1; i <= 3; ++i)
        for (long j = -1; j <= 2; ++j) {
            EXPECT_EQ(m[i][j], 0.0f);
            // 10 * i + j differs for each element: row 1 holds 9 to 12, row 2 holds 19 to 22 and
            // row 3 holds 29 to 32.
            m[i][j] = static_cast<float>(10 * i + j);
        }
    for (long i = 1; i <= 3; ++i)
        for (long j = -1; j <= 2; ++j)
            EXPECT_EQ(m[i][j], static_cast<float>(10 * i + j)) << i << "," << j;
    // Writes to the outermost corners, where a wrong row length or offset would miss the element.
    d[2][3] = 2.5;
    n[6][12] = -4;
    n[5][10] = 9;
    EXPECT_EQ(d[2][3], 2.5);
    EXPECT_EQ(d[0][0], 0.0);
    EXPECT_EQ(n[6][12], -4);
    EXPECT_EQ(n[5][10], 9);
    // Reading through a const reference exercises the const form of the index operators.
    const IntMatrix& constant = n;
    EXPECT_EQ(constant[5][10], 9);

    free_matrix(m, 1, 3, -1, 2);
    free_matrix(m, 1, 3, -1, 2);
    free_dmatrix(d, 0, 2, 0, 3);
    free_imatrix(n, 5, 6, 10, 12);
    EXPECT_FALSE(m || d || n);
}

TEST(OffsetArrays, AWindowSharesItsMatrixAndOutlivesItsFree) {
    FloatMatrix a = matrix(1, 4, 1, 5);
    for (long i = 1; i <= 4; ++i)
        for (long j = 1; j <= 5; ++j)
            a[i][j] = static_cast<float>(10 * i + j);
    // Rows 2..3 and columns 3..5 of a, addressed from 0 and 0.
    FloatMatrix w = submatrix(a, 2, 3, 3, 5, 0, 0);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.sharesElementsWith(a));
    // The highs follow from the window's size and its new low indexes: 0 + (3 - 2) = 1 for rows
    // and 0 + (5 - 3) = 2 for columns.
    EXPECT_EQ(w.rowHigh(), 1);
    EXPECT_EQ(w.columnHigh(), 2);
    EXPECT_EQ(w[0][0], 23.0f);
    // Window row 1 is row 3 of a and window column 2 is column 5, hence 35.
    EXPECT_EQ(w[1][2], 35.0f);
    // Writes go through to the shared element: w[1][0] is a[3][3].
    w[1][0] = -1.0f;
    EXPECT_EQ(a[3][3], -1.0f);

    free_matrix(a, 1, 4, 1, 5);
    EXPECT_EQ(w[0][1], 24.0f) << "the window keeps the elements it shows";
    free_submatrix(w, 0, 1, 0, 2);
    free_submatrix(w, 0, 1, 0, 2);
    EXPECT_FALSE(w);
}

TEST(OffsetArrays, AFlatArrayIsPresentedRowAfterRow) {
    sig::FloatArray flat = sig::FloatArray::zeros(6);
    for (std::size_t k = 0; k < 6; ++k)
        flat[k] = static_cast<float>(k);
    // Element [i][j] is flat[(i - 1) * 3 + (j - 1)], so m[2][1] is flat[3] and m[2][2] is flat[4].
    FloatMatrix m = convert_matrix(flat, 1, 2, 1, 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(m[1][1], 0.0f);
    EXPECT_EQ(m[1][3], 2.0f);
    EXPECT_EQ(m[2][1], 3.0f);
    EXPECT_EQ(m[2][3], 5.0f);
    m[2][2] = 40.0f;
    EXPECT_EQ(flat[4], 40.0f);
    // Releases the caller's handle alone; the matrix still holds the elements.
    flat.reset();
    EXPECT_EQ(m[2][2], 40.0f) << "the matrix keeps the array it presents";
    free_convert_matrix(m, 1, 2, 1, 3);
    free_convert_matrix(m, 1, 2, 1, 3);
    EXPECT_FALSE(m);
}

TEST(OffsetArrays, TensorElementsAreDistinctAndAddressedFromTheirLowIndexes) {
    // 2 x 3 x 3 = 18 elements. The value 100 * i + 10 * j + k is different for each, from 99 at
    // [1][0][-1] to 221 at [2][2][1].
    FloatTensor t = f3tensor(1, 2, 0, 2, -1, 1);
    ASSERT_TRUE(t);
    for (long i = 1; i <= 2; ++i)
        for (long j = 0; j <= 2; ++j)
            for (long k = -1; k <= 1; ++k) {
                EXPECT_EQ(t[i][j][k], 0.0f);
                t[i][j][k] = static_cast<float>(100 * i + 10 * j + k);
            }
    for (long i = 1; i <= 2; ++i)
        for (long j = 0; j <= 2; ++j)
            for (long k = -1; k <= 1; ++k)
                EXPECT_EQ(t[i][j][k], static_cast<float>(100 * i + 10 * j + k)) << i << j << k;
    free_f3tensor(t, 1, 2, 0, 2, -1, 1);
    free_f3tensor(t, 1, 2, 0, 2, -1, 1);
    EXPECT_FALSE(t);
}

TEST(OffsetArrays, FailuresAreReportedAndGiveNothing) {
    // The lambdas below capture source and six by reference, so both have to outlive the loop that
    // calls them.
    const FloatMatrix source = matrix(1, 3, 1, 3);
    const sig::FloatArray six = sig::FloatArray::zeros(6);
    struct Case {
        const char* text;
        std::function<bool()> allocate; // true when the result holds nothing
    };
    // Ranges fail when high lies more than one below low, or when a size overflows. With a 64-bit
    // long, ivector(0, LONG_MAX / 2) asks for 2^62 elements of 4 bytes, 2^64 in all, which would
    // wrap to 0. The submatrix cases leave the source's rows or columns, have no source, or push
    // the new high index past LONG_MAX. convert_matrix is asked for 2 x 4 = 8 elements out of 6.
    // The number in a matrix or tensor message tells which dimension failed.
    const Case cases[] = {
        {"allocation failure in vector()", [] { return !vector(1, -5); }},
        {"allocation failure in vector()", [] { return !vector(LONG_MIN, LONG_MAX); }},
        {"allocation failure in cvector()", [] { return !cvector(0, LONG_MAX); }},
        {"allocation failure in lvector()", [] { return !lvector(3, 1); }},
        {"allocation failure in ivector()", [] { return !ivector(0, LONG_MAX / 2); }},
        {"allocation failure in dvector()", [] { return !dvector(0, LONG_MAX / 4); }},
        {"allocation failure 1 in matrix()", [] { return !matrix(5, 1, 1, 2); }},
        {"allocation failure 2 in matrix()", [] { return !matrix(1, 2, 1, LONG_MAX / 2); }},
        {"allocation failure 2 in matrix()", [] { return !dmatrix(1, 1, 4, 1); }},
        {"allocation failure 1 in matrix()", [] { return !imatrix(0, LONG_MAX, 0, 0); }},
        {"allocation failure in submatrix()", [&] { return !submatrix(source, 2, 4, 1, 1, 1, 1); }},
        {"allocation failure in submatrix()", [&] { return !submatrix(source, 1, 1, 0, 2, 1, 1); }},
        {"allocation failure in submatrix()", [&] { return !submatrix(FloatMatrix(), 1, 1, 1, 1, 1, 1); }},
        {"allocation failure in submatrix()", [&] { return !submatrix(source, 1, 3, 1, 3, LONG_MAX, 1); }},
        {"allocation failure in convert_matrix()", [&] { return !convert_matrix(six, 1, 2, 1, 4); }},
        {"allocation failure in convert_matrix()",
         [&] { return !convert_matrix(six, 1, LONG_MAX, 1, LONG_MAX); }},
        {"allocation failure 1 in f3tensor()", [] { return !f3tensor(2, 0, 1, 1, 1, 1); }},
        {"allocation failure 2 in f3tensor()", [] { return !f3tensor(1, 2, 1, LONG_MAX, 1, 1); }},
        {"allocation failure 3 in f3tensor()", [] { return !f3tensor(1, 2, 1, 2, 1, LONG_MAX / 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each case, so the comparison sees the text of that one call.
        const os::TraceCapture trace;
        const bool empty = c.allocate();
        // The text announces an exit, yet the call returns and its empty result is the caller's
        // sign of failure. dmatrix and imatrix report under the name matrix().
        EXPECT_EQ(trace.text(), std::string("Numerical Recipes run-time error...\n") + c.text +
                                    "\n...now exiting to system...\n");
        EXPECT_TRUE(empty);
    }
}

} // namespace
