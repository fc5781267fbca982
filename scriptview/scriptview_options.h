#pragma once
// The options of the experiment-script reader: the flags about the data station that a
// read starts from and leaves. The viewer keeps them between reads (scriptview_state.h,
// currentScriptReaderFlags()); a test or a benchmark gives its own.

// The data station's digitizer kind and bit count, and whether the script's header gave
// the trap-voltage index.
struct ScriptReaderFlags {
    // Digitizer kind of the data file, 0 or 1 each. A probe sets one of them from
    // "Digitizer:"; the "dbandwidth:" rule of the full read clears Hp or Tek; with Hp set
    // the full read takes a detection's bandwidth from its HP bandwidth code.
    int digitizerHp = 0;
    int digitizerTek = 0;
    int digitizerNi = 0;
    // Bit count of the data station ("Number of Bits:"), 0 or 1 each: a probe that finds
    // 160, 96 or 32 sets that one and clears the others.
    int bits160 = 0;
    int bits96 = 0;
    int bits32 = 0;
    // 1 once the trap-voltage index was taken from the script's header; a later
    // "Trap DAC:" line of the label section is then ignored. A full read starts it at 0.
    int trapIndexSet = 0;
};
