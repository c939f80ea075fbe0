// The step editor's handlers of the main window: adding, updating and deleting a step, and the
// input rule of the order and position fields.
#include "steps/StepRules.h"
#include "storage/DatabaseError.h"
#include "storage/Recordset.h"
#include "ui/Globals.h"
#include "ui/MessageBox.h"
#include "ui/PointrelDlg.h"
#include "ui/StepListModel.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {
const QString kFieldsEmpty = QStringLiteral("注意：相关信息不能为空!");
const QString kOrderExists = QStringLiteral("注意：已存在此项编号，请重新输入新值！谢谢！");
const QString kListEmpty = QStringLiteral("列表内数据为空");
const QString kAdded = QStringLiteral("添加成功!");
const QString kConfirmDelete = QStringLiteral("是否确认删除？");
const QString kConfirmCaption = QStringLiteral("温馨提示!");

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
            Control(Idc::Order)->setEnabled(true);
            Control(Idc::Order)->setFocus();
            return;
        }
    const std::string order = PaddedOrder(Utf8(EditorValues[0]));
    std::vector<std::string> orders;
    orders.reserve(static_cast<std::size_t>(m_stepModel->rowCount()));
    for (int row = 0; row < m_stepModel->rowCount(); ++row)
        orders.push_back(m_stepModel->Row(row).Column(1));
    if (FindOrder(orders, order) >= 0) {
        ShowMessage(this, kOrderExists);
        InitializeEditor();
        return;
    }
    const std::string clickKind = ComboChoiceText(Idc::ClickKind, 0);
    const std::string button = ComboChoiceText(Idc::Button, 1);
    InitializeEditor();
    try {
        Recordset& rs = *m_pStepRecordset;
        rs.AddNew();
        const std::string values[] = {order,
                                      Utf8(EditorValues[1]),
                                      Utf8(EditorValues[2]),
                                      Utf8(EditorValues[3]),
                                      Utf8(EditorValues[4]),
                                      clickKind,
                                      button};
        for (std::size_t f = 0; f < kStepFieldNames.size(); ++f)
            rs.PutCollect(QString::fromLatin1(kStepFieldNames[f]), values[f]);
        rs.Update();
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        // Nothing was stored: the typed step comes back into the editor, so that it is not lost.
        UpdateData(false);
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
        Recordset& rs = *m_pStepRecordset;
        if (rs.AtBOF()) {
            ShowMessage(this, kListEmpty);
            return;
        }
        rs.MoveFirst();
        rs.Move(g_selectedRow);
        const std::string clickKind = ComboChoiceText(Idc::ClickKind, 0);
        const std::string button = ComboChoiceText(Idc::Button, 1);
        // The order number of a step never changes.
        const std::pair<const char*, std::string> fields[] = {
            {"Str_title", Utf8(EditorValues[1])},  {"Str_x_axis", Utf8(EditorValues[2])},
            {"Str_y_axis", Utf8(EditorValues[3])}, {"Str_delay", Utf8(EditorValues[4])},
            {"Str_execution", clickKind},          {"Str_implement_way", button}};
        for (const auto& [field, value] : fields)
            rs.PutCollect(QString::fromLatin1(field), value);
        rs.Update();
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        return;
    }
    LoadSteps();
    Control(Idc::Update)->setEnabled(false);
    ClearEditor();
    Control(Idc::Order)->setEnabled(true);
    ResetCombos();
}

void CPointrelDlg::DeleteStep() {
    const int top = TopSelectedRow();
    if (top < 0)
        return;
    const long long position = LoadPositionOf(m_stepModel->Row(top).loadNumber);
    if (!MessageBoxes().AskYesNo(this, kConfirmDelete, kConfirmCaption))
        return;
    try {
        Recordset& rs = *m_pStepRecordset;
        rs.MoveFirst();
        rs.Move(position);
        rs.Delete();
        rs.Update();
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
