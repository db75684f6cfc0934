#include "shell/ui/message_boxes_ui.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

#include "base/message_boxes.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

QPointer<QWidget> g_main;

QWidget* Owner()
{
    QWidget* w = QApplication::activeWindow();
    return w != nullptr ? w : g_main.data();
}

// A question or a notice stays in front of an open dialog; otherwise it is the main window's, centred
// over it, also when a palette or pane window (a tool window at the screen's edge) had the focus last.
QWidget* QuestionOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* w = QApplication::activeWindow();
    if (g_main && g_main->isVisible() && (w == nullptr || w->windowType() == Qt::Tool)) return g_main.data();
    return Owner();
}

// A warning stays in front of an open dialog; otherwise it is the main window's, centred over it,
// whichever window the focus went to last: a file dialog that closes hands the focus on as the
// window manager likes, to a pane often, and the failure of the save it chose comes right after.
QWidget* WarningOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (g_main && g_main->isVisible()) return g_main.data();
    return Owner();
}

// "\r" is the line break of the program's message texts.
QString BoxText(std::string_view text)
{
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

// The common box: the text as it stands (never read as markup), left-aligned from the top as the
// system's boxes show it, beside its icon.
QMessageBox::StandardButton RunBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                                   std::string_view text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton def)
{
    QMessageBox box(icon, caption, BoxText(text), buttons, owner);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(def);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace

void InstallMessageBoxes(QWidget* mainWindow)
{
    g_main = mainWindow;
    SetWarningBox([](std::string_view text) {
        RunBox(WarningOwner(), QMessageBox::Warning, QString::fromStdString(WarningCaption()), text, QMessageBox::Ok, QMessageBox::Ok);
    });
    SetInfoBox([](std::string_view text) {
        RunBox(QuestionOwner(), QMessageBox::Information, QString::fromUtf8(LoadResString(rsAppTitle)), text,
               QMessageBox::Ok, QMessageBox::Ok);
    });
    SetConfirmBox([](std::string_view text, eConfirmButtons buttons) {
        if (buttons == eConfirmButtons::cbOKCancel) {
            const auto r = RunBox(QuestionOwner(), QMessageBox::Question, QString::fromUtf8(LoadResString(rsAppTitle)),
                                  text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
            return int(r == QMessageBox::Ok ? mrOK : mrCancel);
        }
        const QMessageBox::StandardButtons b = buttons == eConfirmButtons::cbYesNoCancel
                                                   ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                                   : QMessageBox::Yes | QMessageBox::No;
        const auto r = RunBox(QuestionOwner(), QMessageBox::Question, QString::fromUtf8(LoadResString(rsAppTitle)),
                              text, b, QMessageBox::Yes);
        if (r == QMessageBox::Yes) return int(mrYes);
        if (r == QMessageBox::No) return int(mrNo);
        return int(mrCancel);
    });
}

namespace {

// Texts the toolkit asks for under names its catalogue does not hold yet: the kinds of files and
// folders in the file dialogs' lists. Anything else is left to the catalogue.
class TToolkitTextGaps : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        static const struct { const char* source; const char* text; } kTexts[] = {
            {"Folder", "フォルダー"}, {"File Folder", "ファイル フォルダー"}, {"Drive", "ドライブ"},
            {"File", "ファイル"},     {"%1 File", "%1 ファイル"},          {"Shortcut", "ショートカット"},
            {"Alias", "エイリアス"},
        };
        for (const auto& t : kTexts)
            if (qstrcmp(source, t.source) == 0) return QString::fromUtf8(t.text);
        return {};
    }
};

bool NamesNoLocale(const char* var)
{
    const QByteArray v = qgetenv(var);
    return v.isEmpty() || v == "C" || v == "POSIX" || v.startsWith("C.");
}

}  // namespace

void UseJapaneseDatesWhenUnset()
{
    if (NamesNoLocale("LC_ALL") && NamesNoLocale("LC_TIME") && NamesNoLocale("LANG"))
        qputenv("LC_TIME", "ja_JP.UTF-8");
}

bool InstallToolkitTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed != nullptr) return true;
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* t = new QTranslator(qApp);
    if (!t->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    // Installed last, it is asked first, and passes on what it does not know.
    QCoreApplication::installTranslator(new TToolkitTextGaps(qApp));
    installed = t;
    return true;
}
