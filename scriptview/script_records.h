#pragma once
// The experiment script of a data file or script file as the reader builds it: the major
// loops, each with its event tables, each with its events, and the detection and excitation
// of an event. Every record owns its children; a new read replaces the whole tree.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Texts of the script are kept to this many characters (names, labels, paths).
inline constexpr std::size_t kScriptTextLength = 259;
inline constexpr int kScriptVoltageCount = 14;
inline constexpr int kScriptTriggerCount = 24;

// Detection modes.
inline constexpr int kDetectDirect = 0;
inline constexpr int kDetectAHeterodyne = 1;
inline constexpr int kDetectDHeterodyne = 2;

// Excitation modes.
inline constexpr int kExciteChirp = 0;
inline constexpr int kExciteSwift = 1;
inline constexpr int kExciteSingleFrequency = 2;
inline constexpr int kExciteMsms = 3;

// The HP digitizer's base rate: code n selects 20 480 000 / 2^(n + 1) Hz.
inline constexpr double kHpBaseFrequency = 20480000.0;

struct DetectRecord {
    std::int32_t mode = kDetectDirect;
    double bandwidth = 500000.0;   // Hz
    double referenceFrequency = 0; // Hz
    double filterFrequency = 500000.0;
    std::int32_t pointCount = 4096;
    float amplitude = 1.0f;
    std::string dataFile;
    std::int16_t hpBandwidthCode = 1;
    std::int16_t hpAmplitudeCode = 9;
};

// A SWIFT waveform's description; the waveform itself is never loaded by the viewer.
struct SwiftRecord {
    double bandwidth = 0.0; // Hz
    std::int32_t pointCount = 0;
    std::string fileName;
};

struct MsmsRecord {
    double bandwidth = 2500000.0;     // Hz
    double frequencyCutoff = 50000.0; // Hz, the panel's own starting value
    std::int32_t dataCount = 65536;
};

struct ExciteRecord {
    std::int32_t mode = kExciteChirp;
    double lowFrequency = 0.0;       // Hz
    double highFrequency = 500000.0; // Hz
    double length = 0.0;             // s
    float sweepRate = 1000.0f;       // Hz per microsecond
    double filter = 1.0;
    float amplitude = 1.0f;
    std::optional<SwiftRecord> swift; // kept only for SWIFT excitations
    MsmsRecord msms;
    double clockRate = 25000000.0; // Hz
    std::int16_t loops = 1;        // 1 to 255
    std::int16_t arbPage = 0;      // page of waveform memory given by the memory check
};

struct ScriptEvent {
    std::string name; // the event's line in its table block
    std::string label;
    double time = 0.0; // s
    std::optional<DetectRecord> detection;
    std::optional<ExciteRecord> excitation;
    std::array<std::uint8_t, kScriptVoltageCount> voltageSet{}; // 1 where the event states the voltage
    std::array<float, kScriptVoltageCount> voltages{};
    std::array<std::uint8_t, kScriptTriggerCount> triggers{};
    std::int32_t disabled = 0;
};

struct EventTable {
    std::string name;
    std::int32_t count = 0;
    std::vector<ScriptEvent> events;
};

struct MajorLoop {
    std::string name;
    std::int32_t count = 0;
    std::vector<EventTable> tables;
};

struct ScriptRecord {
    std::string experimentName;
    std::string path;
    std::int32_t experimentCount = 0;
    std::int32_t currentTable = 0; // the viewer keeps the selected table here
    std::vector<MajorLoop> loops;

    // What the read found besides the hierarchy, for the viewer's panels.
    int trapIndex = -1;         // trap-voltage index from the header, -1 when none was given
    double lastEventTime = 0.0; // time of the event read last (s)
    bool detectionRead = false; // some event had a detection
    int lastDataCount = 0;      // point count of the detection read last
    bool voltageLabelsRead = false;
    bool triggerLabelsRead = false;
    std::array<std::string, kScriptVoltageCount> voltageLabels;
    std::array<std::string, kScriptTriggerCount> triggerLabels;
};
