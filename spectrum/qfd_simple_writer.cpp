/*
 * Writes a spectrum as a text header followed by raw float samples. The source's own header text
 * is embedded between two marker lines, then come the data parameters, with the phase terms fixed
 * at zero and the phased flag at 0. The output takes its final name only at the commit.
 */
#include "spectrum/qfd_simple_writer.h"

#include "spectrum/freq_files.h"
#include "spectrum/header_text.h"

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"

#include <cstddef>

int StoreQFDFileSimple(const std::string& sourcePath, const std::string& outputPath, int pointCount,
                       double bandwidth, double aTerm, double bTerm, double trapVoltage, const float* samples,
                       int copyOption) {
    // An empty spectrum may come with a null pointer; a positive count may not.
    if (pointCount < 0 || (pointCount > 0 && samples == nullptr))
        return -1;
    os::AtomicFileWriter out;
    if (out.open(outputPath, sourcePath) != 0)
        return -1;

    // Each text is one line; those that end in a line break of their own are followed by an
    // empty line.
    out.write("Trevalon Frequency Datafile v1.1\r\n\r\n");
    out.write("Begin Original DAT Header Information\r\n\r\n");
    // A source that cannot be opened is no failure: the section between the two marker lines just
    // stays empty.
    if (hdr::FileHandle source = hdr::openForReading(sourcePath))
        CopyExperimentScript(source.get(), out, copyOption); // a failed write fails the commit
    out.write("End Original DAT Header Information\r\n\r\n");
    out.write("Phased Data Parameters\r\n\r\n");

    // An empty spectrum has no spacing to give.
    const double hzPerPoint = pointCount > 0 ? bandwidth / pointCount : 0.0;
    std::string p = "Datatype: FREQUENCY_DOMAIN\r\n";
    p += os::formatC("Datacount: %i\r\n", pointCount);
    p += os::formatC("Bandwidth: %.15f\r\n", bandwidth);
    p += os::formatC("hzppt: %.16f\r\n", hzPerPoint);
    p += os::formatC("Aterm: %.6f\r\n", aTerm);
    p += os::formatC("Bterm: %.6f\r\n", bTerm);
    p += os::formatC("Trapvoltage: %f\r\n", trapVoltage);
    p += os::formatC("OptimizedSecondorder: %.6f\r\n", 0.0);
    p += os::formatC("OptimizedFirstorder: %.6f\r\n", 0.0);
    p += os::formatC("Zeroorder: %.6f\r\n", 0.0);
    p += os::formatC("ZeroDegrees: %i\r\n", 0);
    p += os::formatC("Phased: %i\r\n", 0);
    p += "\r\n\r\nData:\r\n";
    out.write(p);

    // The writer takes a length in bytes, so the count is multiplied by the sample size.
    const bool written =
        pointCount == 0 || out.write(samples, static_cast<std::size_t>(pointCount) * sizeof(float));
    if (out.commit() != 0)
        return -1;
    return written ? 0 : -1;
}
