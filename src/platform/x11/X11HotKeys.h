#pragma once

#include "platform/HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <array>
#include <cstdint>

// F1 to F4 grabbed on the root window of the toolkit's own X connection, so that the presses arrive
// with the toolkit's other events on the one thread.
class X11HotKeys final : public IHotKeys, public QAbstractNativeEventFilter {
public:
    X11HotKeys();
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    std::vector<std::string> Register(std::function<void(int functionKey)> onHotKey) override;
    void Unregister() override;
    bool GrabbedFromDisplay() const override { return true; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Key {
        std::uint8_t keycode = 0;
        bool grabbed = false;
        bool down = false;            // pressed and not yet released: a repeat is no new press
        std::uint32_t releasedAt = 0; // time of the last release: a repeat's press comes at the same time
    };
    std::function<void(int)> m_onHotKey;
    std::array<Key, 4> m_keys{};
    std::vector<std::uint16_t> m_modifierSets; // every combination of the lock keys' modifiers
    bool m_filtering = false;
};
