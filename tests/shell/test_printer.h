#pragma once
// The printer the printing tests point the program at: a PDF file on an A4 sheet, upright, at 600
// dots an inch, with margins of 10 mm.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <string>

#include "window/ui/print_document.h"

inline void UseTestPrinter(const std::string& pdfPath)
{
    QPrinter& p = CurrentPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdfPath));
    p.setResolution(600);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}
