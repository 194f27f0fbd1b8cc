#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"

#include <QDateTime>
#include <QDomDocument>
#include <QRegularExpression>

// The NF-e's and the CT-e's cancellation events and the NF-e's number disabling, as signed
// requests judged in the authority's order (their schemas were judged before they were read).
namespace standin::sefaz {

using namespace interno;

namespace {

// The NF-e's services serve the consumer's NFC-e (model 65) as well, with the same messages.
bool modeloDoServico(int modelo, const Nomes& n)
{
    return modelo == n.modelo || (n.modelo == 55 && modelo == 65);
}

const QString kTipoCancelamento = QStringLiteral("110111");

// What a cancellation names besides what every event does.
struct Cancelamento : EventoRecebido
{
    QString nProt;
    QString xJust;
};

Cancelamento lerCancelamento(const QString& mensagem, Componente componente)
{
    Cancelamento e;
    QDomElement grupo;
    static_cast<EventoRecebido&>(e) = lerEventoRecebido(mensagem, componente, QStringLiteral("evCancCTe"), grupo);
    e.nProt = grupo.firstChildElement(QStringLiteral("nProt")).text().trimmed();
    e.xJust = grupo.firstChildElement(QStringLiteral("xJust")).text();
    return e;
}

// The event on its own: a type this service serves, signature and signer, its Id and key,
// environment and author.
std::optional<Recusa> verificarPedidoCancelamento(SefazSimulada& sefaz, const Contexto& contexto, const Cancelamento& e)
{
    const Nomes& n = nomes(contexto.componente);
    if (e.tpEvento != kTipoCancelamento)
        return Recusa{QStringLiteral("491"), QStringLiteral("Rejeicao: O tpEvento informado invalido")};
    if (auto recusa = verificarAssinante(contexto, e.xml, QStringLiteral("infEvento"), e.cnpj))
        return recusa;
    if (!chaveBemFormada(e.chave) || digitoChave(e.chave.left(43)) != e.chave.right(1).toInt())
        return Recusa{QStringLiteral("236"), QStringLiteral("Rejeicao: Chave de Acesso com digito verificador invalido [%1:%2]")
                                                 .arg(s(n.chave), e.chave)};
    if (e.id != idEvento(e.tpEvento, e.chave, e.nSeqEvento, contexto.componente) || e.cOrgao != e.chave.left(2) ||
        !modeloDoServico(e.chave.mid(20, 2).toInt(), n))
        return Recusa{QStringLiteral("227"),
                      QStringLiteral("Rejeicao: Erro na composicao do Campo ID [%1:%2]").arg(s(n.chave), e.chave)};
    if (contexto.configuracao.validarAmbiente && e.tpAmb != contexto.ambiente + 1)
        return Recusa{QStringLiteral("252"),
                      QStringLiteral("Rejeicao: Ambiente informado diverge do Ambiente de recebimento")};
    if (somenteDigitos(e.cnpj).rightJustified(14, QLatin1Char('0')) != e.chave.mid(6, 14))
        return Recusa{QStringLiteral("574"),
                      QStringLiteral("Rejeicao: O autor do evento diverge do emissor %1 %2")
                          .arg(contexto.componente == Componente::NFe ? QStringLiteral("da") : QStringLiteral("do"),
                               s(n.sigla))};
    if (contexto.configuracao.validarEmitente && !mesmaRaiz(somenteDigitos(e.cnpj), contexto.cnpj))
        return Recusa{QStringLiteral("213"),
                      QStringLiteral("Rejeicao: CNPJ-Base do autor do evento difere do CNPJ-Base do Certificado Digital")};
    return verificarDataEvento(sefaz, e.dhEvento);
}

} // namespace

QString receberCancelamento(SefazSimulada& sefaz, const Contexto& contexto, const QString& mensagem)
{
    const Nomes& n = nomes(contexto.componente);
    const Cancelamento e = lerCancelamento(mensagem, contexto.componente);
    const auto roteiro = sefaz.dados().proximoResultado(
        contexto.componente,
        contexto.componente == Componente::CTe ? QStringLiteral("CancelarCTEvento") : QStringLiteral("CancelarNFeEvento"),
        e.chave);
    transporte(sefaz, roteiro);
    const int cUF = codigoUF(contexto.uf);
    const int tpAmb = contexto.ambiente + 1;
    QString resposta;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        auto encontrado = estado.documentos.find(e.chave);
        DocumentoSim* d = encontrado == estado.documentos.end() ? nullptr : &*encontrado;
        std::optional<Recusa> recusa;
        if (roteiro && roteiro->tipo == Resultado::Rejeitar)
            recusa = Recusa{roteiro->cStat, roteiro->xMotivo};
        if (!recusa)
            recusa = verificarPedidoCancelamento(sefaz, contexto, e);
        if (!recusa)
            recusa = verificarEvento(n, d, contexto.componente, e.tpEvento, e.nProt, e.dhEvento, QString());
        if (recusa) {
            resposta = respostaEvento(n, contexto.componente,
                                      infEventoRetorno(n, tpAmb, cUF, e.chave, recusa->cStat, recusa->xMotivo,
                                                       e.tpEvento == kTipoCancelamento ? e.tpEvento : QString(),
                                                       e.nSeqEvento, dataHora(sefaz, cUF), QString()),
                                      tpAmb, cUF, e.idLote);
            return;
        }
        Evento evento;
        evento.tpEvento = e.tpEvento;
        evento.nSeqEvento = e.nSeqEvento;
        evento.dhEvento = e.dhEvento;
        evento.dhRegEvento = dataHora(sefaz, d->cUF);
        evento.justificativa = e.xJust;
        evento.xml = e.xml;
        evento.nProt = novoProtocolo(sefaz, estado, contexto.componente, 2, d->cUF);
        d->eventos.append(evento);
        d->situacao = kCancelado;
        resposta = respostaEvento(n, contexto.componente,
                                  infEventoRetorno(n, d->tpAmb, d->cUF, d->chave, QStringLiteral("135"),
                                                   QStringLiteral("Evento registrado e vinculado a %1").arg(s(n.sigla)),
                                                   e.tpEvento, e.nSeqEvento, evento.dhRegEvento, evento.nProt),
                                  d->tpAmb, d->cUF, e.idLote);
    });
    return resposta;
}

namespace {

// What a number disabling names.
struct PedidoInutilizacao
{
    QString id;
    int tpAmb = 0;
    QString cUF;
    QString ano;
    QString cnpj;
    QString modelo;
    QString serie;
    QString inicio;
    QString fim;
};

PedidoInutilizacao lerInutilizacao(const QString& mensagem)
{
    PedidoInutilizacao p;
    QDomDocument documento;
    if (!documento.setContent(semDeclaracao(mensagem)) || !documento.doctype().name().isEmpty())
        return p;
    const QDomElement info = documento.documentElement().firstChildElement(QStringLiteral("infInut"));
    const auto campo = [&info](const char* nome) { return info.firstChildElement(QLatin1String(nome)).text().trimmed(); };
    p.id = info.attribute(QStringLiteral("Id"));
    p.tpAmb = campo("tpAmb").toInt();
    p.cUF = campo("cUF");
    p.ano = campo("ano");
    p.cnpj = campo("CNPJ");
    p.modelo = campo("mod");
    p.serie = campo("serie");
    p.inicio = campo("nNFIni");
    p.fim = campo("nNFFin");
    return p;
}

QString idInutilizacao(const PedidoInutilizacao& p)
{
    return QStringLiteral("ID") + p.cUF + p.ano + p.cnpj.rightJustified(14, QLatin1Char('0')) + p.modelo +
           p.serie.rightJustified(3, QLatin1Char('0')) + p.inicio.rightJustified(9, QLatin1Char('0')) +
           p.fim.rightJustified(9, QLatin1Char('0'));
}

} // namespace

QString inutilizar(SefazSimulada& sefaz, const Contexto& contexto, const QString& mensagem)
{
    const Nomes& n = nomes(contexto.componente);
    const auto roteiro = sefaz.dados().proximoResultado(contexto.componente, QStringLiteral("InutilizarNF"),
                                                         QStringLiteral("*"));
    transporte(sefaz, roteiro);
    const int cUF = codigoUF(contexto.uf);
    const PedidoInutilizacao p = lerInutilizacao(mensagem);
    const int nModelo = p.modelo.toInt();
    const int nSerie = p.serie.toInt();
    const int nInicio = p.inicio.toInt();
    const int nFim = p.fim.toInt();
    QString resposta;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        std::optional<Recusa> recusa;
        if (roteiro && roteiro->tipo == Resultado::Rejeitar)
            recusa = Recusa{roteiro->cStat, roteiro->xMotivo};
        if (!recusa)
            recusa = verificarAssinante(contexto, mensagem, QStringLiteral("infInut"), p.cnpj);
        if (!recusa && p.id != idInutilizacao(p))
            recusa = Recusa{QStringLiteral("227"), QStringLiteral("Rejeicao: Erro na composicao do Campo ID")};
        if (!recusa && contexto.configuracao.validarAmbiente && p.tpAmb != contexto.ambiente + 1)
            recusa = Recusa{QStringLiteral("252"),
                            QStringLiteral("Rejeicao: Ambiente informado diverge do Ambiente de recebimento")};
        if (!recusa && contexto.configuracao.validarEmitente && !mesmaRaiz(p.cnpj, contexto.cnpj))
            recusa = Recusa{QStringLiteral("213"),
                            QStringLiteral("Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        if (!recusa && !modeloDoServico(nModelo, n))
            recusa = Recusa{QStringLiteral("239"), QStringLiteral("Rejeicao: Modelo diverge do servico")};
        if (!recusa && nFim < nInicio)
            recusa = Recusa{QStringLiteral("682"), QStringLiteral("Rejeicao: Faixa de numeracao invalida")};
        if (!recusa)
            for (const DocumentoSim& d : estado.documentos)
                if (d.cnpj == p.cnpj && d.modelo == nModelo && d.serie == nSerie && d.numero >= nInicio &&
                    d.numero <= nFim)
                    recusa = Recusa{QStringLiteral("241"), QStringLiteral("Rejeicao: Um numero da faixa ja foi utilizado")};
        if (!recusa)
            for (const FaixaInutilizada& faixa : estado.inutilizadas)
                if (faixa.cnpj == p.cnpj && faixa.modelo == nModelo && faixa.serie == nSerie && nInicio <= faixa.fim &&
                    nFim >= faixa.inicio)
                    recusa = Recusa{QStringLiteral("256"),
                                    QStringLiteral("Rejeicao: Uma %1 da faixa ja esta inutilizada").arg(s(n.sigla))};
        QString nProt;
        if (!recusa) {
            nProt = novoProtocolo(sefaz, estado, contexto.componente, 3, cUF);
            estado.inutilizadas.append({p.cnpj, nModelo, nSerie, p.ano.toInt(), nInicio, nFim, nProt});
        }
        resposta = grupo(
            s(n.retInut),
            grupo(QStringLiteral("infInut"),
                  el(QStringLiteral("tpAmb"), QString::number(contexto.ambiente + 1)) +
                      el(QStringLiteral("verAplic"), kVerAplic) +
                      el(QStringLiteral("cStat"), recusa ? recusa->cStat : QStringLiteral("102")) +
                      el(QStringLiteral("xMotivo"),
                         motivo(recusa ? recusa->xMotivo : QStringLiteral("Inutilizacao de numero homologado"))) +
                      el(QStringLiteral("cUF"), QString::number(cUF)) + el(QStringLiteral("ano"), p.ano) +
                      el(QStringLiteral("CNPJ"), p.cnpj) + el(QStringLiteral("mod"), p.modelo) +
                      el(QStringLiteral("serie"), p.serie) + el(QStringLiteral("nNFIni"), p.inicio) +
                      el(QStringLiteral("nNFFin"), p.fim) + el(QStringLiteral("dhRecbto"), dataHora(sefaz, cUF)) +
                      (nProt.isEmpty() ? QString() : el(QStringLiteral("nProt"), nProt))),
            raiz(n));
    });
    return resposta;
}

} // namespace standin::sefaz
