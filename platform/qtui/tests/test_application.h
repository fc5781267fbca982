// The QApplication of a test program that shows real Qt windows (the view's tests and the
// tests of commands that save pictures or prints).
#pragma once

#include <QApplication>

namespace qtuitest {

// Made once, on the offscreen platform unless another is set; it goes when the tests are
// over. Programs that link application.cpp also get the leak checker's suppressions of
// Qt's and the font libraries' lifetime caches.
QApplication& application();

} // namespace qtuitest
