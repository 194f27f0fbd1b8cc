// The Ravex ids of the state and city an order is delivered in, looked up by name and kept on the
// delivery place or on the customer, so that later orders to the same address need no lookup.

#include "integrations/chamada_ravex.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

struct AtualizacaoLocalizacao
{
    QString sql;
    QVariant chave;
};

// The id goes to the delivery place when the order is delivered at one with a state, else to the
// customer.
AtualizacaoLocalizacao atualizacaoLocalizacao(db::Query* pedido, const char* coluna)
{
    const db::Field& local = pedido->fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"));
    if (pedido->fieldByName(QStringLiteral("IDENTIFICAUF")).asString() == QLatin1String("localEntrega") &&
        !local.isNull())
        return {QStringLiteral(
                    "UPDATE MERVA_FIN.LOCAL_ENTREGA SET %1 = :ID WHERE SEQUENCIAL_LOCAL_ENTREGA = :CHAVE")
                    .arg(QLatin1String(coluna)),
                local.value()};
    return {QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET %1 = :ID WHERE CODIGO_CLIENTE = :CHAVE")
                .arg(QLatin1String(coluna)),
            pedido->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()};
}

} // namespace

// The state and the city: one lookup each, their differences as arguments.
bool MonitoramentoViagens::obterLocalizacaoRavex(const QString& ARecurso, double AIdAPI, bool estado)
{
    const QString nome = estado ? QStringLiteral("ObterEstado") : QStringLiteral("ObterCidade");
    const QString chave = textoNumero(vSequencialPedido);
    if (estado)
        exibirLog(QStringLiteral("Buscando Estado..."));
    const std::optional<Recurso> recurso =
        recursoRavex(ARecurso, AIdAPI, nome, FimVerificacao::Falso, chave, true);
    if (!recurso)
        return false;
    QString url;
    if (estado) {
        url = comMarcador(recurso->url, QStringLiteral(":sigla"), valor(Q_Pedido, "UF"));
        url = comMarcador(url, QStringLiteral(":pais"), QStringLiteral("Brasil"));
    } else {
        exibirLog(QStringLiteral("Buscando Cidade..."));
        url = comMarcador(recurso->url, QStringLiteral(":estadoId"), valor(Q_Pedido, "ID_UF_RAVEX"));
        url = comMarcador(url, QStringLiteral(":nome"), valor(Q_Pedido, "CIDADE"));
    }
    ChamadaRavex c;
    c.recurso = nome;
    c.identificadorFalha = QStringLiteral("Localiza %1 Pendente").arg(nome);
    c.linhaFalha = QStringLiteral("Atenção! Falha no %1 - ").arg(nome);
    // A failed city lookup goes on to the button frame, which logs it from the failure record.
    c.falha = estado ? ChamadaRavex::Falha::Falso : ChamadaRavex::Falha::Relancar;
    c.marcarErro = true;
    c.chavePendencia = chave;
    c.recusa = ChamadaRavex::Recusa::NaoEncontrado;
    c.naoEncontrado =
        estado ? QStringLiteral("Estado não encontrada") : QStringLiteral("Cidade não encontrada");
    const AtualizacaoLocalizacao atualizacao =
        atualizacaoLocalizacao(Q_Pedido, estado ? "ID_UF_RAVEX" : "ID_CIDADE_RAVEX");
    c.guardaDado(atualizacao.sql, atualizacao.chave)
        .sucesso(estado ? QStringLiteral("Estado encontrado com sucesso...")
                        : QStringLiteral("Cidade encontrado com sucesso..."),
                 nome, chave);
    c.chaveId = QStringLiteral("id");
    c.gravar = [this](const QString&) { vStatusCode = 200; };
    return chamarRavex(c, ARecurso, AIdAPI, "GET", url, QStringLiteral("{}"));
}

bool MonitoramentoViagens::ObterEstado(const QString& ARecurso, double AIdAPI)
{
    return obterLocalizacaoRavex(ARecurso, AIdAPI, true);
}

bool MonitoramentoViagens::ObterCidade(const QString& ARecurso, double AIdAPI)
{
    return obterLocalizacaoRavex(ARecurso, AIdAPI, false);
}

} // namespace integracoes
