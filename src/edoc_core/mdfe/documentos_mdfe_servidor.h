#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>

class ClienteManagerEdoc;

namespace db {
class DataSet;
} // namespace db

// The manifests' files and mail through the fiscal-document server (the server-mode manager's
// MDF-e page): the DAMDFE fetched as PDF for the preview, the XML downloaded into a folder, and
// the e-mail sent again to the parties' billing addresses. Runs without a window.
class DocumentosMDFeServidor
{
public:
    DocumentosMDFeServidor(ClienteManagerEdoc& cliente, IExibirLog& log);

    // "Preview": the DAMDFE of every printable manifest of the selection (ID_MDFE, NUMERO_MDFE,
    // SITUACAO_MDFE, FORMA_EMISSAO, CHAVE_ACESSO) fetched from the address mdfe/imprime gives
    // (only one on the configured server), then the warning naming those left out, then the
    // fetched files merged and opened. A manifest whose PDF cannot be fetched is logged in red and
    // left out. Returns the merged file, empty when there is none.
    QString previewMDFe(db::DataSet& selecao);
    // One manifest's PDF into the temporary folder; empty (after the red line) on a failure.
    QString buscarPdfMDFe(const QString& chave, const QString& numero);

    // "Exporta XML": the XML of one manifest (mdfe/xml) saved as `pasta` + "/" + key + ".xml". A
    // failure shows "Problemas ao exportar XML!" and raises with the same text.
    void exportarXmlMDFe(const QString& chave, const QString& pasta);

    // "Reenvia Email": enviarEmailMDFe for each manifest of the selection (CHAVE_ACESSO, ID_MDFE,
    // NUMERO_MDFE, CODIGO_EMPRESA) from the first.
    void gerenciaReenvioEmailsMDFe(db::DataSet& selecao);
    // One POST of the seven fields (one encoded block) per billing address of the manifest's
    // parties; none: nothing is sent. A failure ends this manifest's mail with a red line.
    void enviarEmailMDFe(const QString& chave, int id_mdfe, const QString& numero, double codigoEmpresa);

private:
    ClienteManagerEdoc& m_cliente;
    IExibirLog& m_log;
};
