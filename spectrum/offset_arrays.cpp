/*
 * Allocates vectors, matrices and a tensor whose index ranges may start at any number, and makes
 * matrix views over elements that already exist. Ranges become counts first, with -1 standing for
 * a bad or oversized one; that -1 passes through the products to the block allocation, which
 * answers with an empty block. The public functions therefore test only for empty blocks, report
 * through nrerror and return an empty handle. Matrices and the tensor find their elements through
 * tables of start indexes, which lets a view have its own table over shared elements.
 */
#include "spectrum/offset_arrays.h"

#include <cstdio>
#include <limits>

#include "platform/os/trace.h"

namespace {

// Number of indexes in lo..hi: hi - lo + 1, or -1 when the range runs backwards by more
// than one (hi < lo - 1) or its size does not fit.
long long countOf(long lo, long hi) {
    long long span = 0;
    // A range of no indexes is valid: 1..0 has span -1 and count 0, while 5..3 has span -2 and is
    // refused. The upper test keeps span + 1 from overflowing.
    if (__builtin_sub_overflow(static_cast<long long>(hi), static_cast<long long>(lo), &span) || span < -1 ||
        span >= std::numeric_limits<long long>::max())
        return -1;
    return span + 1;
}

// a * b for two counts, or -1 when either is -1 or the product does not fit.
long long productOf(long long a, long long b) {
    long long p = 0;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &p))
        return -1;
    return p;
}

// A zeroed block of count elements and the spare element in front; empty when the count
// is -1 or the block cannot be had.
template <typename T> sig::Array<T> blockOf(long long count) {
    if (count < 0 ||
        static_cast<unsigned long long>(count) >= std::numeric_limits<std::size_t>::max() / sizeof(T))
        return {};
    return sig::Array<T>::tryZeros(static_cast<std::size_t>(count) + 1);
}

// A range of no indexes still asks for the spare element, so an empty block here means failure and
// not a vector of length zero.
template <typename T> OffsetVector<T> makeVector(long nl, long nh, const char* failure) {
    sig::Array<T> block = blockOf<T>(countOf(nl, nh));
    if (block.empty()) {
        nrerror(failure);
        return {};
    }
    return OffsetVector<T>(std::move(block), nl, nh);
}

// Row starts of rows whose elements follow one another, the first row starting at first.
// When rows x columns does not fit, the starts stay 0: no element block can be had then.
sig::Array<std::int64_t> rowStartsOf(long long rows, long long columns, std::int64_t first) {
    sig::Array<std::int64_t> starts = blockOf<std::int64_t>(rows);
    // Subtracting first leaves room for the offset added to each start. With 3 rows, 4 columns and
    // first 1 the table becomes 0, 1, 5, 9, entry 0 being the spare.
    if (productOf(rows, columns) < 0 ||
        productOf(rows, columns) > std::numeric_limits<std::int64_t>::max() - first)
        return starts;
    for (long long r = 0; r < rows && !starts.empty(); ++r)
        starts[static_cast<std::size_t>(r) + 1] = first + r * columns;
    return starts;
}

template <typename T> OffsetMatrix<T> makeMatrix(long nrl, long nrh, long ncl, long nch) {
    const long long rows = countOf(nrl, nrh);
    const long long columns = countOf(ncl, nch);
    sig::Array<std::int64_t> starts = rowStartsOf(rows, columns, 1);
    if (starts.empty()) {
        nrerror("allocation failure 1 in matrix()");
        return {};
    }
    // A backward column range or an oversized product arrives here as -1, so it is reported as
    // failure 2 although the row starts were obtained.
    sig::Array<T> elements = blockOf<T>(productOf(rows, columns));
    if (elements.empty()) {
        nrerror("allocation failure 2 in matrix()");
        return {};
    }
    return OffsetMatrix<T>(std::move(elements), std::move(starts), nrl, nrh, ncl, nch);
}

// Whether lo..hi (with at least one index) lies inside from..to.
bool within(long lo, long hi, long from, long to) {
    return lo <= hi && lo >= from && hi <= to;
}

} // namespace

void nrerror(const char* message) {
    os::trace("Numerical Recipes run-time error...\n");
    // The message goes through "%s" so that a percent sign in it is not taken as a format.
    os::trace("%s", message != nullptr ? message : "");
    os::trace("\n");
    os::trace("...now exiting to system...\n");
}

FloatVector vector(long nl, long nh) {
    return makeVector<float>(nl, nh, "allocation failure in vector()");
}

ByteVector cvector(long nl, long nh) {
    return makeVector<std::uint8_t>(nl, nh, "allocation failure in cvector()");
}

ULongVector lvector(long nl, long nh) {
    return makeVector<std::uint32_t>(nl, nh, "allocation failure in lvector()");
}

IntVector ivector(long nl, long nh) {
    return makeVector<std::int32_t>(nl, nh, "allocation failure in ivector()");
}

DoubleVector dvector(long nl, long nh) {
    return makeVector<double>(nl, nh, "allocation failure in dvector()");
}

void free_vector(FloatVector& v, long, long) {
    v.reset();
}
void free_cvector(ByteVector& v, long, long) {
    v.reset();
}
void free_lvector(ULongVector& v, long, long) {
    v.reset();
}
void free_ivector(IntVector& v, long, long) {
    v.reset();
}
void free_dvector(DoubleVector& v, long, long) {
    v.reset();
}

FloatMatrix matrix(long nrl, long nrh, long ncl, long nch) {
    return makeMatrix<float>(nrl, nrh, ncl, nch);
}

DoubleMatrix dmatrix(long nrl, long nrh, long ncl, long nch) {
    return makeMatrix<double>(nrl, nrh, ncl, nch);
}

IntMatrix imatrix(long nrl, long nrh, long ncl, long nch) {
    return makeMatrix<std::int32_t>(nrl, nrh, ncl, nch);
}

void free_matrix(FloatMatrix& m, long, long, long, long) {
    m.reset();
}
void free_dmatrix(DoubleMatrix& m, long, long, long, long) {
    m.reset();
}
void free_imatrix(IntMatrix& m, long, long, long, long) {
    m.reset();
}

FloatMatrix submatrix(const FloatMatrix& a, long oldrl, long oldrh, long oldcl, long oldch, long newrl,
                      long newcl) {
    const long long rows = countOf(oldrl, oldrh);
    const long long columns = countOf(oldcl, oldch);
    long newrh = 0;
    long newch = 0;
    // The window tests come before the additions: they ensure oldrl <= oldrh and oldcl <= oldch.
    // The additions then refuse a new origin whose upper bound would not fit a long.
    const bool fits = a && within(oldrl, oldrh, a.rowLow(), a.rowHigh()) &&
                      within(oldcl, oldch, a.columnLow(), a.columnHigh()) &&
                      !__builtin_add_overflow(newrl, rows - 1, &newrh) &&
                      !__builtin_add_overflow(newcl, columns - 1, &newch);
    sig::Array<std::int64_t> starts = fits ? blockOf<std::int64_t>(rows) : sig::Array<std::int64_t>();
    if (starts.empty()) {
        nrerror("allocation failure in submatrix()");
        return {};
    }
    // Row starts of a point at its first column, so the shift moves them to column oldcl. For a of
    // 1..4 x 1..5 and the window 2..3 x 3..4, rows 2 and 3 start at 6 and 11, the shift is 2, and
    // the new starts are 8 and 13. They stay 5 apart, the row length of a.
    const std::int64_t shift = static_cast<std::int64_t>(oldcl) - a.columnLow();
    for (long long r = 0; r < rows; ++r)
        starts[static_cast<std::size_t>(r) + 1] = a.rowStart(static_cast<long>(oldrl + r)) + shift;
    return FloatMatrix(a.elements(), std::move(starts), newrl, newrh, newcl, newch);
}

void free_submatrix(FloatMatrix& b, long, long, long, long) {
    b.reset();
}

FloatMatrix convert_matrix(const sig::FloatArray& a, long nrl, long nrh, long ncl, long nch) {
    const long long rows = countOf(nrl, nrh);
    const long long columns = countOf(ncl, nch);
    const long long needed = productOf(rows, columns);
    sig::Array<std::int64_t> starts;
    // The starts begin at 0 because the caller's array has no spare element in front. When the
    // array is too short, starts stays empty and takes the failure path below.
    if (needed >= 0 && static_cast<unsigned long long>(needed) <= a.size())
        starts = rowStartsOf(rows, columns, 0);
    if (starts.empty()) {
        nrerror("allocation failure in convert_matrix()");
        return {};
    }
    return FloatMatrix(a, std::move(starts), nrl, nrh, ncl, nch);
}

void free_convert_matrix(FloatMatrix& b, long, long, long, long) {
    b.reset();
}

FloatTensor f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh) {
    const long long rows = countOf(nrl, nrh);
    const long long columns = countOf(ncl, nch);
    const long long depth = countOf(ndl, ndh);
    sig::Array<std::int64_t> rowStarts = rowStartsOf(rows, columns, 1);
    if (rowStarts.empty()) {
        nrerror("allocation failure 1 in f3tensor()");
        return {};
    }
    const long long cells = productOf(rows, columns);
    // Each row and column pair is treated as one row of depth elements. For 2 x 3 x 4 from index
    // 1, rowStarts is 0, 1, 4 and columnStarts is 0, 1, 5, 9, 13, 17, 21; t[2][1][1] goes through
    // rowStarts[2] = 4 to columnStarts[4] = 13, its element index.
    sig::Array<std::int64_t> columnStarts = rowStartsOf(cells, depth, 1);
    if (columnStarts.empty()) {
        nrerror("allocation failure 2 in f3tensor()");
        return {};
    }
    sig::Array<float> elements = blockOf<float>(productOf(cells, depth));
    if (elements.empty()) {
        nrerror("allocation failure 3 in f3tensor()");
        return {};
    }
    // The tensor keeps only the lower bounds, so the upper ones cannot be asked of it later.
    return FloatTensor(std::move(elements), std::move(rowStarts), std::move(columnStarts), nrl, ncl, ndl);
}

void free_f3tensor(FloatTensor& t, long, long, long, long, long, long) {
    t.reset();
}
