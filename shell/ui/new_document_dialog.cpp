#include "shell/ui/new_document_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/resource_strings.h"
#include "controls/ui/base_form.h"
#include "document/paper.h"
#include "shell/ui/main_form.h"

namespace {
// The resolutions the dialog offers, pixels per inch.
constexpr int kMinDpi = 72, kMaxDpi = 600;
}  // namespace

bool ShowNewDocumentDialog(TNewDocumentValue& value, QWidget* parent)
{
    TDialogBaseForm dlg(parent);
    dlg.setWindowTitle(QString::fromUtf8(LoadResString(rsEvImageCreateNew)));
    auto* body = new QWidget(&dlg);
    body->setGeometry(8, 8, 200, 200);
    auto* form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLineEdit(QString::fromStdString(value.Name));
    form->addRow(QString::fromUtf8(LoadResString(rsNewDocumentName)), name);
    auto* size = new QGroupBox(QString::fromUtf8(LoadResString(rsEvImagePropertySize)));
    auto* sizeForm = new QFormLayout(size);
    auto spin = [](int lo, int hi, int v) {
        auto* s = new QSpinBox;
        s->setRange(lo, hi);
        s->setValue(v);
        return s;
    };
    QSpinBox* w = spin(1, kMaxPaperEdge, value.Width);
    QSpinBox* h = spin(1, kMaxPaperEdge, value.Height);
    QSpinBox* dpi = spin(kMinDpi, kMaxDpi, value.DPI);
    sizeForm->addRow(QStringLiteral("pixel W"), w);
    sizeForm->addRow(QStringLiteral("pixel H"), h);
    sizeForm->addRow(QStringLiteral("pixels/inch"), dpi);
    form->addRow(size);
    auto* bg = new QGroupBox(QString::fromUtf8(LoadResString(rsBackground)));
    auto* bgLayout = new QVBoxLayout(bg);
    auto* white = new QRadioButton(QString::fromUtf8(LoadResString(rsNewDocumentWhite)));
    auto* transparent = new QRadioButton(QString::fromUtf8(LoadResString(rsNewDocumentTransparent)));
    (value.Transparent ? transparent : white)->setChecked(true);
    bgLayout->addWidget(white);
    bgLayout->addWidget(transparent);
    form->addRow(bg);
    body->adjustSize();
    dlg.resize(std::max(320, body->width() + 120), std::max(80, body->height() + 16));
    if (dlg.showModal() != kModalOk) return false;
    value.Name = name->text().toStdString();
    value.Width = w->value();
    value.Height = h->value();
    value.DPI = dpi->value();
    value.Transparent = transparent->isChecked();
    return true;
}
