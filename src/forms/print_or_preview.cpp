#include "forms/print_or_preview.h"

#include "forms/U_Preview.h"
#include "platform/report/output.h"
#include "platform/report/report.h"

namespace forms {

void printOrPreview(report::Report& report, bool toPrinter, QWidget* parent)
{
    if (toPrinter) {
        report::printDocument(report.generate());
        return;
    }
    TF_Preview preview(parent);
    preview.Execute(report);
}

} // namespace forms
