#pragma once

#include <QString>
#include <QStringList>

// The end of a generation run: the run's slip PDFs merged, in order, into "Merge.pdf" in the
// temporary folder and opened or printed by the desktop.
namespace billing {

// Opens the merged file when the user views documents (MODO_EMISSAO_DOCUMENTO_EDOC "V") or Imprimir
// is 0, prints it otherwise. Nothing merged: "Nenhum Boleto a Ser Impresso!", raised from the
// receivables screen (then false), an information otherwise (then true). False too when the merge
// fails or the desktop refuses the file.
bool ImprimeBoletosGerados(const QStringList& Boletos, int Imprimir,
                           bool ImpressaoBoletoPelaTelaTituloReceber);

// Whether the user of the session views documents instead of printing them.
bool UsuarioVisualizaDocumentos();

} // namespace billing
