/*
 * Replays a scene's items as GDI calls into an enhanced metafile held in a temporary file, then
 * reads that file back as bytes. Canvas pixels become logical units through one whole scale, and
 * the mapping mode spreads those units over the frame. Items are drawn in scene order, while pen,
 * brush, font and text colour change only when an item needs another one. The result is empty when
 * the file or the metafile cannot be made or read back.
 */
#include "plotassist/emf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

// The metafile library's headers come last: they carry the Windows
// definitions it is written against.
#define NOMINMAX
#include <libEMF/emf.h>

namespace plotassist {

namespace {

constexpr double kScreenPixelsPerInch = 96.0;

// Lets unique_ptr close the temporary file on each return path; a tmpfile is removed when it is
// closed.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Red sits in the lowest byte: red 255, green 128, blue 0 gives 0x000080FF. Alpha is dropped.
COLORREF colorRef(const QColor& c) {
    return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) |
           (static_cast<COLORREF>(c.blue()) << 16);
}

// Rounds to the nearest unit, halves away from zero. NaN and infinities become 0 because lround
// has no defined result for them.
INT coordinate(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<INT>(std::clamp(std::lround(v), -2000000000L, 2000000000L));
}

// Keeps the objects the drawing creates: each new one is selected, then the
// one it replaced is deleted; at the end the stock objects go back and the
// last ones are deleted.
class ObjectSlot {
public:
    // An object must not be deleted while the DC still has it selected, hence this order. owned is
    // false for stock objects, which the slot does not delete.
    void select(HDC dc, HGDIOBJ object, bool owned) {
        SelectObject(dc, object);
        if (owned_ && current_)
            DeleteObject(current_);
        current_ = object;
        owned_ = owned;
    }
    // Must run while dc is still open. A slot holding nothing of its own leaves the DC alone.
    void release(HDC dc, HGDIOBJ stock) {
        if (owned_ && current_) {
            SelectObject(dc, stock);
            DeleteObject(current_);
        }
        current_ = 0;
        owned_ = false;
    }

private:
    HGDIOBJ current_ = 0;
    bool owned_ = false;
};

} // namespace

std::vector<std::uint8_t> writeEnhancedMetafile(const ChartScene& scene) {
    std::vector<std::uint8_t> bytes;
    const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    if (!file)
        return bytes;

    const int scale = metafileUnitsPerPixel(scene.size);
    const INT width = coordinate(scene.size.width() * scale);
    const INT height = coordinate(scene.size.height() * scale);
    // The frame in hundredths of a millimetre.
    const RECT frame{0, 0, coordinate(scene.size.width() * 2540.0 / kScreenPixelsPerInch),
                     coordinate(scene.size.height() * 2540.0 / kScreenPixelsPerInch)};
    // The description is two strings that end in a double NUL; the literal's own terminator
    // supplies the second one.
    HDC dc = CreateEnhMetaFileWithFILEA(0, file.get(), &frame, "GRAPHYTE\0Chart\0");
    if (!dc)
        return bytes;

    // Map the logical units onto the frame in the reference device's pixels.
    const double devicePixelsPerMm =
        static_cast<double>(GetDeviceCaps(dc, HORZRES)) / GetDeviceCaps(dc, HORZSIZE);
    const double devicePixelsPerMmY =
        static_cast<double>(GetDeviceCaps(dc, VERTRES)) / GetDeviceCaps(dc, VERTSIZE);
    // This mode comes first, since the extents set below are ignored in the fixed mapping modes.
    // It also lets x and y scale separately.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // A canvas 960 pixels wide has frame.right 25400, which is 254 mm, times the device's pixels
    // per mm.
    SetViewportExtEx(dc, coordinate(frame.right / 100.0 * devicePixelsPerMm),
                     coordinate(frame.bottom / 100.0 * devicePixelsPerMmY), nullptr);
    // Keeps the letters from painting a background box over what lies behind them.
    SetBkMode(dc, TRANSPARENT);
    // Makes the point given to TextOutW the text's top-left corner, as SceneText's anchor means
    // it.
    SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);

    // Scales before rounding, which keeps fractions of a pixel: at scale 10, 12.34 becomes 123 and
    // not 120.
    auto at = [scale](double pixels) { return coordinate(pixels * scale); };

    ObjectSlot pen;
    ObjectSlot brush;
    ObjectSlot font;
    // These variables mirror what the DC has selected. None and the false flags make the first
    // item of each kind select its own object instead of using the DC's defaults.
    enum class PenState { None, Null, Solid } penState = PenState::None;
    ScenePen currentPen;
    bool haveBrush = false;
    QColor currentBrush;
    bool haveFont = false;
    ChartFont currentFont;
    int currentAngle = 0;
    bool haveTextColor = false;
    QColor textColor;

    for (const SceneItem& item : scene.items) {
        switch (item.kind) {
        case SceneItem::Kind::Fill: {
            const SceneFill& f = item.fill;
            // Rectangle draws its outline with the current pen, so a fill needs the null pen.
            if (penState != PenState::Null) {
                pen.select(dc, GetStockObject(NULL_PEN), false);
                penState = PenState::Null;
            }
            if (!haveBrush || currentBrush != f.color) {
                brush.select(dc, CreateSolidBrush(colorRef(f.color)), true);
                haveBrush = true;
                currentBrush = f.color;
            }
            // Without an outline the right and bottom edges are left out.
            Rectangle(dc, at(f.rect.left()), at(f.rect.top()), at(f.rect.right()) + 1,
                      at(f.rect.bottom()) + 1);
            break;
        }
        case SceneItem::Kind::Polyline: {
            const ScenePolyline& line = item.polyline;
            // Comparing pens is not enough: a fill in between has deleted the pen that currentPen
            // still describes.
            if (penState != PenState::Solid || !(currentPen == line.pen)) {
                // A width of 3 at scale 10 gives 30 units; one that rounds to 0 is raised to 1.
                const INT w = std::max<INT>(1, coordinate(line.pen.width * scale));
                pen.select(dc, CreatePen(PS_SOLID, w, colorRef(line.pen.color)), true);
                penState = PenState::Solid;
                currentPen = line.pen;
            }
            std::vector<POINT> points;
            points.reserve(line.points.size());
            for (const QPointF& p : line.points)
                points.push_back(POINT{at(p.x()), at(p.y())});
            Polyline(dc, points.data(), static_cast<INT>(points.size()));
            break;
        }
        case SceneItem::Kind::Text: {
            const SceneText& t = item.text;
            // Colour is left out because it belongs to the DC and not to the font; texts that
            // differ only in colour share one font.
            const bool sameFont = haveFont && currentAngle == t.angle &&
                                  currentFont.family == t.font.family &&
                                  currentFont.height == t.font.height && currentFont.bold == t.font.bold;
            if (!sameFont) {
                // A logical font's face name holds 32 characters with its closing NUL, so at most
                // 31 are taken.
                std::vector<WCHAR> face;
                for (QChar c : t.font.family.left(31))
                    face.push_back(static_cast<WCHAR>(c.unicode()));
                face.push_back(0);
                // GDI counts angles in tenths of a degree: 90 becomes 900.
                const INT escapement = t.angle * 10;
                // A negative height asks for the character height without leading, which is how
                // ChartFont counts it: 17 at scale 10 gives -170.
                font.select(dc,
                            CreateFontW(-std::max(1, t.font.height) * scale, 0, escapement, escapement,
                                        t.font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, face.data()),
                            true);
                haveFont = true;
                currentFont = t.font;
                currentAngle = t.angle;
            }
            if (!haveTextColor || textColor != t.font.color) {
                SetTextColor(dc, colorRef(t.font.color));
                haveTextColor = true;
                textColor = t.font.color;
            }
            // Copies UTF-16 units. The length is passed along, so no closing NUL is needed.
            std::vector<WCHAR> text;
            for (QChar c : t.text)
                text.push_back(static_cast<WCHAR>(c.unicode()));
            TextOutW(dc, at(t.anchor.x()), at(t.anchor.y()), text.data(), static_cast<INT>(text.size()));
            break;
        }
        }
    }
    pen.release(dc, GetStockObject(BLACK_PEN));
    brush.release(dc, GetStockObject(WHITE_BRUSH));
    font.release(dc, GetStockObject(SYSTEM_FONT));

    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
    if (!metafile)
        return bytes;
    // Only the handle is given up here; the bytes are read from file below.
    DeleteEnhMetaFile(metafile);

    if (std::fflush(file.get()) != 0 || std::fseek(file.get(), 0, SEEK_END) != 0)
        return bytes;
    const long size = std::ftell(file.get());
    if (size <= 0)
        return bytes;
    std::rewind(file.get());
    bytes.resize(static_cast<std::size_t>(size));
    // A short read gives an empty result, not a truncated metafile.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        bytes.clear();
    return bytes;
}

} // namespace plotassist
