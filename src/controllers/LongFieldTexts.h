#pragma once

#include <QString>
#include <map>

// Texts longer than the edit that shows them. Laying out megabytes in a line edit at every cursor
// blink would freeze the window, so an edit takes only so many characters; a longer text the program
// puts there (a stored step, the stored period) is held whole here and the edit shows its start. The
// held text stands for the field for as long as the field still shows that start: once the person
// edits it, or a rule or capture puts another text there, the field stands for what it shows.
class LongFieldTexts {
public:
    // What the field is to show for the text; a text over maxLength is held, any other text lets go
    // of what the field held.
    QString Put(int field, const QString& text, qsizetype maxLength);
    // What the field stands for while it shows `shown`.
    QString StandsFor(int field, const QString& shown, qsizetype maxLength) const;

private:
    std::map<int, QString> m_held;
};
