#pragma once
// Binds the callbacks of the processing chain by the names the panel resources use: the
// Processing Options panel (ProcessCallback) and the spectrum window's "Split Complex Data"
// item (SplitComplexData). Call once before the first of these panels or menu bars is
// loaded; a registration replaces a placeholder bound under the same name earlier.
void registerTransformCallbacks();
