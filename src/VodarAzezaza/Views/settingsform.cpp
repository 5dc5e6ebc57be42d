#include "settingsform.h"

#include "modelchanges.h"
#include "plaintext.h"
#include "plannersettings.h"

#include <array>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The week starts the form offers: the system's, then Sunday, Monday and Saturday.
constexpr std::array<std::pair<const char*, int>, 4> weekStarts{
    {{"Whatever this computer says", 0}, {"Sunday", 1}, {"Monday", 2}, {"Saturday", 7}}};

QLabel* smallPrint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// What a screen reader hears of the week start: its question as its name and the
// answer as its value. Qt's own combo box takes the answer for its name on Linux,
// so the desktop read "Monday, combo box" with no question.
class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override
    {
        auto* box = static_cast<QComboBox*>(widget());
        if (t == QAccessible::Value)
            return box->currentText();
        if (t == QAccessible::Name && !box->accessibleName().isEmpty())
            return box->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* namedComboBoxes(const QString& className, QObject* object)
{
    auto* box = qobject_cast<QComboBox*>(object);
    if (box && className == QLatin1String("QComboBox") && box->property("pembyNamed").toBool())
        return new NamedComboBox(box);
    return nullptr;
}

} // namespace

SettingsForm::SettingsForm(std::function<void()> chooseFolder, QWidget* parent)
    : QWidget(parent)
    , openFolder([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
    , chooseFolder_(std::move(chooseFolder))
    , weekStart_(new QComboBox(this))
    , splitWeekend_(new QCheckBox(QStringLiteral("The weekend shares a column"), this))
    , showCalendar_(new QCheckBox(QStringLiteral("Show calendar events"), this))
    , folder_(new QTextEdit(this))
    , showFolder_(new QPushButton(QStringLiteral("Show in File Manager"), this))
    , choose_(new QPushButton(QStringLiteral("Choose…"), this))
{
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("settings"));

    // Before its first item: that asks the desktop's accessibility for the box already,
    // and the answer is kept.
    static const bool named = [] {
        QAccessible::installFactory(namedComboBoxes);
        return true;
    }();
    (void)named;
    weekStart_->setProperty("pembyNamed", true);
    weekStart_->setAccessibleName(QStringLiteral("Week starts on"));
    for (const auto& [text, value] : weekStarts)
        weekStart_->addItem(QString::fromUtf8(text), value);

    // A window of its own: Escape and Ctrl+W close it, as they close a dialog.
    auto* close = new QAction(QStringLiteral("Close"), this);
    QList<QKeySequence> closing{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& desktops : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!closing.contains(desktops))
            closing.append(desktops);
    }
    close->setShortcuts(closing);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    // The path as the file system writes it: plain text, selectable and copied whole,
    // broken anywhere (a path has no spaces to break at) and cut after two lines.
    folder_->setReadOnly(true);
    folder_->setAcceptRichText(false);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    folder_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    folder_->setFrameShape(QFrame::NoFrame);
    // One stop on the way through the form, and a name for it.
    folder_->setTabChangesFocus(true);
    folder_->setAccessibleName(QStringLiteral("Your plan lives in"));
    folder_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    folder_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    folder_->viewport()->setAutoFillBackground(false);
    folder_->setContextMenuPolicy(Qt::DefaultContextMenu);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    folder_->setFont(mono);
    folder_->document()->setDocumentMargin(0);
    QPalette muted = folder_->palette();
    muted.setColor(QPalette::Text, muted.color(QPalette::PlaceholderText));
    muted.setColor(QPalette::Base, Qt::transparent);
    folder_->setPalette(muted);
    folder_->setFixedHeight(2 * QFontMetrics(mono).lineSpacing() + 1);
    folder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(showFolder_);
    buttons->addWidget(choose_);
    auto* place = new QVBoxLayout;
    place->setSpacing(6);
    place->addWidget(folder_);
    place->addLayout(buttons);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft);
    form->addRow(QStringLiteral("Week starts on"), weekStart_);
    form->addRow(splitWeekend_);
    form->addRow(showCalendar_);
    form->addRow(smallPrint(
        QStringLiteral("Read only. The app never writes to your calendar, and nothing leaves this computer."), this));
    form->addRow(QStringLiteral("Your plan lives in"), place);
    form->addRow(smallPrint(
        QStringLiteral("Plain Markdown, one file per week. Put the folder in a synced folder and it syncs."), this));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addLayout(form);
    // As wide as the form is, and exactly as tall as its rows need at that width.
    setFixedWidth(formWidth);
    setFixedHeight(outer->totalHeightForWidth(formWidth));

    connect(weekStart_, &QComboBox::activated, this, [this](int index) {
        if (settings_ && index >= 0)
            settings_->setFirstWeekdaySetting(weekStart_->itemData(index).toInt());
    });
    connect(splitWeekend_, &QCheckBox::clicked, this, [this](bool on) {
        if (settings_)
            settings_->setSplitWeekend(on);
    });
    connect(showCalendar_, &QCheckBox::clicked, this, [this](bool on) {
        if (settings_)
            settings_->setShowCalendar(on);
    });
    connect(showFolder_, &QPushButton::clicked, this, [this] {
        if (settings_ && openFolder)
            openFolder(folderPath_);
    });
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (chooseFolder_)
            chooseFolder_();
    });
}

void SettingsForm::setModel(PlannerSettings* settings, const ModelTransitions* transitions, const QString& folder)
{
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    settings_ = settings;
    folderPath_ = settings ? folder : QString();
    if (settings && transitions) {
        const auto follow = [this](const ModelChanges& changes) {
            if (changes.containsAny({&PlannerSettings::firstWeekdaySettingChanged, &PlannerSettings::splitWeekendChanged,
                                     &PlannerSettings::showCalendarChanged}))
                refresh();
        };
        connections_.append(connect(transitions, &ModelTransitions::ended, this, follow));
    }
    refresh();
}

void SettingsForm::refresh()
{
    if (!settings_)
        return;
    // A week start the form does not offer (written by someone else) selects nothing.
    weekStart_->setCurrentIndex(weekStart_->findData(settings_->firstWeekdaySetting()));
    splitWeekend_->setChecked(settings_->splitWeekend());
    showCalendar_->setChecked(settings_->showCalendar());
    const QString path = QDir::toNativeSeparators(folderPath_);
    if (folder_->toPlainText() != path) {
        folder_->setPlainText(path);
        QTextCursor all(folder_->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat trailing;
        trailing.setAlignment(Qt::AlignRight);
        all.mergeBlockFormat(trailing);
    }
    PlainText::setToolTip(folder_, path);
}
