#include "ui/AboutBox.h"

#include <algorithm>

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "ui/KinetariumIcon.h"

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
    setObjectName("AboutBox");
    setWindowTitle("About");
    setFixedSize(343, 222);
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(8, 8, 329, 169);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName("Image1");
    Image1->setGeometry(16, 16, 33, 33);
    Image1->setPixmap(MivonPicture(33, Qt::white));

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(280, 16, 33, 33);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(KinetariumIcon().pixmap(48, 48));

    ProductName = new QLabel("The Kinetarium", Panel1);
    ProductName->setObjectName("ProductName");
    ProductName->setGeometry(91, 16, 158, 27);
    QFont serif("MS Serif");
    serif.setStyleHint(QFont::Serif);
    serif.setFamilies({"MS Serif", "Times New Roman", "DejaVu Serif", "serif"});
    serif.setPixelSize(24);
    ProductName->setFont(serif);
    // Where the serif face at hand is wider than the box, the box grows about its centre.
    const int nameWidth = std::max(158, QFontMetrics(serif).horizontalAdvance(ProductName->text()) + 4);
    ProductName->setGeometry(91 + (158 - nameWidth) / 2, 16, nameWidth, 27);
    ProductName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QPalette red = ProductName->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ProductName->setPalette(red);

    Version = new QLabel("Version 1.1", Panel1);
    Version->setObjectName("Version");
    Version->move(136, 48);
    Version->adjustSize();

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(135, 188, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}
