// The Trafegus trip: the document built from the romaneio, its vehicle, driver, the company as
// origin, the delivery places with their CT-e and notes, and the last delivery as destination.

#include "integrations/monitoramento_viagens.h"

#include "integrations/cores_monitoramento.h"
#include "integrations/textos_entrega.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QRegularExpression>

namespace integracoes {
namespace {

using net::OrderedJson;

// A trip code goes into later URLs: only letters, digits, "_" and "-" are taken.
bool codigoViagemValido(const QString& codigo)
{
    // Built once, on the first call, and reused afterwards. The length must be 1 to 64, so an
    // empty code does not match; InserirViagem tests for empty first, because no code and a
    // malformed code give different failure texts.
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return forma.match(codigo).hasMatch();
}

// The conversion to a fixed offset keeps the same instant but makes Qt write the offset, which it
// leaves out for a plain local time. At three hours behind UTC, eight in the morning ends as
// "08:00:00.000-03:00".
QString isoLocalComMilissegundos(const QDateTime& momento)
{
    return momento.toOffsetFromUtc(momento.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Shared by the origin, the delivery places and the destination, so all three have the same
// members in the same order. It stores the texts as given: any cutting or accent clean-up belongs
// to the caller. All nine parameters are strings, so two swapped arguments would still compile.
OrderedJson local(const QString& descricao, const QString& logradouro, const QString& cep, const QString& numero,
                  const QString& bairro, const QString& cidade, const QString& estado, const QString& latitude,
                  const QString& longitude)
{
    OrderedJson o = OrderedJson::object();
    o.add(QStringLiteral("vloc_descricao"), OrderedJson::string(descricao));
    o.add(QStringLiteral("logradouro"), OrderedJson::string(logradouro));
    o.add(QStringLiteral("complemento"), OrderedJson::string(QString()));
    o.add(QStringLiteral("cep"), OrderedJson::string(cep));
    o.add(QStringLiteral("numero"), OrderedJson::string(numero));
    o.add(QStringLiteral("bairro"), OrderedJson::string(bairro));
    o.add(QStringLiteral("cida_descricao_ibge"), OrderedJson::string(cidade));
    o.add(QStringLiteral("sigla_estado"), OrderedJson::string(estado));
    o.add(QStringLiteral("pais"), OrderedJson::string(QString()));
    o.add(QStringLiteral("refe_latitude"), OrderedJson::string(latitude));
    o.add(QStringLiteral("refe_longitude"), OrderedJson::string(longitude));
    return o;
}

} // namespace

// Builds the whole request text by walking the member queries, whose cursors are shared state that
// this method moves. The outer loop makes one trip per row, and the places, their CT-e and the
// notes are nested queries, each run with a key from the row above it. With no trip row the text
// is still returned, with an empty "viagem" array.
QString MonitoramentoViagens::documentoViagemTrafegus()
{
    // Only the queries that do not depend on a row read further down are opened here. The vehicle,
    // driver, origin and last delivery rows are then read without a first(), so they rely on the
    // position this reopening leaves.
    for (db::Query* q : {Q_InserirViagemTrafegus, Q_VeiculoTrafegus, Q_MotoristaTrafegus, Q_OrigemEmpresaTrafegus,
                         Q_ClienteUltimaEntregaTrafegus})
        reabrir(q);

    // A delivery place of the places' query, joining the number to the address or not.
    const auto lugar = [](db::Query* q, bool juntarNumero) {
        const QString rua = valor(q, "ENDERECO");
        const QString numero = valor(q, "NUMERO");
        // The name is cleaned before being cut, so the 30 characters count the cleaned text.
        // Coordinates are cut as text, not rounded: "-23.5505199" becomes "-23.550519". The number
        // also goes in its own member, whether or not it was joined to the street.
        return local(semCedilhaETil(valor(q, "NOME_FANTASIA")).left(30),
                     juntarNumero ? enderecoTrafegus(rua, numero) : semCedilhaETil(rua).trimmed(), valor(q, "CEP"), numero,
                     valor(q, "BAIRRO").left(30), valor(q, "CODIGO_MUNICIPIO_IBGE"), valor(q, "ESTADO"),
                     valor(q, "LATITUDE").left(10), valor(q, "LONGITUDE").left(10));
    };
    // The CT-e of a query of CT-e, each with the notes it covers.
    const auto conhecimentos = [this](db::Query* ctes) {
        OrderedJson lista = OrderedJson::array();
        for (ctes->first(); !ctes->eof(); ctes->next()) {
            // The reference points at the element inside the list, so what is added below lands
            // there. It is used only until the next append to the same list.
            OrderedJson& cte = lista.append(OrderedJson::object());
            cte.add(QStringLiteral("vlco_numero"), OrderedJson::string(valor(ctes, "NUMERO_DOCUMENTO")));
            cte.add(QStringLiteral("vlco_valor"), OrderedJson::string(valor(ctes, "VALOR_PRESTACAO_SERVICO_TOTAL")));
            Q_NFeConhecimentosTrafegus->close();
            // The key must be set before the reopening, so that the notes read below are those of
            // this CT-e and not of the previous one.
            Q_NFeConhecimentosTrafegus->paramByName(QStringLiteral("ID_CTE")).setValue(ctes->fieldByName(QStringLiteral("ID_CTE")).value());
            reabrir(Q_NFeConhecimentosTrafegus);
            // Added before any note is read, so a CT-e without notes carries an empty array rather
            // than lacking the member.
            OrderedJson& notas = cte.add(QStringLiteral("notas_fiscais"), OrderedJson::array());
            for (Q_NFeConhecimentosTrafegus->first(); !Q_NFeConhecimentosTrafegus->eof(); Q_NFeConhecimentosTrafegus->next()) {
                OrderedJson nota = OrderedJson::object();
                nota.add(QStringLiteral("vnfi_numero"), OrderedJson::string(valor(Q_NFeConhecimentosTrafegus, "VNFI_NUMERO")));
                nota.add(QStringLiteral("vnfi_pedido"), OrderedJson::string(valor(Q_NFeConhecimentosTrafegus, "VNFI_PEDIDO")));
                nota.add(QStringLiteral("vnfi_valor"), OrderedJson::string(valor(Q_NFeConhecimentosTrafegus, "VNFI_VALOR")));
                notas.append(nota);
            }
        }
        return lista;
    };

    OrderedJson documento = OrderedJson::object();
    OrderedJson& viagens = documento.add(QStringLiteral("viagem"), OrderedJson::array());
    for (Q_InserirViagemTrafegus->first(); !Q_InserirViagemTrafegus->eof(); Q_InserirViagemTrafegus->next()) {
        OrderedJson& viagem = viagens.append(OrderedJson::object());
        viagem.add(QStringLiteral("viag_codigo_externo"), OrderedJson::string(valor(Q_InserirViagemTrafegus, "VIAG_CODIGO_EXTERNO")));
        viagem.add(QStringLiteral("viag_ttra_codigo"), OrderedJson::string(valor(Q_InserirViagemTrafegus, "VIAG_TTRA_CODIGO")));
        viagem.add(QStringLiteral("viag_pgpg_codigo"), OrderedJson::string(valor(Q_InserirViagemTrafegus, "VIAG_PGPG_CODIGO")));
        viagem.add(QStringLiteral("documento_transportador"),
                   OrderedJson::string(valor(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR")));
        // The decimal comma becomes a point: "15300,50" is sent as "15300.50". A value without a
        // comma gives index -1 and goes unchanged.
        QString carga = valor(Q_InserirViagemTrafegus, "VIAG_VALOR_CARGA");
        const qsizetype virgula = carga.indexOf(QLatin1Char(','));
        if (virgula >= 0)
            carga[virgula] = QLatin1Char('.');
        viagem.add(QStringLiteral("viag_valor_carga"), OrderedJson::string(carga));
        // Read on from where the previous trip left them, as a second trip would.
        OrderedJson& veiculos = viagem.add(QStringLiteral("veiculos"), OrderedJson::array());
        // There is no first() here: the first trip reads to the end, so a further trip in the same
        // document gets an empty list. The drivers below behave alike.
        for (; !Q_VeiculoTrafegus->eof(); Q_VeiculoTrafegus->next())
            veiculos.append(OrderedJson::object()).add(QStringLiteral("placa"), OrderedJson::string(valor(Q_VeiculoTrafegus, "PLACA")));
        OrderedJson& motoristas = viagem.add(QStringLiteral("motoristas"), OrderedJson::array());
        for (; !Q_MotoristaTrafegus->eof(); Q_MotoristaTrafegus->next())
            motoristas.append(OrderedJson::object())
                .add(QStringLiteral("cpf_moto"), OrderedJson::string(valor(Q_MotoristaTrafegus, "CPF_MOTO")));
        // The clock is read once so that both forecasts count from the same instant: at 08:00 the
        // start is 08:10 and the end is 24 hours after 08:00.
        const QDateTime agora = relogio();
        viagem.add(QStringLiteral("viag_previsao_inicio"), OrderedJson::string(isoLocalComMilissegundos(agora.addSecs(600))));
        viagem.add(QStringLiteral("viag_previsao_fim"), OrderedJson::string(isoLocalComMilissegundos(agora.addSecs(24 * 3600))));
        // Q_Romaneio is not opened in this method; it must already stand on the romaneio being
        // sent.
        viagem.add(QStringLiteral("coordenadas"), OrderedJson::string(valor(Q_Romaneio, "POLYLINE_ROTEIRIZADOR")));
        viagem.add(QStringLiteral("origem"),
                   local(valor(Q_OrigemEmpresaTrafegus, "NOME_FANTASIA"), valor(Q_OrigemEmpresaTrafegus, "ENDERECO"),
                         valor(Q_OrigemEmpresaTrafegus, "CEP"), valor(Q_OrigemEmpresaTrafegus, "NUMERO"),
                         valor(Q_OrigemEmpresaTrafegus, "BAIRRO"), valor(Q_OrigemEmpresaTrafegus, "CIDADE"),
                         valor(Q_OrigemEmpresaTrafegus, "UF"), valor(Q_OrigemEmpresaTrafegus, "REFE_LATITUDE"),
                         valor(Q_OrigemEmpresaTrafegus, "REFE_LONGITUDE")));
        OrderedJson& locais = viagem.add(QStringLiteral("locais"), OrderedJson::array());
        // Reopened inside the loop, unlike the vehicles, so each trip lists its places from the
        // start.
        reabrir(Q_LocalEntregaTrafegus);
        for (Q_LocalEntregaTrafegus->first(); !Q_LocalEntregaTrafegus->eof(); Q_LocalEntregaTrafegus->next()) {
            OrderedJson& entrega = locais.append(lugar(Q_LocalEntregaTrafegus, true));
            Q_ConhecimentosTrafegus->close();
            Q_ConhecimentosTrafegus->paramByName(QStringLiteral("CODIGO_CLIENTE"))
                .setValue(Q_LocalEntregaTrafegus->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
            reabrir(Q_ConhecimentosTrafegus);
            // The member is left out when the place has no CT-e, unlike the notes, whose array is
            // present even when empty.
            if (!Q_ConhecimentosTrafegus->isEmpty())
                entrega.add(QStringLiteral("conhecimentos"), conhecimentos(Q_ConhecimentosTrafegus));
        }
        // The same layout as a delivery place, but the street goes without the number joined to
        // it.
        OrderedJson& destino = viagem.add(QStringLiteral("destino"), lugar(Q_ClienteUltimaEntregaTrafegus, false));
        reabrir(Q_ConhecimentoUltimaEntregaTrafegus);
        if (!Q_ConhecimentoUltimaEntregaTrafegus->isEmpty())
            destino.add(QStringLiteral("conhecimentos"), conhecimentos(Q_ConhecimentoUltimaEntregaTrafegus));
    }
    return documento.toJson(true);
}

// Returning true does not mean the trip was accepted: a refusal also returns true, with vErro set
// and vMsgRetorno as "Falha". Failures that throw inside the try are registered and thrown again,
// so a caller has three outcomes to handle.
bool MonitoramentoViagens::InserirViagem(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Viagem"));
    // Stands before the try, so an exception raised while finding the resource leaves without
    // passing through the catch below.
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("InserirViagem"), FimVerificacao::Abortar);
    const QString identificador = QStringLiteral("InserirViagem Romaneio: ") + numeroRomaneio();
    // Declared outside the try so the catch can log what was sent; it is still empty if building
    // the document failed.
    QString documento;
    try {
        documento = documentoViagemTrafegus();
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("POST", recurso.url, documento);
        validarStatusCode(r.status);
        // The variable first holds the name of the member to read, "mensagem" taking precedence
        // over "error", and from the toJson() below on holds the failure text itself.
        QString falha = r.objeto.member(QStringLiteral("mensagem")) ? QStringLiteral("mensagem") : QStringLiteral("error");
        const net::OrderedJson* lista = r.objeto.member(falha);
        if (lista && !lista->isArray())
            throw platform::Error(QStringLiteral("O membro \"%1\" da resposta não é uma lista.").arg(falha));
        falha = lista ? lista->toJson() : QString();
        const QString codigo = getCamposJsonString(r.texto, QStringLiteral("cod_viagem"));
        // The trip code decides the outcome: with a valid one, any messages in the answer are
        // dropped and the trip counts as sent. A malformed one replaces those messages and is cut
        // to 80 characters for the log.
        if (!codigo.isEmpty() && !codigoViagemValido(codigo))
            falha = QStringLiteral("O código de viagem devolvido pelo Trafegus não é válido: \"%1\"").arg(codigo.left(80));
        else if (!codigo.isEmpty()) {
            vStatusCode = r.status;
            // Runs before the success state is set, so if the update throws, vViagemFaturada is
            // not set here and control goes to the catch.
            executarSql(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '1', ID_VIAGEM_TRAFEGUS = :CODIGO "
                                       "WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
                        {{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("SEQUENCIAL_ROMANEIO"), vSequencialRomaneio}});
            exibirLog(QStringLiteral("Viagem enviado com sucesso!"), edoc::cor::sucesso());
            vMsgRetorno = QStringLiteral("Sucesso");
            vViagemFaturada = true;
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, documento, numeroRomaneio(),
                                r.status, AIdAPI);
            return true;
        }
        // Reached with no trip code or a malformed one. The integration log then gets 999 in place
        // of the HTTP status, which sets this entry apart from the success one.
        exibirLog(falha, edoc::cor::falha());
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, documento, numeroRomaneio(), 999,
                            AIdAPI);
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("InserirViagem"),
                                .linha = QStringLiteral("Atenção! Falha no Envio de Viagem - "),
                                .identificador = identificador,
                                .envio = documento,
                                .membros = {QStringLiteral("mensagem"), QStringLiteral("error")}},
                               e);
        // Thrown again after registering, so the caller still sees the original exception.
        throw;
    }
}

} // namespace integracoes
