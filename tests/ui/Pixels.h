#pragma once

// Pixel colours that the window tests look for in pictures of the view.

#include <QtGui/QRgb>

inline const QRgb LimePixel = qRgb(0, 255, 0);
inline const QRgb BlackPixel = qRgb(0, 0, 0);
