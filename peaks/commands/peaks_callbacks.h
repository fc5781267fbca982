#pragma once
// Binds the callbacks of the peak-search and peak-list panels (and the option callbacks of
// the batch panels) by the names the panel resources use. Call once before the first of
// these panels is loaded.
void registerPeaksCallbacks();
