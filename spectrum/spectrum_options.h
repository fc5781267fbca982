#pragma once
// The options of the spectrum readers and writers: what a read or write needs to know of
// the installation besides its paths. The commands build them from the program's settings
// (spectrum_state.h, currentReaderSettings()); a batch worker or a test builds its own.
#include <string>

// ".Z" container handling and the folder for temporary copies.
struct ReaderSettings {
    // 1 while ".Z" containers are unpacked before they are read (the WINZIP setting is not
    // empty), 0 otherwise: a ".Z" path is then opened as it is. 0 or 1.
    int zipEnabled = 0;
    // The external archiver (the WINZIP setting), started from an argument vector to unpack
    // and pack Odyssey containers; empty when none is set up. Any path.
    std::string zipToolPath;
    // The folder for temporary copies (the TEMP setting, no trailing separator); empty: the
    // system's temporary folder. Any existing folder.
    std::string tempFolder;
};

// Further signals of an SED set a data-file read may take (see readOrvexData): the record
// read belongs to no window, so a set keeps its first signal only.
inline constexpr int kNoSedSetRoom = -1;
// The most further signals a set holds (a triple set: the second and the third).
inline constexpr int kMaxSedSetRoom = 2;
