/*
 * Writes a laid-out chart as a placeable WMF or an EMF and parses the bytes back to compare them
 * with the chart's size, points and titles. The fixture prepares the series and a 758 by 426 scene
 * before each test; the huge-canvas test lays the same series out again at its own size. Each test
 * first asserts that the reader reported no error, since the later checks rely on a complete
 * record list.
 */
#include "plotassist/chart_layout.h"
#include "plotassist/emf_writer.h"
#include "plotassist/wmf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "metafile_records.h"
#include "test_support.h"

namespace {

using namespace plotassist;
using test::EmfFile;
using test::WmfFile;

class MetafileTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        std::vector<SeriesPoint> points;
        for (int i = 0; i < pointCount_; ++i) {
            // x falls from 1200 at the first point to 400 at the last, so the divisor needs at
            // least two points. y is a bell curve around x = 800, rising about 1.0e5 above a base
            // of 1000.
            const double x = 1200.0 - 800.0 * i / (pointCount_ - 1);
            points.push_back({x, 1000.0 + 1.0e5 * std::exp(-0.5 * std::pow((x - 800.0) / 3.0, 2.0))});
        }
        series_.addXYs(points);
        scene_ = layoutChart(ChartSettings{}, series_, QSizeF(758, 426));
    }

    // The polyline count and point total expected of the WMF follow from this number and must
    // change with it.
    int pointCount_ = 20000; // more than one polyline record holds
    LineSeries series_;
    ChartScene scene_;
};

TEST_F(MetafileTest, PlaceableWmfHeadersAndRecordsReadBack) {
    const std::vector<std::uint8_t> bytes = writePlaceableWmf(scene_);
    const WmfFile f = test::readWmf(bytes);
    ASSERT_EQ(f.error, "");

    // Placeable header.
    EXPECT_EQ(f.key, 0x9AC6CDD7u);
    EXPECT_EQ(f.handle, 0);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    // 758 by 426 pixels at ten units each.
    EXPECT_EQ(f.right, 7580);
    EXPECT_EQ(f.bottom, 4260);
    EXPECT_EQ(f.inch, 960); // ten units per pixel of a 96-per-inch screen
    EXPECT_EQ(f.reserved, 0u);
    EXPECT_EQ(f.checksum, f.computedChecksum);

    // Metafile header.
    EXPECT_EQ(f.type, 1);
    EXPECT_EQ(f.headerSize, 9);
    EXPECT_EQ(f.version, 0x0300);
    // The size field counts words and leaves out the 22-byte placeable header.
    EXPECT_EQ(f.sizeWords * 2u, bytes.size() - 22);
    EXPECT_EQ(f.members, 0);
    std::uint32_t largest = 0;
    for (const auto& r : f.records)
        largest = std::max(largest, r.sizeWords);
    EXPECT_EQ(f.maxRecord, largest);

    // Objects: created into the lowest free slot, selected and deleted only
    // while they exist, never more than the header announces.
    std::vector<bool> table;
    // Reading a missing key yields 0, so a kind of record that never occurs fails the count checks
    // below instead of throwing.
    std::map<std::uint16_t, int> counts;
    std::vector<std::string> texts;
    std::set<std::string> faces;
    std::size_t polylinePoints = 0;
    for (const auto& r : f.records) {
        ++counts[r.function];
        switch (r.function) {
        case wmf::META_CREATEPENINDIRECT:
        case wmf::META_CREATEBRUSHINDIRECT:
        case wmf::META_CREATEFONTINDIRECT: {
            // Create records carry no slot number, so the table is replayed: pens, brushes and
            // fonts share it, and a new object takes the first free slot. With slots 0 to 2 filled
            // and 1 deleted, the next object goes into 1 and the table keeps its size of 3.
            auto slot = std::find(table.begin(), table.end(), false);
            if (slot == table.end())
                table.push_back(true);
            else
                *slot = true;
            if (r.function == wmf::META_CREATEFONTINDIRECT) {
                // Nine words of fixed font fields, then a face name of 32 bytes. The check also
                // covers the reads of words 0 and 4 below.
                ASSERT_GE(r.params.size(), 9u + 16u);
                std::string face;
                for (std::size_t i = 9; i < r.params.size(); ++i) {
                    face.push_back(static_cast<char>(r.params[i] & 0xFF));
                    face.push_back(static_cast<char>(r.params[i] >> 8));
                }
                // Going through c_str() cuts the name at its first NUL, dropping the padding that
                // would otherwise make equal names differ.
                faces.insert(face.c_str());
                const auto height = static_cast<std::int16_t>(r.params[0]);
                // A negative height asks for a character height rather than a cell height: 17 and
                // 20 pixels at ten units each.
                EXPECT_TRUE(height == -170 || height == -200) << height;
                EXPECT_EQ(r.params[4], 700); // bold
            }
            break;
        }
        case wmf::META_SELECTOBJECT:
            ASSERT_EQ(r.params.size(), 1u);
            // Must stop the test on failure, because the table lookup that follows is unchecked.
            ASSERT_LT(r.params[0], table.size());
            EXPECT_TRUE(table[r.params[0]]);
            break;
        case wmf::META_DELETEOBJECT:
            ASSERT_EQ(r.params.size(), 1u);
            ASSERT_LT(r.params[0], table.size());
            EXPECT_TRUE(table[r.params[0]]);
            table[r.params[0]] = false;
            break;
        case wmf::META_POLYLINE: {
            const std::size_t n = r.params.at(0);
            // The point count, then an x and a y word for each point.
            ASSERT_EQ(r.params.size(), 1 + 2 * n);
            EXPECT_GE(n, 2u);
            EXPECT_LE(n, static_cast<std::size_t>(kWmfMaxPolylinePoints));
            polylinePoints += n;
            for (std::size_t i = 0; i < n; ++i) {
                const auto x = static_cast<std::int16_t>(r.params[1 + 2 * i]);
                const auto y = static_cast<std::int16_t>(r.params[2 + 2 * i]);
                EXPECT_TRUE(x >= f.left && x <= f.right && y >= f.top && y <= f.bottom);
            }
            break;
        }
        case wmf::META_MOVETO:
        case wmf::META_LINETO: {
            ASSERT_EQ(r.params.size(), 2u);
            // These records store y before x, the reverse of the polyline's points.
            const auto y = static_cast<std::int16_t>(r.params[0]);
            const auto x = static_cast<std::int16_t>(r.params[1]);
            EXPECT_TRUE(x >= f.left && x <= f.right && y >= f.top && y <= f.bottom);
            break;
        }
        case wmf::META_TEXTOUT:
            // The count word, the characters padded to whole words, then two position words. "m/z"
            // needs 1 + 2 + 2 = 5.
            ASSERT_EQ(r.params.size(), 1 + (r.params[0] + 1u) / 2 + 2);
            texts.push_back(test::wmfText(r));
            break;
        default:
            break;
        }
    }
    // The table grows only when no slot is free, so its size is the largest number of objects
    // alive at once.
    EXPECT_LE(table.size(), f.objects);
    EXPECT_EQ(counts[wmf::META_SETWINDOWEXT], 1);
    EXPECT_EQ(counts[wmf::META_RECTANGLE], 1); // the background
    EXPECT_EQ(counts[wmf::META_EOF], 1);
    // The series' 20000 points in three records of at most 8000 sharing
    // their ends; single segments (axes, ticks) as a move and a line.
    EXPECT_EQ(counts[wmf::META_POLYLINE], 3);
    // The records hold 8000, 8000 and 4002 points; the two joints are counted twice.
    EXPECT_EQ(polylinePoints, 20000u + 2u);
    EXPECT_GE(counts[wmf::META_LINETO], 2);
    EXPECT_EQ(counts[wmf::META_MOVETO], counts[wmf::META_LINETO]);
    EXPECT_EQ(faces, std::set<std::string>{"Arial"});
    EXPECT_NE(std::find(texts.begin(), texts.end(), "m/z"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Abundance"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "800"), texts.end());
}

TEST_F(MetafileTest, WmfCoordinatesFitSixteenBitsOnAHugeCanvas) {
    // At ten units per pixel the width would be 50000, beyond the signed 16-bit limit of 32767.
    // Six units give 30000, while seven would give 35000. The inch value drops to 6 * 96 = 576,
    // which keeps the physical size.
    const ChartScene big = layoutChart(ChartSettings{}, series_, QSizeF(5000, 3000));
    const WmfFile f = test::readWmf(writePlaceableWmf(big));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.right, 30000); // six units per pixel
    EXPECT_EQ(f.bottom, 18000);
    EXPECT_EQ(f.inch, 576);
    EXPECT_EQ(f.checksum, f.computedChecksum);
}

TEST_F(MetafileTest, EnhancedMetafileHeaderAndRecordsReadBack) {
    const std::vector<std::uint8_t> bytes = writeEnhancedMetafile(scene_);
    ASSERT_FALSE(bytes.empty());
    const EmfFile f = test::readEmf(bytes);
    ASSERT_EQ(f.error, "");
    // An empty error guarantees that there is a first record and that it is the header.
    const test::EmfRecord& header = f.records.front();
    EXPECT_EQ(header.u32(40), 0x464D4520u); // " EMF"
    EXPECT_EQ(header.u32(44), 0x00010000u); // version
    EXPECT_EQ(header.u32(48), bytes.size());
    // The count includes the header and the closing record.
    EXPECT_EQ(header.u32(52), f.records.size());
    // Frame in hundredths of a millimetre: the canvas at 96 pixels per inch.
    EXPECT_EQ(header.i32(24), 0);
    EXPECT_EQ(header.i32(28), 0);
    // About 20055.4 and 11271.25, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(header.i32(32), 758 * 2540.0 / 96.0, 1.0);
    EXPECT_NEAR(header.i32(36), 426 * 2540.0 / 96.0, 1.0);

    std::size_t lines = 0;
    std::set<std::u16string> texts;
    for (const auto& r : f.records) {
        if (r.type == test::EMR_POLYLINE16 || r.type == test::EMR_POLYLINE) {
            ++lines;
            // The count follows the 8-byte record prefix and 16 bytes of bounds, and the points
            // start at byte 28. Two points take 36 bytes with 16-bit coordinates and 44 with
            // 32-bit ones.
            const std::uint32_t n = r.u32(24);
            const std::size_t pointBytes = r.type == test::EMR_POLYLINE16 ? 4 : 8;
            EXPECT_EQ(r.size, 28 + n * pointBytes);
        }
        if (r.type == test::EMR_EXTTEXTOUTW)
            texts.insert(test::emfText(r));
    }
    EXPECT_GE(lines, 3u);
    EXPECT_TRUE(texts.count(u"m/z"));
    EXPECT_TRUE(texts.count(u"Abundance"));
    EXPECT_TRUE(texts.count(u"800"));
}

} // namespace
