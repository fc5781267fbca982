#include "platform/signal/vector_math.h"

#include <cmath>

namespace sig {

void addConstant(float* x, std::size_t n, float c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] += c;
    }
}
void addConstant(double* x, std::size_t n, double c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] += c;
    }
}
void subtractConstant(float* x, std::size_t n, float c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] -= c;
    }
}
void subtractConstant(double* x, std::size_t n, double c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] -= c;
    }
}
void multiplyConstant(float* x, std::size_t n, float c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= c;
    }
}
void multiplyConstant(double* x, std::size_t n, double c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= c;
    }
}

void multiply(float* x, const float* w, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= w[i];
    }
}
void multiply(double* x, const double* w, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= w[i];
    }
}

void convert(const std::int16_t* in, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(in[i]);
    }
}
void convert(const float* in, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<double>(in[i]);
    }
}
void convert(const double* in, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(in[i]);
    }
}

void cosine(const float* in, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(std::cos(static_cast<double>(in[i])));
    }
}
void cosine(const double* in, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = std::cos(in[i]);
    }
}
void sine(const float* in, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(std::sin(static_cast<double>(in[i])));
    }
}
void sine(const double* in, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = std::sin(in[i]);
    }
}

void magnitude(const float* cplx, float* out, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const float re = cplx[2 * k];
        const float im = cplx[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im);
    }
}

void magnitudeScaled(const float* cplx, float* out, std::size_t count, float scale) {
    for (std::size_t k = 0; k < count; ++k) {
        const float re = cplx[2 * k];
        const float im = cplx[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im) * scale;
    }
}

void centredMagnitude(const float* cplx, std::size_t count, float* out, float scale) {
    const std::size_t q = count / 2;
    magnitudeScaled(cplx + 2 * q, out, count - q, scale);
    magnitudeScaled(cplx, out + (count - q), q, scale);
}

void packMagnitude(const float* pack, std::size_t n, float* out, float scale) {
    if (n < 2) {
        return;
    }
    out[0] = pack[0] * scale;
    magnitudeScaled(pack + 1, out + 1, n / 2 - 1, scale);
}

void divideComplex(const float* num, const float* den, float* out, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const double a = num[2 * k], b = num[2 * k + 1];
        const double c = den[2 * k], d = den[2 * k + 1];
        const double m = c * c + d * d;
        out[2 * k] = static_cast<float>((a * c + b * d) / m);
        out[2 * k + 1] = static_cast<float>((b * c - a * d) / m);
    }
}

} // namespace sig
