#include "window/MessageBox.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {
class CRealMessageBoxes final : public IMessageBoxes {
public:
    void Warning(QWidget* owner, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, ApplicationName(), text, QMessageBox::Ok, owner);
        // A text can come from the database file: it is shown as it is, never as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }
};

IMessageBoxes* g_installed = nullptr;
QString g_applicationName = QStringLiteral("Pointrel");
} // namespace

void SetMessageBoxes(IMessageBoxes* boxes) {
    g_installed = boxes;
}

IMessageBoxes& MessageBoxes() {
    static CRealMessageBoxes real;
    return g_installed ? *g_installed : real;
}

void SetApplicationName(const QString& name) {
    g_applicationName = name;
}
QString ApplicationName() {
    return g_applicationName;
}

void ShowMessage(QWidget* owner, const QString& text) {
    MessageBoxes().Warning(owner, text);
}

bool LoadToolkitTranslation() {
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}
