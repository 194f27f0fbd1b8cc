#pragma once

class QWidget;

namespace report {
class Report;
}

namespace forms {

// A print operation's one switch: true prints the report on the printer without a dialog, false
// shows it in the preview window.
void printOrPreview(report::Report& report, bool toPrinter, QWidget* parent = nullptr);

} // namespace forms
