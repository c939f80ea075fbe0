#include "controllers/AutostartSetting.h"

#include "platform/Autostart.h"
#include "rules/Texts.h"

#include <QByteArray>
#include <QFile>

namespace {
QString Said(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

AutostartSetting::AutostartSetting(IAutostart& autostart, const std::string& executablePath,
                                   IAutostartView& view, std::function<void(const std::string&)> store)
    : m_autostart(autostart), m_executablePath(executablePath), m_view(view), m_store(std::move(store)) {}

void AutostartSetting::Show(bool ticked) {
    m_ticked = ticked;
    m_view.TickAutostart(ticked);
}

bool AutostartSetting::WriteEntry() {
    std::string_view failure;
    if (!m_autostart.CanStart(m_executablePath))
        failure = Texts::kAutostartUnfitPath;
    else if (!m_autostart.Enable(kEntryName, m_executablePath))
        failure = Texts::kAutostartCannotWrite;
    if (failure.empty())
        return true;
    m_view.SayAutostart(Said(failure));
    Show(false);
    m_store("0");
    return false;
}

void AutostartSetting::Load(bool ticked) {
    Show(ticked);
    // The box and the entry agree from the start, also after the program folder moved.
    if (ticked &&
        (!m_autostart.CanStart(m_executablePath) || !m_autostart.IsEnabledFor(kEntryName, m_executablePath)))
        WriteEntry();
}

void AutostartSetting::Clicked(bool ticked) {
    m_ticked = ticked;
    if (ticked) {
        if (WriteEntry()) {
            m_store("1");
            // Written all the same: the entry serves once the person starts the program at log-on some
            // other way, or on another desktop.
            if (!m_autostart.DesktopStartsEntries())
                m_view.SayAutostart(Said(Texts::kAutostartNotStarted));
        }
    } else if (m_autostart.Disable(kEntryName)) {
        m_store("0");
    } else {
        // The entry still starts the program at log-on: the box says so.
        m_view.SayAutostart(Said(Texts::kAutostartCannotRemove) +
                            QFile::decodeName(QByteArray::fromStdString(m_autostart.Location(kEntryName))));
        Show(true);
        m_store("1");
    }
}
