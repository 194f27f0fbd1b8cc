#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>
#include <functional>

namespace db {
class DataSet;
} // namespace db

namespace kit {
class IKitMDFe;
} // namespace kit

// The manifest's files outside the database: the DAMDFE in PDF (preview, print), the XML written
// into a folder (export) and the temporary files of an e-mail.

// A manifest has a DAMDFE once it is closed, authorised or cancelled, or when it was issued in
// contingency (FORMA_EMISSAO other than 1), whatever its state.
bool mdfeImprimivel(const QString& situacao, int forma_emissao);

// The temporary file of a manifest: the access key followed by `extensao` (".pdf", ".xml") in the
// process's own folder of the temporary folder (platform::privateTempFolder). Only a key of 44 digits names a file.
QString arquivoTemporarioMDFe(const QString& chave_acesso, const QString& extensao);

// The preview's walk: `gerarPdf` gives the PDF of each printable manifest of the selection (empty:
// left out, its failure already told); the manifests not printable are named in a warning first,
// then what was made is merged into "MDFe<ddmmyyyyhhmmss>.pdf" and opened with the desktop's
// program (when none takes it, the log and a message say where the file is). An empty selection
// warns and aborts silently. Returns the merged file, empty when there is none.
QString previewArquivosMDFe(db::DataSet& selecao, IExibirLog& log,
                            const std::function<QString(db::DataSet& mdfe)>& gerarPdf);

// Writes one document's XML as `pasta` + "/" + `nome` + ".xml" after the log line "Recuperando
// XML". A text that reports a kit exception, or a name that is not a plain file name, is refused; a
// failure shows the error box "Problemas ao exportar XML!" and raises with the same text.
void salvarXMLDocumento(IExibirLog& log, const QString& nome, const QString& pasta, const QString& xml);

// The closing message of a print: the documents left out (their numbers joined by ", ") named in
// a warning, saying when the others were printed; with none left out, that all were printed.
void informarImpressao(int impressos, const QString& ignorados);

class DocumentosMDFe
{
public:
    DocumentosMDFe(kit::IKitMDFe& spdMDFe, IExibirLog& log);

    // "Preview": the DAMDFE of every printable manifest of the selection (ID_MDFE, NUMERO_MDFE,
    // SITUACAO_MDFE, FORMA_EMISSAO, CHAVE_ACESSO, ARQUIVO_MDFE) exported to the temporary folder,
    // merged into "MDFe<ddmmyyyyhhmmss>.pdf" there and opened with the desktop's program (when no
    // program takes it, the log and a message say where the file is). The
    // manifests left out are named in a warning; with none printable nothing is merged. An empty
    // selection warns and aborts silently. Returns the merged file, empty when there is none.
    QString previewMDFe(db::DataSet& selecao);

    // "Imprime": the DAMDFE of every printable manifest printed by the kit on `impressora` (empty:
    // the default printer), with the same report of the manifests left out.
    void imprimirMDFe(db::DataSet& selecao, const QString& impressora);

    // Writes one document's XML as `pasta` + "/" + `nome` + ".xml". A text that reports a kit
    // exception, or a name that is not a plain file name, is refused; a failure shows the error box
    // "Problemas ao exportar XML!" and raises with the same text.
    void salvarXMLDocumento(const QString& nome, const QString& pasta, const QString& xml);

    // "Exporta XML" into `pasta`: each manifest's ARQUIVO_MDFE under its access key, then the
    // green lines naming the folder.
    void exportarXMLMDFe(db::DataSet& selecao, const QString& pasta);

private:
    kit::IKitMDFe& m_spdMDFe;
    IExibirLog& m_log;
};
