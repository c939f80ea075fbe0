#pragma once

class QString;
class QWidget;

// Every message of the program goes through this seam: the real one shows a QMessageBox, tests
// give one that records the texts and answers as scripted.
class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // The text, an OK button, the warning icon and the application name as title.
    virtual void Warning(QWidget* owner, const QString& text) = 0;
    // Yes and No with a caption of its own; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;
};

// Loads the toolkit's own Simplified Chinese texts, so that standard buttons read 确定, 是, 否.
// False when the translation is not installed (the buttons then keep their English texts).
bool LoadToolkitTranslation();
