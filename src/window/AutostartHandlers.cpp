// Start with the system: Idc::Autostart writes or removes the user's autostart entry; the box, the
// stored flag and the entry always agree.
#include "platform/PlatformServices.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"

#include <QCheckBox>
#include <QFile>

namespace {
// The entry's name.
constexpr const char* kAutostartName = "Tessaryn";

const QString kCannotWrite = QText(Texts::kAutostartCannotWrite);
const QString kCannotRemove = QText(Texts::kAutostartCannotRemove);
const QString kPathUnfit = QText(Texts::kAutostartUnfitPath);
const QString kNotStarted = QText(Texts::kAutostartNotStarted);
} // namespace

bool CPointrelDlg::WriteAutostartEntry() {
    const std::string& executable = m_platform.executablePath;
    QString failure;
    if (!m_platform.autostart->CanStart(executable))
        failure = kPathUnfit;
    else if (!m_platform.autostart->Enable(kAutostartName, executable))
        failure = kCannotWrite;
    if (failure.isEmpty())
        return true;
    ShowMessage(this, failure);
    SetCheckSilently(Idc::Autostart, false);
    SaveSetting(Setting::Autostart, "0");
    return false;
}

void CPointrelDlg::RestoreAutostartEntry() {
    if (ControlAs<QCheckBox>(Idc::Autostart)->isChecked() &&
        (!m_platform.autostart->CanStart(m_platform.executablePath) ||
         !m_platform.autostart->IsEnabledFor(kAutostartName, m_platform.executablePath)))
        WriteAutostartEntry();
}

void CPointrelDlg::OnAutostartClicked() {
    if (ControlAs<QCheckBox>(Idc::Autostart)->isChecked()) {
        if (WriteAutostartEntry()) {
            SaveSetting(Setting::Autostart, "1");
            // Written all the same: the entry serves once the person starts the program at log-on some
            // other way, or on another desktop.
            if (!m_platform.autostart->DesktopStartsEntries())
                ShowMessage(this, kNotStarted);
        }
    } else if (m_platform.autostart->Disable(kAutostartName)) {
        SaveSetting(Setting::Autostart, "0");
    } else {
        // The entry still starts the program at log-on: the box says so.
        ShowMessage(this, kCannotRemove + QFile::decodeName(QByteArray::fromStdString(
                                              m_platform.autostart->Location(kAutostartName))));
        SetCheckSilently(Idc::Autostart, true);
        SaveSetting(Setting::Autostart, "1");
    }
    PutEditorValues();
    InitializeEditor();
}
