/*
 * Builds the program icon from two bundled images, 48 and 256 pixels square.
 */
#include "ui/KinetariumIcon.h"

QIcon KinetariumIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/kinetarium-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/kinetarium-256.png"), QSize(256, 256));
    return icon;
}
