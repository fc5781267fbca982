/*
 * Turns a chart scene into the bytes of a placeable 16-bit Windows metafile. Scene items are
 * walked in order and become records appended to a byte buffer, while the builder tracks object
 * slots and the largest record. The headers hold totals over the records, so they are put together
 * last and the buffer is copied behind them. Pens, brushes, fonts and text colour are carried from
 * item to item, and a new one is written only when the next item needs a change.
 */
#include "plotassist/wmf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace plotassist {

namespace {

constexpr int kScreenPixelsPerInch = 96;

// Windows colour reference: red, green, blue, 0.
std::uint32_t colorRef(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// Rounds to the nearest unit, halves away from zero, and clamps to the signed 16-bit range of
// metafile coordinates: 2.5 gives 3 and 40000 gives 32767. NaN and infinity become 0, as lround
// has no defined result for them.
std::int16_t coordinate(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

class WmfBuilder {
public:
    explicit WmfBuilder(int unitsPerPixel) : scale_(unitsPerPixel) {}

    std::int16_t at(double canvasPixels) const { return coordinate(canvasPixels * scale_); }
    int scale() const { return scale_; }

    // One record from its function and parameter words.
    void record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
        // A record's size counts its own header, two words of size and one of function, so one
        // parameter makes 4 words. The size goes out low word first.
        const std::uint32_t words = 3 + static_cast<std::uint32_t>(params.size());
        maxRecord_ = std::max(maxRecord_, words);
        word(static_cast<std::uint16_t>(words & 0xFFFF));
        word(static_cast<std::uint16_t>(words >> 16));
        word(function);
        for (std::uint16_t p : params)
            word(p);
    }

    static std::uint16_t w(std::int16_t v) { return static_cast<std::uint16_t>(v); }

    // Objects take the lowest free slot of the object table.
    int create(std::uint16_t function, const std::vector<std::uint16_t>& params) {
        record(function, params);
        // The creation record carries no index: a player assigns slots itself by the same
        // lowest-free rule, so slots_ must mirror it. With pen 0 and brush 1 in use, a new pen
        // gets 2, and once pen 0 is deleted the next object gets 0.
        auto freeSlot = std::find(slots_.begin(), slots_.end(), false);
        const int index = static_cast<int>(freeSlot - slots_.begin());
        if (freeSlot == slots_.end())
            slots_.push_back(true);
        else
            *freeSlot = true;
        // slots_ never shrinks, so its size is the largest number of slots needed at once, which
        // the header announces.
        objects_ = std::max<std::size_t>(objects_, slots_.size());
        return index;
    }

    void select(int index) { record(wmf::META_SELECTOBJECT, {static_cast<std::uint16_t>(index)}); }

    void remove(int index) {
        record(wmf::META_DELETEOBJECT, {static_cast<std::uint16_t>(index)});
        slots_[static_cast<std::size_t>(index)] = false;
    }

    // Creates and selects a new object, then deletes the one it replaced.
    void replace(int& current, std::uint16_t function, const std::vector<std::uint16_t>& params) {
        // The new object is selected before the old one is deleted, because an object still
        // selected must not be deleted. A negative current means there is none to delete yet.
        const int fresh = create(function, params);
        select(fresh);
        if (current >= 0)
            remove(current);
        current = fresh;
    }

    std::vector<std::uint8_t> finish(QSizeF canvas) {
        // The end record goes in first so that the size and largest-record totals include it; call
        // this once, after all drawing records.
        record(wmf::META_EOF, {});
        // Counted in 16-bit words: 9 for the metafile header plus the records, without the
        // placeable header. A body with only the 3-word end record gives 12.
        const std::uint32_t sizeWords = 9 + static_cast<std::uint32_t>(body_.size() / 2);

        std::vector<std::uint8_t> out;
        auto put16 = [&out](std::uint16_t v) {
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        // Placeable header; its checksum covers the ten words before it.
        std::array<std::uint16_t, 10> head{};
        head[0] = static_cast<std::uint16_t>(wmf::kPlaceableKey & 0xFFFF);
        head[1] = static_cast<std::uint16_t>(wmf::kPlaceableKey >> 16);
        head[2] = 0;
        head[3] = w(0);
        head[4] = w(0);
        head[5] = w(at(canvas.width()));
        head[6] = w(at(canvas.height()));
        // Units per inch grow with the scale, so the physical size stays the same: at scale 10, a
        // 960-pixel canvas is 9600 units at 960 per inch, or 10 inches.
        head[7] = static_cast<std::uint16_t>(kScreenPixelsPerInch * scale_);
        head[8] = 0;
        head[9] = 0;
        std::uint16_t checksum = 0;
        for (std::uint16_t v : head) {
            put16(v);
            checksum ^= v;
        }
        put16(checksum);
        // Metafile header.
        put16(1);
        put16(9);
        put16(0x0300);
        put16(static_cast<std::uint16_t>(sizeWords & 0xFFFF));
        put16(static_cast<std::uint16_t>(sizeWords >> 16));
        put16(static_cast<std::uint16_t>(objects_));
        put16(static_cast<std::uint16_t>(maxRecord_ & 0xFFFF));
        put16(static_cast<std::uint16_t>(maxRecord_ >> 16));
        put16(0);
        out.insert(out.end(), body_.begin(), body_.end());
        return out;
    }

private:
    void word(std::uint16_t v) {
        body_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        body_.push_back(static_cast<std::uint8_t>(v >> 8));
    }

    int scale_;
    std::vector<std::uint8_t> body_;
    std::vector<bool> slots_;
    std::size_t objects_ = 0;
    std::uint32_t maxRecord_ = 0;
};

std::vector<std::uint16_t> colorWords(const QColor& c) {
    const std::uint32_t ref = colorRef(c);
    // Red 0x12, green 0x34 and blue 0x56 give the words 0x3412 and 0x0056.
    return {static_cast<std::uint16_t>(ref & 0xFFFF), static_cast<std::uint16_t>(ref >> 16)};
}

// LOGPEN: style, width as a point (x used), colour.
std::vector<std::uint16_t> penWords(std::uint16_t style, std::int16_t width, const QColor& c) {
    std::vector<std::uint16_t> p{style, WmfBuilder::w(width), 0};
    const auto cw = colorWords(c);
    p.insert(p.end(), cw.begin(), cw.end());
    return p;
}

// LOGBRUSH: style (0 solid), colour, hatch.
std::vector<std::uint16_t> brushWords(const QColor& c) {
    std::vector<std::uint16_t> p{0};
    const auto cw = colorWords(c);
    p.insert(p.end(), cw.begin(), cw.end());
    p.push_back(0);
    return p;
}

// LOGFONT with a face name of at most 31 bytes and its NUL, padded to 32.
std::vector<std::uint16_t> fontWords(const ChartFont& font, int angle, int scale) {
    // A negative height asks for character height rather than cell height: 12 at scale 10 gives
    // -120. The minimum of 1 avoids 0, which would mean a default size.
    const std::int16_t height = coordinate(-static_cast<double>(std::max(1, font.height)) * scale);
    // Tenths of a degree, so 90 gives 900.
    const std::int16_t escapement = static_cast<std::int16_t>(angle * 10);
    std::vector<std::uint16_t> p{
        WmfBuilder::w(height),
        0,
        WmfBuilder::w(escapement),
        WmfBuilder::w(escapement),
        static_cast<std::uint16_t>(font.bold ? 700 : 400),
        0,      // italic, underline
        0,      // strike-out, character set (ANSI)
        0,      // output and clip precision
        0x0004, // quality (antialiased), pitch and family (default)
    };
    std::array<std::uint8_t, 32> face{};
    // Cutting at 31 leaves the last byte of the zeroed array as the terminator.
    const QByteArray name = font.family.toLatin1().left(31);
    std::copy(name.begin(), name.end(), face.begin());
    // The first byte of each pair goes in the low half: "Ar" packs to 0x7241.
    for (std::size_t i = 0; i < face.size(); i += 2)
        p.push_back(static_cast<std::uint16_t>(face[i] | (face[i + 1] << 8)));
    return p;
}

} // namespace

std::vector<std::uint8_t> writePlaceableWmf(const ChartScene& scene) {
    WmfBuilder b(metafileUnitsPerPixel(scene.size));
    const std::int16_t width = b.at(scene.size.width());
    const std::int16_t height = b.at(scene.size.height());
    b.record(wmf::META_SETMAPMODE, {8}); // anisotropic: the window fills the bounding box
    b.record(wmf::META_SETWINDOWORG, {0, 0});
    // Parameters go in the reverse of the API call's order, hence height before width.
    b.record(wmf::META_SETWINDOWEXT, {WmfBuilder::w(height), WmfBuilder::w(width)});
    b.record(wmf::META_SETBKMODE, {1});    // transparent text background
    b.record(wmf::META_SETTEXTALIGN, {0}); // reference point at the top left

    int pen = -1;
    int brush = -1;
    int font = -1;
    bool havePen = false;
    bool penIsNull = false;
    ScenePen currentPen;
    QColor currentBrush;
    QColor textColor;
    bool haveTextColor = false;
    ChartFont currentFont;
    int currentAngle = 0;
    bool haveFont = false;

    for (const SceneItem& item : scene.items) {
        switch (item.kind) {
        case SceneItem::Kind::Fill: {
            // The rectangle's words run bottom, right, top, left. The added unit is clamped again
            // by coordinate(), so an edge already at 32767 stays there instead of wrapping.
            const SceneFill& f = item.fill;
            // Fills need the null pen and polylines a real one. currentPen keeps its old value
            // here, so penIsNull is what makes the next polyline create its pen again, even with
            // the same settings.
            if (!havePen || !penIsNull) {
                b.replace(pen, wmf::META_CREATEPENINDIRECT, penWords(5, 0, Qt::black)); // null pen
                havePen = true;
                penIsNull = true;
            }
            if (brush < 0 || currentBrush != f.color) {
                b.replace(brush, wmf::META_CREATEBRUSHINDIRECT, brushWords(f.color));
                currentBrush = f.color;
            }
            // Without an outline the rectangle leaves out its right and
            // bottom edges, so it is drawn one unit larger.
            b.record(wmf::META_RECTANGLE,
                     {WmfBuilder::w(coordinate(b.at(f.rect.bottom()) + 1.0)),
                      WmfBuilder::w(coordinate(b.at(f.rect.right()) + 1.0)),
                      WmfBuilder::w(b.at(f.rect.top())), WmfBuilder::w(b.at(f.rect.left()))});
            break;
        }
        case SceneItem::Kind::Polyline: {
            const ScenePolyline& line = item.polyline;
            if (!havePen || penIsNull || !(currentPen == line.pen)) {
                // A thin line keeps at least one unit: width 0.05 at scale 10 is 0.5, raised to 1.
                const auto w = coordinate(std::max(1.0, line.pen.width * b.scale()));
                b.replace(pen, wmf::META_CREATEPENINDIRECT, penWords(0, w, line.pen.color));
                havePen = true;
                penIsNull = false;
                currentPen = line.pen;
            }
            const std::size_t n = line.points.size();
            if (n == 2) {
                b.record(wmf::META_MOVETO,
                         {WmfBuilder::w(b.at(line.points[0].y())), WmfBuilder::w(b.at(line.points[0].x()))});
                b.record(wmf::META_LINETO,
                         {WmfBuilder::w(b.at(line.points[1].y())), WmfBuilder::w(b.at(line.points[1].x()))});
                break;
            }
            // Long lines are split into records that share their joining point, so no gap appears:
            // with a limit of 4, six points become 0 to 3 and 3 to 5. Fewer than two points write
            // no polyline record. The limit must exceed 1, or start would not advance.
            for (std::size_t start = 0; start + 1 < n; start += kWmfMaxPolylinePoints - 1) {
                const std::size_t end = std::min(n, start + kWmfMaxPolylinePoints);
                std::vector<std::uint16_t> params{static_cast<std::uint16_t>(end - start)};
                for (std::size_t i = start; i < end; ++i) {
                    // Points are x before y, unlike the reversed parameters of the move and line
                    // records.
                    params.push_back(WmfBuilder::w(b.at(line.points[i].x())));
                    params.push_back(WmfBuilder::w(b.at(line.points[i].y())));
                }
                b.record(wmf::META_POLYLINE, params);
            }
            break;
        }
        case SceneItem::Kind::Text: {
            const SceneText& t = item.text;
            // Colour is left out, since it goes into a separate text colour record and is not part
            // of the font.
            const bool sameFont = haveFont && currentAngle == t.angle &&
                                  currentFont.family == t.font.family &&
                                  currentFont.height == t.font.height && currentFont.bold == t.font.bold;
            if (!sameFont) {
                b.replace(font, wmf::META_CREATEFONTINDIRECT, fontWords(t.font, t.angle, b.scale()));
                currentFont = t.font;
                currentAngle = t.angle;
                haveFont = true;
            }
            if (!haveTextColor || textColor != t.font.color) {
                b.record(wmf::META_SETTEXTCOLOR, colorWords(t.font.color));
                textColor = t.font.color;
                haveTextColor = true;
            }
            // Eight-bit text; characters outside Latin-1 become '?'.
            QByteArray bytes = t.text.toLatin1().left(std::numeric_limits<std::int16_t>::max() - 1);
            // Taken before the padding, so the filler byte that completes the last word is not
            // counted as text: "abc" has length 3 but takes two words.
            const auto length = static_cast<std::uint16_t>(bytes.size());
            if (bytes.size() % 2 != 0)
                bytes.append('\0');
            std::vector<std::uint16_t> params{length};
            for (qsizetype i = 0; i < bytes.size(); i += 2)
                params.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
            params.push_back(WmfBuilder::w(b.at(t.anchor.y())));
            params.push_back(WmfBuilder::w(b.at(t.anchor.x())));
            b.record(wmf::META_TEXTOUT, params);
            break;
        }
        }
    }
    // Objects still selected at the end go with the player's object table.
    return b.finish(scene.size);
}

} // namespace plotassist
