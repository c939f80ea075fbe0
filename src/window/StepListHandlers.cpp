// The step list's side of the main window: the rows ListedSteps reads and orders shown in the model,
// the selection into the editor, and the editor reset.
#include "controllers/ExecutionCycle.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

void CPointrelDlg::InitializeEditorReadingLater() {
    m_listed->ReadingLongListBeside([this] { InitializeEditor(); });
}

void CPointrelDlg::ShowRows(PackedStepRows rows) {
    m_stepModel->SetRows(std::move(rows));
}

void CPointrelDlg::ClearRows() {
    m_stepModel->Clear();
}

void CPointrelDlg::ClearSelection() {
    m_stepList->selectionModel()->clear();
}

void CPointrelDlg::ReorderRows(const std::vector<std::size_t>& order) {
    m_stepModel->Reorder(order);
}

std::size_t CPointrelDlg::ShownRowCount() const {
    return m_stepModel->RowCount();
}

int CPointrelDlg::ShownColumnCount() const {
    return m_stepModel->columnCount();
}

std::string_view CPointrelDlg::CellText(std::size_t row, int column) const {
    return m_stepModel->Cell(static_cast<int>(row), column);
}

void CPointrelDlg::SayReadError(const QString& text) {
    ShowMessage(this, text);
}

int CPointrelDlg::TopSelectedRow() const {
    const QModelIndexList selected = m_stepList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    int top = selected.front().row();
    for (const QModelIndex& index : selected)
        top = std::min(top, index.row());
    return top;
}

void CPointrelDlg::SelectStep() {
    const int top = TopSelectedRow();
    if (top < 0)
        return;
    const StepRow& row = m_stepModel->Row(top);
    m_editor->Select(row);
    Control(Idc::Update)->setEnabled(true);
    Control(Idc::Order)->setEnabled(false);
    // Copies first: setting an edit's text runs its change rule, which may touch the list.
    const StepRecord record = row.record;
    const auto selectCombo = [this](int id, const std::string& text) {
        auto* combo = ControlAs<QComboBox>(id);
        const int position = ComboPositionOf(text);
        combo->setCurrentIndex(position >= 0 && position < combo->count() ? position : -1);
    };
    selectCombo(Idc::ClickKind, record.Str_execution);
    selectCombo(Idc::Button, record.Str_implement_way);
    SetFieldText(Idc::Order, QString::fromStdString(record.Serialnumber));
    SetFieldText(Idc::Content, QString::fromStdString(record.Str_title));
    SetFieldText(Idc::X, QString::fromStdString(record.Str_x_axis));
    SetFieldText(Idc::Y, QString::fromStdString(record.Str_y_axis));
    SetFieldText(Idc::Delay, QString::fromStdString(record.Str_delay));
}

void CPointrelDlg::InitializeEditor() {
    Control(Idc::Update)->setEnabled(false);
    Control(Idc::Order)->setEnabled(!m_cycle->Running()); // locked while a cycle runs
    for (const int id : {Idc::Load, Idc::LoadSettings, Idc::ShowIcon, Idc::RemoveIcon, Idc::Sort})
        Control(id)->hide();
    LoadSteps();
    ClearEditor();
    ControlAs<QLabel>(Idc::Seconds)->setText(QText(Texts::kSecondsIdle));
    ResetCombos();
}

void CPointrelDlg::ClearEditor() {
    // In this order; clearing runs each field's change rule, which an empty text always passes.
    for (const int id : {Idc::Order, Idc::Content, Idc::X, Idc::Y, Idc::Delay})
        SetFieldText(id, QString());
}

void CPointrelDlg::ResetCombos() {
    // Before the settings load has filled the combos there is nothing to select.
    if (auto* combo = ControlAs<QComboBox>(Idc::ClickKind); combo->count() > 0)
        combo->setCurrentIndex(0);
    if (auto* combo = ControlAs<QComboBox>(Idc::Button); combo->count() > 1)
        combo->setCurrentIndex(1);
}
