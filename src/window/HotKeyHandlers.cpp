// The global hot keys F1 to F4.
#include "platform/PlatformServices.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QShortcut>
#include <cstdio>

namespace {
constexpr int kHotKeyBase = 1000; // F1 is hot key 1001
} // namespace

void CPointrelDlg::RegisterHotKeys() {
    // The same four keys act while this window has the focus: where global keys cannot be had (every
    // Wayland desktop) the captions still tell the truth there. Where they are grabbed from the display
    // server, the grab hands them to this program also while its window has the focus, and a second
    // handler here would act on every repeat of a held key.
    for (int functionKey = 1; functionKey <= 4 && !m_platform.hotKeys->GrabbedFromDisplay(); ++functionKey) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1 + functionKey - 1), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this,
                [this, functionKey] { OnHotKey(kHotKeyBase + functionKey); });
    }
    const std::vector<std::string> taken =
        m_platform.hotKeys->Register([this](int functionKey) { OnHotKey(kHotKeyBase + functionKey); });
    if (taken.empty())
        return;
    // Said where a person looks for the keys, without a box at every start.
    QString keys;
    for (const std::string& key : taken) {
        keys += (keys.isEmpty() ? "" : "、") + QString::fromStdString(key);
        std::fprintf(stderr, "%s: %s is held by another program and does nothing here\n",
                     QCoreApplication::applicationName().toLocal8Bit().constData(), key.c_str());
    }
    Control(Idc::KeyHelp)->setToolTip(QText(Texts::kKeysTaken) + keys);
}

void CPointrelDlg::OnHotKey(int hotKeyId) {
    // An import owns the list until its end, and a list being read is not there yet: capture and the
    // cycle wait.
    if ((m_importing || ListLoading()) && (hotKeyId == kHotKeyCapture || hotKeyId == kHotKeyRun))
        return;
    switch (hotKeyId) {
    case kHotKeyCapture:
        ToggleCapture();
        break;
    case kHotKeyRun:
        ToggleExecution();
        break;
    case kHotKeyWindow:
        // F3 acts on what the person sees: a shown window hides, a hidden or minimised one comes
        // back, however it got there (the icon's menu, minimising, a second start).
        m_visibility->toggle();
        break;
    case kHotKeyQuit:
        OnCancel();
        return;
    default:
        break;
    }
    if (isVisible() && !isMinimized()) {
        raise();
        activateWindow();
    }
}
