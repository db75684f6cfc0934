/*
 * Runs Qt's own file dialog with a preview pane added, and hands the chosen path, folder and
 * filter back to the caller. The three Execute functions build a TPreviewFileDialog and share
 * RunDialog, which writes the results only after a file was accepted. A selection in the list goes
 * to TPreviewFrame, which decodes the file on a pool thread and takes the result back on the GUI
 * thread. A generation counter shared with those tasks decides whether a result still counts. The
 * dialog also follows folder names and patterns typed into the name box instead of closing on
 * them.
 */
#include "shell/ui/file_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/profile.h"
#include "base/resource_strings.h"
#include "image/tmtc.h"
#include "shell/file_preview.h"

namespace fs = std::filesystem;

namespace {

// The preview frame of the dialogs: a 128-pixel box and the labels under it.
constexpr int kFrameWidth = 140;
constexpr int kBoxSide = 128;

QString PlainSize() { return QString::fromUtf8("大きさ:"); }
QString PlainTime() { return QString::fromUtf8("更新日:"); }

QStringList QtFilters(TOpenFilterType kind)
{
    QStringList out;
    for (const SFileFilter& f : GetFilters(kind)) {
        QStringList pats;
        for (const std::string& p : f.patterns) pats << QString::fromStdString(p);
        // Qt reads the patterns from the parentheses, separated by spaces: "Label (*.bmp *.png)".
        // The order of GetFilters is kept, and filterIndex counts by it.
        out << QString::fromStdString(f.label) + QStringLiteral(" (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QImage ToQImage(const TMTC& img)
{
    QImage q(img.Width(), img.Height(), QImage::Format_ARGB32);
    // Copied row by row, with the start of each source row looked up anew, so nothing is assumed
    // about how the source's rows follow each other. The result owns its pixels and can outlive
    // img.
    for (int32_t y = 0; y < img.Height(); ++y)
        std::memcpy(q.scanLine(y), img.pixelAt(0, y), size_t(img.Width()) * 4);
    return q;
}

}  // namespace

// ---- the preview frame ----

TPreviewFrame::TPreviewFrame(QWidget* parent) : QWidget(parent), m_generation(std::make_shared<uint64_t>(0))
{
    setObjectName(QStringLiteral("OpenFrame"));
    // Wide enough for the longest label in the font the dialog has.
    setFixedWidth(std::max(kFrameWidth, fontMetrics().horizontalAdvance(QString::fromUtf8("更新日: 0000/00/00 00:00")) + 8));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 5, 0, 0);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("PaintBox1"));
    m_box->setFixedSize(kBoxSide, kBoxSide);
    // The box is a plain QWidget; its picture is painted from eventFilter.
    m_box->installEventFilter(this);
    m_size = new QLabel(PlainSize(), this);
    m_time = new QLabel(PlainTime(), this);
    m_check = new QCheckBox(QString::fromUtf8("プレビュー(&P)"), this);
    // Set before the toggled signal is connected, so that the stored choice does not start a
    // reload.
    m_check->setChecked(AppProfile().useFilePreview);
    v->addWidget(m_box);
    v->addSpacing(4);
    v->addWidget(m_size);
    v->addWidget(m_time);
    v->addWidget(m_check);
    v->addStretch(1);
    enablePreview(false);
    QObject::connect(m_check, &QCheckBox::toggled, this, [this] { reload(); });
}

void TPreviewFrame::enablePreview(bool on)
{
    // Greyed while no file's picture is read: the labels then say nothing of a file.
    for (QWidget* w : {m_box, static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_time)}) w->setEnabled(on);
}

// Makes results still under way stale. Their tasks hold the counter by shared_ptr, so it stays
// readable after the frame is gone.
TPreviewFrame::~TPreviewFrame() { ++*m_generation; }

bool TPreviewFrame::previewOn() const { return m_check->isChecked(); }

void TPreviewFrame::setPreviewOn(bool on) { m_check->setChecked(on); }

QString TPreviewFrame::sizeText() const { return m_size->text(); }

QString TPreviewFrame::timeText() const { return m_time->text(); }

void TPreviewFrame::showFile(const QString& path)
{
    m_path = path;
    reload();
}

void TPreviewFrame::clearPreview(bool plain)
{
    // The picture goes in either case. Without plain, the labels keep their text and enabled
    // state, which reload uses while a new file is being decoded.
    m_image = QImage();
    if (plain) {
        m_size->setText(PlainSize());
        m_time->setText(PlainTime());
        enablePreview(false);
    }
    m_box->update();
}

void TPreviewFrame::setPreview(const QImage& image, int w, int h)
{
    // With the check box off the file is still decoded for its size, and only the picture is held
    // back. Ticking the box runs reload, which decodes the file again.
    m_image = previewOn() ? image : QImage();
    m_size->setText(QString::fromStdString(FormatText("大きさ: %d × %d", w, h)));
    enablePreview(true);
    m_box->update();
}

void TPreviewFrame::reload()
{
    // Counted up before the early return, so that clearing the selection also outdates a decode in
    // progress. If A is started as 1 and B as 2, A's result finds 2 and is dropped. A dropped
    // result leaves m_busy alone, which is why the early return clears it.
    const uint64_t gen = ++*m_generation;
    const QFileInfo fi(m_path);
    if (m_path.isEmpty() || !fi.exists() || fi.isDir()) {
        m_busy = false;
        clearPreview(true);
        return;
    }
    const QDateTime t = fi.lastModified().toLocalTime();
    const QDate d = t.date();
    clearPreview(false);
    m_size->setText(PlainSize());
    // The precision pads with zeros, so month 3 reads "03". The temporary byte array behind
    // constData lives until the call is over.
    m_time->setText(QString::asprintf("%s %4.4d/%2.2d/%2.2d %2.2d:%2.2d", PlainTime().toUtf8().constData(), d.year(),
                                      d.month(), d.day(), t.time().hour(), t.time().minute()));
    m_busy = true;
    // Decoded away from the dialog; a result for a file no longer selected is dropped.
    const std::string path = m_path.toStdString();
    // Copied into the task but looked at only in the queued call on the GUI thread. The counter
    // too is read and changed on that thread alone, so it needs no lock.
    QPointer<TPreviewFrame> self(this);
    std::shared_ptr<uint64_t> generation = m_generation;
    QThreadPool::globalInstance()->start([self, generation, gen, path] {
        SFilePreview p;
        const bool ok = LoadFilePreview(path, p);
        const QImage image = ok ? ToQImage(*p.image) : QImage();
        const int w = p.size.x, h = p.size.y;
        // Posted to qApp rather than to the frame, because the frame may be deleted while the
        // worker runs.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, gen, ok, image, w, h] {
                if (!self || *generation != gen) return;
                self->m_busy = false;
                if (ok) self->setPreview(image, w, h);
                else self->clearPreview(true);
            },
            Qt::QueuedConnection);
    });
}

bool TPreviewFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_box && e->type() == QEvent::Paint) {
        QPainter p(m_box);
        p.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws the right and bottom lines just past the rectangle's size, so the
        // rectangle is 1 smaller to keep them inside the 128-pixel box.
        p.drawRect(m_box->rect().adjusted(0, 0, -1, -1));
        if (!m_image.isNull()) {
            const QRect inner = m_box->rect().adjusted(1, 1, -1, -1);
            QRect r(QPoint(0, 0), m_image.size());
            // The picture is drawn at its own size, not scaled. The inner area's centre is (63,
            // 63), so a picture of 100 x 60 starts at (14, 34).
            r.moveCenter(inner.center());
            p.drawImage(r.topLeft(), m_image);
        }
        // True keeps the event from the box, whose own painting is not needed.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- the dialog ----

TPreviewFileDialog::TPreviewFileDialog(QWidget* parent, TOpenFilterType kind) : QFileDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("FileDialog"));
    // Comes first, because the code below looks up the layout, the file list and the name box, and
    // those exist only in Qt's own dialog.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setNameFilters(QtFilters(kind));
    setDefaultSuffix(QString::fromStdString(GetDefaultExtension(kind)));
    if (IsSaveKind(kind)) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
    } else {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
    }
    setSizeGripEnabled(true);
    if (HasPreview(kind)) {
        m_frame = new TPreviewFrame(this);
        // The frame goes into a new column at the right, over the full height: in a grid of 4 rows
        // and 3 columns it takes column 3 and spans 4 rows.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_frame, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(this, &QFileDialog::currentChanged, m_frame, &TPreviewFrame::showFile);
    }
    if (IsSaveKind(kind)) QObject::connect(this, &QFileDialog::filterSelected, this, [this](const QString& f) { typeChanged(f); });
    // Wide enough that the kinds and dates of the files are read whole beside the preview.
    resize(std::max(width(), 820 + (m_frame ? m_frame->width() : 0)), std::max(height(), 480));
    if (auto* list = findChild<QTreeView*>())
        for (int column = 1; column < list->header()->count(); ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Enter in the name box reaches the dialog only while its OK button is enabled, which it is
    // not for a folder's name (the default extension is added to it) or a pattern.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->installEventFilter(this);
}

TPreviewFileDialog::~TPreviewFileDialog() = default;

// Counted from 1. A filter that is not in the list gives 0, since indexOf then returns -1.
int TPreviewFileDialog::filterIndex() const { return int(nameFilters().indexOf(selectedNameFilter())) + 1; }

void TPreviewFileDialog::setFilterIndex(int index)
{
    const QStringList f = nameFilters();
    // An index outside 1..size leaves the selected filter as it is. The suffix is brought in line
    // directly, since filterSelected reports the user's choices and not this call.
    if (index >= 1 && index <= f.size()) selectNameFilter(f[index - 1]);
    followFilterSuffix();
}

void TPreviewFileDialog::followFilterSuffix()
{
    // A name typed without an extension is saved in the kind the filter shows, not the dialog's first kind.
    if (!IsSaveKind(m_kind)) return;
    const std::string ext = SaveExtensionForFilter(m_kind, filterIndex());
    // A filter without an extension of its own leaves the earlier suffix in place.
    if (!ext.empty()) setDefaultSuffix(QString::fromStdString(ext));
}

QCheckBox* TPreviewFileDialog::addOptionBox(const QString& caption)
{
    // The option lives in the preview frame, so a kind without a preview gets null and callers
    // must test for it. The frame owns the box.
    if (!m_frame) return nullptr;
    m_option = new QCheckBox(caption, m_frame);
    if (auto* v = qobject_cast<QVBoxLayout*>(m_frame->layout())) v->addWidget(m_option);
    return m_option;
}

void TPreviewFileDialog::typeChanged(const QString&)
{
    followFilterSuffix();
    // The name in the box takes the extension of the chosen filter.
    const std::string ext = SaveExtensionForFilter(m_kind, filterIndex());
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // An empty name stays empty, so that no bare extension appears in the box.
    if (ext.empty() || !edit || edit->text().isEmpty()) return;
    edit->setText(QString::fromStdString(ReplaceExtension(edit->text().toStdString(), ext)));
}

// Returns true when the text was a pattern or a folder and has been dealt with, so the dialog must
// stay open. When it returns false nothing has been changed, so the Enter filter and accept may
// both call it for the same text.
bool TPreviewFileDialog::followTypedName()
{
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return false;
    const QString text = edit->text().trimmed();
    // Quotes are how Qt's dialog writes several names; such text is left to QFileDialog.
    if (text.isEmpty() || text.contains(QLatin1Char('"'))) return false;
    if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) {
        // The list shows what the patterns match until another kind is chosen.
        if (auto* model = findChild<QFileSystemModel*>()) {
            // "*.bmp; *.png" becomes the two patterns "*.bmp" and "*.png"; empty pieces between
            // semicolons are skipped.
            QStringList patterns = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (QString& p : patterns) p = p.trimmed();
            model->setNameFilters(patterns);
        }
        return true;
    }
    // The name is the shown folder's, not the program's working folder's.
    const QFileInfo fi(QDir(directory()).absoluteFilePath(QDir::fromNativeSeparators(text)));
    if (!fi.isDir()) return false;
    setDirectory(fi.absoluteFilePath());
    // Cleared so that the folder's name is not taken for a file inside the folder just opened.
    edit->clear();
    return true;
}

void TPreviewFileDialog::accept()
{
    if (!followTypedName()) QFileDialog::accept();
}

bool TPreviewFileDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("fileNameEdit")) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Enter is consumed only if the text was followed; otherwise it goes on and can accept the
        // dialog as usual.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && followTypedName()) return true;
    }
    return QFileDialog::eventFilter(watched, e);
}

void TPreviewFileDialog::done(int result)
{
    // Accepting and cancelling both pass through here, so the preview choice is kept even when no
    // file was chosen. The next frame starts from it.
    if (m_frame) AppProfile().useFilePreview = m_frame->previewOn();
    QFileDialog::done(result);
}

// ---- the routines ----

namespace {

bool RunDialog(TPreviewFileDialog& dlg, std::string& path, const std::string& defaultName, std::string* folder,
               int* filterIndex, bool replaceExtension)
{
    // The filter comes first, because the extension put on the name below depends on it. The
    // folder is set before selectFile, so that a bare name is looked for there.
    if (filterIndex) dlg.setFilterIndex(*filterIndex);
    if (folder && !folder->empty()) dlg.setDirectory(QString::fromStdString(*folder));
    std::string name = defaultName;
    if (replaceExtension) {
        const std::string ext = SaveExtensionForFilter(dlg.kind(), dlg.filterIndex());
        if (!ext.empty() && !name.empty()) name = ReplaceExtension(name, ext);
    }
    if (!name.empty()) dlg.selectFile(QString::fromStdString(name));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const std::string chosen = dlg.selectedFiles().front().toStdString();
    std::error_code ec;
    // Opening needs an existing regular file, while a save name may be new. With the error code a
    // failed query counts as false instead of throwing.
    if (!IsSaveKind(dlg.kind()) && !fs::is_regular_file(chosen, ec)) return false;
    // The outputs are written from here on, so after a cancel or a refused file the caller's
    // values are unchanged.
    path = chosen;
    if (filterIndex) *filterIndex = dlg.filterIndex();
    // Joining an empty name leaves a separator at the end: "/a/b.png" gives "/a/".
    if (folder) *folder = (fs::path(chosen).parent_path() / "").string();
    return true;
}

std::string WithoutExtension(const std::string& name)
{
    const fs::path p(name);
    // Only the last extension goes: "dir/a.b.c" gives "dir/a.b". A name such as ".x" counts as
    // having none and stays whole.
    return p.has_extension() ? (p.parent_path() / p.stem()).string() : name;
}

}  // namespace

bool ExecuteFileDialog(QWidget* parent, std::string& path, TOpenFilterType kind, const std::string& defaultName,
                       std::string* folder, int* filterIndex)
{
    // An invalid kind is refused before a dialog is built, and path is left alone.
    if (!IsValidFilterType(kind)) return false;
    TPreviewFileDialog dlg(parent, kind);
    return RunDialog(dlg, path, defaultName, folder, filterIndex, IsSaveKind(kind));
}

bool ExecuteEventOpenDialog(QWidget* parent, std::string& path, bool& paused, const std::string& defaultName,
                            std::string* folder, int* filterIndex)
{
    TPreviewFileDialog dlg(parent, ofEventsR);
    QCheckBox* box = dlg.addOptionBox(QString::fromUtf8("停止状態で開く(&A)"));
    // The proposed name goes in bare, and the last argument keeps RunDialog from putting an
    // extension on it. A cancel returns before paused is written.
    if (!RunDialog(dlg, path, WithoutExtension(defaultName), folder, filterIndex, false)) return false;
    paused = box && box->isChecked();
    return true;
}

bool ExecuteEventSaveDialog(QWidget* parent, std::string& path, bool& protect, const std::string& defaultName,
                            std::string* folder, int* filterIndex)
{
    TPreviewFileDialog dlg(parent, ofEventsW);
    QCheckBox* box = dlg.addOptionBox(QString::fromUtf8("保護付きイベント(&V)"));
    if (!RunDialog(dlg, path, WithoutExtension(defaultName), folder, filterIndex, false)) return false;
    // The check box belongs to dlg, which lives until this function returns, so it can still be
    // read after the dialog has closed. Without a box protect becomes false.
    protect = box && box->isChecked();
    return true;
}
