#pragma once
// "Manual Phasing Control" (MPHASE, gManualPhasePanel): the quadratic phase of the phasing set
// set by hand. Turning a knob recalculates: the absorption of the phased window (gPhaseSlot)
// from its record's phased halves goes into that window's trace, the point-to-point phase
// difference into the companion's (gPhaseCompanionSlot), the terms into the phased record,
// and both windows are redrawn. Four digit fields beside each of the three knobs show its
// value to the thousandth and set it. Everything runs on the user-interface thread; the
// per-point work of a recalculation is split over threads of its own (manual_phasing.h).

// What Recalculate says when the phasing set is not ready for it.
inline constexpr const char* kNoPhasedTransformTitle = "Manual Phasing Control";
inline constexpr const char* kNoPhasedTransformText =
    "Recalculate needs the phased transform of the window being phased and of its companion; "
    "none is there.\nPhase the transient first (Absorption Mode Controls).";

// Control callback of the knobs, slides and buttons. Recalculates on value changes of
// MPHASE_SECOND, MPHASE_FIRST, MPHASE_ZERO and MPHASE_EXP and on commits of MPHASE_FIRST and
// MPHASE_RECAL (with "Do Not Phase Data" set, MPHASE_RECAL adds "Shift Value" to the current
// trace instead when "Shift data" is set); MPHASE_EXP_2 takes effect at the next
// recalculation. MPHASE_CLOSE_B and MPHASE_OPTIMIZE hide the panel. Without both windows of
// the phasing set open, or without phased halves of the phased window's length, a
// recalculation does nothing, and MPHASE_RECAL says so (kNoPhasedTransformText). Registered under
// kManualPhaseCallback (windows/data_file_reading.h), by which the SED readers press MPHASE_RECAL. Returns 0.
int ManualPhase_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);

// The recalculation of the manual phasing panel as a move of knob control (MPHASE_SECOND,
// MPHASE_FIRST or MPHASE_ZERO show their new value in their digit fields; any other control,
// MPHASE_RECAL or MPHASE_EXP, none): the phase of the knobs applied to the phasing set as
// described above. Nothing without a phasing set ready for it.
void recalculateManualPhase(int panel, int control);

// Panel callback: the close event hides the panel. Returns 0.
int ManPhase_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);

// Split value into the four digit fields of the A mantissa, the B mantissa or C. Return 0.
int UpdateIntegersValuesSecondOrder(int panel, double value);
int UpdateIntegersValuesFirstOrder(int panel, double value);
int UpdateIntegersValuesZeroOrder(int panel, double value);

// Digit fields of the A mantissa, the B mantissa and C: on a value change the knob of the
// group becomes integer + tenths / 10 + hundredths / 100 + thousandths / 1000 and the panel
// recalculates as for a move of that knob. Return 0.
int Base2Update_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int BaseUpdate_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int RadsUpdate_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);

// "__Use Cross to set zero term": on commit, MPHASE_ZEROVAL := GetCrossPosition of the phased
// window (nothing without one). Does not recalculate. Returns 0.
int GetZeroTerm_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);

// The data point under the cross cursor of the slot's window, rounded to the nearest point:
// the cursor's x in the point view, converted from kHz in the frequency view and from m/z in
// the m/z view; 0 in any other view and for a slot without an open window.
int GetCrossPosition(int slot);

// View > "Phase Panel" of the main menu bar shows the panel; other items are ignored.
void PhasePanelCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Binds the callbacks above by the names the panel resources use.
void registerManualPhaseCallbacks();
