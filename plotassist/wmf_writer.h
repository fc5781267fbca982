// The chart as a placeable Windows metafile (".wmf").
//
// Layout of the file, all numbers little-endian:
// - placeable header (22 bytes): key 0x9AC6CDD7, handle 0, bounding box
//   (left, top, right, bottom) in logical units, logical units per inch,
//   reserved 0, and the checksum (the 16-bit XOR of the ten words before it);
// - metafile header (9 words): type 1 (memory), header size 9, version
//   0x0300, file size in words, number of objects, largest record in words,
//   0 parameters;
// - records: size in words (32 bits), function (16 bits), parameters; the
//   window origin and extent, background mode, text alignment, then pens,
//   brushes and fonts created, selected and deleted as the drawing needs
//   them, rectangles, polylines (a single segment as a move and a line, the
//   form every player draws), texts, and the closing record.
//
// Logical units are a whole fraction of a canvas pixel, chosen so that the
// picture fits the 16-bit coordinates of the format.
#pragma once

#include <cstdint>
#include <vector>

#include "plotassist/chart_scene.h"

namespace plotassist {

// Record functions written.
namespace wmf {
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
inline constexpr std::uint16_t META_EOF = 0x0000;
inline constexpr std::uint16_t META_SETBKMODE = 0x0102;
inline constexpr std::uint16_t META_SETMAPMODE = 0x0103;
inline constexpr std::uint16_t META_SETTEXTALIGN = 0x012E;
inline constexpr std::uint16_t META_SELECTOBJECT = 0x012D;
inline constexpr std::uint16_t META_DELETEOBJECT = 0x01F0;
inline constexpr std::uint16_t META_SETTEXTCOLOR = 0x0209;
inline constexpr std::uint16_t META_LINETO = 0x0213;
inline constexpr std::uint16_t META_MOVETO = 0x0214;
inline constexpr std::uint16_t META_SETWINDOWORG = 0x020B;
inline constexpr std::uint16_t META_SETWINDOWEXT = 0x020C;
inline constexpr std::uint16_t META_CREATEPENINDIRECT = 0x02FA;
inline constexpr std::uint16_t META_CREATEFONTINDIRECT = 0x02FB;
inline constexpr std::uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
inline constexpr std::uint16_t META_POLYLINE = 0x0325;
inline constexpr std::uint16_t META_RECTANGLE = 0x041B;
inline constexpr std::uint16_t META_TEXTOUT = 0x0521;
} // namespace wmf

// The largest number of points in one polyline record; longer lines are
// written as several records that share their joining points.
inline constexpr int kWmfMaxPolylinePoints = 8000;

// The placeable metafile of scene, for a screen of 96 pixels per inch.
std::vector<std::uint8_t> writePlaceableWmf(const ChartScene& scene);

} // namespace plotassist
