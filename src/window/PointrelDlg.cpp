#include "window/PointrelDlg.h"
#include "rules/Texts.h"
#include "window/QText.h"

#include "controllers/ExecutionCycle.h"
#include "controllers/ListTransfer.h"
#include "controllers/StepEditor.h"
#include "controllers/StoredSettings.h"
#include "controllers/TestClick.h"
#include "controllers/Visibility.h"
#include "platform/NotificationIcon.h"
#include "platform/PlatformServices.h"
#include "storage/Connection.h"
#include "storage/StepStore.h"
#include "window/AboutDlg.h"
#include "window/FileDialogs.h"
#include "window/StepListModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

// Icon resource 132. It lives in the resources of this static library, which must be registered
// by hand (at global scope, as the macro declares a function).
static QIcon ProgramIcon() {
    Q_INIT_RESOURCE(resources);
    return QIcon(QStringLiteral(":/icons/pointrel.png"));
}

namespace {
// The step list's header. The template's columns are wider together than the list, so the last
// visible column is cut by the list's edge: its title is centred in the part that shows, not in
// the whole column, so that it can be read.
class CStepListHeader final : public QHeaderView {
public:
    explicit CStepListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const QRect shown = rect.intersected(viewport()->rect());
        QHeaderView::paintSection(painter, shown.isEmpty() ? rect : shown, logicalIndex);
    }
};

// The window font: 9 points of a CJK font.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
    font.setPointSize(9);
    return font;
}
} // namespace

CPointrelDlg::CPointrelDlg(const Connection& connection, PlatformServices& platform, IClock& clock,
                           QWidget* parent)
    : QWidget(parent), m_connection(connection), m_platform(platform), m_hIcon(ProgramIcon()), m_clock(clock),
      m_messages(*m_platform.messageBoxes, *this, this) {
    // Its timer first: due at the same moment as the cycle's, it runs before them.
    m_capture = new PointerCapture(
        *m_platform.pointer, m_platform.captureSurface.get(), m_clock, *this,
        [this] { return m_cycle->Running(); }, this);
    m_storedSettings = new StoredSettings(*this, !m_platform.clickUnavailable, this);
    m_autostart = std::make_unique<AutostartSetting>(
        *m_platform.autostart, m_platform.executablePath, static_cast<IAutostartView&>(*this),
        [this](const std::string& value) { SaveSetting(Setting::Autostart, value); });
    m_preferences = std::make_unique<Preferences>(
        static_cast<IPreferencesView&>(*this),
        [this](Setting field, const std::string& value) { SaveSetting(field, value); });
    setObjectName(QStringLiteral("CPointrelDlg"));
    setWindowTitle(QStringLiteral("Pointrel"));
    // A tool window: no taskbar button and no place in the task switcher; minimise but no maximise.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const QFont font = WindowFont();
    setFont(font);
    m_units = DialogUnits::ForFont(font);
    setFixedSize(m_units.X(kMainWindowWidthDu), m_units.Y(kMainWindowHeightDu));
    BuildControls();
    m_cycle = new ExecutionCycle(*m_platform.pointer, m_clock, *m_stepModel, this);
    m_cycle->SetPointerAccess(m_platform.pointerAccess);
    m_timing = new Timing(
        *this, *m_stepModel, [this](const std::string& period) { SaveSetting(Setting::Period, period); },
        this);
    m_run = new RunSwitch(
        *m_cycle, *m_timing, *m_capture, *m_preferences, *m_stepModel, *this, m_platform.clickUnavailable,
        [this] { FinishBackgroundRead(); },
        [this](const std::string& value) { SaveSetting(Setting::Running, value); }, this);
    m_fileDialogs = CreateQtFileDialogs();
    // The delay rule of an import holds against the period the window shows.
    m_transfer = new ListTransfer(
        m_connection, [this] { return FieldText(Idc::Period).toStdString(); },
        [this] { return m_cycle->Running(); }, this);
    m_testClick = new TestClick(
        *m_cycle, m_clock, m_platform.clickUnavailable,
        [this](const QString& text) { ShowMessage(this, text); }, [this] { return m_preferences->Batch(); },
        this);
    BuildStepMenu();
    WireEvents();
    m_platform.desktopWindow->KeepOffTaskbar(static_cast<std::uintptr_t>(winId()));
    m_trayIcon = m_platform.createNotificationIcon(m_hIcon, this);
    m_trayIcon->onDoubleClick = [this] { ShowWindow(); };
    m_trayIcon->onCommand = [this](int command) {
        if (command == INotificationIcon::kShow)
            ShowWindow();
        else if (command == INotificationIcon::kHide)
            HideWindow();
        else if (command == INotificationIcon::kExit)
            Quit();
    };
    m_visibility = new Visibility(
        *m_trayIcon, *this, m_clock,
        [this](const std::string& value) { SaveSetting(Setting::Visible, value); }, this);
    m_visibility->SetMinimiseUnavailable(!m_platform.canMinimise);
    m_visibility->FollowCycle(*m_cycle);
    // The key filter sees every key press of the application before it is dispatched.
    qApp->installEventFilter(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

CPointrelDlg::~CPointrelDlg() {
    if (m_listed)
        m_listed->StopRead();
    qApp->removeEventFilter(this);
    m_platform.hotKeys->Unregister();
}

void CPointrelDlg::BuildControls() {
    for (const ControlSpec& spec : MainWindowControls()) {
        QWidget* widget = nullptr;
        const QString caption = QString::fromUtf8(spec.caption);
        QRect rect = m_units.Rect(spec);
        switch (spec.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(caption, this);
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case ControlKind::ListView: {
            m_stepModel = new StepListModel(this);
            m_stepList = new QTreeView(this);
            m_stepList->setHeader(new CStepListHeader(m_stepList));
            // The header draws each title in the part of its column that shows, which a horizontal
            // scroll moves: the whole header is drawn again, so that no old title stays behind.
            connect(m_stepList->horizontalScrollBar(), &QScrollBar::valueChanged,
                    m_stepList->header()->viewport(), qOverload<>(&QWidget::update));
            m_stepList->setModel(m_stepModel);
            m_stepList->setRootIsDecorated(false);
            m_stepList->setItemsExpandable(false);
            m_stepList->setUniformRowHeights(true);
            m_stepList->setAllColumnsShowFocus(true);
            m_stepList->setSelectionBehavior(QAbstractItemView::SelectRows);
            m_stepList->setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_stepList->setEditTriggers(QAbstractItemView::NoEditTriggers);
            m_stepList->setTextElideMode(Qt::ElideRight);
            m_stepList->header()->setSectionsClickable(true);
            m_stepList->header()->setSectionsMovable(false);
            m_stepList->header()->setStretchLastSection(false);
            m_stepList->header()->setDefaultAlignment(Qt::AlignCenter);
            m_stepList->setAccessibleName(QText(Texts::kStepListName));
            const auto columns = StepListColumns();
            for (std::size_t c = 0; c < columns.size(); ++c)
                m_stepList->setColumnWidth(static_cast<int>(c), columns[c].insertWidth);
            for (std::size_t c = 0; c < columns.size(); ++c)
                m_stepList->setColumnWidth(static_cast<int>(c), columns[c].finalWidth);
            widget = m_stepList;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(spec.styles & Style::ReadOnly);
            // Laying out and drawing megabytes of text at every cursor blink would freeze the window.
            // A longer stored text is held whole aside (SetFieldText), so nothing stored is cut.
            edit->setMaxLength(spec.id == Idc::Content ? kNoteFieldLength : kNumberFieldLength);
            widget = edit;
            break;
        }
        case ControlKind::StaticText:
        case ControlKind::Icon: {
            auto* label = new QLabel(caption, this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(spec.styles & Style::Wrap);
            // The compact-view switch stands right beside the caption of Idc::Autostart: centred in
            // its box, its text keeps a gap on both sides.
            const Qt::Alignment horizontal = spec.id == Idc::CompactSwitch ? Qt::AlignHCenter : Qt::AlignLeft;
            label->setAlignment(horizontal |
                                ((spec.styles & Style::VCenter) ? Qt::AlignVCenter : Qt::AlignTop));
            // A line of text needs the font's whole line height: 8 units hold the em but not the
            // descender, which would cut "y" into "v". A label grows to that height about its
            // centre when it is centred, downward otherwise; its place stays the template's.
            const int lineHeight = label->fontMetrics().height();
            if (!(spec.styles & Style::Wrap) && rect.height() < lineHeight) {
                const int grow = lineHeight - rect.height();
                if (spec.styles & Style::VCenter)
                    rect.setTop(rect.top() - grow / 2);
                rect.setHeight(lineHeight);
            }
            widget = label;
            break;
        }
        case ControlKind::CheckBox:
            widget = new QCheckBox(caption, this);
            // The template leaves little room beside the box for CJK captions.
            widget->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
            break;
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(this);
            // The template's height includes the open list; closed, a combo is as tall as an edit.
            rect.setHeight(m_units.Y(14));
            widget = combo;
            break;
        }
        }
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap()) {
            // A wrapping text takes the lines it needs, as far as the window's bottom edge.
            const int needed = label->heightForWidth(rect.width());
            if (needed > rect.height())
                rect.setHeight(std::min(needed, height() - rect.top()));
        }
        widget->setObjectName(QString::fromLatin1(spec.objectName));
        widget->setGeometry(rect);
        if (spec.id != Idc::Static)
            m_controls[spec.id] = widget;
    }
    // Accessible names where the caption does not say what an edit or combo holds.
    const std::pair<int, const char*> names[] = {{Idc::Order, "顺序"},
                                                 {Idc::Content, "内容"},
                                                 {Idc::X, "x轴"},
                                                 {Idc::Y, "y轴"},
                                                 {Idc::Delay, "延时"},
                                                 {Idc::Period, "每秒"},
                                                 {Idc::ClickKind, "执行状态"},
                                                 {Idc::Button, "执行方式"}};
    for (const auto& [id, name] : names)
        Control(id)->setAccessibleName(QString::fromUtf8(name));

    m_aboutAction = new QAction(QText(Texts::kAboutItem), this);
    connect(m_aboutAction, &QAction::triggered, this, &CPointrelDlg::ShowAbout);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(m_aboutAction);
}

void CPointrelDlg::WireEvents() {
    // A check box acts on every change of its state that the user makes, by a click, the keyboard or
    // an accessibility tool's toggle; the settings load sets the states with signals blocked.
    const auto onClick = [this](int id, void (CPointrelDlg::*handler)()) {
        if (auto* box = qobject_cast<QCheckBox*>(Control(id)))
            connect(box, &QCheckBox::toggled, this, handler);
        else if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(Idc::Load, &CPointrelDlg::LoadSteps);
    onClick(Idc::Initialize, &CPointrelDlg::InitializeEditor);
    onClick(Idc::Sort, &CPointrelDlg::SortByOrder);
    onClick(Idc::Execute, &CPointrelDlg::Run);
    // The option boxes: their setting acts, then the editor's values are put back and it is reset.
    const auto onOption = [this](int id, std::function<void(bool)> forward) {
        connect(ControlAs<QCheckBox>(id), &QCheckBox::toggled, this,
                [this, forward = std::move(forward)](bool ticked) {
                    forward(ticked);
                    PutEditorTexts(m_editor->Values());
                    InitializeEditor();
                });
    };
    onOption(Idc::BatchClickKind,
             [this](bool on) { m_preferences->BatchBoxClicked(BatchBox::DoubleClick, on); });
    onOption(Idc::BatchMode, [this](bool on) { m_preferences->BatchBoxClicked(BatchBox::Mode, on); });
    onOption(Idc::BatchButton,
             [this](bool on) { m_preferences->BatchBoxClicked(BatchBox::RightButton, on); });
    if (auto* button = ControlAs<QAbstractButton>(Idc::LoadSettings))
        connect(button, &QAbstractButton::clicked, m_storedSettings, &StoredSettings::load);
    onClick(Idc::Cancel, &CPointrelDlg::Quit);
    connect(ControlAs<QAbstractButton>(Idc::Add), &QAbstractButton::clicked, this,
            [this] { m_listActions->Add(); });
    connect(ControlAs<QAbstractButton>(Idc::Update), &QAbstractButton::clicked, this,
            [this] { m_listActions->Update(); });
    onClick(Idc::Capture, &CPointrelDlg::Capture);
    onOption(Idc::Autostart, [this](bool on) { m_autostart->Clicked(on); });
    connect(m_stepList, &QAbstractItemView::doubleClicked, this, [this] { m_listActions->Delete(); });
    // Every change of an edit's text runs its rule, whether typed, pasted or set by the program.
    for (const int id : {Idc::Order, Idc::X, Idc::Y})
        connect(ControlAs<QLineEdit>(id), &QLineEdit::textChanged, this,
                [this, id] { NumericFieldFilter(id); });
    connect(ControlAs<QLineEdit>(Idc::Delay), &QLineEdit::textChanged, m_timing, &Timing::delayChanged);
    connect(ControlAs<QLineEdit>(Idc::Period), &QLineEdit::textChanged, m_timing, &Timing::periodChanged);
    // Idc::CompactSwitch reports its clicks.
    Control(Idc::CompactSwitch)->installEventFilter(this);
    Control(Idc::CompactSwitch)->setCursor(Qt::PointingHandCursor);
    ApplyControlColours();
    connect(m_stepList, &QAbstractItemView::clicked, this, &CPointrelDlg::SelectStep);
    connect(m_cycle, &ExecutionCycle::secondsChanged, this,
            [this](int seconds) { ControlAs<QLabel>(Idc::Seconds)->setText(QString::number(seconds)); });
    // The row whose click comes next is marked; the pass's end (-1) clears the mark.
    connect(m_cycle, &ExecutionCycle::rowAboutToBeClicked, m_stepModel, &StepListModel::SetMarkedRow);
    // The list is locked while the cycle runs: it follows the mark itself, so that it stays in sight.
    connect(m_stepModel, &StepListModel::markShown, this,
            [this](int row) { m_stepList->scrollTo(m_stepModel->index(row, 0)); });
    connect(m_cycle, &ExecutionCycle::started, this, [this] { m_listActions->UpdateMenu(); });
    connect(m_cycle, &ExecutionCycle::testClickFailed, this,
            [this] { ShowMessage(this, QText(Texts::kClickFailed)); });
    connect(m_cycle, &ExecutionCycle::stopped, this, [this] { m_listActions->UpdateMenu(); });
    connect(m_stepList->header(), &QHeaderView::sectionClicked, this, &CPointrelDlg::SortByColumn);
    // While an import runs the window is disabled: it owns the list until its end.
    connect(m_transfer, &ListTransfer::importingChanged, this,
            [this](bool importing) { setEnabled(!importing); });
}

QWidget* CPointrelDlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

bool CPointrelDlg::OnInitDialog() {
    m_stepStore = std::make_unique<StepStore>(m_connection);
    m_editor = new StepEditor(*m_stepStore, *m_stepModel, *this, this);
    PutEditorTexts(m_editor->Values());
    m_listed = new ListedSteps(
        m_connection, *m_stepStore, *this, [this] { return m_transfer->Importing(); }, this);
    m_listActions =
        new ListActions(*m_editor, *m_listed, *m_testClick, *m_transfer, *m_cycle, *m_stepModel, *this, this);
    // The tool-window style and the list's report view with full-row selection are set up when the
    // window is built.
    m_storedSettings->Open(m_connection);
    // The about item lives in the window's context menu (built with the controls).
    RegisterHotKeys();
    // A long list comes a moment later: the window is shown at once.
    InitializeEditorReadingLater();
    m_storedSettings->load();
    setWindowTitle(QString::fromStdString(ProgramName()));
    m_visibility->SetTipName(ProgramName());
    AddTrayIcon();
    setWindowIcon(m_hIcon);
    return true;
}

bool CPointrelDlg::SetFieldText(int editId, const QString& text) {
    auto* edit = ControlAs<QLineEdit>(editId);
    const QString shown = m_longTexts.Put(editId, text, edit->maxLength());
    if (edit->text() == shown)
        return false;
    edit->setText(shown); // runs the field's change rule
    return true;
}

QString CPointrelDlg::FieldText(int editId) const {
    const auto* edit = ControlAs<QLineEdit>(editId);
    return m_longTexts.StandsFor(editId, edit->text(), edit->maxLength());
}

void CPointrelDlg::OnCancel() {
    m_capture->halt();
    m_cycle->halt();
    RemoveTrayIcon();
    m_platform.terminateProcess(0);
}

void CPointrelDlg::closeEvent(QCloseEvent* event) {
    // The close box is the quit command; the process ends inside it.
    event->ignore();
    Quit();
}

bool CPointrelDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Escape never act on the main window: no default button, no close, nothing typed.
    // Message boxes and the about box are windows of their own and keep theirs.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto* widget = qobject_cast<QWidget*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && widget &&
            widget->window() == this)
            return true;
    }
    // The step list's menu: a right click on the list, the menu key, Shift+F10; the Delete key.
    if ((watched == m_stepList || watched == m_stepList->viewport()) &&
        event->type() == QEvent::ContextMenu) {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() == QContextMenuEvent::Mouse) {
            const QPoint at = m_stepList->viewport()->mapFromGlobal(menu->globalPos());
            OpenStepMenu(m_stepList->indexAt(at).row(), menu->globalPos());
        } else {
            OpenKeyboardStepMenu();
        }
        return true;
    }
    if (watched == m_stepList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            m_listActions->Delete();
            return true;
        }
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            OpenKeyboardStepMenu();
            return true;
        }
    }
    // A click on the compact-view switch: a left press and its release on the label. The filter
    // sees the clicks of a disabled label too, and a disabled switch must not act.
    if (watched == Control(Idc::CompactSwitch) && event->type() == QEvent::MouseButtonRelease &&
        Control(Idc::CompactSwitch)->isEnabled()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            Control(Idc::CompactSwitch)->rect().contains(mouse->position().toPoint())) {
            m_preferences->ToggleCompactView();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CPointrelDlg::ShowAbout() {
    CAboutDlg about(m_hIcon, QString::fromStdString(ProgramName()), this);
    about.exec();
}

bool CPointrelDlg::ModalDialogOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

void CPointrelDlg::RunLater(std::chrono::milliseconds delay, std::function<void()> what) {
    QTimer::singleShot(delay, this, std::move(what));
}

void CPointrelDlg::CollectMessages(QStringList* into) {
    m_messages.CollectInto(into);
}
