#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/mdfe_xml.h"

#include <QDomDocument>

namespace standin::sefaz {

using namespace interno;

namespace {

// How far the clocks of the emitter and the authority may disagree, and how old an issue may be.
constexpr qint64 kToleranciaFuturoSegundos = 5 * 60;
constexpr qint64 kAtrasoMaximoSegundos = 24 * 3600;
// A manifest is cancelled within a day of its authorisation.
constexpr qint64 kPrazoCancelamentoSegundos = 24 * 3600;

// What an event names, read before its schema is judged (a scripted outcome is chosen by key).
struct EventoLido
{
    QString chave;
    QString tpEvento;
    QString id;
    QString cOrgao;
    QString cnpj;
    QString dhEvento;
    int tpAmb = 0;
    int nSeqEvento = 0;
    QString nProt;
    QString justificativa;
};

EventoLido lerEvento(const QString& xml)
{
    EventoLido e;
    QDomDocument documento;
    if (!documento.setContent(semDeclaracao(xml)) || !documento.doctype().name().isEmpty())
        return e;
    const QDomElement info = documento.documentElement().firstChildElement(QStringLiteral("infEvento"));
    const auto texto = [&info](const char* nome) { return info.firstChildElement(QLatin1String(nome)).text(); };
    e.chave = texto("chMDFe");
    e.tpEvento = texto("tpEvento");
    e.id = info.attribute(QStringLiteral("Id"));
    e.cOrgao = texto("cOrgao");
    e.cnpj = texto("CNPJ").isEmpty() ? texto("CPF") : texto("CNPJ");
    e.dhEvento = texto("dhEvento");
    e.tpAmb = texto("tpAmb").toInt();
    e.nSeqEvento = texto("nSeqEvento").toInt();
    const QDomElement grupo = info.firstChildElement(QStringLiteral("detEvento")).firstChildElement();
    e.nProt = grupo.firstChildElement(QStringLiteral("nProt")).text();
    if (e.tpEvento == mdfe::kCancelamento) {
        e.justificativa = grupo.firstChildElement(QStringLiteral("xJust")).text();
    } else if (e.tpEvento == mdfe::kEncerramento) {
        e.justificativa = grupo.firstChildElement(QStringLiteral("dtEnc")).text() + QLatin1Char(' ') +
                          grupo.firstChildElement(QStringLiteral("cUF")).text() + QLatin1Char(' ') +
                          grupo.firstChildElement(QStringLiteral("cMun")).text();
    } else {
        const QDomElement condutor = grupo.firstChildElement(QStringLiteral("condutor"));
        e.justificativa = condutor.firstChildElement(QStringLiteral("xNome")).text() + QLatin1Char(' ') +
                          condutor.firstChildElement(QStringLiteral("CPF")).text();
    }
    return e;
}

QString operacaoDoEvento(const QString& tpEvento)
{
    if (tpEvento == mdfe::kCancelamento)
        return QStringLiteral("CancelarMDFe");
    if (tpEvento == mdfe::kEncerramento)
        return QStringLiteral("EncerrarMDFe");
    return QStringLiteral("IncluirCondutorMDFe");
}

// The event on its own, its schema judged before: signature and signer, its Id and key, environment,
// author and date.
std::optional<Recusa> verificarPedidoEvento(SefazSimulada& sefaz, const Contexto& contexto, const QString& xml,
                                            const EventoLido& e)
{
    if (auto recusa = verificarAssinante(contexto, xml, QStringLiteral("infEvento"), e.cnpj))
        return recusa;
    if (digitoChave(e.chave.left(43)) != e.chave.right(1).toInt())
        return Recusa{QStringLiteral("236"),
                      QStringLiteral("Rejeicao: Chave de Acesso com digito verificador invalido [chMDFe:%1]").arg(e.chave)};
    if (e.id != mdfe::idEvento(e.tpEvento, e.chave, e.nSeqEvento) || e.cOrgao != e.chave.left(2) ||
        e.chave.mid(20, 2) != QLatin1String("58"))
        return Recusa{QStringLiteral("227"),
                      QStringLiteral("Rejeicao: Erro na composicao do Campo ID [chMDFe:%1]").arg(e.chave)};
    if (contexto.configuracao.validarAmbiente && e.tpAmb != contexto.ambiente + 1)
        return Recusa{QStringLiteral("252"),
                      QStringLiteral("Rejeicao: Ambiente informado diverge do Ambiente de recebimento")};
    if (e.cnpj.rightJustified(14, QLatin1Char('0')) != e.chave.mid(6, 14))
        return Recusa{QStringLiteral("574"), QStringLiteral("Rejeicao: O autor do evento diverge do emissor do MDF-e")};
    if (contexto.configuracao.validarEmitente && !mesmaRaiz(e.cnpj, contexto.cnpj))
        return Recusa{QStringLiteral("213"),
                      QStringLiteral("Rejeicao: CNPJ-Base do autor do evento difere do CNPJ-Base do Certificado Digital")};
    return verificarDataEvento(sefaz, e.dhEvento);
}

// The manifest's state and the event's own rules.
std::optional<Recusa> verificarSituacao(SefazSimulada& sefaz, const DocumentoSim* d, const EventoLido& e)
{
    if (!d || d->componente != Componente::MDFe || d->situacao == kContingencia)
        return Recusa{QStringLiteral("217"), QStringLiteral("Rejeicao: MDF-e nao consta na base de dados da SEFAZ")};
    for (const Evento& anterior : d->eventos)
        if (anterior.tpEvento == e.tpEvento &&
            (anterior.nSeqEvento == e.nSeqEvento || e.tpEvento != mdfe::kInclusaoCondutor))
            return Recusa{QStringLiteral("573"), QStringLiteral("Rejeicao: Duplicidade de evento")};
    if (d->situacao == kEncerrado)
        return Recusa{QStringLiteral("609"), QStringLiteral("Rejeicao: MDF-e encerrado")};
    if (d->situacao == kCancelado)
        return Recusa{QStringLiteral("218"), QStringLiteral("Rejeicao: MDF-e ja esta cancelado")};
    if (d->situacao != kAutorizado)
        return Recusa{QStringLiteral("219"), QStringLiteral("Rejeicao: MDF-e nao esta autorizado")};
    if (e.tpEvento != mdfe::kInclusaoCondutor && e.nProt != d->nProt)
        return Recusa{QStringLiteral("222"),
                      QStringLiteral("Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado")};
    const QDateTime autorizacao = QDateTime::fromString(d->dhRecbto, Qt::ISODate);
    const QDateTime quando = QDateTime::fromString(e.dhEvento, Qt::ISODate);
    if (autorizacao.isValid() && quando < autorizacao.addSecs(-kToleranciaFuturoSegundos))
        return Recusa{QStringLiteral("579"),
                      QStringLiteral("Rejeicao: Data/hora do evento anterior a autorizacao do MDF-e")};
    if (e.tpEvento == mdfe::kCancelamento && autorizacao.isValid() &&
        autorizacao.secsTo(sefaz.agora()) > kPrazoCancelamentoSegundos)
        return Recusa{QStringLiteral("220"),
                      QStringLiteral("Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao")};
    return std::nullopt;
}

} // namespace

namespace interno {

std::optional<Recusa> verificarMDFe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id)
{
    const DocumentoSim& d = id.documento;
    if (!id.ok)
        return Recusa{QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML do MDF-e (%1)").arg(id.erro)};
    if (auto recusa = verificarAssinante(contexto, d.xml, QStringLiteral("infMDFe"), d.cnpj))
        return recusa;
    if (contexto.configuracao.validarChave) {
        const QString campo = campoDivergenteChave(
            id, id.codigo, {QLatin1StringView("nMDF"), QLatin1StringView("cMDF"), QLatin1StringView("do MDF-e")});
        if (!campo.isEmpty())
            return Recusa{QStringLiteral("227"), QStringLiteral("Rejeicao: Erro na composicao do Campo ID "
                                                                "[chMDFe:%1] (%2)")
                                                     .arg(d.chave, campo)};
    }
    if (auto recusa = verificarAmbienteEmitenteEModo(contexto, d))
        return recusa;
    const QDateTime emissao = QDateTime::fromString(d.dhEmi, Qt::ISODate);
    const qint64 atraso = emissao.secsTo(sefaz.agora());
    if (atraso < -kToleranciaFuturoSegundos)
        return Recusa{QStringLiteral("212"),
                      QStringLiteral("Rejeicao: Data/hora de emissao do MDF-e posterior a data/hora de recebimento")};
    if (atraso > kAtrasoMaximoSegundos)
        return Recusa{QStringLiteral("228"), QStringLiteral("Rejeicao: Data/hora de emissao muito atrasada")};
    return verificarConteudoMDFe(contexto, d);
}

} // namespace interno

QString receberEventoMDFe(SefazSimulada& sefaz, const Contexto& contexto, const QString& eventoAssinado)
{
    const Nomes& n = nomes(Componente::MDFe);
    const QString xml = semDeclaracao(eventoAssinado);
    const EventoLido e = lerEvento(xml);
    const auto roteiro = sefaz.dados().proximoResultado(Componente::MDFe, operacaoDoEvento(e.tpEvento), e.chave);
    transporte(sefaz, roteiro);
    const int cUF = codigoUF(contexto.uf);
    const int tpAmb = contexto.ambiente + 1;
    QString resposta;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        const auto recusar = [&](const Recusa& recusa) {
            resposta = grupo(s(n.retEvento),
                             infEventoRetorno(n, tpAmb, cUF, e.chave, recusa.cStat, recusa.xMotivo,
                                              e.tpEvento.isEmpty() ? QString() : e.tpEvento, qMax(1, e.nSeqEvento),
                                              dataHora(sefaz, cUF), QString()),
                             raiz(n));
        };
        if (roteiro && roteiro->tipo == Resultado::Rejeitar)
            return recusar({roteiro->cStat, roteiro->xMotivo});
        if (const auto recusa = verificarPedidoEvento(sefaz, contexto, xml, e))
            return recusar(*recusa);
        auto encontrado = estado.documentos.find(e.chave);
        DocumentoSim* d = encontrado == estado.documentos.end() ? nullptr : &*encontrado;
        if (const auto recusa = verificarSituacao(sefaz, d, e))
            return recusar(*recusa);

        Evento evento;
        evento.tpEvento = e.tpEvento;
        evento.nSeqEvento = e.nSeqEvento;
        evento.dhEvento = e.dhEvento;
        evento.dhRegEvento = dataHora(sefaz, d->cUF);
        evento.justificativa = e.justificativa;
        evento.xml = xml;
        evento.nProt = novoProtocolo(sefaz, estado, Componente::MDFe, 2, d->cUF);
        d->eventos.append(evento);
        if (e.tpEvento == mdfe::kCancelamento)
            d->situacao = kCancelado;
        else if (e.tpEvento == mdfe::kEncerramento)
            d->situacao = kEncerrado;
        resposta = grupo(s(n.retEvento),
                         infEventoRetorno(n, d->tpAmb, d->cUF, d->chave, QStringLiteral("135"),
                                          QStringLiteral("Evento registrado e vinculado a MDF-e"), e.tpEvento,
                                          e.nSeqEvento, evento.dhRegEvento, evento.nProt),
                         raiz(n));
    });
    return resposta;
}

QString consultarNaoEncerrados(SefazSimulada& sefaz, const Contexto& contexto, const QString& cnpj)
{
    const Nomes& n = nomes(Componente::MDFe);
    const auto roteiro = sefaz.dados().proximoResultado(Componente::MDFe, QStringLiteral("ConsultarMDFeNaoEncerrados"),
                                                         QStringLiteral("*"));
    transporte(sefaz, roteiro);
    const int cUF = codigoUF(contexto.uf);
    const int tpAmb = contexto.ambiente + 1;
    const QString digitos = somenteDigitos(cnpj);
    QString abertos;
    QString cStat = QStringLiteral("112");
    QString xMotivo = QStringLiteral("Consulta nao encerrados nao localizou MDF-e nessa situacao");
    if (contexto.configuracao.validarEmitente && !mesmaRaiz(digitos, contexto.cnpj)) {
        cStat = QStringLiteral("213");
        xMotivo = QStringLiteral("Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
    } else {
        sefaz.dados().leitura([&](const EstadoSefaz& estado) {
            for (const DocumentoSim& d : estado.documentos)
                if (d.componente == Componente::MDFe && d.situacao == kAutorizado && d.cnpj == digitos &&
                    d.tpAmb == tpAmb)
                    abertos += grupo(QStringLiteral("infMDFe"), el(QStringLiteral("chMDFe"), d.chave) +
                                                                    el(QStringLiteral("nProt"), d.nProt));
        });
        if (!abertos.isEmpty()) {
            cStat = QStringLiteral("111");
            xMotivo = QStringLiteral("Consulta nao encerrados localizou MDF-e nessa situacao");
        }
    }
    return grupo(QStringLiteral("retConsMDFeNaoEnc"),
                 el(QStringLiteral("tpAmb"), QString::number(tpAmb)) + el(QStringLiteral("verAplic"), kVerAplic) +
                     el(QStringLiteral("cStat"), cStat) + el(QStringLiteral("xMotivo"), xMotivo) +
                     el(QStringLiteral("cUF"), QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'))) + abertos,
                 raiz(n));
}

} // namespace standin::sefaz
