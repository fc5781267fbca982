#pragma once
// Binds the callbacks of the processing chain by the names the panel resources use: the
// Processing Options panel (ProcessCallback), the spectrum window's "Split Complex Data"
// item (SplitComplexData), and the phasing panels: their Go buttons (NewPhasingCallback3,
// NewPhasingCallback2), the absorption-mode pipeline of "Subtract Background File" and the
// hidden Go2 button (PhasingCallback, whose pipeline Spectrum > Process also runs while a
// phasing set is open), their panel callback (PhaseCallback) and the buttons that zero a
// cursor range or flip the traces (ZeroSpectrum_callback, ZeroExcite_callback,
// FlipData_callback, the last also on the manual-phasing panel). Call once before the first of these panels
// or menu bars is loaded; a registration replaces a placeholder bound under the same name earlier.
// The manual-phasing panel's own callbacks and View > "Phase Panel" (PhasePanelCallback) are
// bound here too, and those of the phase-parameter calculator and the "Phase Manual" panel.
void registerTransformCallbacks();
