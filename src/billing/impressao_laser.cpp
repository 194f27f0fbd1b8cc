// The print-only path of the slip form (B_ImpressaoLaser): the run's fill under the path's own rules,
// each slip straight to the engine's printer or preview.

#include "BolCobranca.h"
#include "billing/boleto_titulo.h"
#include "billing/campos.h"
#include "billing/geracao_boleto.h"
#include "edoc_core/gerenciador_servidor.h"
#include "frame/U_MERVA.h"
#include "platform/db/query.h"

namespace billing {

using namespace campos;

void GeracaoBoleto::ImpressaoLaser()
{
    db::Query& q = *Q_Impressao_Boleto_Laser;
    q.close();
    const IGerenciadorServidor* gerenciador = gerenciadorServidor();
    q.setSqlText(gerenciador && gerenciador->paginaNFeVisivel() ? sql_boleto_avulso : sql_boleto_laser);
    Ativa_Desativa_BlocoSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    Ativa_Desativa_BlocoSQL(q, {QStringLiteral("CRITERIO-01")}, true);
    q.addSql(QStringLiteral(" ORDER BY t.nota_saida "));
    q.paramByName(QStringLiteral("DATA_BASE")).setAsDateTime(BuscaDataHoraServidor());
    q.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    q.open();
    q.first();

    if (q.isEmpty())
        parar(QStringLiteral("Não há boletos a serem impressos!"));
    if (campo(q, "CODIGO_BANCO").isNull())
        parar(QStringLiteral("O título referente a nota ") + texto(q, "NOTA_SAIDA") +
              QStringLiteral(" não esta relacionado a nenhum banco!"));
    if (campo(q, "CONTA_CORRENTE_DEFAULT").isNull())
        parar(QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"));
    verificaMesclaPDF();
    abreParametros(numero(q, "CODIGO_EMPRESA"), numero(q, "EMPRESA_LOCAL"));
    ParametrosBoleto parametros = parametrosBoleto(0);
    parametros.impressaoLaser = true;

    for (q.first(); !q.eof(); q.next()) {
        // Each title's proof-of-delivery choice is its own company's.
        Q_ParametrosFinanceiro->close();
        Q_ParametrosFinanceiro->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(numero(q, "CODIGO_EMPRESA"));
        Q_ParametrosFinanceiro->open();
        parametros.imprimeComprovanteEntrega =
            Q_ParametrosFinanceiro->isEmpty()
                ? QVariant()
                : QVariant(campo(*Q_ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA").asInteger());

        AgenciaBoleto agencia;
        const bool componente = !numeraTitulo(agencia);
        mostraAvisosFaixa();
        if (componente) {
            imprimeNoComponente(agencia);
            continue;
        }
        preencheBoleto(parametros, agencia);
        if (Imprimir != 0)
            m_boleto->Imprimir();
        else
            m_boleto->Visualizar();
    }
}

} // namespace billing
