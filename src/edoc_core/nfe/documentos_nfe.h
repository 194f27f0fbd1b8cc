#pragma once

#include "edoc_core/exibir_log.h"

#include <QList>
#include <QString>
#include <functional>

namespace db {
class DataSet;
} // namespace db

namespace kit {
class IKitNFe;
} // namespace kit

// The printed auxiliary documents of the NF-e family's selection (NF-e, romaneio, purchase order,
// and the NFS-e page's invoices): the DANFE through the kit's NF-e component, the NFS-e through the
// fiscal-document server. The selection gives ID_NOTA_FISCAL, SITUACAO, FORMA_EMISSAO,
// NUMERO_DOCUMENTO, CHAVE_ACESSO, ARQUIVO_NFE and, when it has them, IMPRIME_DOCUMENTO_PDF and
// NFE_TARJA_CANCELADA (0 when absent).

// A note has a valid DANFE once authorised, or when it was issued in contingency.
bool notaImprimivel(const QString& situacao, int forma_emissao);

// What the server does for the NFS-e page; unset elsewhere.
struct ServidorNFSe
{
    // Downloads the invoice's PDF into the temporary folder and gives its file.
    std::function<QString(db::DataSet& nota)> baixarPdf;
    // Has the server print the invoice on its default printer.
    std::function<void(db::DataSet& nota)> imprimir;
};

class DocumentosNFe
{
public:
    DocumentosNFe(kit::IKitNFe* spdNFe, IExibirLog& log); // no kit: the NFS-e page

    // The DANFE layout; the kit's templates folder followed by "Danfe/retrato.rtm" when empty.
    QString Caminho_RTM;
    // Where a note whose stored XML is empty gets it from the kit's recipient folder.
    std::function<void(double id_nota, const QStringList& xml)> gravarXml;

    // "Imprime". PDF mode (IMPRIME_DOCUMENTO_PDF of the first note not 0): the printable notes'
    // PDFs merged into "Danfe<ddmmyyyyhhmmss>.pdf" and printed through the desktop's shell.
    // Printer mode: each printable note on `impressora` (the NFS-e by the server); a cancelled note
    // with the stripe goes to `conferencia` instead. A note that fails is logged in red and the
    // next one follows. The closing message names the notes not printed. An empty selection warns
    // and aborts silently. Answers whether the conference copy marked "Cancelado" is due (the last
    // note cancelled with the stripe).
    bool imprimirNotas(db::DataSet& selecao, const QString& impressora, const ServidorNFSe* nfse,
                       QList<double>& conferencia);

    // "Preview": the printable notes' PDFs merged into "Danfe<ddmmyyyyhhmmss>.pdf" and opened with
    // the desktop's program; the others' ids go to `conferencia`. An empty selection warns and
    // aborts silently. Returns the merged file, empty when there is none.
    QString previewNotas(db::DataSet& selecao, const ServidorNFSe* nfse, QList<double>& conferencia);

private:
    QString exportarDanfe(db::DataSet& nota);

    kit::IKitNFe& kitNFe() const;

    kit::IKitNFe* m_spdNFe;
    IExibirLog& m_log;
};
