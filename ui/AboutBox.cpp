#include "ui/AboutBox.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include "ui/FormFonts.h"
#include "ui/KinetariumIcon.h"
#include "ui/Placement.h"

namespace {

// A few mivons as coloured dots around a centre, the way the picture shows them.
QPixmap MivonPicture(int size, const QColor& background) {
    QPixmap picture(size, size);
    picture.fill(background);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor colours[] = {Qt::red, QColor(0, 160, 0), Qt::blue, QColor(200, 160, 0), Qt::magenta};
    const QPointF dots[] = {{0.50, 0.20}, {0.80, 0.45}, {0.65, 0.80}, {0.30, 0.78}, {0.20, 0.42}};
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(size * 0.5, size * 0.5), size * 0.09, size * 0.09);
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(colours[i]);
        painter.drawEllipse(QPointF(dots[i].x() * size, dots[i].y() * size), size * 0.1, size * 0.1);
    }
    return picture;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    ApplyFontPixelSizes(*this);
    // The pictures are drawn here, not stored.
    Image1->setPixmap(MivonPicture(33, Qt::white));
    ProgramIcon->setPixmap(KinetariumIcon().pixmap(48, 48));

    // A form names one family; these fall back on a serif face where MS Serif is missing.
    QFont serif = ProductName->font();
    serif.setStyleHint(QFont::Serif);
    serif.setFamilies({"MS Serif", "Times New Roman", "Liberation Serif", "DejaVu Serif", "serif"});
    ProductName->setFont(serif);
    // Where the serif face at hand is wider than the box, the box grows about its centre.
    const QRect nameBox = ProductName->geometry();
    const int nameWidth = std::max(nameBox.width(), QFontMetrics(serif).horizontalAdvance(ProductName->text()) + 4);
    ProductName->setGeometry(nameBox.x() + (nameBox.width() - nameWidth) / 2, nameBox.y(), nameWidth, nameBox.height());
    // The label takes the size of its text in the platform's font.
    Version->adjustSize();
}

// At the centre of the screen, not over the main window as a dialog would open by itself.
void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this, frameGeometry().size());
}
