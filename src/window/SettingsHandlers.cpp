// The settings row's handlers of the main window: the load at start and the write-through.
#include "platform/PlatformServices.h"
#include "rules/ConfigurationRecord.h"
#include "storage/DatabaseError.h"
#include "storage/Recordset.h"
#include "window/Globals.h"
#include "window/PointrelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

void CPointrelDlg::LoadSettings() {
    auto* clickKind = ControlAs<QComboBox>(Idc::ClickKind);
    auto* button = ControlAs<QComboBox>(Idc::Button);
    clickKind->addItems({QStringLiteral("单击鼠标"), QStringLiteral("双击鼠标")});
    button->addItems({QStringLiteral("右键"), QStringLiteral("左键")});
    clickKind->setCurrentIndex(0);
    button->setCurrentIndex(1);

    ConfigurationRecord working;
    try {
        Recordset& rs = *m_pConfigRecordset;
        if (rs.AtBOF()) {
            rs.AddNew();
            for (const char* field : kConfigurationCreateOrder)
                rs.PutCollect(QString::fromLatin1(field), "0");
            rs.Update();
        } else {
            rs.MoveFirst();
        }
        if (!rs.AtEOF()) {
            for (const char* field : kConfigurationReadOrder) {
                std::optional<std::string> value = rs.GetCollect(QString::fromLatin1(field));
                if (!value)
                    continue;
                const std::string_view name = field;
                if (name == "program_name")
                    g_programName = *value;
                else if (name == "according_to")
                    g_accordingTo = m_storedVisibility = *value;
                else
                    *ConfigurationField(working, name) = std::move(value);
            }
        }
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        return;
    }

    SetFieldText(Idc::Period, QString::fromStdString(working.configure_values.value_or("")));

    const bool batchMode = IsFlagOn(working.batch_execution);
    SetCheckSilently(Idc::BatchMode, batchMode);
    Control(Idc::BatchClickKind)->setEnabled(batchMode);
    Control(Idc::BatchButton)->setEnabled(batchMode);

    const bool doubleClick = IsFlagOn(working.select_values);
    auto* batchClickKind = ControlAs<QCheckBox>(Idc::BatchClickKind);
    SetCheckSilently(Idc::BatchClickKind, doubleClick);
    batchClickKind->setText(doubleClick ? QStringLiteral("双击鼠标[批量]")
                                        : QStringLiteral("单击鼠标[批量]"));

    const bool rightButton = IsFlagOn(working.Implement_way);
    auto* batchButton = ControlAs<QCheckBox>(Idc::BatchButton);
    SetCheckSilently(Idc::BatchButton, rightButton);
    batchButton->setText(rightButton ? QStringLiteral("右键[批量]") : QStringLiteral("左键[批量]"));

    ControlAs<QLabel>(Idc::CompactSwitch)
        ->setText(IsFlagOn(working.show_hidden) ? QStringLiteral("↑隐藏控件↑")
                                                : QStringLiteral("↑显示控件↑"));
    ToggleCompactView();

    // The caption is set to the opposite state, then the toggle a click runs makes the full switch.
    // Where nothing can click, a stored run is not resumed: the start said why once already.
    ControlAs<QPushButton>(Idc::Execute)
        ->setText(IsFlagOn(working.perform_parameter) && !m_platform.clickUnavailable
                      ? QStringLiteral("执行F2")
                      : QStringLiteral("停止F2"));
    ToggleExecution();

    SetCheckSilently(Idc::Autostart, IsFlagOn(working.program_since));
    // The box and the entry agree from the start, also after the program folder moved.
    RestoreAutostartEntry();
}

void CPointrelDlg::SetCheckSilently(int checkBoxId, bool checked) {
    auto* box = ControlAs<QCheckBox>(checkBoxId);
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

void CPointrelDlg::SaveSetting(const char* field, const std::string& value) {
    TrySaveSetting(field, value);
}

bool CPointrelDlg::TrySaveSetting(const char* field, const std::string& value) {
    try {
        Recordset& rs = *m_pConfigRecordset;
        rs.MoveFirst();
        rs.Move(0);
        rs.PutCollect(QString::fromLatin1(field), value);
        rs.Update();
        return true;
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        return false;
    }
}
