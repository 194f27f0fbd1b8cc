#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class DataSet;
} // namespace db

namespace kit {
class IKitNFe;
} // namespace kit

// The warnings that keep a selection (SITUACAO, NUMERO_DOCUMENTO; from its current row) from being
// mailed or exported: only authorised or cancelled notes; an empty text when it may go on.
QString verificaSelecaoReenviarEmail(db::DataSet& query);
QString verificaSelecaoExportaXml(db::DataSet& query);
// The observation dialog's check over the selection (SITUACAO, from its first row): it opens when
// every note is in typing; a warning text otherwise.
QString verificaSelecaoObservacoes(db::DataSet& query);

// The e-mail and XML export of NF-e: each note's DANFE (PDF) and stored XML mailed through the NF-e
// kit component to the recipient's billing ('FA') addresses, or its XML written into a folder.
class EmailNFe
{
public:
    EmailNFe(kit::IKitNFe& spdNFe, IExibirLog& log);

    // Every row of `query` (ID_NOTA_FISCAL, CHAVE_ACESSO, SITUACAO, ARQUIVO_NFE, CODIGO_EMPRESA,
    // NOME_DEST, NUMERO_DOCUMENTO, ID_ENTIDADE_DEST) from the first; right after a send only the
    // authorised notes, silently.
    void gerenciaReenvioemails(db::DataSet& query, bool pEnviandoAposAutorizacao);
    // One note; failures are logged in red (with messages) and the next note follows.
    void enviarEmailNFe(const QString& chave, bool exibirMensagens, const QStringList& xml, int codigo_empresa,
                        const QString& nome_dest, const QString& numero_documento, double id_entidade_dest);
    // Every row's ARQUIVO_NFE written as `caminho` + "/" + key + ".xml"; a failure shows "Problemas
    // ao exportar XML!" and raises.
    void gerenciaExportacao(db::DataSet& query, const QString& caminho);

    // The DANFE layout; the kit's templates folder followed by "Danfe/retrato.rtm" when empty.
    QString Caminho_RTM;
    // Runs when a mail failed (the frame enables its operation buttons again).
    std::function<void()> aoFalhar;

private:
    kit::IKitNFe& m_spdNFe;
    IExibirLog& m_log;
};
