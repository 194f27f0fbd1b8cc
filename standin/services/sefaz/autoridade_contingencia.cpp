#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"

#include <QDomDocument>
#include <QRegularExpression>

// The EPEC (Evento Prévio de Emissão em Contingência) of the NF-e (110140, at the national
// environment) and of the CT-e (110113): the event registers the document's essentials, and the
// document itself reaches the state's authority later, where it is authorised only when its EPEC
// was registered.
namespace standin::sefaz {

using namespace interno;

namespace {

const QString kEpecNFe = QStringLiteral("110140");
const QString kEpecCTe = QStringLiteral("110113");

// What an EPEC event names besides what every event does.
struct PedidoEpec : EventoRecebido
{
    QString dhEmi; // the document's, as the event repeats it
    QString cOrgaoAutor;
};

PedidoEpec lerPedidoEpec(const QString& mensagem, Componente componente)
{
    PedidoEpec e;
    QDomElement detalhe;
    static_cast<EventoRecebido&>(e) = lerEventoRecebido(mensagem, componente, QStringLiteral("evEPECCTe"), detalhe);
    e.dhEmi = detalhe.firstChildElement(QStringLiteral("dhEmi")).text().trimmed();
    e.cOrgaoAutor = detalhe.firstChildElement(QStringLiteral("cOrgaoAutor")).text().trimmed();
    return e;
}

// The event on its own, in the authority's order: a service that registers EPEC, signature and
// signer, the key (its check digit, model and issue mode EPEC), Id and addressee, environment,
// author, the issue month the key repeats, the event's time against the clock.
std::optional<Recusa> verificarPedidoEpec(SefazSimulada& sefaz, const Contexto& contexto, const PedidoEpec& e)
{
    const Nomes& n = nomes(contexto.componente);
    const bool nfe = contexto.componente == Componente::NFe;
    if (contexto.servico != QLatin1String("EPEC") || e.tpEvento != (nfe ? kEpecNFe : kEpecCTe))
        return Recusa{QStringLiteral("491"), QStringLiteral("Rejeicao: O tpEvento informado invalido")};
    if (auto recusa = verificarAssinante(contexto, e.xml, QStringLiteral("infEvento"), e.cnpj))
        return recusa;
    if (!chaveBemFormada(e.chave) || digitoChave(e.chave.left(43)) != e.chave.right(1).toInt())
        return Recusa{QStringLiteral("236"), QStringLiteral("Rejeicao: Chave de Acesso com digito verificador invalido [%1:%2]")
                                                 .arg(s(n.chave), e.chave)};
    const bool orgao = nfe ? e.cOrgao == QLatin1String("91") : e.cOrgao == e.chave.left(2);
    if (e.id != idEvento(e.tpEvento, e.chave, e.nSeqEvento, contexto.componente) || !orgao ||
        e.chave.mid(20, 2).toInt() != n.modelo || e.chave.mid(34, 1) != QLatin1String("4"))
        return Recusa{QStringLiteral("227"),
                      QStringLiteral("Rejeicao: Erro na composicao do Campo ID [%1:%2]").arg(s(n.chave), e.chave)};
    if (contexto.configuracao.validarAmbiente && e.tpAmb != contexto.ambiente + 1)
        return Recusa{QStringLiteral("252"),
                      QStringLiteral("Rejeicao: Ambiente informado diverge do Ambiente de recebimento")};
    if (somenteDigitos(e.cnpj).rightJustified(14, QLatin1Char('0')) != e.chave.mid(6, 14) ||
        (nfe && e.cOrgaoAutor != e.chave.left(2)))
        return Recusa{QStringLiteral("574"), QStringLiteral("Rejeicao: O autor do evento diverge do emissor %1 %2")
                                                 .arg(nfe ? QStringLiteral("da") : QStringLiteral("do"), s(n.sigla))};
    if (contexto.configuracao.validarEmitente && !mesmaRaiz(somenteDigitos(e.cnpj), contexto.cnpj))
        return Recusa{QStringLiteral("213"),
                      QStringLiteral("Rejeicao: CNPJ-Base do autor do evento difere do CNPJ-Base do Certificado Digital")};
    // The event repeats the document's issue, whose year and month the key carries.
    if (e.dhEmi.size() < 7 || e.chave.mid(2, 4) != e.dhEmi.mid(2, 2) + e.dhEmi.mid(5, 2))
        return Recusa{QStringLiteral("227"),
                      QStringLiteral("Rejeicao: Erro na composicao do Campo ID [%1:%2] (ano e mes de dhEmi)").arg(s(n.chave), e.chave)};
    return verificarDataEvento(sefaz, e.dhEvento);
}

// The NF-e's answer as the national environment gives it (retEnvEvento of the EPEC, whose event
// names its author's state).
QString respostaEpecNFe(const PedidoEpec& e, int tpAmb, const QString& cStat, const QString& xMotivo,
                        const QString& dhRegEvento, const QString& nProt)
{
    const QString info = el(QStringLiteral("tpAmb"), QString::number(tpAmb)) + el(QStringLiteral("verAplic"), kVerAplic) +
                         el(QStringLiteral("cOrgao"), QStringLiteral("91")) + el(QStringLiteral("cStat"), cStat) +
                         el(QStringLiteral("xMotivo"), motivo(xMotivo)) +
                         (chaveBemFormada(e.chave) ? el(QStringLiteral("chNFe"), e.chave) : QString()) +
                         el(QStringLiteral("tpEvento"), kEpecNFe) + el(QStringLiteral("xEvento"), QStringLiteral("Evento Previo de Emissao em Contingencia")) +
                         el(QStringLiteral("nSeqEvento"), QString::number(e.nSeqEvento)) +
                         el(QStringLiteral("cOrgaoAutor"),
                            e.cOrgaoAutor.isEmpty() ? e.chave.left(2) : e.cOrgaoAutor) +
                         el(QStringLiteral("dhRegEvento"), dhRegEvento) +
                         (nProt.isEmpty() ? QString() : el(QStringLiteral("nProt"), nProt));
    return grupo(QStringLiteral("retEnvEvento"),
                 el(QStringLiteral("idLote"), e.idLote.isEmpty() ? QStringLiteral("1") : e.idLote) +
                     el(QStringLiteral("tpAmb"), QString::number(tpAmb)) + el(QStringLiteral("verAplic"), kVerAplic) +
                     el(QStringLiteral("cOrgao"), QStringLiteral("91")) + el(QStringLiteral("cStat"), QStringLiteral("128")) +
                     el(QStringLiteral("xMotivo"), QStringLiteral("Lote de evento processado")) +
                     grupo(QStringLiteral("retEvento"), grupo(QStringLiteral("infEvento"), info), QStringLiteral("versao=\"1.00\"")),
                 QStringLiteral("versao=\"1.00\" xmlns=\"%1\"").arg(s(nomes(Componente::NFe).espacoNomes)));
}

} // namespace

namespace interno {

EventoRecebido lerEventoRecebido(const QString& mensagem, Componente componente, const QString& grupoCTe,
                                 QDomElement& detalhe)
{
    EventoRecebido e;
    const QString texto = semDeclaracao(mensagem);
    QDomDocument documento;
    if (!documento.setContent(texto) || !documento.doctype().name().isEmpty())
        return e;
    const QDomElement raiz = documento.documentElement();
    QDomElement evento = raiz;
    e.xml = texto;
    if (componente == Componente::NFe) {
        // The batch holds the signed event as it was signed.
        e.idLote = raiz.firstChildElement(QStringLiteral("idLote")).text();
        evento = raiz.firstChildElement(QStringLiteral("evento"));
        static const QRegularExpression elemento(QStringLiteral("<evento[\\s>].*</evento>"),
                                                 QRegularExpression::DotMatchesEverythingOption);
        e.xml = elemento.match(texto).captured(0);
    }
    const QDomElement info = evento.firstChildElement(QStringLiteral("infEvento"));
    const auto campo = [&info](const char* nome) { return info.firstChildElement(QLatin1String(nome)).text(); };
    e.id = info.attribute(QStringLiteral("Id"));
    e.cOrgao = campo("cOrgao");
    e.tpAmb = campo("tpAmb").toInt();
    e.cnpj = campo("CNPJ").isEmpty() ? campo("CPF") : campo("CNPJ");
    e.chave = componente == Componente::CTe ? campo("chCTe") : campo("chNFe");
    e.dhEvento = campo("dhEvento");
    e.tpEvento = campo("tpEvento");
    e.nSeqEvento = qMax(1, campo("nSeqEvento").toInt());
    detalhe = info.firstChildElement(QStringLiteral("detEvento"));
    if (componente == Componente::CTe)
        detalhe = detalhe.firstChildElement(grupoCTe);
    return e;
}

bool eventoEpec(const QString& mensagem)
{
    static const QRegularExpression tipo(QStringLiteral("<tpEvento>\\s*(110140|110113)\\s*</tpEvento>"));
    return tipo.match(mensagem).hasMatch();
}

std::optional<Recusa> verificarEpecRegistrado(const Contexto& contexto, const DocumentoSim& d, const EstadoSefaz& estado)
{
    if (contexto.componente == Componente::MDFe || d.tpEmis != 4 || contexto.servico != QLatin1String("normal"))
        return std::nullopt;
    // A document known already by another state is the duplicate rule's to answer.
    if (estado.documentos.contains(d.chave))
        return std::nullopt;
    return Recusa{QStringLiteral("468"), QStringLiteral("Rejeicao: %1 com Tipo Emissao = 4, sem EPEC correspondente")
                                             .arg(s(nomes(contexto.componente).sigla))};
}

} // namespace interno

QString receberEpec(SefazSimulada& sefaz, const Contexto& contexto, const QString& mensagem)
{
    const Nomes& n = nomes(contexto.componente);
    const bool nfe = contexto.componente == Componente::NFe;
    const PedidoEpec e = lerPedidoEpec(mensagem, contexto.componente);
    const auto roteiro = sefaz.dados().proximoResultado(contexto.componente, QStringLiteral("RegistrarEPEC"), e.chave);
    transporte(sefaz, roteiro);
    const int cUF = chaveBemFormada(e.chave) ? e.chave.left(2).toInt() : codigoUF(contexto.uf);
    const int tpAmb = contexto.ambiente + 1;
    const auto responder = [&](const QString& cStat, const QString& xMotivo, const QString& dhRegEvento,
                               const QString& nProt) {
        if (nfe)
            return respostaEpecNFe(e, tpAmb, cStat, xMotivo, dhRegEvento, nProt);
        return respostaEvento(n, contexto.componente,
                              infEventoRetorno(n, tpAmb, cUF, e.chave, cStat, xMotivo, kEpecCTe, e.nSeqEvento, dhRegEvento,
                                               nProt),
                              tpAmb, cUF, QString());
    };
    QString resposta;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        std::optional<Recusa> recusa;
        if (roteiro && roteiro->tipo == Resultado::Rejeitar)
            recusa = Recusa{roteiro->cStat, roteiro->xMotivo};
        if (!recusa)
            recusa = verificarPedidoEpec(sefaz, contexto, e);
        const auto existente = estado.documentos.constFind(e.chave);
        if (!recusa && existente != estado.documentos.constEnd())
            recusa = existente->situacao == kEpec
                         ? Recusa{QStringLiteral("573"), QStringLiteral("Rejeicao: Duplicidade de evento")}
                         : Recusa{QStringLiteral("204"), QStringLiteral("Rejeicao: Duplicidade de %1 [nProt:%2][dhAut:%3]")
                                                              .arg(s(n.sigla), existente->nProt, existente->dhRecbto)};
        if (recusa) {
            resposta = responder(recusa->cStat, recusa->xMotivo, dataHora(sefaz, cUF), QString());
            return;
        }
        // The document is known by its event until it arrives itself.
        DocumentoSim d;
        d.componente = contexto.componente;
        d.chave = e.chave;
        d.tpAmb = e.tpAmb;
        d.tpEmis = 4;
        d.cUF = cUF;
        d.modelo = e.chave.mid(20, 2).toInt();
        d.serie = e.chave.mid(22, 3).toInt();
        d.numero = e.chave.mid(25, 9).toInt();
        d.cnpj = somenteDigitos(e.cnpj);
        d.dhEmi = e.dhEmi;
        d.xml = e.xml;
        d.situacao = kEpec;
        d.cStat = QStringLiteral("124");
        d.xMotivo = QStringLiteral("EPEC autorizado");
        d.dhRecbto = dataHora(sefaz, cUF);
        d.nProt = novoProtocolo(sefaz, estado, contexto.componente, 2, cUF);
        estado.documentos.insert(d.chave, d);
        resposta = responder(d.cStat, d.xMotivo, d.dhRecbto, d.nProt);
    });
    return resposta;
}

} // namespace standin::sefaz
