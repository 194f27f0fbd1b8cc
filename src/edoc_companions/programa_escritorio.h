#pragma once

#include <QString>

// The office program that turns merged text documents into PDF for preview and printing:
// LibreOffice run without a window (the OpenOffice line of programs, which the templates are
// written for). It is run once per conversion with a profile of its own, so that a LibreOffice
// the user has open is left alone.
namespace programa_escritorio {

// The program's path; empty when it is not installed.
QString executavel();

// Converts the document into a PDF beside it (same name, ".pdf") and returns the PDF's path. The
// window stays alive meanwhile. Fails with an error giving the program's reason.
QString converterParaPdf(const QString& documento);

} // namespace programa_escritorio
