// Start with the system: check box 1033 writes or removes the user's autostart entry.
#include "platform/PlatformServices.h"
#include "settings/ConfigurationRecord.h"
#include "ui/MessageBox.h"
#include "ui/PointrelDlg.h"

#include <QCheckBox>
#include <QCoreApplication>

namespace {
// The entry's name.
constexpr const char* kAutostartName = "Tessaryn";
} // namespace

void CPointrelDlg::OnAutostartClicked() {
    const std::string text = FlagText(ControlAs<QCheckBox>(Idc::Autostart)->isChecked());
    SaveSetting("program_since", text);
    // The running executable's absolute path, links resolved.
    if (text == "1") {
        if (!m_platform.autostart->Enable(kAutostartName,
                                          QCoreApplication::applicationFilePath().toStdString()))
            ShowMessage(this, QStringLiteral("系统参数错误,不能随系统启动"));
    } else {
        m_platform.autostart->Disable(kAutostartName);
    }
    UpdateData(false);
    InitializeEditor();
}
