/*
 * Keeps a copy of each slot's listed values and forms the cell texts only when the view asks for
 * them. Snapshot copies the state and Present tells the view that every cell may have changed.
 * CellText answers in grid coordinates, where row 0 is the header row and column 0 the slot
 * numbers; data and headerData shift model indexes by one into that grid. ListingGrid shows those
 * headers, keeps its column widths equal on request and paints its corner button with the model's
 * top-left text.
 */
#include "ui/ListingModel.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHeaderView>
#include <QPaintEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include "core/NumberText.h"

ListingModel::ListingModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListingModel::Snapshot(const SimState& sim, bool listVelocities) {
    // Until the first snapshot every cell, headers included, is empty.
    written_ = true;
    annOn_ = sim.AnnOn != 0;
    listVelocities_ = listVelocities;
    const int count = SlotsInUse(sim);
    // Row i holds slot i, and row 0 is never filled because it is the header row. Rows past the
    // slots in use keep what an earlier snapshot left.
    for (int i = 1; i <= count; ++i) {
        Row& row = rows_[i];
        row.written = true;
        row.live = sim.Gravon[i] != 0;
        // A slot whose Gravon is 0 still shows its number but no values.
        if (!row.live) continue;
        row.values[0] = sim.A[i];
        row.values[1] = sim.B[i];
        if (listVelocities) {
            row.values[2] = sim.V[i];
            row.values[3] = sim.U[i];
            row.values[4] = sim.W[i];
        } else {
            row.values[2] = sim.X[i];
            row.values[3] = sim.Y[i];
            row.values[4] = sim.Z[i];
        }
    }
}

void ListingModel::Present() {
    // The last model row and column are GridRows - 2 and GridColumns - 2, because the grid's
    // header row and column are not model cells.
    emit headerDataChanged(Qt::Horizontal, 0, GridColumns - 2);
    emit headerDataChanged(Qt::Vertical, 0, GridRows - 2);
    emit dataChanged(index(0, 0), index(GridRows - 2, GridColumns - 2), {Qt::DisplayRole});
}

QString ListingModel::CellText(int col, int row) const {
    // Out-of-range cells, and every cell before the first Snapshot, are empty.
    if (col < 0 || col >= GridColumns || row < 0 || row >= GridRows || !written_) return {};
    if (row == 0) {
        static const char* const positionHeaders[] = {"A", "B", "X", "Y", "Z"};
        static const char* const velocityHeaders[] = {"A", "B", "u(x)", "u(y)", "u(z)"};
        if (col == 0) return annOn_ ? QStringLiteral("=A= true") : QStringLiteral("=A= false");
        // Value column col shows header name col - 1; the names switch with listVelocities.
        return QString::fromLatin1(listVelocities_ ? velocityHeaders[col - 1] : positionHeaders[col - 1]);
    }
    const Row& slot = rows_[row];
    // An unwritten row shows not even its slot number.
    if (!slot.written) return {};
    if (col == 0) return QString::number(row);
    if (!slot.live) return {};
    // The separator is applied when the cell is shown, so a new separator appears on the next
    // repaint without a new Snapshot.
    return QString::fromStdString(NumberToText(slot.values[col - 1], separator_));
}

int ListingModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : GridRows - 1; }

int ListingModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : GridColumns - 1;
}

// A cell's tool tip is its whole text, which a narrow column cuts.
QVariant ListingModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()) return {};
    // Model cell (row, column) is grid cell (column + 1, row + 1); the tool tip returns the same
    // text.
    return CellText(index.column() + 1, index.row() + 1);
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A horizontal section gives the header row's text, and a vertical one gives that row's slot
    // number.
    return orientation == Qt::Horizontal ? CellText(section + 1, 0) : CellText(0, section + 1);
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

ListingGrid::ListingGrid(QWidget* parent) : QTableView(parent) {
    // What a form cannot say of the headers: the value columns widen by dragging their edge, the
    // rows and the fixed column keep their sizes, and the texts sit left.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()})
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The view's top-left corner is a button child; this filter takes over its painting.
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
}

void ListingGrid::SetColumnWidth(int width) {
    width = std::max(width, 0);
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultSectionSize(width);
    // Columns the user widened come back to the default too.
    for (int column = 0; column < columns->count(); ++column) columns->resizeSection(column, width);
    // The slot-number column is the vertical header, so it gets the same width.
    verticalHeader()->setFixedWidth(width);
}

void ListingGrid::RefreshCorner() {
    // update only schedules a repaint, which eventFilter then draws.
    if (auto* corner = findChild<QAbstractButton*>()) corner->update();
}

bool ListingGrid::eventFilter(QObject* watched, QEvent* event) {
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    // Without a model the button paints itself as usual.
    if (corner && event->type() == QEvent::Paint && model()) {
        QStylePainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        // The corner takes no clicks but reads as a header, in the colours of an enabled one.
        option.state |= QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (auto* listing = qobject_cast<ListingModel*>(model())) option.text = listing->CellText(0, 0);
        painter.drawControl(QStyle::CE_Header, option);
        // Returning true stops the button from painting over the header just drawn.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
