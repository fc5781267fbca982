/*
 * Reduces each file's picked peaks to the tallest one in each m/z window, and builds the
 * comma-separated text of a table with one row per file and of the group statistics below it. The
 * maxima of a file come first, and their order by window fixes the columns of its row. Files are
 * grouped by name: the groups are made from the whole path list, the caller adds each file's
 * maxima to its group's values, and the statistics are formatted from those. No function here
 * keeps state or writes a file; header, rows and statistics agree only when given the same
 * options.
 */
#include "batch/batch_max_table.h"

#include <algorithm>
#include <cstddef>

#include "platform/analysis/statistics.h"
#include "platform/os/c_locale.h"

// Peaks, mz and noise are parallel arrays joined by index. The result has one entry per window, in
// window order, even where no peak fell inside, because rows and statistics find a window by its
// position.
std::vector<MaxPeakWindow> batchWindowMaxima(const std::vector<PeakRecord>& peaks,
                                             const std::vector<double>& mz,
                                             const std::vector<BatchNotch>& windows,
                                             const std::vector<double>& noise) {
    std::vector<MaxPeakWindow> maxima;
    // The shorter array sets the limit, so a peak without an m/z is left out.
    const std::size_t n = std::min(peaks.size(), mz.size());
    for (const BatchNotch& w : windows) {
        MaxPeakWindow m;
        m.start = w.start;
        m.end = w.end;
        for (std::size_t i = 0; i < n; ++i) {
            // Both window ends are inclusive. The strict comparison keeps the earlier of two equal
            // peaks: with 9.0 at m/z 450 and again at 470 in a window of 400 to 500, 450 stays. A
            // NaN abundance never wins.
            if (mz[i] < w.start || mz[i] > w.end || !(peaks[i].abundance > m.abundance))
                continue;
            m.abundance = peaks[i].abundance;
            m.mz = mz[i];
            m.sn = peaks[i].sn;
            m.frequency = peaks[i].frequency;
            // Noise may be shorter than the peaks, or empty; the value is then 0.
            m.noise = i < noise.size() ? noise[i] : 0.0;
        }
        maxima.push_back(m);
    }
    return maxima;
}

// Window 1 is named whatever the window count, and later ones follow from 2. Without S/N the
// frequency and noise options have no effect.
std::string maxTableHeader(const BatchMaxTableOptions& o) {
    std::string text;
    if (!o.sn) {
        text = "Filename, , Max Mass 1, Max Amp 1";
        for (int k = 2; k <= o.windows; ++k)
            text += os::formatC(", Max Mass %i, Max Amp %i", k, k);
        return text + "\n";
    }
    text = o.frequency ? "Filename, , Max Mass 1, Max Frequency 1, Max Amp 1, S/N 1"
                       : "Filename, , Max Mass 1, Max Amp 1, S/N 1";
    if (o.noise)
        text += ", Noise 1";
    // The empty columns that set later windows apart, one without frequency and two with it, must
    // match those in maxTableRow.
    for (int k = 2; k <= o.windows; ++k) {
        if (!o.frequency)
            text += os::formatC(", , Max Mass %i, Max Amp %i, S/N %i", k, k, k);
        else
            text += os::formatC(", , , Max Mass %i, Max Frequency %i, Max Amp %i, S/N %i", k, k, k, k);
        if (o.noise)
            text += os::formatC(", Noise %i", k);
    }
    return text + "\n";
}

// The columns follow the number of maxima, not o.windows, so the row lines up with the header only
// when the two are equal.
std::string maxTableRow(const std::string& path, const std::vector<MaxPeakWindow>& maxima,
                        const BatchMaxTableOptions& o) {
    std::string text = path;
    for (std::size_t k = 0; k < maxima.size(); ++k) {
        const MaxPeakWindow& m = maxima[k];
        const bool first = k == 0;
        if (!o.sn)
            text += os::formatC(first ? ", , %f, %f" : ", %f, %f", m.mz, m.abundance);
        else if (!o.frequency)
            text += os::formatC(first ? ", , %f, %f, %f" : ", , %f, %f, %f", m.mz, m.abundance, m.sn);
        else
            text += os::formatC(first ? ", , %f, %f, %f, %f" : ", , , %f, %f, %f, %f", m.mz, m.frequency,
                                m.abundance, m.sn);
        if (o.sn && o.noise)
            text += os::formatC(", %f", m.noise);
    }
    return text + "\n";
}

// Cuts the path at its last underscore, extension included, if that lies in the file name:
// "d/run_a_01.dat" gives "d/run_a". In "my_dir/x.dat" the underscore comes before the slash, so
// the whole path is the group.
std::string batchFileGroupName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t underscore = path.find_last_of('_');
    if (underscore == std::string::npos || (slash != std::string::npos && underscore < slash))
        return path;
    return path.substr(0, underscore);
}

// Groups stand in the order their first file appears, and a path listed twice counts as two
// members.
std::vector<FileGroupStats> batchFileGroups(const std::vector<std::string>& paths) {
    std::vector<FileGroupStats> groups;
    for (const std::string& p : paths) {
        const std::string name = batchFileGroupName(p);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const FileGroupStats& g) { return g.name == name; });
        if (it == groups.end()) {
            groups.push_back(FileGroupStats{name, 1, {}});
        } else {
            ++it->members;
        }
    }
    return groups;
}

int batchFileGroupIndex(const std::vector<FileGroupStats>& groups, const std::string& path) {
    const std::string name = batchFileGroupName(path);
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups[g].name == name)
            return static_cast<int>(g);
    return -1;
}

namespace {

// Mean and sample standard deviation of one field of one window over the members.
void meanAndSd(const FileGroupStats& g, std::size_t window, double MaxPeakWindow::*field, double& mean,
               double& sd) {
    // Members with too few windows are skipped, so the mean may cover fewer files than the group's
    // member count; with no values both results stay 0.
    std::vector<double> v;
    for (const auto& member : g.values)
        if (window < member.size())
            v.push_back(member[window].*field);
    mean = 0.0;
    sd = 0.0;
    if (!v.empty())
        ana::StdDev(v.data(), static_cast<int>(v.size()), &mean, &sd);
}

} // namespace

std::string maxTableStatistics(const std::vector<FileGroupStats>& groups, const BatchMaxTableOptions& o) {
    // Rows end in a newline, so this one leaves a blank line between them and the statistics.
    std::string text = "\n";
    if (!o.frequency) {
        text += "Filegroup, Number of members, Average mz 1, Sdev mz1, Average sn 1, Sdev sn 1";
        for (int k = 2; k <= o.windows; ++k)
            text += os::formatC(",Average mz %i, Sdev mz %i, Average sn %i, Sdev sn %i", k, k, k, k);
    } else {
        text += "Filegroup, Number of members, Average mz 1, Sdev mz 1, Average Freq 1, Sdev Freq 1,Average "
                "sn 1, "
                "Sdev sn 1";
        for (int k = 2; k <= o.windows; ++k)
            text += os::formatC(
                ",Average mz %i, Sdev mz %i, Average Freq %i, Sdev Freq %i, Average sn %i, Sdev sn %i", k, k,
                k, k, k, k);
    }
    text += "\n";
    for (const FileGroupStats& g : groups) {
        text += os::formatC("%s, %i", g.name.c_str(), g.members);
        for (int k = 0; k < o.windows; ++k) {
            const auto w = static_cast<std::size_t>(k);
            double mm = 0, sm = 0, mf = 0, sf = 0, ms = 0, ss = 0;
            meanAndSd(g, w, &MaxPeakWindow::mz, mm, sm);
            meanAndSd(g, w, &MaxPeakWindow::frequency, mf, sf);
            meanAndSd(g, w, &MaxPeakWindow::sn, ms, ss);
            if (!o.frequency)
                text += os::formatC(", %f, %f, %f, %f", mm, sm, ms, ss);
            else
                text += os::formatC(", %f, %f, %f, %f, %f, %f", mm, sm, mf, sf, ms, ss);
        }
        text += "\n";
    }
    return text;
}
