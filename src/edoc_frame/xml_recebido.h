#pragma once

#include <QString>

class IExibirLog;
class QWidget;

namespace edoc {

// "Exporta XML" of the received-document page, in both managers: the XML the authority's
// distribution service delivered for `chave` (MERVA_FIS.MDE_XMLNFE, read by Q_XMLMDeExportados) is
// written byte for byte where the user says in the save dialog `SalvarXMLDFe`. Without a stored
// XML, or when the file cannot be written, a red line says so.
void exportarXmlRecebido(IExibirLog& log, QWidget* dono, const QString& chave);

// The file name the save dialog proposes: the stored zip name's last part + ".xml" (the key's when
// nothing of it is left), so that a stored name cannot lead the save out of the folder the dialog
// is in.
QString nomeArquivoXmlRecebido(const QString& nomeArmazenado, const QString& chave);

} // namespace edoc
