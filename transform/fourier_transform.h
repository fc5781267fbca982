#pragma once
// The magnitude spectrum of a transient: real FFT of an ordinary transient, complex FFT of
// quadrature (two-channel) data, scaled by 10^6 / the FFT length.
//
// Layouts of the result (n = the transform length):
//  - Real transient: n/2 values. Value 0 is the signed zero-frequency term R0 (not its
//    magnitude); values 1 .. n/2-1 are |X_k|; the Nyquist term X(n/2) is dropped. Every value
//    is multiplied once by s = 10^6 / n (s computed in single precision).
//  - Quadrature data (detectMode 2, interleaved re/im pairs, pointCount counting single
//    values): N = n/2 complex points and N values, negative frequencies first: with q = N/2,
//    values 0 .. q-1 hold |X_q| .. |X_(N-1)| (the most negative frequency first) and values
//    q .. N-1 hold |X_0| .. |X_(q-1)|; every value times s = 10^6 / N.
// A length that is not a power of two is zero-padded to the next power of two, and the
// record's point count afterwards is that of the padded transform.
#include <cstddef>

#include "platform/signal/inplace_fft.h"
#include "platform/signal/work_buffer.h"
#include "spectrum/spectrum_record.h"

// Replaces the record's transient by its magnitude spectrum (layouts above) and sets
// pointCount to the number of magnitude values; domain and Hz per point are left to the
// caller. A record without samples (pointCount <= 0) is left unchanged. With timeFft (the
// FFTSPEED setting, gFftSpeed) the real transform's time is traced as
// "The FFT took %f  seconds\n".
void Fourier_Transform(SpectrumRecord* record, bool timeFft);

// The number of halvings that bring n to 1: log2 n for a power of two, the whole part of
// log2 n otherwise; -1 for n < 1, which has no such number.
int Log_2_N(int n);

// The transform behind Fourier_Transform, on data already in place: work holds the
// transform's input, fftLength values (fftLength = sig::fftLengthFor of the data's length, the
// data zero-padded up to it) followed, for a real transform, by 2 spare floats. The record's
// detectMode chooses the transform. When timed, the real transform's time is traced as
// Fourier_Transform traces it (the complex transform the real one runs on; the separation of
// the real spectrum is part of the magnitude pass). The record's old samples are dropped
// before the result is made, so that the two never need memory at the same time: when the
// record alone holds them and they are as many as the result's values, their array takes the
// result. work is released once the result is in the record. Returns 0; -1 when the transform could not run
// (record and work untouched); -2 when the memory for the result could not be had after the transform (the
// record is then left without samples, pointCount 0).
int transformInPlace(SpectrumRecord& record, sig::AlignedFloats& work, std::size_t fftLength, bool timed);

// Work buffers of the transforms above: sig::takeWorkBuffer / sig::returnWorkBuffer
// (platform/signal/work_buffer.h), kept between runs of one size by the run-time.

// True when Fourier_Transform treats the record as quadrature data.
bool isQuadratureTransform(const SpectrumRecord& record);
