// The step editor's handlers of the main window: adding, updating and deleting a step, and the
// input rule of the order and position fields.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
#include "storage/DatabaseError.h"
#include "storage/StepStore.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {
const QString kFieldsEmpty = QText(Texts::kFieldsEmpty);
const QString kOrderExists = QText(Texts::kOrderExists);
const QString kAdded = QText(Texts::kAdded);
const QString kConfirmDelete = QText(Texts::kConfirmDelete);
const QString kConfirmCaption = QText(Texts::kConfirmCaption);
const QString kFileChanged = QText(Texts::kFileChanged);

std::string Utf8(const QString& text) {
    return text.toStdString();
}
} // namespace

std::string CPointrelDlg::ComboChoiceText(int comboId, int resetPosition) const {
    const auto* combo = ControlAs<QComboBox>(comboId);
    int position = combo->currentIndex();
    // A row whose stored suffix names no item leaves the combo without a choice; what is stored then
    // is the choice a reset makes.
    if (position < 0)
        position = resetPosition;
    return ComboText(Utf8(combo->itemText(position)), position);
}

void CPointrelDlg::AddStep() {
    UpdateData(true);
    for (const QString& value : EditorValues)
        if (value.isEmpty()) {
            ShowMessage(this, kFieldsEmpty);
            Control(Idc::Update)->setEnabled(false);
            Control(Idc::Order)->setEnabled(!m_cycle->Running()); // locked while a cycle runs
            Control(Idc::Order)->setFocus();
            return;
        }
    const std::string order = PaddedOrder(Utf8(EditorValues[0]));
    std::vector<std::string> orders;
    orders.reserve(static_cast<std::size_t>(m_stepModel->rowCount()));
    for (int row = 0; row < m_stepModel->rowCount(); ++row)
        orders.push_back(m_stepModel->Row(row).record.Serialnumber);
    if (FindOrder(orders, order) >= 0) {
        ShowMessage(this, kOrderExists);
        InitializeEditor();
        return;
    }
    const std::string clickKind = ComboChoiceText(Idc::ClickKind, 0);
    const std::string button = ComboChoiceText(Idc::Button, 1);
    const int clickKindChoice = ControlAs<QComboBox>(Idc::ClickKind)->currentIndex();
    const int buttonChoice = ControlAs<QComboBox>(Idc::Button)->currentIndex();
    InitializeEditor();
    try {
        // The file decides, not the list: another program may have added the number since.
        const StepStore::Outcome outcome = m_stepStore->AddUnlessTaken(
            {order, Utf8(EditorValues[1]), Utf8(EditorValues[2]), Utf8(EditorValues[3]),
             Utf8(EditorValues[4]), clickKind, button},
            [&order](const std::vector<std::string>& stored) { return FindOrder(stored, order) >= 0; });
        if (outcome == StepStore::Outcome::Changed) {
            ShowMessage(this, kOrderExists);
            InitializeEditor(); // the list as the file holds it now
            return;
        }
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        // Nothing was stored: the typed step comes back into the editor, its two choices included,
        // so that it is not lost and a second try stores what was meant.
        UpdateData(false);
        ControlAs<QComboBox>(Idc::ClickKind)->setCurrentIndex(clickKindChoice);
        ControlAs<QComboBox>(Idc::Button)->setCurrentIndex(buttonChoice);
        return;
    }
    ShowMessage(this, kAdded);
    InitializeEditor();
    SortByOrder();
}

void CPointrelDlg::UpdateStep() {
    UpdateData(true);
    const bool anyEmpty =
        std::any_of(EditorValues.begin(), EditorValues.end(), [](const QString& v) { return v.isEmpty(); });
    if (m_stepModel->rowCount() == 0 || anyEmpty) {
        ShowMessage(this, kFieldsEmpty);
        Control(Idc::Content)->setFocus();
        return;
    }
    try {
        StepRecord values = m_selectedStep.record;
        values.Str_title = Utf8(EditorValues[1]);
        values.Str_x_axis = Utf8(EditorValues[2]);
        values.Str_y_axis = Utf8(EditorValues[3]);
        values.Str_delay = Utf8(EditorValues[4]);
        values.Str_execution = ComboChoiceText(Idc::ClickKind, 0);
        values.Str_implement_way = ComboChoiceText(Idc::Button, 1);
        if (ReloadIfChanged(m_stepStore->Update(m_selectedStep.id, m_selectedStep.record, values)))
            return;
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        return;
    }
    LoadSteps();
    Control(Idc::Update)->setEnabled(false);
    ClearEditor();
    Control(Idc::Order)->setEnabled(!m_cycle->Running()); // locked while a cycle runs
    ResetCombos();
}

bool CPointrelDlg::ReloadIfChanged(StepStore::Outcome outcome) {
    if (outcome != StepStore::Outcome::Changed)
        return false;
    // Another program changed the step since the list was read: nothing was written.
    ShowMessage(this, kFileChanged);
    InitializeEditor();
    return true;
}

void CPointrelDlg::DeleteStep() {
    const int top = TopSelectedRow();
    if (top < 0)
        return;
    const StepRow shown = m_stepModel->Row(top);
    const bool confirmed = m_platform.messageBoxes->AskYesNo(this, kConfirmDelete, kConfirmCaption);
    activateWindow(); // the focus comes back from the box, as after every message
    // A cycle started while the question was open (F2, a command) has locked the list.
    if (!confirmed || m_cycle->Running())
        return;
    try {
        if (ReloadIfChanged(m_stepStore->Delete(shown.id, shown.record)))
            return;
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        return;
    }
    // The reset reloads the list and empties the editor.
    InitializeEditor();
}

void CPointrelDlg::NumericFieldFilter(int editId) {
    auto* edit = ControlAs<QLineEdit>(editId);
    const std::string text = Utf8(edit->text());
    // The position fields keep a leading minus: a monitor left of or above the primary one has
    // negative coordinates.
    const std::string kept = NumericFieldText(text, editId == Idc::X || editId == Idc::Y);
    if (kept != text)
        edit->setText(QString::fromStdString(kept)); // runs this rule once more, which keeps it
}
