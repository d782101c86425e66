#include "ui/MainForm.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTableWidgetItem>

#include "core/ExactText.h"
#include "core/Global.h"
#include "core/NumberText.h"
#include "ui/EditDlg.h"
#include "ui/ListingModel.h"
#include "ui/NumberBoxes.h"
#include "view/Arrange.h"
#include "view/Picking.h"
#include "view/ViewState.h"

// Picking mivons in the picture and the listing, the inspector's page, and arranging mivons by
// hand in the picture.

namespace {

bool IsLiveSlot(int slot) { return slot >= 1 && slot <= SlotsInUse(Sim) && Sim.Gravon[slot] != 0; }

Vector3 PositionOfSlot(int slot) { return {Sim.X[slot], Sim.Y[slot], Sim.Z[slot]}; }
Vector3 VelocityOfSlot(int slot) { return {Sim.V[slot], Sim.U[slot], Sim.W[slot]}; }

void PutSlot(int slot, const Vector3& position, const Vector3& velocity) {
    Sim.X[slot] = position.x;
    Sim.Y[slot] = position.y;
    Sim.Z[slot] = position.z;
    Sim.V[slot] = velocity.x;
    Sim.U[slot] = velocity.y;
    Sim.W[slot] = velocity.z;
    SyncSlot(Sim, slot);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selection

void TMainForm::SelectSlots(std::vector<int> chosen) {
    std::vector<int> kept;
    for (const int slot : chosen)
        if (IsLiveSlot(slot) && std::find(kept.begin(), kept.end(), slot) == kept.end()) kept.push_back(slot);
    if (kept.size() > MaxSelected) kept.erase(kept.begin(), kept.end() - MaxSelected);
    if (kept == selection_) return;
    selection_ = std::move(kept);
    SelectionChanged();
}

void TMainForm::SelectionChanged() {
    syncingListing_ = true;
    QItemSelectionModel* rows = MivonsTable->selectionModel();
    QItemSelection marked;
    for (const int slot : selection_) marked.select(listing_->index(slot - 1, 0), listing_->index(slot - 1, 0));
    rows->select(marked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!selection_.empty()) {
        const QModelIndex last = listing_->index(selection_.back() - 1, 0);
        rows->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
        MivonsTable->scrollTo(last);
    }
    syncingListing_ = false;
    PresentImage();
}

void TMainForm::ListingSelectionChanged() {
    if (syncingListing_) return;
    std::vector<int> picked;
    for (const QModelIndex& cell : MivonsTable->selectionModel()->selectedIndexes()) {
        const int slot = cell.row() + 1;
        if (std::find(picked.begin(), picked.end(), slot) == picked.end()) picked.push_back(slot);
    }
    // The mivons still chosen keep their order; new rows come after them.
    std::vector<int> ordered;
    for (const int slot : selection_)
        if (std::find(picked.begin(), picked.end(), slot) != picked.end()) ordered.push_back(slot);
    std::sort(picked.begin(), picked.end());
    for (const int slot : picked)
        if (std::find(ordered.begin(), ordered.end(), slot) == ordered.end()) ordered.push_back(slot);
    SelectSlots(std::move(ordered));
    // A blank row chooses no mivon, and the listing shows what is chosen.
    if (selection_.empty()) SelectionChanged();
}

void TMainForm::PictureClick(int x, int y, bool adding) {
    if (Sim.SpiralMode) return;
    const std::optional<int> slot = PickSlot(View, Sim, x, y);
    if (!adding) {
        SelectSlots(slot ? std::vector<int>{*slot} : std::vector<int>{});
        return;
    }
    if (!slot) return;
    std::vector<int> picked = selection_;
    if (const auto at = std::find(picked.begin(), picked.end(), *slot); at != picked.end()) {
        picked.erase(at);
    } else {
        picked.push_back(*slot);
    }
    SelectSlots(std::move(picked));
}

void TMainForm::PictureDoubleClick(int x, int y) {
    if (Sim.SpiralMode) return;
    const std::optional<int> slot = PickSlot(View, Sim, x, y);
    if (!slot) return;
    if (auto* editor = qobject_cast<TEditDlg*>(EditDlg)) editor->OpenAtSlot(*slot);
    New1Click();
}

QString TMainForm::PictureToolTip(int x, int y) const {
    if (Sim.SpiralMode) return {};
    const std::optional<int> slot = PickSlot(View, Sim, x, y);
    if (!slot) return {};
    return QStringLiteral("Slot %1\nA = %2\nB = %3").arg(*slot).arg(NumberText(Sim.A[*slot]), NumberText(Sim.B[*slot]));
}

// ---------------------------------------------------------------------------------------------
// The inspector

std::vector<InspectorLine> TMainForm::InspectorLines() const {
    if (Sim.SpiralMode) return {};
    std::vector<InspectorLine> lines = InspectSelection(Sim, SelectedLaw(), selection_);
    if (Arrange1->isChecked() && !lines.empty() && arrowTime_)
        lines.push_back({"Arrow time T", ExtendedToExactText(*arrowTime_)});
    return lines;
}

void TMainForm::PresentInspector() {
    // The arrow time holds still while an arrow is dragged, so that its tip stays under the mouse.
    if (Arrange1->isChecked() && !selection_.empty() && !drag_)
        arrowTime_ = ArrowTime(View, Sim, selection_, arrowTime_);
    const std::vector<InspectorLine> lines = InspectorLines();
    InspectCopy->setEnabled(!lines.empty());
    if (lines.empty() && InspectTable->rowCount() == 0) return;
    InspectTable->setRowCount(int(lines.size()));
    for (int row = 0; row < int(lines.size()); ++row) {
        const QString texts[2] = {QString::fromStdString(lines[row].name), QString::fromStdString(lines[row].text)};
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem* item = InspectTable->item(row, column);
            if (!item) InspectTable->setItem(row, column, item = new QTableWidgetItem);
            if (item->text() != texts[column]) item->setText(texts[column]);
            // A long exact text is read whole in its tool tip.
            item->setToolTip(texts[column]);
        }
    }
    InspectTable->resizeColumnToContents(0);
    InspectHint->setVisible(lines.empty());
}

void TMainForm::InspectCopyClick() {
    const std::vector<InspectorLine> lines = InspectorLines();
    if (lines.empty()) return;
    QApplication::clipboard()->setText(QString::fromStdString(InspectorText(lines)));
}

// ---------------------------------------------------------------------------------------------
// Arranging by hand

// Turned on, the arrows get a new time; turned off, a drag in progress is let go.
void TMainForm::Arrange1Click() {
    if (Arrange1->isChecked()) {
        arrowTime_.reset();
    } else {
        CancelArrangeDrag();
    }
    PresentImage();
}

bool TMainForm::ArrangeDragStart(int x, int y, bool velocity) {
    if (!Arrange1->isChecked() || Sim.SpiralMode || Running() || drag_) return false;
    // At Scale 0 every mivon and every arrow is drawn at one place: nothing can be taken hold of.
    if (View.Scale == 0) return false;
    const Extended arrowTime = arrowTime_.value_or(1);
    // The tip of a chosen mivon's arrow, where it is away from the mivon's own pixel. The drag
    // moves what it holds by what the mouse moves, wherever within reach it was taken.
    if (!velocity) {
        for (auto slot = selection_.rbegin(); slot != selection_.rend(); ++slot) {
            const auto pixel = MivonPixel(View, Sim, *slot);
            if (!pixel) continue;
            const auto [tipX, tipY] = ArrowTip(View, PositionOfSlot(*slot), VelocityOfSlot(*slot), arrowTime);
            if (tipX == pixel->first && tipY == pixel->second) continue;
            const std::int64_t dx = std::int64_t{tipX} - x, dy = std::int64_t{tipY} - y;
            if (dx * dx + dy * dy > std::int64_t{DefaultPickRadius} * DefaultPickRadius) continue;
            drag_ = ArrangeDrag{*slot, true, x, y, PositionOfSlot(*slot), VelocityOfSlot(*slot), arrowTime};
            return true;
        }
    }
    const std::optional<int> slot = PickSlot(View, Sim, x, y);
    if (!slot) return false;
    drag_ = ArrangeDrag{*slot, velocity, x, y, PositionOfSlot(*slot), VelocityOfSlot(*slot), arrowTime};
    return true;
}

// Where the drag would put the mivon's position and velocity with the mouse at (x, y); none when
// the camera cannot take the drag back into the model.
static std::optional<std::pair<Vector3, Vector3>> DraggedValues(const ViewState& view, const auto& drag, int x,
                                                                 int y) {
    const int dx = x - drag.fromX, dy = y - drag.fromY;
    if (drag.velocity) {
        const auto velocity = DragVelocity(view, drag.position, drag.velocityBefore, drag.arrowTime, dx, dy);
        if (!velocity) return std::nullopt;
        return std::pair{drag.position, *velocity};
    }
    const auto position = DragPosition(view, drag.position, dx, dy);
    if (!position) return std::nullopt;
    return std::pair{*position, drag.velocityBefore};
}

void TMainForm::ArrangeDragMove(int x, int y) {
    if (!drag_) return;
    // The mivon follows the mouse in the picture; the state changes only when the drag ends.
    const auto values = DraggedValues(View, *drag_, x, y);
    PutSlot(drag_->slot, values ? values->first : drag_->position, values ? values->second : drag_->velocityBefore);
    DrawMivonsNow();
}

void TMainForm::ArrangeDragEnd(int x, int y) {
    if (!drag_) return;
    const ArrangeDrag drag = *drag_;
    CancelArrangeDrag();
    if (x == drag.fromX && y == drag.fromY) return;
    if (const auto values = DraggedValues(View, drag, x, y))
        ArrangeMivon(drag.slot, values->first, values->second, drag.velocity);
}

void TMainForm::CancelArrangeDrag() {
    if (!drag_) return;
    PutSlot(drag_->slot, drag_->position, drag_->velocityBefore);
    drag_.reset();
    DrawMivonsNow();
}

bool TMainForm::ArrangeMivon(int slot, const Vector3& position, const Vector3& velocity, bool isVelocity) {
    if (Sim.SpiralMode || Running() || !IsLiveSlot(slot)) return false;
    // At an earlier step the mivon is arranged there, and the run goes on from it.
    ContinueFromShownStep();
    const ConfigurationSnapshot before = CurrentSnapshot();
    PutSlot(slot, position, velocity);
    RecordStateChange();
    PushChange(UndoEntry::Kind::Edit,
               (isVelocity ? QStringLiteral("Velocity of %1") : QStringLiteral("Move %1")).arg(slot), before);
    DrawMivonsNow();
    RefreshListing();
    return true;
}
