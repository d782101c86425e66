/*
 * Declares a round lamp widget whose colour is a Qt property, so it can also be set by name.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A round lamp painted in one colour.
class Lamp : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    explicit Lamp(QWidget* parent = nullptr);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};
