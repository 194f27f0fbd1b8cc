#include "edoc_core/nfe/nota_impressa.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/nfe/cancelamento_nfe_banco.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDateTime>

namespace {

constexpr int kPaisSemDialogo = 5860;

} // namespace

bool cancelarNotaImpressa(double id_nota_fiscal, const TDadosCancelamento& dados, int codigoPais,
                          IAvisosUsuario& avisos)
{
    db::Query Q_cancelamento;
    Q_cancelamento.setSqlText(QStringLiteral("SELECT SITUACAO, NVL(DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE "
                                             "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
    Q_cancelamento.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    Q_cancelamento.open();
    if (Q_cancelamento.isEmpty() || Q_cancelamento.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A")) {
        avisos.aviso(QStringLiteral(
            "Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!"));
        return false;
    }
    if (!dados.cancelar)
        return false;
    const QDateTime data = Q_cancelamento.fieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime();
    try {
        db::Transaction transacao(Q_cancelamento.database());
        // The ERP's one cancellation of a note, its arguments in the package's order.
        cancelarNFeBanco(id_nota_fiscal, data, dados);
        // Only a note still printed: another desktop's cancellation meanwhile is not written over.
        db::Query nota;
        nota.setSqlText(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C', DATA_CANCELAMENTO = :DATA "
                                       "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND SITUACAO = 'A'"));
        nota.paramByName(QStringLiteral("DATA")).setAsDateTime(data);
        nota.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
        nota.execSql();
        transacao.commit();
        return true;
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        if (codigoPais != kPaisSemDialogo)
            avisos.erro(QStringLiteral("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada em "
                                       "vermelho no campo \"\"Progresso\"\" !"));
        throw platform::Error(mensagem);
    }
}
