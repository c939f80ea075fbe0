#include "platform/qt/QtMessageBoxes.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {
// A box as wide as its title needs: a short text ("添加成功!") would leave the title bar too narrow
// for the program's name, and window managers cut it to "...".
void FitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                  0, 1, grid->columnCount());
}
} // namespace

void QtMessageBoxes::Warning(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, m_applicationName, text, QMessageBox::Ok, owner);
    // A text can come from the database file: it is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    FitTitle(box);
    box.exec();
}

bool QtMessageBoxes::AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    FitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

void ShowNoticeThen(const QString& text, std::function<void()> then) {
    auto* box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    FitTitle(*box);
    QObject::connect(box, &QMessageBox::finished, box, [then = std::move(then)] { then(); });
    box->open();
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
