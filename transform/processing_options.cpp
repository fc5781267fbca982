#include "transform/processing_options.h"

int gTruncateCount = 0;
int gBaselineOption = 1;
int gApodization = kApodizeHann;
int gZeroFillCount = 1;
int gTransformType = kTransformFftMagnitude;
int gProcessWindowMode = 0;

void setDefaultProcessingOptions() {
    gTruncateCount = 0;
    gBaselineOption = 1;
    gApodization = kApodizeHann;
    gZeroFillCount = 1;
    gTransformType = kTransformFftMagnitude;
    gProcessWindowMode = 0;
}
