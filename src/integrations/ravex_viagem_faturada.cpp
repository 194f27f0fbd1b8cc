// The Ravex billed trip: a romaneio whose notes were authorised is registered as a trip, one
// delivery per order, each authorised note with its items; the ids the service answers are kept
// on the romaneio, the orders, the notes and their items, so that a run sends only what is
// missing, and a cancellation forgets them all.

#include "frame/U_MERVA.h"
#include "integrations/chamada_ravex.h"
#include "integrations/cores_monitoramento.h"
#include "integrations/ravex_valores.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

using Chamada = ChamadaRavex;

// The failures of the billed trip end the step with a pending row, never in the button frame.
Chamada falhaDaViagem(const char* recurso, const QString& identificadorFalha, const char* linha,
                      const QString& chave)
{
    Chamada c;
    c.recurso = QLatin1String(recurso);
    c.identificadorFalha = identificadorFalha;
    c.linhaFalha = QString::fromUtf8(linha);
    c.sufixoFalha = QStringLiteral(", verique no console de integração");
    c.falha = Chamada::Falha::Falso;
    c.recusa = Chamada::Recusa::Vermelha;
    c.chavePendencia = chave;
    return c;
}

} // namespace

bool MonitoramentoViagens::localizarViagemFaturadaIdentificador(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Localizando Viagem Faturada"));
    const std::optional<Recurso> recurso =
        recursoRavex(ARecurso, AIdAPI, QStringLiteral("localizarViagemFaturadaIdentificador"),
                     FimVerificacao::Falso, numeroRomaneio());
    if (!recurso)
        return false;
    Chamada c = falhaDaViagem("localizarViagemFaturadaIdentificador",
                              QStringLiteral("Localiza Viagem Faturada Pendente"),
                              "Atenção! Falha no Localiza Viagem Faturada - ", numeroRomaneio());
    c.sufixoFalha = QStringLiteral(", verifique no console de integração");
    c.marcarErro = true;
    c.recusa = Chamada::Recusa::NaoEncontrado;
    c.naoEncontrado = QStringLiteral("Viagem Faturada não encontrada");
    c.sucesso(QStringLiteral("Viagem Faturada encontrada"), QStringLiteral("Localiza Viagem Faturada"),
              numeroRomaneio());
    return chamarRavex(c, ARecurso, AIdAPI, "GET",
                       comSegmento(recurso->url, valor(Q_ViagemFaturada, "IDENTIFICADOR")),
                       QStringLiteral("{}"));
}

bool MonitoramentoViagens::enviarViagemFaturada(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Viagem Faturada"));
    const std::optional<Recurso> recurso = recursoRavex(
        ARecurso, AIdAPI, QStringLiteral("enviarViagemFaturada"), FimVerificacao::Falso, numeroRomaneio());
    if (!recurso)
        return false;
    const QDateTime agora = BuscaDataHoraServidor();
    const auto texto = [this](const char* coluna) { return valor(Q_ViagemFaturada, coluna); };
    const QString corpo = ravex::Corpo()
                              .texto(QStringLiteral("identificador"), texto("IDENTIFICADOR"))
                              .data(QStringLiteral("estimativaInicio"), agora)
                              .data(QStringLiteral("estimativaFim"), agora.addDays(1))
                              .texto(QStringLiteral("temperaturaMinima"), texto("TEMPERATURAMINIMA"))
                              .texto(QStringLiteral("temperaturaMaxima"), texto("TEMPERATURAMAXIMA"))
                              .texto(QStringLiteral("produto"), QString())
                              .texto(QStringLiteral("observacoes"), QString())
                              .texto(QStringLiteral("tipo"), texto("TIPO"))
                              .decimal(QStringLiteral("pesoBrutoTotal"), texto("PESOBRUTOTOTAL"))
                              .decimal(QStringLiteral("pesoLiquidoTotal"), texto("PESOLIQUIDOTOTAL"))
                              .decimal(QStringLiteral("valor"), texto("VALOR"))
                              .texto(QStringLiteral("numeroOrdemCarregamento"), QString())
                              .texto(QStringLiteral("kmEstimado"), texto("KMESTIMADO"))
                              .texto(QStringLiteral("quantidadeCaixas"), texto("QUANTIDADECAIXAS"))
                              .booleano(QStringLiteral("possuiOrdemEspecial"), false)
                              .texto(QStringLiteral("divisaoEmpresarial"), texto("DIVISAOEMPRESARIAL"))
                              .booleano(QStringLiteral("computarIndicador"), true)
                              .texto(QStringLiteral("origemId"), texto("ORIGEMID"))
                              .texto(QStringLiteral("destinoId"), texto("DESTINOID"))
                              .texto(QStringLiteral("tabelaFreteId"), texto("TABELAFRETEID"))
                              .texto(QStringLiteral("motoristaId"), texto("MOTORISTAID"))
                              .texto(QStringLiteral("embarcadorId"), texto("ID_EMBARCADOR_RAVEX"))
                              .texto(QStringLiteral("unidadeId"), texto("UNIDADEID"))
                              .texto(QStringLiteral("cooperativaId"), texto("COOPERATIVAID"))
                              .texto(QStringLiteral("transportadoraId"), texto("TRANSPORTADORAID"))
                              .texto(QStringLiteral("veiculoId"), texto("VEICULOID"))
                              .texto(QStringLiteral("viagemPlanejadaId"), texto("VIAGEMPLANEJADAID"))
                              .texto(QStringLiteral("projetoId"), texto("PROJETOID"))
                              .json();
    Chamada c = falhaDaViagem("enviarViagemFaturada", QStringLiteral("Envio de Viagem Faturada Pendente"),
                              "Atenção! Falha no Envio de Viagem Faturada - ", numeroRomaneio());
    c.marcarErro = true;
    c.guardaDado(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = :ID "
                                "WHERE SEQUENCIAL_ROMANEIO = :CHAVE"),
                 vSequencialRomaneio);
    c.sucesso(QStringLiteral("Viagem Faturada enviada com sucesso"),
              QStringLiteral("Confirmação de Envio de Viagem Faturada Concluído"), QString());
    return chamarRavex(c, ARecurso, AIdAPI, "POST", recurso->url, corpo);
}

bool MonitoramentoViagens::localizarEntrega(const QString& ARecurso, double AIdAPI)
{
    const std::optional<Recurso> recurso =
        recursoRavex(ARecurso, AIdAPI, QStringLiteral("localizarEntrega"), FimVerificacao::Falso,
                     textoNumero(vSequencialPedido));
    if (!recurso)
        return false;
    QString url = comMarcador(recurso->url, QStringLiteral(":id_viagem_monitoramento"),
                              valor(Q_ViagemFaturada, "ID_MONITORAMENTO"));
    url = comMarcador(url, QStringLiteral(":id_integracao_ravex_pedido"),
                      valor(Q_Entregas, "PONTOREFERENCIAID"));
    Chamada c = falhaDaViagem("localizarEntrega", QStringLiteral("Localiza Entrega Pendente"),
                              "Atenção! Falha no Localiza Entrega - ", textoNumero(vSequencialPedido));
    c.sufixoFalha = QStringLiteral(", verifique no console de integração");
    c.marcarErro = true;
    c.recusa = Chamada::Recusa::NaoEncontrado;
    c.naoEncontrado = QStringLiteral("Entrega não encontrada");
    c.sucesso(QStringLiteral("Entrega encontrada"), QStringLiteral("Localiza Entrega"), numeroRomaneio());
    return chamarRavex(c, ARecurso, AIdAPI, "GET", url, QStringLiteral("{}"));
}

bool MonitoramentoViagens::enviarEntrega(const QString& ARecurso, double AIdAPI)
{
    const QString pedido = textoNumero(vSequencialPedido);
    const std::optional<Recurso> recurso =
        recursoRavex(ARecurso, AIdAPI, QStringLiteral("enviarEntregas"), FimVerificacao::Falso, pedido);
    if (!recurso)
        return false;
    const auto texto = [this](const char* coluna) { return valor(Q_Entregas, coluna); };
    const QString corpo =
        ravex::Corpo()
            .texto(QStringLiteral("sequencia"), texto("SEQUENCIA"))
            .texto(QStringLiteral("quantidadeEstimadaNotasFiscais"), texto("QUANTIDADEESTIMADANOTASFISCAIS"))
            .texto(QStringLiteral("latitude"), texto("LATITUDE"))
            .texto(QStringLiteral("longitude"), texto("LONGITUDE"))
            .nulo(QStringLiteral("dataEstimadaInicioEntrega"))
            .nulo(QStringLiteral("dataEstimadaFimEntrega"))
            .decimal(QStringLiteral("pesoBruto"), texto("PESO_BRUTO"))
            .decimal(QStringLiteral("pesoLiquido"), texto("PESO_LIQUIDO"))
            .numero(QStringLiteral("cubagem"), 0)
            .texto(QStringLiteral("tipoCliente"), texto("TIPOCLIENTE"))
            .texto(QStringLiteral("cidade"), texto("CIDADE"))
            .texto(QStringLiteral("bairro"), texto("BAIRRO"))
            .texto(QStringLiteral("pontoReferenciaId"), texto("PONTOREFERENCIAID"))
            .nulo(QStringLiteral("agendamentoDataHora"))
            .json();
    Chamada c = falhaDaViagem("enviarEntregas", QStringLiteral("Envio de Entrega Pendente"),
                              "Atenção! Falha no Envio de Entrega - ", pedido);
    c.marcarErro = true;
    c.guardaDado(
        QStringLiteral(
            "UPDATE MERVA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = :ID WHERE SEQUENCIAL_PEDIDO = :CHAVE"),
        vSequencialPedido);
    c.sucesso(QStringLiteral("Entrega enviada com sucesso"),
              QStringLiteral("Confirmação de Envio de Entrega Concluído"), pedido);
    return chamarRavex(c, ARecurso, AIdAPI, "POST",
                       comMarcador(recurso->url, QStringLiteral(":id_viagem_monitoramento"),
                                   valor(Q_ViagemFaturada, "ID_MONITORAMENTO")),
                       corpo);
}

// The note's address names its own order's delivery.
QString MonitoramentoViagens::enderecoNotaRavex(const QString& url) const
{
    const QString entrega =
        comMarcador(comMarcador(url, QStringLiteral(":id_viagem_monitoramento"),
                                valor(Q_NotasFiscais, "ID_VIAGEM_MONITORAMENTO")),
                    QStringLiteral(":id_entrega_monitoramento"), valor(Q_NotasFiscais, "NUMEROPEDIDO"));
    return comMarcador(entrega, QStringLiteral(":id_integracao_monitoramento_nota"),
                       valor(Q_NotasFiscais, "ID_MONITORAMENTO_NOTA"));
}

bool MonitoramentoViagens::enviarNotasFiscais(const QString& ARecurso, double AIdAPI)
{
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarNotasFiscais"), FimVerificacao::Abortar);
    const auto texto = [this](const char* coluna) { return valor(Q_NotasFiscais, coluna); };
    ravex::Corpo corpo;
    corpo.texto(QStringLiteral("sequencia"), texto("SEQUENCIA"))
        .texto(QStringLiteral("numero"), texto("NUMERO"))
        .texto(QStringLiteral("serie"), texto("SERIE"))
        .texto(QStringLiteral("tipoOperacao"), texto("TIPOOCORRENCIA"))
        .nulo(QStringLiteral("estimativaInicio"))
        .nulo(QStringLiteral("estimativaFim"))
        .decimal(QStringLiteral("pesoBruto"), texto("PESOBRUTO"))
        .decimal(QStringLiteral("pesoLiquido"), texto("PESOLIQUIDO"))
        .numero(QStringLiteral("cubagem"), 0)
        .decimal(QStringLiteral("valor"), texto("VALOR"))
        .decimal(QStringLiteral("quantidadeCaixas"), texto("QUANTIDADECAIXAS"))
        .nulo(QStringLiteral("observacoes"))
        .nulo(QStringLiteral("numeroOrdem"))
        .booleano(QStringLiteral("ordemEspecial"), false);
    if (!texto("NUMEROCTE").isEmpty())
        corpo.texto(QStringLiteral("numeroCte"), texto("NUMEROCTE"))
            .data(QStringLiteral("dataEmissaoCte"), dataDe(Q_NotasFiscais, "DATAEMISSAOCTE"))
            .decimal(QStringLiteral("valorCte"), texto("VALORCTE"));
    corpo.texto(QStringLiteral("remetenteId"), texto("REMETENDEID"))
        .decimal(QStringLiteral("quantidadeEstimadaItens"), texto("QUANTIDADEESTIMADAITENS"))
        .numero(QStringLiteral("gerenteId"), 0)
        .numero(QStringLiteral("supervisorId"), 0)
        .numero(QStringLiteral("vendedorId"), 0)
        .texto(QStringLiteral("numeroPedido"), texto("NUMEROPEDIDO"));

    Chamada c = falhaDaViagem("enviarNotasFiscais", QStringLiteral("Envio de Nota Fiscal Pendente"),
                              "Atenção! Falha no Envio de Notas Fiscais - ", textoNumero(vSequencialNota));
    c.recusa = Chamada::Recusa::ComoFalha;
    c.guardaDado(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = :ID WHERE "
                                "ID_NOTA_FISCAL = :CHAVE"),
                 vSequencialNota);
    c.sucesso(QStringLiteral("Nota Fiscal enviada com sucesso"),
              QStringLiteral("Confirmação de Envio de Nota Fiscal Concluído"), textoNumero(vSequencialNota));
    // Its items, under the note's new id: the note's row read again and made current.
    c.depois = [this] {
        openQuerys(QStringLiteral("MonitoramentoRavex"));
        Q_NotasFiscais->locate(QStringLiteral("ID_NOTA_FISCAL"), vSequencialNota);
        reabrirRavex(Q_ItensNotasFiscais);
        exibirLog(QStringLiteral("Enviando Itens da Nota Fiscal"));
        enviarItensPendentesRavex();
    };
    return chamarRavex(c, ARecurso, AIdAPI, "POST", enderecoNotaRavex(recurso.url), corpo.json());
}

bool MonitoramentoViagens::enviarItensPendentesRavex()
{
    for (Q_ItensNotasFiscais->first(); !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next()) {
        const QString item = valor(Q_ItensNotasFiscais, "ID_ITEM_NOTA");
        if (!valor(Q_ItensNotasFiscais, "ID_INTEGRACAO_MONITORAMENTO").isEmpty()) {
            exibirLog(QStringLiteral("Item Nota Fiscal: ") + item +
                          QStringLiteral(" já está integrado com Ravex"),
                      cor::destaque());
            continue;
        }
        vSequencialItemNota = Q_ItensNotasFiscais->fieldByName(QStringLiteral("ID_ITEM_NOTA")).asFloat();
        exibirLog(QStringLiteral("Item Nota Fiscal: ") + item);
        if (!enviarItensNotasFiscais(QStringLiteral("enviarItensNotasFiscais"), vIdApi))
            return false;
    }
    return true;
}

bool MonitoramentoViagens::enviarItensNotasFiscais(const QString& ARecurso, double AIdAPI)
{
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarItensNotasFiscais"),
                                              FimVerificacao::Abortar);
    const auto texto = [this](const char* coluna) { return valor(Q_ItensNotasFiscais, coluna); };
    const QString corpo = ravex::Corpo()
                              .texto(QStringLiteral("sequencia"), texto("SEQUENCIA"))
                              .texto(QStringLiteral("referenciaItem"), texto("REFERENCIAITEM"))
                              .texto(QStringLiteral("descricaoItem"), texto("DESCRICAOITEM"))
                              .texto(QStringLiteral("unidade"), texto("UNIDADE"))
                              .decimal(QStringLiteral("valorUnitario"), texto("VALORUNITARIO"))
                              .decimal(QStringLiteral("quantidade"), texto("QUANTIDADE"))
                              .decimal(QStringLiteral("pesoBruto"), texto("PESOBRUTO"))
                              .decimal(QStringLiteral("pesoLiquido"), texto("PESOLIQUIDO"))
                              .texto(QStringLiteral("prioridade"), texto("PRIORIDADE"))
                              .nulo(QStringLiteral("validoAte"))
                              .nulo(QStringLiteral("dataFabricacao"))
                              .texto(QStringLiteral("produtoId"), texto("PRODUTOID"))
                              .json();
    Chamada c =
        falhaDaViagem("enviarItensNotasFiscais", QStringLiteral("Envio Itens da Nota Fiscal Pendente"),
                      "Atenção! Falha no Envio de Itens da Nota Fiscal - ", textoNumero(vSequencialItemNota));
    c.guardaDado(
        QStringLiteral(
            "UPDATE MERVA_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = :ID WHERE ID_ITEM_NOTA = :CHAVE"),
        vSequencialItemNota);
    c.sucesso(QStringLiteral("Itens da Nota Fiscal enviado com sucesso..."),
              QStringLiteral("Envio Itens da Nota Fiscal Concluído"), textoNumero(vSequencialItemNota));
    return chamarRavex(c, ARecurso, AIdAPI, "POST", enderecoNotaRavex(recurso.url), corpo);
}

bool MonitoramentoViagens::cancelarViagemFaturada(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Cancelando Viagem Faturada"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("cancelarViagemFaturada"),
                                              FimVerificacao::Abortar);
    reabrirRavex(Q_ViagemFaturada);
    net::OrderedJson motivo = net::OrderedJson::object();
    motivo.add(QStringLiteral("motivoId"), net::OrderedJson::number(20020));
    Chamada c =
        falhaDaViagem("cancelarViagemFaturada", QStringLiteral("Cancelamento Viagem Faturada Pendente"),
                      "Atenção! Falha no Cancelamento da Viagem Faturada - ", numeroRomaneio());
    // Every id of the romaneio goes at once: a cancelled trip keeps none of its children.
    c.gravar = [this](const QString&) {
        emTransacao([this] {
            const QList<QPair<QString, QVariant>> romaneio{{QStringLiteral("ROMANEIO"), vSequencialRomaneio}};
            executarSql(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL "
                                       "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                        romaneio);
            executarSql(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL "
                                       "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                        romaneio);
            for (const char* tabela : {"MERVA_NFE.ITEM_NOTA", "MERVA_NFE.NOTA_FISCAL"})
                executarSql(
                    QStringLiteral("UPDATE %1 SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_NOTA_FISCAL IN "
                                   "(SELECT NS.ID_NOTA_FISCAL FROM MERVA_MAT.NOTA_SAIDA NS "
                                   "WHERE NS.SEQUENCIAL_ROMANEIO = :ROMANEIO)")
                        .arg(QLatin1String(tabela)),
                    romaneio);
        });
    };
    c.sucesso(QStringLiteral("Viagem Faturada cancelada com sucesso"),
              QStringLiteral("Cancelamento Viagem Faturada Concluído"), QString());
    return chamarRavex(c, ARecurso, AIdAPI, "PUT",
                       comMarcador(recurso.url, QStringLiteral(":id_viagem_monitoramento"),
                                   valor(Q_ViagemFaturada, "ID_MONITORAMENTO")),
                       motivo.toJson());
}

} // namespace integracoes
