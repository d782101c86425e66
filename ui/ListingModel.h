#pragma once

#include <array>

#include <QAbstractTableModel>
#include <QTableView>

#include "core/Global.h"

// The listing's content as of the last refresh. A refresh only copies the values; the texts are
// formed when the grid asks for the cells it shows, so a refresh during a run stays cheap.
class ListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int GridColumns = 6;
    static constexpr int GridRows = MaxSlots + 1;

    explicit ListingModel(QObject* parent = nullptr);

    void SetDecimalSeparator(char separator) { separator_ = separator; }
    // Records the listing of the state: every cell of slots 1..SlotCount and the headers.
    void Snapshot(const SimState& sim, bool listVelocities);
    // Tells the grid that every cell may have changed.
    void Present();

    // Cell (col, row) of the grid; row 0 and column 0 are the fixed headers.
    QString CellText(int col, int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        bool written = false;  // the row has been filled at least once
        bool live = false;
        std::array<Extended, GridColumns - 1> values{};
    };
    bool written_ = false;
    bool annOn_ = false;
    bool listVelocities_ = false;
    char separator_ = '.';
    std::array<Row, GridRows> rows_{};
};

// The listing grid: the model's headers as its fixed row and column, and the corner cell painted
// with the model's top-left text. The window's form gives it its settings and default sizes.
class ListingGrid : public QTableView {
    Q_OBJECT
public:
    explicit ListingGrid(QWidget* parent = nullptr);
    // Every column, the fixed one too, gets this width, also one the user has widened.
    void SetColumnWidth(int width);
    // Repaints the top-left cell after the model's headers changed.
    void RefreshCorner();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
