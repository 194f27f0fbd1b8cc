#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/layout_xml.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/mensagens_sefaz.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

namespace standin::sefaz {

namespace interno {

// --- the kinds' names in the authority's replies -------------------------------------------------

const Nomes& nomes(Componente componente)
{
    static const Nomes mdfe{"MDF-e", "3.00", "http://www.portalfiscal.inf.br/mdfe", "MDFe", "infMDFe", "MDFe",
                            "chMDFe", "protMDFe", "mdfeProc", "retMDFe", "retConsSitMDFe", "procEventoMDFe",
                            "eventoMDFe", "retEventoMDFe", "retConsStatServMDFe", "", 58, "3.00"};
    static const Nomes cte{"CT-e", "4.00", "http://www.portalfiscal.inf.br/cte", "CTe", "infCte", "CTe", "chCTe",
                           "protCTe", "cteProc", "retCTe", "retConsSitCTe", "procEventoCTe", "eventoCTe",
                           "retEventoCTe", "retConsStatServCTe", "retInutCTe", 57, "4.00"};
    static const Nomes nfe{"NF-e", "4.00", "http://www.portalfiscal.inf.br/nfe", "NFe", "infNFe", "NFe", "chNFe",
                           "protNFe", "nfeProc", "retEnviNFe", "retConsSitNFe", "procEventoNFe", "evento",
                           "retEvento", "retConsStatServ", "retInutNFe", 55, "1.00"};
    switch (componente) {
    case Componente::MDFe:
        return mdfe;
    case Componente::CTe:
        return cte;
    case Componente::NFe:
        break;
    }
    return nfe;
}

QString s(const char* texto)
{
    return QString::fromUtf8(texto);
}

// --- small XML writing ---------------------------------------------------------------------------

QString el(const QString& nome, const QString& valor)
{
    if (valor.isNull())
        return {};
    return QLatin1Char('<') + nome + QLatin1Char('>') + valor.toHtmlEscaped() + QStringLiteral("</") + nome +
           QLatin1Char('>');
}

QString grupo(const QString& nome, const QString& conteudo, const QString& atributos)
{
    return QLatin1Char('<') + nome + (atributos.isEmpty() ? QString() : QLatin1Char(' ') + atributos) +
           QLatin1Char('>') + conteudo + QStringLiteral("</") + nome + QLatin1Char('>');
}

QString versao(const Nomes& n)
{
    return QStringLiteral("versao=\"%1\"").arg(s(n.versao));
}

QString raiz(const Nomes& n)
{
    return versao(n) + QStringLiteral(" xmlns=\"%1\"").arg(s(n.espacoNomes));
}

QString dataHora(SefazSimulada& sefaz, int cUF)
{
    const QDateTime agora = sefaz.agora();
    const std::optional<int> fuso = fusoDaUF(cUF);
    return (fuso ? agora.toOffsetFromUtc(*fuso) : agora).toString(Qt::ISODate);
}

std::optional<Recusa> verificarDataEvento(SefazSimulada& sefaz, const QString& dhEvento)
{
    constexpr qint64 toleranciaSegundos = 5 * 60;
    const QDateTime quando = QDateTime::fromString(dhEvento, Qt::ISODate);
    if (quando.isValid() && quando.secsTo(sefaz.agora()) < -toleranciaSegundos)
        return Recusa{QStringLiteral("578"),
                      QStringLiteral("Rejeicao: Data/hora do evento posterior a data/hora de recebimento")};
    return std::nullopt;
}

QString motivo(const QString& texto)
{
    return texto.size() > 255 ? texto.left(252) + QStringLiteral("...") : texto;
}

// --- numbers -------------------------------------------------------------------------------------

QString sequencia(EstadoSefaz& estado, const QString& contador)
{
    return QStringLiteral("%1").arg(++estado.contadores[contador], 10, 10, QLatin1Char('0'));
}

// Act (1 authorisation or denial, 2 event, 3 disabling) + cUF + year + sequence of the component.
QString novoProtocolo(SefazSimulada& sefaz, EstadoSefaz& estado, Componente componente, int ato, int cUF)
{
    return QString::number(ato) + QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0')) +
           sefaz.agora().toString(QStringLiteral("yy")) +
           sequencia(estado, QStringLiteral("protocolo-") + nomeComponente(componente));
}

QString novoRecibo(SefazSimulada& sefaz, EstadoSefaz& estado, int cUF)
{
    return QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0')) + QLatin1Char('8') +
           sefaz.agora().toString(QStringLiteral("yy")) + sequencia(estado, QStringLiteral("recibo-NF-e"));
}

} // namespace interno

using namespace interno;

namespace interno {

void avancar(SefazSimulada& sefaz, const Resultado& resultado)
{
    sefaz.dados().avancoMs += resultado.atrasoMs;
}

// --- the document as received --------------------------------------------------------------------

// Reads the document's identity; `texto` is the document element exactly as received, which is
// what the signature covers.
Identidade identificar(const QString& texto, Componente componente)
{
    const Nomes& n = nomes(componente);
    Identidade id;
    DocumentoSim& d = id.documento;
    d.componente = componente;
    d.xml = texto;
    QDomDocument documento;
    if (!documento.setContent(texto) || !documento.doctype().name().isEmpty()) {
        id.erro = QStringLiteral("XML ilegível");
        return id;
    }
    const QDomElement info = documento.documentElement().firstChildElement(s(n.info));
    if (info.isNull()) {
        id.erro = QStringLiteral("grupo %1 ausente").arg(s(n.info));
        return id;
    }
    d.chave = info.attribute(QStringLiteral("Id")).mid(int(qstrlen(n.prefixoId)));
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    const auto numero = [&ide](const char* nome) { return ide.firstChildElement(s(nome)).text().toInt(); };
    d.tpAmb = numero("tpAmb");
    d.tpEmis = numero("tpEmis");
    d.cUF = numero("cUF");
    d.modelo = numero("mod");
    d.serie = numero("serie");
    d.numero = componente == Componente::MDFe ? numero("nMDF") : componente == Componente::CTe ? numero("nCT")
                                                                                               : numero("nNF");
    d.dhEmi = ide.firstChildElement(QStringLiteral("dhEmi")).text();
    const QDomElement emit = info.firstChildElement(QStringLiteral("emit"));
    d.cnpj = somenteDigitos(emit.firstChildElement(QStringLiteral("CNPJ")).text());
    if (d.cnpj.isEmpty())
        d.cnpj = somenteDigitos(emit.firstChildElement(QStringLiteral("CPF")).text());
    id.hashCSRT = info.firstChildElement(QStringLiteral("infRespTec")).firstChildElement(QStringLiteral("hashCSRT")).text();
    id.codigo = ide.firstChildElement(componente == Componente::MDFe  ? QStringLiteral("cMDF")
                                      : componente == Componente::CTe ? QStringLiteral("cCT")
                                                                      : QStringLiteral("cNF"))
                    .text();
    id.cDV = ide.firstChildElement(QStringLiteral("cDV")).text();
    id.ok = true;
    return id;
}

// Every document element of the text, as received. Stored documents joined one per line (each
// with its own declaration) are no single document, so the elements are found in the text itself.
QList<Identidade> identificarTodos(const QString& xml, Componente componente)
{
    const Nomes& n = nomes(componente);
    QList<Identidade> encontrados;
    const QRegularExpression partes(QStringLiteral("<%1[\\s>].*?</%1>").arg(s(n.documento)),
                                    QRegularExpression::DotMatchesEverythingOption);
    for (auto it = partes.globalMatch(xml); it.hasNext();)
        encontrados.append(identificar(it.next().captured(0), componente));
    return encontrados;
}

bool faixaContem(const FaixaInutilizada& faixa, const QString& cnpj, int modelo, int serie, int numero)
{
    return faixa.cnpj == cnpj && faixa.modelo == modelo && faixa.serie == serie && numero >= faixa.inicio &&
           numero <= faixa.fim;
}

bool emitePermitido(Componente componente, int modo, int tpEmis)
{
    switch (componente) {
    case Componente::NFe: {
        static const int porModo[] = {1, 6, 7, 4};
        return (modo == 0 && tpEmis == 5) || (modo >= 0 && modo < 4 && porModo[modo] == tpEmis);
    }
    case Componente::CTe: {
        // The CT-e list's modes as the layout writes them: EPEC is tpEmis 4.
        static const int porModo[] = {1, 5, 7, 8, 4, 3};
        return modo >= 0 && modo < 6 && porModo[modo] == tpEmis;
    }
    case Componente::MDFe:
        return tpEmis == modo + 1;
    }
    return false;
}

QString hashCsrt(const QString& csrt, const QString& chave)
{
    return QString::fromLatin1(QCryptographicHash::hash((csrt + chave).toLatin1(), QCryptographicHash::Sha1).toBase64());
}

std::optional<Recusa> verificarAmbienteEmitenteEModo(const Contexto& contexto, const DocumentoSim& d)
{
    if (contexto.configuracao.validarAmbiente && d.tpAmb != contexto.ambiente + 1)
        return Recusa{QStringLiteral("252"),
                      QStringLiteral("Rejeicao: Ambiente informado diverge do Ambiente de recebimento")};
    if (contexto.configuracao.validarEmitente) {
        if (!mesmaRaiz(d.cnpj, contexto.cnpj))
            return Recusa{QStringLiteral("213"),
                          QStringLiteral("Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
        // A state's own authorizer serves its state only; SVRS and the contingency services, many.
        const bool autorizadorDeOutraUf = codigoUF(contexto.autorizador) > 0 && codigoUF(contexto.autorizador) != d.cUF;
        if (d.cUF != codigoUF(contexto.uf) || autorizadorDeOutraUf)
            return Recusa{QStringLiteral("226"),
                          QStringLiteral("Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora")};
    }
    if (contexto.configuracao.validarModo && !contexto.ignorarModo &&
        !emitePermitido(contexto.componente, contexto.modo, d.tpEmis))
        return Recusa{QStringLiteral("570"),
                      QStringLiteral("Rejeicao: tpEmis incompativel com o modo de operacao do componente")};
    return std::nullopt;
}

std::optional<Recusa> verificarRegistro(const Contexto& contexto, const Identidade& id, const EstadoSefaz& estado)
{
    const Nomes& n = nomes(contexto.componente);
    const DocumentoSim& d = id.documento;
    const auto existente = estado.documentos.constFind(d.chave);
    if (existente != estado.documentos.constEnd()) {
        const QString& situacao = existente->situacao;
        const bool reenvioEpec = situacao == kEpec && contexto.ignorarModo;
        if (!reenvioEpec && situacao != kContingencia && situacao != kEpec)
            return Recusa{QStringLiteral("204"), QStringLiteral("Rejeicao: Duplicidade de %1 [nProt:%2][dhAut:%3]")
                                                     .arg(s(n.sigla), existente->nProt, existente->dhRecbto)};
        if (situacao == kEpec && !contexto.ignorarModo && contexto.modo == 3)
            return Recusa{QStringLiteral("204"), QStringLiteral("Rejeicao: Duplicidade de Evento EPEC")};
    }
    if (auto recusa = verificarEpecRegistrado(contexto, id.documento, estado))
        return recusa;
    for (const FaixaInutilizada& faixa : estado.inutilizadas)
        if (faixaContem(faixa, d.cnpj, d.modelo, d.serie, d.numero))
            return Recusa{QStringLiteral("206"), QStringLiteral("Rejeicao: numero ja inutilizado")};
    if (!contexto.configuracao.csrt.isEmpty() && !id.hashCSRT.isEmpty() && hashCsrt(contexto.configuracao.csrt, d.chave) != id.hashCSRT)
        return Recusa{QStringLiteral("461"), QStringLiteral("Rejeicao: hashCSRT difere do calculado")};
    return std::nullopt;
}

// --- replies -------------------------------------------------------------------------------------

QString infProt(const Nomes& n, const DocumentoSim& d, const QString& cStat, const QString& xMotivo,
                const QString& nProt)
{
    return grupo(s(n.prot),
                 grupo(QStringLiteral("infProt"),
                       el(QStringLiteral("tpAmb"), QString::number(d.tpAmb)) +
                           el(QStringLiteral("verAplic"), kVerAplic) + el(s(n.chave), d.chave) +
                           el(QStringLiteral("dhRecbto"), d.dhRecbto) +
                           (nProt.isEmpty() ? QString() : el(QStringLiteral("nProt"), nProt)) +
                           el(QStringLiteral("cStat"), cStat) + el(QStringLiteral("xMotivo"), motivo(xMotivo))),
                 versao(n));
}

QString protocoloDo(const Nomes& n, const DocumentoSim& d)
{
    return infProt(n, d, d.cStat, d.xMotivo, d.nProt);
}

QString respostaEnvio(const Nomes& n, int cUF, int tpAmb, const QString& cStat, const QString& xMotivo,
                      const QString& protocolo)
{
    return grupo(s(n.retEnvio),
                 el(QStringLiteral("tpAmb"), QString::number(tpAmb)) +
                     el(QStringLiteral("cUF"), QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'))) +
                     el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("cStat"), cStat) +
                     el(QStringLiteral("xMotivo"), motivo(xMotivo)) + protocolo,
                 raiz(n));
}

void autorizar(SefazSimulada& sefaz, EstadoSefaz& estado, DocumentoSim& d, const QString& cStat = {},
               const QString& xMotivo = {})
{
    const Nomes& n = nomes(d.componente);
    d.situacao = kAutorizado;
    d.cStat = cStat.isEmpty() ? QStringLiteral("100") : cStat;
    d.xMotivo = xMotivo.isEmpty() ? QStringLiteral("Autorizado o uso %1 %2")
                                        .arg(d.componente == Componente::NFe ? QStringLiteral("da") : QStringLiteral("do"),
                                             s(n.sigla))
                                  : xMotivo;
    d.dhRecbto = dataHora(sefaz, d.cUF);
    d.nProt = novoProtocolo(sefaz, estado, d.componente, 1, d.cUF);
}

void denegar(SefazSimulada& sefaz, EstadoSefaz& estado, DocumentoSim& d, const QString& cStat,
             const QString& xMotivo)
{
    d.situacao = kDenegado;
    d.cStat = cStat.isEmpty() ? QStringLiteral("110") : cStat;
    d.xMotivo = xMotivo.isEmpty() ? QStringLiteral("Uso Denegado") : xMotivo;
    d.dhRecbto = dataHora(sefaz, d.cUF);
    d.nProt = novoProtocolo(sefaz, estado, d.componente, 1, d.cUF);
}

QString tipoNome(Resultado::Tipo tipo)
{
    switch (tipo) {
    case Resultado::Denegar:
        return QStringLiteral("Denegar");
    case Resultado::Rejeitar:
        return QStringLiteral("Rejeitar");
    case Resultado::Duplicidade:
        return QStringLiteral("Duplicidade");
    case Resultado::Epec468:
        return QStringLiteral("Epec468");
    default:
        return QStringLiteral("Autorizar");
    }
}

// The outcome waiting behind "in process" (authorised when none was scripted).
void guardarFinal(DocumentoSim& d, const Resultado& resultado)
{
    const Resultado final = resultado.depois ? *resultado.depois : Resultado();
    d.finalTipo = tipoNome(final.tipo);
    d.finalCStat = final.cStat;
    d.finalXMotivo = final.xMotivo;
}

// Applies the outcome waiting behind "in process". False when the document ends rejected (the
// authority then keeps nothing), with the rejection in `recusa`.
bool concluir(SefazSimulada& sefaz, EstadoSefaz& estado, DocumentoSim& d, Recusa& recusa)
{
    if (d.finalTipo == QLatin1String("Denegar")) {
        denegar(sefaz, estado, d, d.finalCStat, d.finalXMotivo);
        return true;
    }
    if (d.finalTipo == QLatin1String("Rejeitar") || d.finalTipo == QLatin1String("Epec468")) {
        recusa = d.finalTipo == QLatin1String("Epec468")
                     ? Recusa{QStringLiteral("468"),
                              QStringLiteral("Rejeicao: NF-e com indicativo de EPEC sem EPEC compartilhado")}
                     : Recusa{d.finalCStat.isEmpty() ? QStringLiteral("999") : d.finalCStat,
                              d.finalXMotivo.isEmpty() ? QStringLiteral("Rejeicao: Erro nao catalogado")
                                                       : d.finalXMotivo};
        return false;
    }
    autorizar(sefaz, estado, d);
    return true;
}

void transporte(SefazSimulada& sefaz, const std::optional<Resultado>& roteiro)
{
    if (!roteiro)
        return;
    avancar(sefaz, *roteiro);
    switch (roteiro->tipo) {
    case Resultado::TempoEsgotado:
    case Resultado::Http500:
    case Resultado::FalhaSoap:
        throw FalhaDeRede{roteiro->tipo, roteiro->mensagem};
    case Resultado::RespostaPerdida:
        sefaz.dados().respostaPerdida = true;
        return;
    default:
        return;
    }
}

bool mesmaRaiz(const QString& cnpjDocumento, const QString& cnpjCertificado)
{
    // A CPF (eleven digits) is compared whole.
    if (cnpjDocumento.size() != 14 || cnpjCertificado.size() != 14)
        return cnpjDocumento == cnpjCertificado;
    return cnpjDocumento.left(8) == cnpjCertificado.left(8);
}

bool dataEventoValida(const QString& dhEvento, const QString& fuso)
{
    static const QRegularExpression formato(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}([+-]\\d{2}:\\d{2})?$"));
    const QRegularExpressionMatch m = formato.match(dhEvento);
    return m.hasMatch() && (!m.captured(1).isEmpty() || !fuso.trimmed().isEmpty());
}

QString idEvento(const QString& tpEvento, const QString& chave, int sequencia, Componente componente)
{
    return QStringLiteral("ID") + tpEvento + chave +
           QStringLiteral("%1").arg(sequencia, componente == Componente::CTe ? 3 : 2, 10, QLatin1Char('0'));
}

QString descricaoEvento(const QString& tpEvento)
{
    if (tpEvento == QLatin1String("110111"))
        return QStringLiteral("Cancelamento");
    if (tpEvento == QLatin1String("110112"))
        return QStringLiteral("Encerramento");
    if (tpEvento == QLatin1String("110114"))
        return QStringLiteral("Inclusao Condutor");
    return QStringLiteral("Evento");
}

QString infEventoRetorno(const Nomes& n, int tpAmb, int cUF, const QString& chave, const QString& cStat,
                         const QString& xMotivo, const QString& tpEvento, int sequencia, const QString& dhRegEvento,
                         const QString& nProt)
{
    return grupo(QStringLiteral("infEvento"),
                 el(QStringLiteral("tpAmb"), QString::number(tpAmb)) +
                     el(QStringLiteral("verAplic"), kVerAplic) +
                     el(QStringLiteral("cOrgao"), QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'))) +
                     el(QStringLiteral("cStat"), cStat) + el(QStringLiteral("xMotivo"), motivo(xMotivo)) +
                     (chaveBemFormada(chave) ? el(s(n.chave), chave) : QString()) +
                     el(QStringLiteral("tpEvento"), tpEvento) + el(QStringLiteral("xEvento"), descricaoEvento(tpEvento)) +
                     el(QStringLiteral("nSeqEvento"), QString::number(sequencia)) +
                     el(QStringLiteral("dhRegEvento"), dhRegEvento) +
                     (nProt.isEmpty() ? QString() : el(QStringLiteral("nProt"), nProt)));
}

// The reply to one event, in the kind's shape.
QString respostaEvento(const Nomes& n, Componente componente, const QString& infEvento, int tpAmb, int cUF,
                       const QString& idLote)
{
    const QString versaoEvento = QStringLiteral("versao=\"%1\"").arg(s(n.versaoEvento));
    if (componente != Componente::NFe)
        return grupo(s(n.retEvento), infEvento, versaoEvento + QStringLiteral(" xmlns=\"%1\"").arg(s(n.espacoNomes)));
    const QString retorno = grupo(s(n.retEvento), infEvento, versaoEvento);
    return grupo(QStringLiteral("retEnvEvento"),
                 el(QStringLiteral("idLote"), idLote.isEmpty() ? QStringLiteral("1") : idLote) +
                     el(QStringLiteral("tpAmb"), QString::number(tpAmb)) +
                     el(QStringLiteral("verAplic"), kVerAplic) +
                     el(QStringLiteral("cOrgao"), QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'))) +
                     el(QStringLiteral("cStat"), QStringLiteral("128")) +
                     el(QStringLiteral("xMotivo"), QStringLiteral("Lote de evento processado")) + retorno,
                 QStringLiteral("versao=\"1.00\" xmlns=\"%1\"").arg(s(n.espacoNomes)));
}

// An event as the document query lists it: the signed event received with the authority's answer.
QString procEvento(const Nomes& n, const DocumentoSim& d, const Evento& evento)
{
    const QString motivoRegistro = QStringLiteral("Evento registrado e vinculado a %1").arg(s(n.sigla));
    const QString versaoEvento = QStringLiteral("versao=\"%1\"").arg(s(n.versaoEvento));
    if (!evento.xml.isEmpty()) {
        const QString retorno = grupo(s(n.retEvento),
                                      infEventoRetorno(n, d.tpAmb, d.cUF, d.chave, QStringLiteral("135"),
                                                       motivoRegistro, evento.tpEvento, evento.nSeqEvento,
                                                       evento.dhRegEvento, evento.nProt),
                                      versaoEvento + QStringLiteral(" xmlns=\"%1\"").arg(s(n.espacoNomes)));
        if (d.componente == Componente::MDFe)
            return mdfe::procEvento(evento.xml, retorno);
        return kit::procEventoCancelamento(d.componente == Componente::CTe ? kit::TipoDocumento::CTe : kit::TipoDocumento::NFe,
                                           evento.xml, retorno);
    }
    const QString pedido = grupo(
        s(n.evento),
        grupo(QStringLiteral("infEvento"),
              el(QStringLiteral("cOrgao"), QStringLiteral("%1").arg(d.cUF, 2, 10, QLatin1Char('0'))) +
                  el(QStringLiteral("tpAmb"), QString::number(d.tpAmb)) + el(QStringLiteral("CNPJ"), d.cnpj) +
                  el(s(n.chave), d.chave) + el(QStringLiteral("dhEvento"), evento.dhEvento) +
                  el(QStringLiteral("tpEvento"), evento.tpEvento) +
                  el(QStringLiteral("nSeqEvento"), QString::number(evento.nSeqEvento)),
              QStringLiteral("Id=\"%1\"").arg(idEvento(evento.tpEvento, d.chave, evento.nSeqEvento, d.componente))),
        versaoEvento);
    return grupo(s(n.procEvento),
                 pedido + grupo(s(n.retEvento),
                                infEventoRetorno(n, d.tpAmb, d.cUF, d.chave, QStringLiteral("135"), motivoRegistro,
                                                 evento.tpEvento, evento.nSeqEvento, evento.dhRegEvento, evento.nProt),
                                versaoEvento),
                 versaoEvento);
}

// A query's reply. Only the NF-e's names the key (after its time of receipt); an MDF-e's or CT-e's
// carries it in its protocol group.
QString respostaConsulta(SefazSimulada& sefaz, const Nomes& n, int tpAmb, int cUF, const QString& cStat,
                         const QString& xMotivo, const QString& chave, const QString& resto)
{
    const bool nfe = n.modelo == 55;
    return grupo(s(n.retConsulta),
                 el(QStringLiteral("tpAmb"), QString::number(tpAmb)) +
                     el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("cStat"), cStat) +
                     el(QStringLiteral("xMotivo"), motivo(xMotivo)) +
                     el(QStringLiteral("cUF"), QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'))) +
                     (nfe ? el(QStringLiteral("dhRecbto"), dataHora(sefaz, cUF)) : QString()) +
                     (nfe && chaveBemFormada(chave) ? el(s(n.chave), chave) : QString()) + resto,
                 raiz(n));
}

// Common gate of the events: the document must be authorised, by that protocol, with a valid date.
std::optional<Recusa> verificarEvento(const Nomes& n, const DocumentoSim* d, Componente componente,
                                      const QString& tpEvento, const QString& protocolo, const QString& dhEvento,
                                      const QString& fuso)
{
    if (!d || d->componente != componente || d->situacao == kContingencia || d->situacao == kEpec)
        return Recusa{QStringLiteral("217"), QStringLiteral("Rejeicao: %1 nao consta na base de dados da SEFAZ")
                                                 .arg(s(n.sigla))};
    for (const Evento& evento : d->eventos)
        if (evento.tpEvento == tpEvento)
            return Recusa{QStringLiteral("573"), QStringLiteral("Rejeicao: Duplicidade de evento")};
    if (d->situacao == kEncerrado)
        return Recusa{QStringLiteral("609"), QStringLiteral("Rejeicao: %1 encerrado").arg(s(n.sigla))};
    if (d->situacao == kCancelado)
        return Recusa{QStringLiteral("218"), QStringLiteral("Rejeicao: %1 ja esta cancelado").arg(s(n.sigla))};
    if (d->situacao != kAutorizado)
        return Recusa{QStringLiteral("219"), QStringLiteral("Rejeicao: %1 nao esta autorizado").arg(s(n.sigla))};
    if (protocolo.trimmed() != d->nProt)
        return Recusa{QStringLiteral("222"),
                      QStringLiteral("Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado")};
    if (!dataEventoValida(dhEvento, fuso))
        return Recusa{QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML (dhEvento)")};
    return std::nullopt;
}

} // namespace interno

QString enviarSincrono(SefazSimulada& sefaz, const Contexto& contexto, const QString& xmlAssinado)
{
    const Nomes& n = nomes(contexto.componente);
    const bool mdfe = contexto.componente == Componente::MDFe;
    const QString operacao = mdfe ? QStringLiteral("EnviarMDFeSincrono") : QStringLiteral("EnviarCTSincrono");
    const QList<Identidade> documentos = identificarTodos(xmlAssinado, contexto.componente);
    Identidade id = documentos.size() == 1 ? documentos.first() : Identidade();
    if (documentos.size() != 1) {
        id.erro = QStringLiteral("%1 documentos %2 no XML").arg(documentos.size()).arg(s(n.documento));
        id.documento.xml = xmlAssinado;
    }
    const auto roteiro = sefaz.dados().proximoResultado(contexto.componente, operacao, id.documento.chave);
    transporte(sefaz, roteiro);
    // Replies speak for the service that answers: its state and environment.
    const int cUF = codigoUF(contexto.uf);
    const int tpAmb = contexto.ambiente + 1;
    // A rejection carries the document's protocol group only when its key can be named.
    const auto rejeicao = [&](const Recusa& recusa) {
        DocumentoSim d = id.documento;
        d.tpAmb = tpAmb;
        d.dhRecbto = dataHora(sefaz, cUF);
        return respostaEnvio(n, cUF, tpAmb, recusa.cStat, recusa.xMotivo,
                             chaveBemFormada(d.chave) ? infProt(n, d, recusa.cStat, recusa.xMotivo, QString())
                                                      : QString());
    };
    // The document alone is judged first (its schema was, before it was read): signature and
    // signer, key, environment, emitter, dates.
    if (!id.ok)
        return respostaEnvio(n, cUF, tpAmb, QStringLiteral("215"),
                             QStringLiteral("Rejeicao: Falha no schema XML (%1)").arg(id.erro), QString());
    if (const auto recusa = mdfe ? verificarMDFe(sefaz, contexto, id) : verificarCTe(sefaz, contexto, id))
        return rejeicao(*recusa);
    // A CT-e sent whole to the EPEC service is registered there. One issued in FS-DA, or in
    // contingency of any kind, comes to be authorised: the kit registers FS-DA (and the MDF-e's
    // off-line issue) itself, and the EPEC of a CT-e by its event.
    const bool epec = contexto.componente == Componente::CTe && contexto.modo == 4;

    QString resposta;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        DocumentoSim d = id.documento;
        d.dhRecbto = dataHora(sefaz, d.cUF);
        if (const auto recusa = verificarRegistro(contexto, id, estado)) {
            resposta = rejeicao(*recusa);
            return;
        }
        if (epec && !contexto.ignorarModo) {
            d.situacao = kEpec;
            d.cStat = QStringLiteral("124");
            d.xMotivo = QStringLiteral("Evento EPEC 124 RECEBIDO pelo Sistema de Registro de Eventos");
            d.nProt = novoProtocolo(sefaz, estado, d.componente, 2, d.cUF);
            estado.documentos.insert(d.chave, d);
            resposta = respostaEnvio(n, d.cUF, d.tpAmb, d.cStat, d.xMotivo, infProt(n, d, d.cStat, d.xMotivo, d.nProt));
            return;
        }
        Resultado resultado = roteiro.value_or(Resultado());
        if (resultado.tipo == Resultado::RespostaPerdida)
            resultado = resultado.depois ? *resultado.depois : Resultado();
        switch (resultado.tipo) {
        case Resultado::Rejeitar:
            resposta = rejeicao({resultado.cStat.isEmpty() ? QStringLiteral("215") : resultado.cStat,
                                 resultado.xMotivo.isEmpty() ? QStringLiteral("Rejeicao: Falha no schema XML")
                                                             : resultado.xMotivo});
            return;
        case Resultado::Duplicidade:
            resposta = rejeicao({QStringLiteral("204"), resultado.xMotivo.isEmpty()
                                                            ? QStringLiteral("Rejeicao: Duplicidade de %1").arg(s(n.sigla))
                                                            : resultado.xMotivo});
            return;
        case Resultado::Denegar:
            denegar(sefaz, estado, d, resultado.cStat, resultado.xMotivo);
            estado.documentos.insert(d.chave, d);
            resposta = respostaEnvio(n, d.cUF, d.tpAmb, d.cStat, d.xMotivo, protocoloDo(n, d));
            return;
        case Resultado::EmProcessamento:
            d.situacao = kEmProcessamento;
            d.consultasRestantes = resultado.consultas;
            guardarFinal(d, resultado);
            estado.documentos.insert(d.chave, d);
            resposta = respostaEnvio(n, d.cUF, d.tpAmb, QStringLiteral("105"), QStringLiteral("Lote em processamento"),
                                     QString());
            return;
        default:
            autorizar(sefaz, estado, d, resultado.tipo == Resultado::Autorizar ? resultado.cStat : QString(),
                      resultado.tipo == Resultado::Autorizar ? resultado.xMotivo : QString());
            estado.documentos.insert(d.chave, d);
            resposta = respostaEnvio(n, d.cUF, d.tpAmb, d.cStat, d.xMotivo, protocoloDo(n, d));
        }
    });
    return resposta;
}

QString enviarLote(SefazSimulada& sefaz, const Contexto& contexto, const QString& xmlAssinado)
{
    const Nomes& n = nomes(Componente::NFe);
    const auto roteiroLote = sefaz.dados().proximoResultado(Componente::NFe, QStringLiteral("EnviarNF"),
                                                             QStringLiteral("lote"));
    transporte(sefaz, roteiroLote);
    const int cUF = codigoUF(contexto.uf);
    const QString cabecalho = el(QStringLiteral("tpAmb"), QString::number(contexto.ambiente + 1)) +
                              el(QStringLiteral("verAplic"), kVerAplic);
    // The batch's schema was judged before it was read: what remains is its size.
    const QList<Identidade> notas = identificarTodos(xmlAssinado, Componente::NFe);
    bool todasLidas = !notas.isEmpty() && notas.size() <= 50;
    for (const Identidade& nota : notas)
        todasLidas = todasLidas && nota.ok;
    if (!todasLidas)
        return grupo(s(n.retEnvio),
                     cabecalho + el(QStringLiteral("cStat"), QStringLiteral("225")) +
                         el(QStringLiteral("xMotivo"), QStringLiteral("Rejeicao: Falha no Schema XML do lote de NFe")) +
                         el(QStringLiteral("cUF"), QString::number(cUF)) +
                         el(QStringLiteral("dhRecbto"), dataHora(sefaz, cUF)),
                     raiz(n));

    QString nRec;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        ReciboSim recibo;
        recibo.nRec = nRec = novoRecibo(sefaz, estado, cUF);
        recibo.consultasRestantes = -1;
        for (const Identidade& nota : notas) {
            recibo.chaves.append(nota.documento.chave);
            const auto roteiro = sefaz.dados().proximoResultado(Componente::NFe, QStringLiteral("EnviarNF"), nota.documento.chave);
            Resultado resultado = roteiro.value_or(Resultado());
            if (roteiro)
                avancar(sefaz, resultado);
            std::optional<Recusa> recusa = verificarNFe(sefaz, contexto, nota);
            if (!recusa)
                recusa = verificarRegistro(contexto, nota, estado);
            if (recusa) {
                recibo.recusas.insert(nota.documento.chave, recusa->cStat + QLatin1Char('|') + recusa->xMotivo);
                continue;
            }
            if (resultado.tipo == Resultado::OmitirDoRecibo) {
                recibo.omitir.append(nota.documento.chave);
                resultado = resultado.depois ? *resultado.depois : Resultado();
            }
            DocumentoSim d = nota.documento;
            d.recibo = recibo.nRec;
            d.dhRecbto = dataHora(sefaz, d.cUF);
            if (!contexto.ignorarModo && contexto.modo == 3) {
                d.situacao = kEpec;
                d.cStat = QStringLiteral("124");
                d.xMotivo = QStringLiteral("Evento EPEC 124 RECEBIDO pelo Sistema de Registro de Eventos");
                d.nProt = novoProtocolo(sefaz, estado, Componente::NFe, 2, d.cUF);
                estado.documentos.insert(d.chave, d);
                continue;
            }
            switch (resultado.tipo) {
            case Resultado::Rejeitar:
                recibo.recusas.insert(nota.documento.chave, (resultado.cStat.isEmpty() ? QStringLiteral("233") : resultado.cStat) +
                                                      QLatin1Char('|') +
                                                      (resultado.xMotivo.isEmpty()
                                                           ? QStringLiteral("Rejeicao: IE do destinatario nao cadastrada")
                                                           : resultado.xMotivo));
                continue;
            case Resultado::Duplicidade:
                recibo.recusas.insert(nota.documento.chave, QStringLiteral("204|Rejeicao: Duplicidade de NF-e"));
                continue;
            default:
                break;
            }
            d.situacao = kEmProcessamento;
            if (resultado.tipo == Resultado::EmProcessamento) {
                d.consultasRestantes = resultado.consultas;
                guardarFinal(d, resultado);
            } else {
                d.finalTipo = tipoNome(resultado.tipo);
                d.finalCStat = resultado.cStat;
                d.finalXMotivo = resultado.xMotivo;
            }
            estado.documentos.insert(d.chave, d);
        }
        estado.recibos.insert(recibo.nRec, recibo);
    });
    return grupo(s(n.retEnvio),
                 cabecalho + el(QStringLiteral("cStat"), QStringLiteral("103")) +
                     el(QStringLiteral("xMotivo"), QStringLiteral("Lote recebido com sucesso")) +
                     el(QStringLiteral("cUF"), QString::number(cUF)) + el(QStringLiteral("dhRecbto"), dataHora(sefaz, cUF)) +
                     grupo(QStringLiteral("infRec"), el(QStringLiteral("nRec"), nRec) + el(QStringLiteral("tMed"), QStringLiteral("1"))),
                 raiz(n));
}

QString consultarRecibo(SefazSimulada& sefaz, const Contexto& contexto, const QString& recibo)
{
    const Nomes& n = nomes(Componente::NFe);
    const auto roteiro = sefaz.dados().proximoResultado(Componente::NFe, QStringLiteral("ConsultarRecibo"), recibo);
    transporte(sefaz, roteiro);
    const int cUF = codigoUF(contexto.uf);
    const auto cabecalho = [&](const QString& cStat, const QString& xMotivo) {
        return el(QStringLiteral("tpAmb"), QString::number(contexto.ambiente + 1)) +
               el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("nRec"), recibo) +
               el(QStringLiteral("cStat"), cStat) + el(QStringLiteral("xMotivo"), xMotivo) +
               el(QStringLiteral("cUF"), QString::number(cUF)) + el(QStringLiteral("dhRecbto"), dataHora(sefaz, cUF));
    };
    QString resposta;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        auto encontrado = estado.recibos.find(recibo);
        if (encontrado == estado.recibos.end()) {
            resposta = grupo(QStringLiteral("retConsReciNFe"),
                             cabecalho(QStringLiteral("106"), QStringLiteral("Lote nao localizado")), raiz(n));
            return;
        }
        ReciboSim& r = *encontrado;
        if (r.consultasRestantes < 0)
            r.consultasRestantes = roteiro && roteiro->tipo == Resultado::EmProcessamento ? roteiro->consultas : 0;
        bool processando = r.consultasRestantes > 0;
        for (const QString& chave : r.chaves) {
            auto d = estado.documentos.find(chave);
            if (d != estado.documentos.end() && d->situacao == kEmProcessamento && d->recibo == recibo &&
                d->consultasRestantes > 0) {
                --d->consultasRestantes;
                processando = true;
            }
        }
        if (processando) {
            if (r.consultasRestantes > 0)
                --r.consultasRestantes;
            resposta = grupo(QStringLiteral("retConsReciNFe"),
                             cabecalho(QStringLiteral("105"), QStringLiteral("Lote em processamento")), raiz(n));
            return;
        }
        QString protocolos;
        for (const QString& chave : r.chaves) {
            if (r.omitir.contains(chave))
                continue;
            if (r.recusas.contains(chave)) {
                const QStringList partes = r.recusas.value(chave).split(QLatin1Char('|'));
                DocumentoSim recusado;
                recusado.chave = chave;
                recusado.tpAmb = contexto.ambiente + 1;
                recusado.dhRecbto = dataHora(sefaz, cUF);
                protocolos += infProt(n, recusado, partes.value(0), partes.value(1), QString());
                continue;
            }
            auto d = estado.documentos.find(chave);
            if (d == estado.documentos.end())
                continue;
            if (d->situacao == kEmProcessamento && d->recibo == recibo) {
                Recusa recusa;
                if (!concluir(sefaz, estado, *d, recusa)) {
                    DocumentoSim recusado = *d;
                    recusado.dhRecbto = dataHora(sefaz, cUF);
                    estado.documentos.erase(d);
                    r.recusas.insert(chave, recusa.cStat + QLatin1Char('|') + recusa.xMotivo);
                    protocolos += infProt(n, recusado, recusa.cStat, recusa.xMotivo, QString());
                    continue;
                }
            }
            protocolos += protocoloDo(n, *d);
        }
        resposta = grupo(QStringLiteral("retConsReciNFe"),
                         cabecalho(QStringLiteral("104"), QStringLiteral("Lote processado")) + protocolos, raiz(n));
    });
    return resposta;
}

QString consultarDocumento(SefazSimulada& sefaz, const Contexto& contexto, const QString& chave)
{
    const Nomes& n = nomes(contexto.componente);
    const QString operacao = contexto.componente == Componente::MDFe ? QStringLiteral("ConsultarMDFe")
                             : contexto.componente == Componente::CTe ? QStringLiteral("ConsultarCT")
                                                                      : QStringLiteral("ConsultarNF");
    const auto roteiro = sefaz.dados().proximoResultado(contexto.componente, operacao, chave.trimmed());
    transporte(sefaz, roteiro);
    const int cUF = codigoUF(contexto.uf);
    const int tpAmb = contexto.ambiente + 1;
    if (roteiro && roteiro->tipo == Resultado::Rejeitar)
        return respostaConsulta(sefaz, n, tpAmb, cUF, roteiro->cStat, roteiro->xMotivo, chave, QString());
    if (!chaveBemFormada(chave.trimmed()) || digitoChave(chave.left(43)) != chave.right(1).toInt())
        return respostaConsulta(sefaz, n, tpAmb, cUF, QStringLiteral("236"),
                                QStringLiteral("Rejeicao: Chave de Acesso com digito verificador invalido"), chave,
                                QString());

    QString resposta;
    sefaz.dados().transacao([&](EstadoSefaz& estado) {
        auto encontrado = estado.documentos.find(chave);
        const QString naoConsta = QStringLiteral("Rejeicao: %1 nao consta na base de dados da SEFAZ").arg(s(n.sigla));
        if (encontrado == estado.documentos.end() || encontrado->componente != contexto.componente ||
            encontrado->situacao == kContingencia || encontrado->situacao == kEpec) {
            resposta = respostaConsulta(sefaz, n, tpAmb, cUF, QStringLiteral("217"), naoConsta, chave, QString());
            return;
        }
        DocumentoSim& d = *encontrado;
        if (d.situacao == kEmProcessamento) {
            if (d.consultasRestantes > 0) {
                --d.consultasRestantes;
                resposta = respostaConsulta(sefaz, n, d.tpAmb, d.cUF, QStringLiteral("105"),
                                            QStringLiteral("Lote em processamento"), chave, QString());
                return;
            }
            Recusa recusa;
            if (!concluir(sefaz, estado, d, recusa)) {
                estado.documentos.erase(encontrado);
                resposta = respostaConsulta(sefaz, n, tpAmb, cUF, QStringLiteral("217"), naoConsta, chave, QString());
                return;
            }
        }
        QString eventos;
        // The MDF-e's query schema takes one element in each procEventoMDFe group: the whole
        // procEventoMDFe goes inside.
        for (const Evento& evento : d.eventos)
            eventos += contexto.componente == Componente::MDFe
                           ? grupo(s(n.procEvento), procEvento(n, d, evento), versao(n))
                           : procEvento(n, d, evento);
        QString cStat = d.cStat;
        QString xMotivo = d.xMotivo;
        if (d.situacao == kCancelado) {
            cStat = QStringLiteral("101");
            xMotivo = QStringLiteral("Cancelamento de %1 homologado").arg(s(n.sigla));
        } else if (d.situacao == kEncerrado) {
            cStat = QStringLiteral("132");
            xMotivo = QStringLiteral("Encerramento de %1 homologado").arg(s(n.sigla));
        }
        resposta = respostaConsulta(sefaz, n, d.tpAmb, d.cUF, cStat, xMotivo, chave, protocoloDo(n, d) + eventos);
    });
    return resposta;
}

QString statusServico(SefazSimulada& sefaz, const Contexto& contexto)
{
    const Nomes& n = nomes(contexto.componente);
    const auto roteiro = sefaz.dados().proximoResultado(contexto.componente, QStringLiteral("StatusServico"),
                                                         QStringLiteral("*"));
    transporte(sefaz, roteiro);
    const StatusServico status = statusDoServico(sefaz, contexto.componente, contexto.uf, contexto.servico);
    return grupo(s(n.retStatus),
                 el(QStringLiteral("tpAmb"), QString::number(contexto.ambiente + 1)) +
                     el(QStringLiteral("verAplic"), kVerAplic) +
                     el(QStringLiteral("cStat"), status.cStat) + el(QStringLiteral("xMotivo"), status.xMotivo) +
                     el(QStringLiteral("cUF"), QString::number(codigoUF(contexto.uf))) +
                     el(QStringLiteral("dhRecbto"), dataHora(sefaz, codigoUF(contexto.uf))) + el(QStringLiteral("tMed"), QStringLiteral("1")),
                 raiz(n));
}

QString respostaRecusada(SefazSimulada& sefaz, const Contexto& contexto, kit::OperacaoSefaz operacao,
                         const QString& cStat, const QString& xMotivo, const QString& mensagem)
{
    const Nomes& n = nomes(contexto.componente);
    const int cUF = codigoUF(contexto.uf);
    const int tpAmb = contexto.ambiente + 1;
    const QString cabecalho = el(QStringLiteral("tpAmb"), QString::number(tpAmb)) + el(QStringLiteral("verAplic"), kVerAplic);
    // What the reply repeats of the request, when the request says it in the form its schema asks.
    const auto doPedido = [&mensagem](const char* nome, const char* padrao) {
        const QRegularExpression campo(QStringLiteral("<%1>\\s*(%2)\\s*</%1>").arg(QLatin1String(nome), QLatin1String(padrao)));
        return campo.match(mensagem).captured(1);
    };
    const QString recebimento = el(QStringLiteral("dhRecbto"), dataHora(sefaz, cUF));
    const QString situacao = el(QStringLiteral("cStat"), cStat) + el(QStringLiteral("xMotivo"), motivo(xMotivo));
    switch (operacao) {
    case kit::OperacaoSefaz::Autorizacao:
        if (contexto.componente != Componente::NFe)
            return respostaEnvio(n, cUF, tpAmb, cStat, xMotivo, QString());
        return grupo(s(n.retEnvio), cabecalho + situacao + el(QStringLiteral("cUF"), QString::number(cUF)) + recebimento,
                     raiz(n));
    case kit::OperacaoSefaz::RetornoAutorizacao: {
        const QString nRec = doPedido("nRec", "[0-9]{15}");
        return grupo(QStringLiteral("retConsReciNFe"),
                     cabecalho + el(QStringLiteral("nRec"), nRec.isEmpty() ? QString(15, QLatin1Char('0')) : nRec) +
                         situacao + el(QStringLiteral("cUF"), QString::number(cUF)) + recebimento,
                     raiz(n));
    }
    case kit::OperacaoSefaz::Consulta:
        return respostaConsulta(sefaz, n, tpAmb, cUF, cStat, xMotivo, doPedido(n.chave, "[0-9]{44}"), QString());
    case kit::OperacaoSefaz::Status:
        return grupo(s(n.retStatus), cabecalho + situacao + el(QStringLiteral("cUF"), QString::number(cUF)) + recebimento,
                     raiz(n));
    case kit::OperacaoSefaz::Evento: {
        if (contexto.componente != Componente::NFe)
            return respostaEvento(n, contexto.componente,
                                  infEventoRetorno(n, tpAmb, cUF, QString(), cStat, xMotivo, QString(), 1,
                                                   dataHora(sefaz, cUF), QString()),
                                  tpAmb, cUF, QString());
        // The NF-e's batch is refused whole: its reply holds no event's.
        const QString idLote = doPedido("idLote", "[0-9]{1,15}");
        return grupo(QStringLiteral("retEnvEvento"),
                     el(QStringLiteral("idLote"), idLote.isEmpty() ? QStringLiteral("0") : idLote) + cabecalho +
                         el(QStringLiteral("cOrgao"), QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'))) + situacao,
                     QStringLiteral("versao=\"%1\" xmlns=\"%2\"").arg(s(n.versaoEvento), s(n.espacoNomes)));
    }
    case kit::OperacaoSefaz::Inutilizacao:
        return grupo(s(n.retInut),
                     grupo(QStringLiteral("infInut"),
                           cabecalho + situacao + el(QStringLiteral("cUF"), QString::number(cUF)) + recebimento),
                     raiz(n));
    case kit::OperacaoSefaz::NaoEncerrados:
        return grupo(QStringLiteral("retConsMDFeNaoEnc"),
                     cabecalho + situacao + el(QStringLiteral("cUF"), QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'))),
                     raiz(n));
    }
    return {};
}

EstadoDocumento estadoDocumento(SefazSimulada& sefaz, const QString& chave)
{
    EstadoDocumento resultado;
    sefaz.dados().leitura([&](const EstadoSefaz& estado) {
        const auto d = estado.documentos.constFind(chave);
        if (d == estado.documentos.constEnd())
            return;
        resultado.existe = true;
        resultado.componente = d->componente;
        resultado.situacao = d->situacao;
        resultado.cStat = d->cStat;
        resultado.xMotivo = d->xMotivo;
        resultado.nProt = d->nProt;
        resultado.dhRecbto = d->dhRecbto;
        resultado.recibo = d->recibo;
        resultado.eventos = d->eventos;
        resultado.xml = d->xml;
    });
    return resultado;
}

} // namespace standin::sefaz
