#pragma once
// Vectors, matrices and a three-dimensional tensor whose indexes start at any chosen
// number (by default 1, in the one-based manner of the classic numerical-methods
// toolkit), and the error routine that the toolkit shares.
//
// Each is a handle on shared-ownership blocks (sig::Array): a vector is one block of
// hi - lo + 2 elements with a spare element in front, element lo being the block's
// second element; a matrix is a block of row starts (again one spare) and a block of
// elements laid out row after row; a tensor adds a block of starts for every row and
// column. A copy of a handle shares its blocks; a free drops the handle's references
// and the memory goes with the last holder, so freeing twice, or freeing a handle that
// holds nothing, does nothing. A matrix made by submatrix or convert_matrix shares the
// elements it presents, which therefore stay valid for as long as it is held.
//
// A failed allocation (a range without room, a size that does not fit, memory that
// cannot be had) is told through nrerror and gives a handle that holds nothing.
// Indexing outside the range a handle was made for is the caller's fault, as in the
// toolkit: nothing checks it.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/signal/array.h"

// Writes "Numerical Recipes run-time error...", the message and "...now exiting to
// system..." to the standard-error stream. It returns: the caller reports the failure.
void nrerror(const char* message);

// Element j of a row whose first column is lo.
template <typename E> class OffsetRow {
public:
    OffsetRow(E* first, long lo) noexcept : first_(first), lo_(lo) {}
    E& operator[](long j) const noexcept {
        return first_[static_cast<std::ptrdiff_t>(static_cast<long long>(j) - lo_)];
    }

private:
    E* first_;
    long lo_;
};

// A vector for the indexes lo..hi.
template <typename T> class OffsetVector {
public:
    OffsetVector() = default;
    OffsetVector(sig::Array<T> block, long lo, long hi) : block_(std::move(block)), lo_(lo), hi_(hi) {}

    // True when the vector holds its block (false after a failed allocation or a free).
    explicit operator bool() const noexcept { return !block_.empty(); }
    long low() const noexcept { return lo_; }
    long high() const noexcept { return hi_; }

    // Element i, for lo <= i <= hi.
    T& operator[](long i) noexcept { return block_[offset(i)]; }
    const T& operator[](long i) const noexcept { return block_[offset(i)]; }

    void reset() noexcept {
        block_.reset();
        lo_ = 1;
        hi_ = 0;
    }

private:
    std::size_t offset(long i) const noexcept {
        return static_cast<std::size_t>(static_cast<long long>(i) - lo_ + 1);
    }

    sig::Array<T> block_;
    long lo_ = 1;
    long hi_ = 0;
};

// A matrix for the rows rlo..rhi and the columns clo..chi: m[i][j].
template <typename T> class OffsetMatrix {
public:
    OffsetMatrix() = default;
    // rowStarts[i - rlo + 1] is the index in elements of element [i][clo].
    OffsetMatrix(sig::Array<T> elements, sig::Array<std::int64_t> rowStarts, long rlo, long rhi, long clo,
                 long chi)
        : elements_(std::move(elements)), rows_(std::move(rowStarts)), rlo_(rlo), rhi_(rhi), clo_(clo),
          chi_(chi) {}

    explicit operator bool() const noexcept { return !rows_.empty(); }
    long rowLow() const noexcept { return rlo_; }
    long rowHigh() const noexcept { return rhi_; }
    long columnLow() const noexcept { return clo_; }
    long columnHigh() const noexcept { return chi_; }

    OffsetRow<T> operator[](long i) noexcept { return {elements_.data() + rowStart(i), clo_}; }
    OffsetRow<const T> operator[](long i) const noexcept { return {elements_.data() + rowStart(i), clo_}; }

    // Whether both present elements of the same block.
    bool sharesElementsWith(const OffsetMatrix& other) const noexcept {
        return elements_.sharesWith(other.elements_);
    }
    // The block of elements and the index in it of element [i][clo] (submatrix uses them).
    const sig::Array<T>& elements() const noexcept { return elements_; }
    std::int64_t rowStart(long i) const noexcept {
        return rows_[static_cast<std::size_t>(static_cast<long long>(i) - rlo_ + 1)];
    }

    void reset() noexcept {
        elements_.reset();
        rows_.reset();
        rlo_ = clo_ = 1;
        rhi_ = chi_ = 0;
    }

private:
    sig::Array<T> elements_;
    sig::Array<std::int64_t> rows_;
    long rlo_ = 1;
    long rhi_ = 0;
    long clo_ = 1;
    long chi_ = 0;
};

// A tensor for rlo..rhi x clo..chi x dlo..dhi: t[i][j][k].
template <typename T> class OffsetTensor {
public:
    // One row of the tensor: a matrix of columns by depth.
    template <typename E> class Plane {
    public:
        Plane(E* elements, const std::int64_t* starts, long clo, long dlo) noexcept
            : elements_(elements), starts_(starts), clo_(clo), dlo_(dlo) {}
        OffsetRow<E> operator[](long j) const noexcept {
            return {elements_ + starts_[static_cast<std::ptrdiff_t>(static_cast<long long>(j) - clo_)], dlo_};
        }

    private:
        E* elements_;
        const std::int64_t* starts_;
        long clo_;
        long dlo_;
    };

    OffsetTensor() = default;
    // rowStarts[i - rlo + 1] is the index in columnStarts of the start of [i][clo];
    // columnStarts at that index, plus j - clo, is the index in elements of [i][j][dlo].
    OffsetTensor(sig::Array<T> elements, sig::Array<std::int64_t> rowStarts,
                 sig::Array<std::int64_t> columnStarts, long rlo, long clo, long dlo)
        : elements_(std::move(elements)), rows_(std::move(rowStarts)), columns_(std::move(columnStarts)),
          rlo_(rlo), clo_(clo), dlo_(dlo) {}

    explicit operator bool() const noexcept { return !rows_.empty(); }

    Plane<T> operator[](long i) noexcept {
        return {elements_.data(), columns_.data() + rowStart(i), clo_, dlo_};
    }
    Plane<const T> operator[](long i) const noexcept {
        return {elements_.data(), columns_.data() + rowStart(i), clo_, dlo_};
    }

    void reset() noexcept {
        elements_.reset();
        rows_.reset();
        columns_.reset();
        rlo_ = clo_ = dlo_ = 1;
    }

private:
    std::int64_t rowStart(long i) const noexcept {
        return rows_[static_cast<std::size_t>(static_cast<long long>(i) - rlo_ + 1)];
    }

    sig::Array<T> elements_;
    sig::Array<std::int64_t> rows_;
    sig::Array<std::int64_t> columns_;
    long rlo_ = 1;
    long clo_ = 1;
    long dlo_ = 1;
};

using FloatVector = OffsetVector<float>;
using ByteVector = OffsetVector<std::uint8_t>;
using ULongVector = OffsetVector<std::uint32_t>;
using IntVector = OffsetVector<std::int32_t>;
using DoubleVector = OffsetVector<double>;
using FloatMatrix = OffsetMatrix<float>;
using DoubleMatrix = OffsetMatrix<double>;
using IntMatrix = OffsetMatrix<std::int32_t>;
using FloatTensor = OffsetTensor<float>;

// Vectors for the indexes nl..nh: float, unsigned 8-bit, unsigned 32-bit, int, double.
// Failure texts "allocation failure in vector()", "... cvector()", "... lvector()",
// "... ivector()", "... dvector()".
FloatVector vector(long nl, long nh);
ByteVector cvector(long nl, long nh);
ULongVector lvector(long nl, long nh);
IntVector ivector(long nl, long nh);
DoubleVector dvector(long nl, long nh);

// Release what the matching allocation made; the range arguments are those of the
// allocation and are not needed.
void free_vector(FloatVector& v, long nl, long nh);
void free_cvector(ByteVector& v, long nl, long nh);
void free_lvector(ULongVector& v, long nl, long nh);
void free_ivector(IntVector& v, long nl, long nh);
void free_dvector(DoubleVector& v, long nl, long nh);

// Matrices for rows nrl..nrh and columns ncl..nch, all elements zero. Failure texts
// "allocation failure 1 in matrix()" (row starts) and "allocation failure 2 in matrix()"
// (elements), for all three.
FloatMatrix matrix(long nrl, long nrh, long ncl, long nch);
DoubleMatrix dmatrix(long nrl, long nrh, long ncl, long nch);
IntMatrix imatrix(long nrl, long nrh, long ncl, long nch);
void free_matrix(FloatMatrix& m, long nrl, long nrh, long ncl, long nch);
void free_dmatrix(DoubleMatrix& m, long nrl, long nrh, long ncl, long nch);
void free_imatrix(IntMatrix& m, long nrl, long nrh, long ncl, long nch);

// The window oldrl..oldrh x oldcl..oldch of a, addressed from newrl and newcl: element
// [newrl][newcl] is a[oldrl][oldcl]. It shares a's elements (a write through either
// shows in both) and keeps them alive. A window that does not lie inside a fails with
// "allocation failure in submatrix()" like an allocation that cannot be served.
FloatMatrix submatrix(const FloatMatrix& a, long oldrl, long oldrh, long oldcl, long oldch, long newrl,
                      long newcl);
void free_submatrix(FloatMatrix& b, long nrl, long nrh, long ncl, long nch);

// A flat array of (nrh - nrl + 1) x (nch - ncl + 1) values, row after row, presented as a
// matrix for nrl..nrh x ncl..nch: element [nrl][ncl] is a[0]. It shares the array. An
// array shorter than the matrix fails with "allocation failure in convert_matrix()".
FloatMatrix convert_matrix(const sig::FloatArray& a, long nrl, long nrh, long ncl, long nch);
void free_convert_matrix(FloatMatrix& b, long nrl, long nrh, long ncl, long nch);

// A float tensor for nrl..nrh x ncl..nch x ndl..ndh, all elements zero. Failure texts
// "allocation failure 1 in f3tensor()" (row starts), "allocation failure 2 in
// f3tensor()" (row and column starts), "allocation failure 3 in f3tensor()" (elements).
FloatTensor f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
void free_f3tensor(FloatTensor& t, long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
