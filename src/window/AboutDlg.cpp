/*
 * Builds the about box from the control table, turning each entry into a child widget placed at
 * its pixel rectangle. The window's font sets the scale, so it is settled before anything is
 * measured. The program name goes in last, once the labels exist.
 */
#include "window/AboutDlg.h"
#include "rules/Texts.h"
#include "window/QText.h"

#include "window/ControlTable.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(const QIcon& icon, const QString& programName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Must come before ForFont: the fixed size and the rectangles are computed from this font.
    if (parent)
        setFont(parent->font());
    const DialogUnits units = DialogUnits::ForFont(font());
    setFixedSize(units.X(kAboutWidthDu), units.Y(kAboutHeightDu));
    for (const ControlSpec& spec : AboutBoxControls()) {
        QWidget* widget = nullptr;
        const QRect rect = units.Rect(spec);
        if (spec.kind == ControlKind::Icon) {
            auto* label = new QLabel(this);
            label->setPixmap(icon.pixmap(rect.size()));
            widget = label;
        } else if (spec.kind == ControlKind::PushButton) {
            auto* button = new QPushButton(QString::fromUtf8(spec.caption), this);
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
            widget = button;
        } else {
            // Plain text: an "&" in the name is shown as it is.
            auto* label = new QLabel(QString::fromUtf8(spec.caption), this);
            label->setTextFormat(Qt::PlainText);
            widget = label;
        }
        widget->setObjectName(QString::fromLatin1(spec.objectName));
        widget->setGeometry(rect);
    }
    // Replaces the table's caption. The table must keep a text entry with this object name, since
    // the result of findChild is used without a null check.
    findChild<QLabel*>(QStringLiteral("ctl_1036"))->setText(programName);
    setWindowTitle(QText(Texts::kAboutTitle) + programName);
}
