/*
 * Defines the cluster search's shared state: no clusters, no stop request.
 */
#include "deconv/deconv_defaults.h"

int gThrashResultCount = 0;
int gThrashStop = 0;
