#pragma once

#include "edoc_core/exibir_log.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class DataSet;
} // namespace db

namespace kit {
class IKitCTe;
} // namespace kit

// The CT-e's files outside the database, for the common buttons of the CT-e and trip pages: the
// e-mail of the XML with its DACTE, the XML written into a folder, the DACTE printed by the kit or
// gathered into one PDF for the preview. Each routine reads the working selection (ID_CTE, SITUACAO,
// FORMA_EMISSAO, NUMERO_DOCUMENTO, CHAVE_ACESSO, ARQUIVO_CTE, CODIGO_EMPRESA, TOMADOR_PAPEL, the
// parties' ids and names, DOCUMENTO_MANUAL) from its first row.

// The checks before an e-mail and an XML export: only authorised or cancelled CT-e; the numbers of
// the others are named in a warning, an empty selection warns too; both abort silently.
void verificaSelecaoReenviarEmailCTe(db::DataSet& query, bool pEnviandoAposAutorizacao);
void verificaSelecaoExportaXMLCTe(db::DataSet& query);

// A CT-e has a printed DACTE once authorised or cancelled, or when it was issued in contingency.
bool cteImprimivel(const QString& situacao, int forma_emissao);
// The preview shows as PDF the authorised or cancelled CT-e and those in FS-DA (paper) contingency;
// the others only as a conference copy.
bool cteVisualizavelPdf(const QString& situacao, int forma_emissao);

// The taker of a CT-e by its role (0 sender, 1 shipper, 2 receiver, 3 recipient, 4 another party):
// its entity id (0 for an unknown role) and name, from the selection's current row.
struct TomadorCTe
{
    double id_entidade = 0;
    QString nome;
};
TomadorCTe tomadorCTe(db::DataSet& cte);

class DocumentosCTe
{
public:
    DocumentosCTe(kit::IKitCTe& spdCTe, IExibirLog& log);

    // "Reenvia Email" (and silently after a send, then only the authorised ones): every CT-e of
    // the query to each invoicing ('FA') address of its taker, one mail per address.
    void gerenciaReenvioEmailsCte(db::DataSet& query, bool pEnviandoAposAutorizacao);
    // One CT-e's mails; a failure ends this CT-e's mailing with a red line when `logar` (the
    // other CT-e follow), silently otherwise.
    void enviarEmailCTe(const QString& chave_acesso, int id_cte, bool logar, const QStringList& xml,
                        int codigo_empresa, const QString& nome, const QString& numero_documento,
                        double id_entidade);

    // "Exporta XML": each CT-e's ARQUIVO_CTE as `pasta`/<key>.xml, then the green lines naming
    // the folder. A failure shows "Problemas ao exportar XML!" and raises.
    void exportarXMLCTe(db::DataSet& selecao, const QString& pasta);

    // "Imprime": the DACTE of every printable CT-e printed by the kit on `impressora`; the others
    // are named in the closing message. An empty selection warns and aborts silently.
    void imprimirCTe(db::DataSet& selecao, const QString& impressora);

    // "Preview": the PDF of every CT-e the preview shows as PDF merged into
    // "Dactes<ddmmyyyyhhmmss>.pdf" and opened with the desktop's program; the ids of the others go
    // to `conferencia` (electronic) or `conferenciaManual` (manual CT-e). An empty selection warns
    // and aborts silently. Returns the merged file, empty when there is none.
    QString previewCTe(db::DataSet& selecao, QList<double>& conferencia, QList<double>& conferenciaManual);

private:
    kit::IKitCTe& m_spdCTe;
    IExibirLog& m_log;
};
