// Helpers for the desktop tests: a window's pixels on the X server's screen, where ink lies on them, tidying up.
#pragma once

#include "about/guanyu.h"

#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace DesktopFixture {

// What the X server shows of a window, in device pixels: its pixels on the screen, not its own rendering.
inline QImage onScreen(QWidget &window)
{
    QCoreApplication::processEvents();
    QTest::qWait(300);
    const QRect frame = window.geometry();
    return window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel of area that is not the background colour.
inline QRect inkBounds(const QImage &image, const QRect &area, QRgb background)
{
    QRect bounds;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Between tests: no About window left, and the unloaded windows deleted.
inline void closeAboutWindow()
{
    if (guanyu::exists())
        guanyu::instance().unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace DesktopFixture
