#include "edoc_core/faturamento/desfazer_faturamento.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/webhook_reclassificacao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace {

// A column the page's query may lack counts as false.
QString textoOpcional(db::DataSet& query, const char* nome)
{
    const db::Field* campo = query.findField(QLatin1String(nome));
    return campo ? campo->asString() : QString();
}

bool pedidoFaturado(db::DataSet& query)
{
    try {
        const db::Field* nota = query.findField(QStringLiteral("ID_NOTA_FISCAL"));
        if (!nota || nota->isNull())
            return false;
        const QVariant faturado = BuscaValorCampo(QStringLiteral("MERVA_MAT.NOTA_SAIDA"), QStringLiteral("SEQUENCIAL_PEDIDO_FATURADO"),
                                                  QStringLiteral("ID_NOTA_FISCAL"), QString(), nota->value());
        return !faturado.isNull() && faturado.toDouble() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void verificaSelecaoFaturamento(db::DataSet& query, PaginaFaturamento pagina)
{
    int linhas = 0;
    bool bloqueada = false;
    for (query.first(); !query.eof(); query.next()) {
        ++linhas;
        if (query.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("D"))
            continue;
        const bool importado = textoOpcional(query, "cte_importado_terceiro") == QLatin1String("1");
        const bool reentrega = textoOpcional(query, "REENTREGA") == QLatin1String("Sim");
        if (!importado && !reentrega && !pedidoFaturado(query))
            bloqueada = true;
    }
    if (linhas == 0) {
        avisosUsuario().aviso(pagina == PaginaFaturamento::MDFe  ? QStringLiteral("Selecione um MDFe para processeguir!")
                              : pagina == PaginaFaturamento::CTe ? QStringLiteral("Selecione um CTe para prosseguir!")
                                                                 : QStringLiteral("Selecione uma nota para prosseguir!"));
        throw platform::Abort();
    }
    if (bloqueada) {
        avisosUsuario().aviso(
            pagina == PaginaFaturamento::MDFe
                ? QStringLiteral("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")
            : pagina == PaginaFaturamento::CTe
                ? QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")
                : QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"));
        throw platform::Abort();
    }
}

bool confirmarDesfazerFaturamento(int qtdeReentrega, int qtdeReentregaSelecionada)
{
    if (!avisosUsuario().pergunta(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?")))
        return false;
    if (qtdeReentrega > 0 && qtdeReentrega != qtdeReentregaSelecionada &&
        !avisosUsuario().pergunta(QStringLiteral("Atenção! Este Romaneio possui pedidos de Reentrega que não foram "
                                                 "selecionados. Deseja continuar?")))
        return false;
    return true;
}

void desfazerFaturamentoRomaneio(db::DataSet& romaneio)
{
    db::Database& banco = *db::Database::find(db::kSharedDatabaseName);
    db::Query desfazer;
    desfazer.setSql({
        QStringLiteral("BEGIN"),
        QStringLiteral("  MERVA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido);"),
        QStringLiteral("END;"),
    });
    for (romaneio.first(); !romaneio.eof(); romaneio.next()) {
        if (romaneio.fieldByName(QStringLiteral("sel")).asInteger() != 1)
            continue;
        const QString idRomaneio = romaneio.fieldByName(QStringLiteral("Sequencial_romaneio")).asString();
        db::Transaction transacao(banco, db::Transaction::Nesting::Adopt);
        desfazer.paramByName(QStringLiteral("seq_romaneio")).setValue(romaneio.fieldByName(QStringLiteral("Sequencial_romaneio")).value());
        desfazer.paramByName(QStringLiteral("sequencial_pedido"))
            .setValue(romaneio.fieldByName(QStringLiteral("sequencial_pedido")).value());
        desfazer.execSql();
        // Each note gives back its own retained ICMS-ST rows; a re-delivery consumed none.
        if (romaneio.fieldByName(QStringLiteral("REENTREGA")).asString() == QStringLiteral("Não")) {
            const double saida = romaneio.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).asFloat();
            db::Query controle;
            controle.setSql(sqlVerificaControle());
            controle.paramByName(QStringLiteral("P_NOTA_SAIDA")).setAsFloat(saida);
            controle.open();
            if (!controle.isEmpty()) {
                restaurarControleICMSSTRetido(QString::number(qint64(saida)));
                excluirControleICMSSTRetido(saida);
            }
        }
        // Told only once the row's database work went through; its failure undoes that work.
        enviarWebhookReclassificacao(idRomaneio, QStringLiteral("D"));
        transacao.commit();
    }
}
