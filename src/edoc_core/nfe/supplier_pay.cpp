#include "edoc_core/nfe/supplier_pay.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/nfe/situacao_nfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <exception>
#include <functional>

namespace {

// Q_SupplierPayClientes: `:FILTRAR_AUTORIZADA` 0 every Supplier Pay note of the selection, 1 those
// the financing service may take now.
const QString kSqlSupplierPayClientes = QStringLiteral(
    "SELECT /*PRG#5120*/ DISTINCT N.ID_NOTA_FISCAL, N.ESPECIE || ' ' || N.NUMERO_DOCUMENTO DOCUMENTO "
    "FROM MERVA_NFE.NOTA_FISCAL N "
    "JOIN MERVA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
    "JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
    "LEFT JOIN MERVA_FIN.TIPO_ANALISE_CREDITO TA ON TA.ID_TIPO_ANALISE_CREDITO = C.ID_TIPO_ANALISE_CREDITO "
    "WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM MERVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
    "AND C.FORMA_ANALISE_CREDITO = 2 "
    "AND (:FILTRAR_AUTORIZADA = 0 "
    "  OR (N.SITUACAO = 'A' AND NVL(N.FORMA_EMISSAO, 1) <> 5) "
    "  OR (N.SITUACAO = 'A' AND NVL(N.FORMA_EMISSAO, 1) = 5 AND NVL(TA.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0) "
    "  OR (N.SITUACAO IN ('P', 'A') AND NVL(N.FORMA_EMISSAO, 1) = 5 AND TA.SUPPLIER_ENVIO_NFE_FSDA = 1)) "
    "ORDER BY N.ID_NOTA_FISCAL");

// Q_SupplierNotaCancelamento: the cancelled note whose Supplier Pay cancellation is still owed.
const QString kSqlSupplierNotaCancelamento = QStringLiteral(
    "SELECT /*PRG#5121*/ N.ID_NOTA_FISCAL FROM MERVA_NFE.NOTA_FISCAL N "
    "JOIN MERVA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
    "JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
    "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL "
    "AND N.DATA_CANCELAMENTO IS NOT NULL AND N.SUPPLIER_PAY_DATA_CANCELADA IS NULL "
    "AND C.FORMA_ANALISE_CREDITO = 2");

// One procedure of the package for a note.
void executarSupplierPay(const char* procedimento, double id_nota_fiscal)
{
    db::Query bloco;
    bloco.setSqlText(QStringLiteral("BEGIN MERVA_VEN.PKG_SUPPLIER_PAY.%1(:P_ID_NOTA_FISCAL); END;")
                         .arg(QLatin1String(procedimento)));
    bloco.paramByName(QStringLiteral("P_ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    bloco.execSql();
}

QString traduzida(const std::exception& e)
{
    return TraduzMensagem(platform::messageOf(e));
}

// Each Supplier Pay note of the selection (`filtrarAutorizada` as the query takes it) through
// `passo`, with its id and document text.
void percorrerSupplierPay(int filtrarAutorizada,
                          const std::function<void(double id, const QString& documento)>& passo)
{
    db::Query notas;
    notas.setSqlText(kSqlSupplierPayClientes);
    notas.paramByName(QStringLiteral("FILTRAR_AUTORIZADA")).setAsInteger(filtrarAutorizada);
    notas.open();
    for (notas.first(); !notas.eof(); notas.next())
        passo(notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(),
              notas.fieldByName(QStringLiteral("DOCUMENTO")).asString());
}

} // namespace

void validarPreAutorizacaoSupplierPay(IExibirLog& log)
{
    try {
        percorrerSupplierPay(0, [&log](double id, const QString& documento) {
            log.exibirLog(QStringLiteral("Supplier Pay - Validando Pré-Autorizações...") + documento);
            executarSupplierPay("REVALIDARPREAUTORIZACAO", id);
            log.exibirLog(QString(), edoc::cor::sucesso());
            log.exibirLog(QStringLiteral("Supplier Pay - Pré-Autorizações - Ok"), edoc::cor::sucesso());
        });
    } catch (const std::exception& e) {
        throw platform::Error(traduzida(e));
    }
}

void enviarFaturamentoSupplierPay(IExibirLog& log)
{
    percorrerSupplierPay(1, [&log](double id, const QString& documento) {
        log.exibirLog(QStringLiteral("Supplier Pay - Enviando Faturamento ...") + documento);
        try {
            executarSupplierPay("ENVIARFATURAMENTO", id);
            log.exibirLog(QStringLiteral("Supplier Pay - Faturamento OK"), edoc::cor::sucesso());
        } catch (const std::exception& e) {
            const QString mensagem = traduzida(e);
            try {
                marcarNFeEmProcessamento(id);
            } catch (const std::exception& falha) {
                log.exibirLog(platform::messageOf(falha), edoc::cor::falha());
            }
            log.exibirLog(mensagem, edoc::cor::falha());
        }
    });
}

void solicitarBoletosSupplierPay(IExibirLog& log)
{
    percorrerSupplierPay(1, [&log](double id, const QString& documento) {
        log.exibirLog(QStringLiteral("Supplier Pay - Solicitando Boletos ...") + documento);
        try {
            executarSupplierPay("SOLICITARBOLETOS", id);
            log.exibirLog(QStringLiteral("Supplier Pay - Boletos Ok"), edoc::cor::sucesso());
        } catch (const std::exception& e) {
            log.exibirLog(traduzida(e), edoc::cor::falha());
        }
    });
}

void cancelarSupplierPay(double id_nota_fiscal, IExibirLog& log)
{
    db::Query nota;
    nota.setSqlText(kSqlSupplierNotaCancelamento);
    nota.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    nota.open();
    if (nota.isEmpty())
        return;
    log.exibirLog(QStringLiteral("Supplier Pay - Solicitando Cancelamento ..."));
    try {
        db::Transaction transacao(nota.database());
        executarSupplierPay("CANCELARFATURAMENTO", id_nota_fiscal);
        transacao.commit();
    } catch (const std::exception& e) {
        const QString mensagem = traduzida(e);
        marcarNFeEmProcessamento(id_nota_fiscal);
        throw platform::Error(mensagem);
    }
    log.exibirLog(QStringLiteral("Supplier Pay - Cancelamento Ok"), edoc::cor::sucesso());
}
