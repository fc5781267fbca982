// Small conversions between the user-interface model's values and Qt's:
// texts, colours, access keys and shortcuts.
#pragma once

#include "platform/ui/model.h"

#include <QColor>
#include <QKeySequence>
#include <QString>

#include <string>
#include <string_view>

namespace qtui {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline bool isTransparent(int color) {
    return color == ui::VAL_TRANSPARENT || color < 0 || color > 0xFFFFFF;
}

// 0xRRGGBB as an opaque colour; VAL_TRANSPARENT as a fully transparent one.
inline QColor toQColor(int color) {
    if (isTransparent(color))
        return QColor(0, 0, 0, 0);
    return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

inline int fromQColor(const QColor& color) {
    return (color.red() << 16) | (color.green() << 8) | color.blue();
}

// A label or menu text of the model as Qt shows it: "__" before a character
// marks the access key and becomes "&"; a literal "&" is doubled so that Qt
// shows it as written.
inline QString accessKeyText(std::string_view text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    const QString in = toQString(text);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == QLatin1Char('&')) {
            out += QStringLiteral("&&");
        } else if (in[i] == QLatin1Char('_') && i + 2 < in.size() && in[i + 1] == QLatin1Char('_')) {
            out += QLatin1Char('&');
            ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// A label without its access-key marks ("__Apply" -> "Apply").
inline QString plainText(std::string_view text) {
    QString out = accessKeyText(text);
    QString plain;
    plain.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == QLatin1Char('&')) {
            if (i + 1 < out.size() && out[i + 1] == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        plain += out[i];
    }
    return plain;
}

// "Ctrl+Shift+F", "F1" as a key sequence; an empty text gives none.
inline QKeySequence toShortcut(std::string_view shortcut) {
    if (shortcut.empty())
        return QKeySequence();
    return QKeySequence::fromString(toQString(shortcut), QKeySequence::PortableText);
}

} // namespace qtui
