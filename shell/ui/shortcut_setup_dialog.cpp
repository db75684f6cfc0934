/*
 * Lets the user edit a shortcut table through a TShortCutSetupModel, with the form as a thin view
 * over it. Clicks and keys become calls on the model, and refresh then writes the model's lines,
 * message and button states back into the widgets. The caller's table is read when the form opens
 * and written only by the OK handler. While refresh runs, m_filling keeps the list's own signals
 * from reaching the model again. Keys pressed in the list are taken by an event filter before the
 * table or the program's shortcuts can act on them.
 */
#include "shell/ui/shortcut_setup_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/message_boxes.h"
#include "controls/ui/base_form.h"
#include "controls/ui/modal_record.h"
#include "platform/key_layout.h"
#include "platform/virtual_keys.h"
#include "shell/shortcut_setup_model.h"
#include "shell/ui/file_dialog.h"

namespace {

// Both the opening size and the smallest one, so the form can only be made larger.
constexpr int kDesignedWidth = 650, kDesignedHeight = 353;
// Tree items carry their group: main type in the high byte, sub type in the low one.
constexpr int kGroupRole = Qt::UserRole + 1;

QString Utf8(const std::string& s) { return QString::fromStdString(s); }
QString Utf8(const char* s) { return QString::fromUtf8(s); }

// The view and its model. A handler that changes the model has to call refresh afterwards, as the
// widgets do not follow the model by themselves.
class TShortCutSetupForm : public TBaseForm {
public:
    TShortCutSetupForm(CShortCutMngr& main, QWidget* parent, std::function<bool()> confirmReset);
    TShortCutSetupModel model;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPushButton* button(const char* name, const char* caption);
    // With rebuild the list's items are made anew; without it only the key column's text is
    // rewritten, unless the number of lines has changed.
    void refresh(bool rebuild);
    void chooseGroup(QTreeWidgetItem* item);
    ShortCutFileChooser chooser();

    // Held by reference, so the table must outlive the form.
    CShortCutMngr& m_main;
    std::function<bool()> m_confirmReset;
    QTreeWidget* m_tree;
    QTableWidget* m_list;
    QLabel* m_message;
    QPushButton *m_decision, *m_cancel1, *m_add, *m_delete, *m_dup;
    // True while refresh fills the list; the list's handlers then return at once.
    bool m_filling = false;
};

TShortCutSetupForm::TShortCutSetupForm(CShortCutMngr& main, QWidget* parent, std::function<bool()> confirmReset)
    : TBaseForm(parent), m_main(main), m_confirmReset(std::move(confirmReset))
{
    setObjectName(QStringLiteral("ShortCutSetupForm"));
    setWindowTitle(Utf8("ショートカットキー設定"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    model.open(main);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView"));
    m_tree->setHeaderHidden(true);
    auto addGroup = [](QTreeWidgetItem* item, TShortCutMainType mt, TShortCutSubType st) {
        // Main type 1 with sub type 3 gives 0x103, or 259; chooseGroup takes it apart again as 259
        // >> 8 = 1 and 259 & 0xFF = 3. A sub type must therefore fit in eight bits.
        item->setData(0, kGroupRole, int(mt) << 8 | int(st));
    };
    auto* menu = new QTreeWidgetItem(m_tree, {Utf8(MainTypeName(smMenu))});
    // The menu heading carries the file group, so choosing it lists the same commands as its first
    // child.
    addGroup(menu, smMenu, sbFile);
    // Counts through the sub types, so those from sbFile to sbHelp must stay consecutive; each one
    // gets an entry under the menu heading.
    for (int s = sbFile; s <= sbHelp; ++s)
        addGroup(new QTreeWidgetItem(menu, {Utf8(SubTypeName(TShortCutSubType(s)))}), smMenu, TShortCutSubType(s));
    addGroup(new QTreeWidgetItem(m_tree, {Utf8(MainTypeName(smTool))}), smTool, sbFile);
    addGroup(new QTreeWidgetItem(m_tree, {Utf8(MainTypeName(smEtc))}), smEtc, sbFile);
    m_tree->expandAll();
    // Set before the signals are connected, so no chooseGroup runs here; the refresh at the end of
    // the constructor fills the list with the group the model holds after open.
    m_tree->setCurrentItem(menu->child(0));

    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("valueListEditor"));
    m_list->setHorizontalHeaderLabels({Utf8("コマンド名"), Utf8("現在の割り当て")});
    m_list->verticalHeader()->setVisible(false);
    // Rows as tall as their text, so that a group shows most of its commands at once.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTabKeyNavigation(false);
    // Only the list is filtered; keys pressed in the tree or on a button keep their usual meaning.
    m_list->installEventFilter(this);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: red;"));
    m_message->setMinimumHeight(48);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_decision = button("btnDecision", "編集の確定");
    m_cancel1 = button("btnCancel1", "編集の取り消し");
    m_add = button("btnAdd", "ショートカットキーの追加");
    m_delete = button("btnDelete", "ショートカットーキーの削除");
    QPushButton* init = button("btnInit", "初期設定に戻す");
    m_dup = button("btnDup", "重複先を削除して確定");
    QPushButton* import = button("btnImport", "インポート");
    QPushButton* exportBtn = button("btnExport", "エクスポート");
    QPushButton* ok = button("btnOk", "OK");
    QPushButton* cancel = button("btnCancel2", "キャンセル");
    ok->setDefault(false);
    ok->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(m_list, 1);
    auto* edits = new QHBoxLayout;
    for (QPushButton* b : {m_decision, m_cancel1, m_add, m_delete}) edits->addWidget(b);
    right->addLayout(edits);
    auto* msg = new QHBoxLayout;
    msg->addWidget(m_message, 1);
    msg->addWidget(m_dup, 0, Qt::AlignTop);
    right->addLayout(msg);
    auto* top = new QHBoxLayout;
    top->addWidget(m_tree, 1);
    top->addLayout(right, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(init);
    bottom->addWidget(import);
    bottom->addWidget(exportBtn);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addLayout(bottom);

    // Both signals are needed: itemClicked also comes for the item that is already current, and
    // currentItemChanged also covers moves by keyboard. A click on another item runs chooseGroup
    // from each of them.
    QObject::connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { chooseGroup(it); });
    QObject::connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        // The current item is null when the tree has none.
        if (it) chooseGroup(it);
    });
    QObject::connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Skips the moves refresh makes itself, the row of -1 that stands for no current cell, and
        // a change of column within the line already chosen.
        if (m_filling || row < 0 || row == model.currentLine()) return;
        model.selectLine(row);
        // Choosing a line can change how many there are; the items are made anew only then.
        refresh(model.lines().size() != size_t(m_list->rowCount()));
    });
    // A click on the line already chosen is a line chosen as well: it drops a capture left
    // uncommitted and shows the buttons that line allows.
    QObject::connect(m_list, &QTableWidget::cellClicked, this, [this](int row) {
        if (m_filling || row < 0 || row != model.currentLine()) return;
        model.selectLine(row);
        refresh(model.lines().size() != size_t(m_list->rowCount()));
    });
    QObject::connect(m_decision, &QPushButton::clicked, this, [this] {
        model.commit();
        refresh(true);
        // Back to the list, so that the next key pressed is captured again even when the button
        // was reached by Tab.
        m_list->setFocus();
    });
    QObject::connect(m_cancel1, &QPushButton::clicked, this, [this] {
        model.cancelEdit();
        refresh(true);
    });
    QObject::connect(m_add, &QPushButton::clicked, this, [this] {
        model.addShortcut();
        refresh(true);
        m_list->setFocus();
    });
    QObject::connect(m_delete, &QPushButton::clicked, this, [this] {
        model.deleteShortcut();
        refresh(true);
    });
    QObject::connect(m_dup, &QPushButton::clicked, this, [this] {
        model.resolveDuplicate();
        refresh(true);
        m_list->setFocus();
    });
    QObject::connect(init, &QPushButton::clicked, this, [this] {
        // A confirmReset given by the caller answers in place of the message box.
        const bool yes = m_confirmReset ? m_confirmReset()
                                        : ConfirmMessage("ショートカット設定を初期化しますか?", eConfirmButtons::cbYesNo) == mrYes;
        if (!yes) return;
        model.resetToDefaults();
        refresh(true);
    });
    QObject::connect(import, &QPushButton::clicked, this, [this] {
        // The list is redrawn only when importFrom reports success.
        if (model.importFrom(chooser())) refresh(true);
    });
    QObject::connect(exportBtn, &QPushButton::clicked, this, [this] { model.exportTo(chooser()); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] {
        // The edited table must be handed over before done ends the modal loop; this is the only
        // place the form writes to m_main.
        model.accept(m_main);
        done(kModalOk);
    });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { done(kModalCancel); });

    resize(kDesignedWidth, kDesignedHeight);
    setMinimumSize(kDesignedWidth, kDesignedHeight);
    // rect() has the new size only after the resize above, so the form is centred last. It goes to
    // the middle of the primary screen, wherever the parent is.
    if (QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    refresh(true);
}

QPushButton* TShortCutSetupForm::button(const char* name, const char* caption)
{
    auto* b = new QPushButton(Utf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Otherwise Enter pressed elsewhere in the dialog could press one of the buttons.
    b->setAutoDefault(false);
    // A mouse click does not move the focus to the button, so the list can go on receiving keys.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Wraps the file dialog in the form the model's import and export expect, with this form as its
// parent. The lambda holds this, so it must not be kept beyond the form's life.
ShortCutFileChooser TShortCutSetupForm::chooser()
{
    return [this](std::string& path, TOpenFilterType kind, const std::string& name, const std::string& folder) {
        // The dialog takes a pointer to a folder it may change, while the model passes a const
        // one; it gets a copy, and any change to that is dropped.
        std::string f = folder;
        return ExecuteFileDialog(this, path, kind, name, &f, nullptr);
    };
}

// Decodes the group stored in the item and shows its commands, always with new items since the
// lines belong to another group.
void TShortCutSetupForm::chooseGroup(QTreeWidgetItem* item)
{
    const int g = item->data(0, kGroupRole).toInt();
    model.selectGroup(TShortCutMainType(g >> 8), TShortCutSubType(g & 0xFF));
    refresh(true);
}

// Brings every widget in line with the model: first the rows, then the texts and the current cell,
// and last the message and the buttons. The rows must come first, because the later steps look up
// items by line number.
void TShortCutSetupForm::refresh(bool rebuild)
{
    // Changing rows or the current cell can emit currentCellChanged; without the flag that would
    // call selectLine in the middle of the filling.
    m_filling = true;
    const auto& lines = model.lines();
    if (rebuild || m_list->rowCount() != int(lines.size())) {
        m_list->setRowCount(int(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            // The table owns the items and deletes the ones that are replaced.
            m_list->setItem(int(i), 0, new QTableWidgetItem(Utf8(lines[i].name)));
            m_list->setItem(int(i), 1, new QTableWidgetItem(Utf8(lines[i].shortcut)));
        }
    }
    // The current line shows the model's cellText, so an edit not yet committed is visible there;
    // the other lines show their stored keys.
    for (size_t i = 0; i < lines.size(); ++i)
        if (QTableWidgetItem* it = m_list->item(int(i), 1))
            it->setText(Utf8(int(i) == model.currentLine() ? model.cellText() : lines[i].shortcut));
    // The current line may be negative or past the last row, for example in an empty group; the
    // list's selection is then left as it is.
    if (model.currentLine() >= 0 && model.currentLine() < m_list->rowCount())
        m_list->setCurrentCell(model.currentLine(), 1);
    m_filling = false;
    QString msg = Utf8(model.message());
    // The model's messages break lines with a carriage return, the label with a line feed.
    msg.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_message->setText(msg);
    const TShortCutSetupModel::SButtons& b = model.buttons();
    m_decision->setEnabled(b.decision);
    m_cancel1->setEnabled(b.cancel);
    m_add->setEnabled(b.add);
    m_delete->setEnabled(b.remove);
    // The button for resolving a duplicate is hidden, not just disabled, when there is none to
    // resolve.
    m_dup->setVisible(model.duplicateVisible());
}

// Passes the list's key presses and releases to the model and redraws after each one. Returning
// true keeps an event from the table, so arrows and letters start no navigation or search of its
// own; other events go on to the table.
bool TShortCutSetupForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_list) return TBaseForm::eventFilter(watched, e);
    switch (e->type()) {
        // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the next
        // case handles, instead of firing a shortcut.
        case QEvent::ShortcutOverride:
            // Every key pressed in the list is the dialog's, the program's own shortcuts included.
            e->accept();
            return true;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            const uint16_t vk = platform::VirtualKeyOfEvent(*k);
            const Qt::KeyboardModifiers m = k->modifiers();
            // When a modifier itself is pressed, modifiers() may not contain it yet, so the key is
            // compared as well: Ctrl pressed alone still reaches the model with control set.
            model.keyDown(vk, (m & Qt::ShiftModifier) || vk == platform::vkShift,
                          (m & Qt::ControlModifier) || vk == platform::vkControl,
                          (m & Qt::AltModifier) || vk == platform::vkMenu);
            refresh(true);
            return true;
        }
        case QEvent::KeyRelease:
            model.keyUp();
            refresh(true);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Brackets the dialog between setActive(true) and setActive(false). The inner block destroys the
// form, which refers to main, before the table is marked inactive. Any result but kModalOk, such
// as closing the window by its frame, is returned as Cancel.
int ShowShortCutSetup(CShortCutMngr& main, QWidget* parent, std::function<bool()> confirmReset)
{
    main.setActive(true);
    int result = kModalCancel;
    {
        TShortCutSetupForm form(main, parent, std::move(confirmReset));
        result = DoShowModal(form) == kModalOk ? kModalOk : kModalCancel;
    }
    main.setActive(false);
    return result;
}
