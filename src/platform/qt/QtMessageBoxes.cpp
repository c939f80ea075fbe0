#include "platform/qt/QtMessageBoxes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QWindow>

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

// A box that may be shown anew while it waits, and one being shown anew in its own wait.
constexpr char kMayShowAnew[] = "pointrelMayShowAnew";
constexpr char kInWait[] = "pointrelInWait";
constexpr char kShownAnew[] = "pointrelShownAnew";

// The box's wait, which a showing anew (hidden, then shown by the next wait) does not end.
int Wait(QMessageBox& box) {
    box.setProperty(kMayShowAnew, true);
    box.setProperty(kInWait, true);
    for (;;) {
        const int answer = box.exec();
        if (!box.property(kShownAnew).toBool())
            return answer;
        box.setProperty(kShownAnew, false);
    }
}

// A box is transient for the window, but sway does not keep it above: a click on the window raises the
// window over it, and the window, blocked by the box, then takes neither keys nor clicks. Activation
// requests only mark a window urgent there; a window newly shown, though, comes on top with the
// keyboard. So when another window of the program gets the focus while a box is the modal one, the box
// is shown anew. Until the box has the focus again, for at most 300 ms, focus changes are left alone:
// two windows must not take the focus from each other without end.
void BringTheBoxBack(QWindow* focused) {
    static QElapsedTimer shownAnew;
    static bool awaitingFocus = false;
    QWidget* box = QApplication::activeModalWidget();
    // A menu (the tray's) is no window that covers the box.
    if (!focused || focused->type() == Qt::Popup || !box || !box->property(kMayShowAnew).toBool() ||
        !box->isVisible())
        return;
    if (box->windowHandle() == focused) {
        awaitingFocus = false;
        return;
    }
    if (awaitingFocus && shownAnew.elapsed() < 300)
        return;
    awaitingFocus = true;
    shownAnew.start();
    if (box->property(kInWait).toBool()) {
        box->setProperty(kShownAnew, true);
        box->hide(); // ends this turn of its wait; the next turn shows it
    } else {
        box->hide();
        box->show();
    }
}
} // namespace

QtMessageBoxes::QtMessageBoxes(QString applicationName) : m_applicationName(std::move(applicationName)) {
    static bool watching = false;
    if (!watching && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        watching = true;
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, &BringTheBoxBack);
    }
}

void QtMessageBoxes::Warning(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, m_applicationName, text, QMessageBox::Ok, owner);
    // A text can come from the database file: it is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    FitTitle(box);
    Wait(box);
}

bool QtMessageBoxes::AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    FitTitle(box);
    return Wait(box) == QMessageBox::Yes;
}

void ShowNoticeThen(const QString& text, std::function<void()> then) {
    auto* box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setProperty(kMayShowAnew, true);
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
