/*
 * Asks for the export and import file names with modal Qt dialogs, behind an interface whose
 * object the caller owns.
 */
#include "window/FileDialogs.h"

#include <QFileDialog>

namespace {
class QtFileDialogs final : public IFileDialogs {
public:
    QString SaveFileName(QWidget* owner, const QString& title, const QString& filter) override {
        QFileDialog dialog(owner, title, {}, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile also accepts a name that does not exist yet, which a new export needs.
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension gets ".csv", so that a spreadsheet knows the file.
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // The selection is read only after acceptance, so a cancel gives an empty name, as
        // getOpenFileName does.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().front()
                   : QString();
    }
    QString OpenFileName(QWidget* owner, const QString& title, const QString& filter) override {
        return QFileDialog::getOpenFileName(owner, title, {}, filter);
    }
};
} // namespace

std::unique_ptr<IFileDialogs> CreateQtFileDialogs() {
    return std::make_unique<QtFileDialogs>();
}
