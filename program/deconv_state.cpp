#include "program/deconv_state.h"

int gThrashResultCount = kDefaultThrashResultCount;
int gThrashStop = kDefaultThrashStop;

void applyDeconvDefaults() {
    gThrashResultCount = kDefaultThrashResultCount;
    gThrashStop = kDefaultThrashStop;
}
