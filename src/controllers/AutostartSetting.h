#pragma once

#include <QString>
#include <functional>
#include <string>

class IAutostart;

// The start-with-the-system box and the boxes it opens, as the setting sees them.
class IAutostartView {
public:
    virtual ~IAutostartView() = default;
    // Sets the box without running its handler.
    virtual void TickAutostart(bool ticked) = 0;
    virtual void SayAutostart(const QString& text) = 0;
};

// Start with the system: the box, the stored flag (program_since) and the user's entry for this
// executable always agree. A tick writes the entry, an untick removes it; whatever cannot be done is
// said, and the box and the flag go back to what the entry is.
class AutostartSetting final {
public:
    // The entry's name.
    static constexpr const char* kEntryName = "Tessaryn";

    // executablePath: this program's file, read at each use. store writes program_since.
    AutostartSetting(IAutostart& autostart, const std::string& executablePath, IAutostartView& view,
                     std::function<void(const std::string&)> store);

    // The person ticked or unticked the box.
    void Clicked(bool ticked);
    // The settings load: the box as stored; ticked, an entry that is missing or starts another
    // executable (the program folder moved) is written anew for this one.
    void Load(bool ticked);
    bool Ticked() const { return m_ticked; }

private:
    // Writes the entry for this executable; when it cannot, says why, unticks the box and stores "0".
    bool WriteEntry();
    void Show(bool ticked);

    IAutostart& m_autostart;
    const std::string& m_executablePath;
    IAutostartView& m_view;
    std::function<void(const std::string&)> m_store;
    bool m_ticked = false;
};
