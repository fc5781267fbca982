#include "peaks/commands/peak_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "peaks/commands/control_values.h"
#include "peaks/commands/peak_search_options.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/file_dialogs.h"
#include "program/preference_files.h"
#include "program/program_handles.h"
#include "spectrum/calibration_law.h"

#include "panels/roroziri.h"

namespace {

constexpr int kMaxDecimals = 15;

int clampDecimals(int decimals) { return std::clamp(decimals, 0, kMaxDecimals); }

// Decimals of the peak lists, from the options panel (the preferences when it is not loaded).
int mzDecimals() { return peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONMZ, gDecimalsMz); }
int frequencyDecimals() {
    return peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONFREQ, gDecimalsFreq);
}
int abundanceDecimals() {
    return peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONABUN, gDecimalsAbun);
}

// "Scale Factor" of the options panel; 1.0 when it cannot be read.
double scaleFactor() {
    return static_cast<double>(peaks_detail::readFloatControl(gPeakSearchPanel, ANALYZE_SCALE, 1.0f));
}

// The double value of row `row` of a peak column of PEAKLIST, or `fallback`.
double columnValue(int column, int row, double fallback) {
    double value = 0.0;
    if (gPeakListPanel <= 0 || ui::getValueFromIndex(gPeakListPanel, column, row, value) != ui::UIE_OK)
        return fallback;
    return value;
}

// A resolving power written as an integer: truncated toward zero, limited to the int range.
int truncatedResolvingPower(double rp) {
    if (std::isnan(rp)) return 0;
    constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
    return static_cast<int>(std::clamp(std::trunc(rp), kMin, kMax));
}

// The row format of the file: "%%" stands for a percent sign and each "%i" takes, in this
// order, the m/z, abundance, abundance and frequency decimals.
std::string rowFormat(bool withSn, int mz, int abundance, int frequency) {
    const char* tmpl =
        withSn ? " %%10.%if         %%9.%if        %%14.%if              %%10d         %%16.%if      %%10.3f\n"
               : " %%10.%if         %%9.%if         %%14.%if               %%10d         %%14.%if\n";
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, tmpl, mz, abundance, abundance, frequency);
    return buffer;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char ch : text) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

SpectrumRecord* slotRecord(int slot) {
    if (slot < 0 || slot >= kSpectrumSlotCount) return nullptr;
    return &gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
}

int peaksHeld(const SpectrumRecord& record) {
    return std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
}

} // namespace

std::string peakRowText(int number, double mz, int mzDecimalsShown, double frequency, int frequencyDecimalsShown,
                        double relAbundance, int relAbundanceDecimals, double scaledAbundance,
                        int scaledAbundanceDecimals, double resolvingPower, double sn) {
    std::string text;
    auto field = [&text](int pixel, const std::string& value) {
        text += ui::listColumnCode(pixel, 'c');
        text += value;
    };
    field(30, os::formatC("%i", number));
    field(100, os::formatC("%.*f", clampDecimals(mzDecimalsShown), mz));
    field(200, os::formatC("%.*f", clampDecimals(frequencyDecimalsShown), frequency));
    field(300, os::formatC("%.*f", clampDecimals(relAbundanceDecimals), relAbundance));
    field(410, os::formatC("%.*f", clampDecimals(scaledAbundanceDecimals), scaledAbundance));
    field(520, os::formatC("%.0f", resolvingPower));
    field(600, os::formatC("%.4f", sn));
    return text;
}

float referenceMaximum() {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount) return gNoWindowMaxAbundance;
    return gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].yMax;
}

SpectrumRecord* currentSpectrumRecord() {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount) return nullptr;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
    return slot.inUse != 0 ? &slot.spectrum : nullptr;
}

std::string peakListFileText(const SpectrumRecord& record, bool withSn) {
    const int n = peaksHeld(record);
    const bool thermo = record.fileType == kFileTypeThermoRaw;

    std::string text = "Trevalon Analysis Peaklist V2.0 - ";
    text += os::formatC("There were %d Peaks found from m/z= %8.2f    to m/z= %8.2f.\n", record.peakCount,
                        static_cast<double>(gPeakSearchStart), static_cast<double>(gPeakSearchEnd));
    text += record.trapVoltage < 0.0 ? "NEGATIVE ION MODE\n" : "POSITIVE ION MODE\n";
    text += os::formatC("Peak threshold: %f      Noise threshold: %f    Baseline for SN: %f   Sigma for SN: %f\n",
                        record.pickPeakThreshold, record.pickNoiseThreshold, record.snBaseline, record.snSigma);
    text += record.detectTime != 0.0 ? os::formatC("Data Detected at (seconds): %f\n", record.detectTime)
                                     : std::string("\n");

    // Centre of mass: the abundance-weighted mean m/z, each m/z from the record's calibration.
    double weighted = 0.0;
    double total = 0.0;
    std::vector<double> positions(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) positions[static_cast<std::size_t>(i)] = record.peaks[static_cast<std::size_t>(i)].position;
    std::vector<double> masses(static_cast<std::size_t>(n));
    if (!thermo && n > 0) {
        if (record.calType == kCalWalking)
            Pt_tomass_walking(positions.data(), masses.data(), n, record);
        else
            Pt_tomass(positions.data(), masses.data(), n, record);
    }
    for (int i = 0; i < n; ++i) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        const double mz = thermo ? columnValue(PEAKLIST_MZ, i, p.mz) : masses[static_cast<std::size_t>(i)];
        weighted += p.abundance * mz;
        total += p.abundance;
    }
    // An empty list has no centre: it is written as 0.
    const double centre = n > 0 ? weighted / total : 0.0;
    text += "Center of Mass for the Assigned Window is  ";
    text += os::formatC("%9.4f\n\n ", centre);

    text += withSn ? "Peak Location      Peak Height            Abundance             Resolving Power        "
                     "Frequency               S/N\n\n"
                   : "Peak Location          Peak Height            Abundance             Resolving Power      "
                     "Frequency\n\n";

    const std::string format = rowFormat(withSn, clampDecimals(mzDecimals()), clampDecimals(abundanceDecimals()),
                                         clampDecimals(frequencyDecimals()));
    const double reference = static_cast<double>(referenceMaximum());
    const double scale = scaleFactor();
    for (int i = 0; i < n; ++i) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        double mz = p.mz;
        double height = p.relAbundance;
        double abundance = p.abundance;
        int resolvingPower = truncatedResolvingPower(p.resolvingPower);
        double frequency = p.frequency;
        double sn = p.sn;
        if (thermo) {
            mz = columnValue(PEAKLIST_MZ, i, p.mz);
            height = p.abundance / (reference / 100.0);
            abundance = scale * p.abundance;
            resolvingPower = 10000;
            frequency = 10000.0;
            sn = 5.0;
        }
        // Numbers in the "C" locale, whatever the user's.
        text += withSn ? os::formatC(format.c_str(), mz, height, abundance, resolvingPower, frequency, sn)
                       : os::formatC(format.c_str(), mz, height, abundance, resolvingPower, frequency);
    }
    return withCrLf(text);
}

int writePeakListFile(const std::string& path, const SpectrumRecord& record, bool withSn) {
    if (path.empty()) return -1;
    return os::writeFileAtomically(path, peakListFileText(record, withSn));
}

std::string peakListPathBesideData(const std::string& dataPath) {
    if (dataPath.empty() || os::fileNamePart(dataPath).empty()) return {};
    return os::replaceExtension(dataPath, ".pks");
}

int PeakList2Callback(int /*panel*/, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT) return 0;
    switch (control) {
    case PEAKLIST2_CLOSE:
        if (gPeakList2Panel > 0) ui::discardPanel(gPeakList2Panel);
        if (gPeakListPanel > 0) ui::discardPanel(gPeakListPanel);
        gPeakList2Panel = 0;
        gPeakListPanel = 0;
        return 0;
    case PEAKLIST2_SAVE:
    case PEAKLIST2_SAVE_2: {
        const SpectrumRecord* record = currentSpectrumRecord();
        if (record == nullptr) return 0;
        std::string path;
        const int status = FileSelectPopupinThread(path, "Print Peaks To File", "*.pks", "*.pks", ui::VAL_SAVE_BUTTON);
        if (status <= 0 || path.empty()) return 0;
        writePeakListFile(path, *record, control == PEAKLIST2_SAVE_2);
        return 0;
    }
    case PEAKLIST2_SAVE2: {
        const SpectrumRecord* record = currentSpectrumRecord();
        if (record == nullptr) return 0;
        const std::string path = peakListPathBesideData(record->path);
        if (!path.empty()) writePeakListFile(path, *record, false);
        return 0;
    }
    default:
        // Calibration, labels, the HD helper and the Kendrick analysis are not part of this list's commands yet.
        return 0;
    }
}

void Update_PeaklistNew(double calA, double calB, int regionCount, int walkTerms, int slot) {
    SpectrumRecord* record = slotRecord(slot);
    if (record == nullptr) return;
    const double v = std::fabs(record->trapVoltage);
    const int n = peaksHeld(*record);
    const int regions = std::clamp<int>(regionCount, 0, static_cast<int>(record->walkRegions.size()));
    auto law = [v](double a, double b, double f) { return a / f + b * v / (f * f); };

    if (regionCount <= 0) {
        for (int i = 0; i < n; ++i) {
            PeakRecord& p = record->peaks[static_cast<std::size_t>(i)];
            p.mz = law(calA, calB, p.frequency);
        }
        return;
    }
    if (walkTerms == 2) {
        for (int i = 0; i < n; ++i) {
            PeakRecord& p = record->peaks[static_cast<std::size_t>(i)];
            const double f = p.frequency;
            for (int r = 0; r < regions; ++r) {
                const WalkingCalRegion& region = record->walkRegions[static_cast<std::size_t>(r)];
                if (std::fabs(region.freq1 - f) < 1e-7) {
                    p.mz = region.mz1;
                } else if (std::fabs(region.freq2 - f) < 1e-7) {
                    p.mz = region.mz2;
                } else if (region.lowerFreq < f && f < region.upperFreq) {
                    p.mz = law(region.termA, region.termB, f);
                } else {
                    continue;
                }
                break;
            }
        }
        return;
    }
    const int traced = std::clamp(regionCount + 2 - walkTerms, 0, static_cast<int>(record->walkRegions.size()));
    for (int r = 0; r < traced; ++r) {
        const WalkingCalRegion& region = record->walkRegions[static_cast<std::size_t>(r)];
        std::printf("A%i = %f, B%i = %f, startfreq[%i] = %f, endfreq[%i] = %f\n", r, region.termA, r, region.termB, r,
                    region.freq1, r, region.freq2);
    }
    std::fflush(stdout);
    for (int i = 0; i < n; ++i) {
        PeakRecord& p = record->peaks[static_cast<std::size_t>(i)];
        const double f = p.frequency;
        for (int r = 0; r < regions; ++r) {
            const WalkingCalRegion& region = record->walkRegions[static_cast<std::size_t>(r)];
            if (region.lowerFreq <= f && f <= region.upperFreq) {
                p.mz = law(region.termA, region.termB, f);
                break;
            }
        }
    }
}

void Update_Peaklist2New(int panel, int slot) {
    SpectrumRecord* record = slotRecord(slot);
    if (record == nullptr) return;
    ui::hidePanel(panel);
    ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
    const int mz = mzDecimals();
    const int frequency = frequencyDecimals();
    const int abundance = abundanceDecimals();
    const int n = peaksHeld(*record);
    for (int i = 0; i < n; ++i) {
        PeakRecord& p = record->peaks[static_cast<std::size_t>(i)];
        p.theoreticalMz = -1.0;
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(i + 1, p.mz, mz, p.frequency, frequency, p.relAbundance, abundance,
                                       p.abundance, abundance, p.resolvingPower, p.sn),
                           ui::Value(i + 1));
    }
    ui::displayPanel(panel);
}

void Update_Peaklist2(int panel, int slot) {
    SpectrumRecord* record = slotRecord(slot);
    if (record == nullptr) return;
    ui::hidePanel(panel);
    ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
    int rows = 0;
    if (gPeakListPanel <= 0 || ui::getNumListItems(gPeakListPanel, PEAKLIST_NUMBER, rows) != ui::UIE_OK) rows = 0;
    const double reference = static_cast<double>(referenceMaximum());
    const double scale = scaleFactor();
    const int mz = mzDecimals();
    const int held = static_cast<int>(record->peaks.size());
    for (int i = 0; i < rows; ++i) {
        const double a = columnValue(PEAKLIST_ABUNDANCE, i, 0.0);
        const double position = columnValue(PEAKLIST_MZ, i, 0.0);
        const double width = columnValue(PEAKLIST_RP, i, 0.0);
        const double mass = SPt_tomass(position, *record);
        if (i < held) {
            PeakRecord& p = record->peaks[static_cast<std::size_t>(i)];
            p.theoreticalMz = -1.0;
            p.calibrantFlag = 0;
            p.calibrantNumber = -1;
            p.abundance = a;
            p.position = position;
            p.fwhm = width;
        }
        const double number = columnValue(PEAKLIST_NUMBER, i, static_cast<double>(i + 1));
        ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(i + 1, mass, mz, columnValue(PEAKLIST_FREQUENCY, i, 0.0), 2,
                                       a * 100.0 / reference, 4, scale * a, 4, mass / width,
                                       columnValue(PEAKLIST_SN, i, 0.0)),
                           ui::Value(static_cast<int>(std::lround(number))));
    }
    ui::displayPanel(panel);
}
