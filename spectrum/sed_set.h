#pragma once
// The SED set: a data file whose header declares an SED collection mode holds two or
// three signals, each behind its own marker line. The first signal goes into the record
// being read; the samples of each further one are returned in the set's result, as many as
// the caller has room for (its free slots). The read fills records only: the caller places
// the further signals into slots (prepareSedSetSlot), starts the phasing state of the set
// and opens its windows (Get_Orvex_Data in windows/).
#include <array>
#include <string_view>

#include "platform/signal/array.h"
#include "spectrum/data_file_common.h"
#include "spectrum/header_text.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// Marker line of the third block of a triple set.
inline constexpr std::string_view kThirdBlockMarker = "SED Data2:";

// What the header of an SED file declared.
struct SedSetHeader {
    int storageType = kStorageInt16; // 0 float32, 1 int16, 2 float64
    float voltageScale = 1.0f;       // scale of int16 samples
    bool triple = false;             // "SED2": three signals
    // The second block follows the next line holding this text (any case).
    std::string_view secondMarker = "Data:";
};

// What the read of an SED set found, and where its caller placed it.
struct SedSetResult {
    // The signals read, in file order, the first included (1 to 3); 0 when the read had no
    // room for a set (kNoSedSetRoom) and kept the first signal alone.
    int count = 0;
    // The samples of the second and third signals (the first count - 1 of them). A float64
    // block keeps its float32 copy here; its float64 values go to the first record.
    std::array<sig::FloatArray, 2> furtherSamples;
    int storageType = kStorageFloat32; // of every block of the set
    bool triple = false;               // the header declared three signals
    // The read stopped at a further signal for which the caller had no room; the caller
    // shows kTooManyFilesText (spectrum_state.h).
    bool outOfRoom = false;
    // The slots of the signals in file order, -1 past count: written by the caller that
    // places the set into the slot table, the first being the slot of the record read.
    std::array<int, 3> slots{-1, -1, -1};
};

// Continues the read of an SED data file after its first block was read into `first`. Each
// further signal (the second; the third of a triple set) is read from behind its marker
// line with the point count of `first`; float64 blocks also go into the first record's
// data64Second (the last block read wins). room is the number of further signals the
// caller can take (0 to kMaxSedSetRoom), or kNoSedSetRoom: the set keeps its first
// signal alone (count 0). The read stops at the first signal past the room (outOfRoom, no
// message), with no marker line ("File Input Error" / "No Data Marker Found") or with a
// short block (the block reader's message); what was read so far stays. Closes the file.
// Returns 0.
int readSedSet(hdr::FileHandle file, SpectrumRecord& first, const SedSetHeader& header, int room,
               SedSetResult& result, ReportSink& sink);

// Prepares the record of a further signal of a set, as for a new window: it starts with
// the header fields of `first` (TransferParametersfromSpectrum) and no phase.
void prepareSedSetRecord(SpectrumRecord& record, const SpectrumRecord& first);
