#pragma once
// The phase-parameter calculator of the manual phasing panel and the phase-parameter panel
// "Phase Manual": A, B and C from the excitation and detection parameters, the instrument's
// phase-parameter file, and the constant search over the excitation band of the phase window.
//
// Every field is read and written in the unit of its label: kHz for the frequencies and the
// bandwidth, ms for the delay and the excitation time, Hz/us for the sweep rate. All callbacks
// act on the commit event only and return 0.

// The calculator: the excitation time from the sweep rate (Use Sweep) or the sweep rate from
// the excitation time (Use Ex Time), then A, B and C.
int UseSweepTime_callback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int UseExciteTime_callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// A, B and C of the calculator into the manual phasing knobs (Apply2: A and B only), then the
// manual phase is recalculated.
int ApplyPhase_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int ApplyPhase2_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// Copies the phase-parameter panel's values and the phase window's bandwidth into the
// calculator.
int FillPanel_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Every control of the phase-parameter panel: Close hides it, Calculate derives the other of
// excitation time and sweep rate and A and B, Load reads a phase-parameter file, the mode
// switch dims the derived field, Iterate searches the constant of the phase window.
int PhaseManual_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// Asks for a phase-parameter file and reads it into the panel.
int ThermoLoad2_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);

// Binds the callbacks above by the names the panel resource uses.
void registerPhaseParameterCallbacks();
