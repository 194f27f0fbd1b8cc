#include "platform/kit/mdfe_xml.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/certificado.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/layout_xml.h"
#include "platform/kit/trechos_xml.h"

#include <QDomDocument>

namespace kit::mdfe {

namespace {

QString elemento(const QString& nome, const QString& valor)
{
    if (valor.isEmpty())
        return {};
    return QLatin1Char('<') + nome + QLatin1Char('>') + valor.toHtmlEscaped() + QStringLiteral("</") + nome +
           QLatin1Char('>');
}

QString grupo(const QString& nome, const QString& conteudo, const QString& atributos = {})
{
    return QLatin1Char('<') + nome + (atributos.isEmpty() ? QString() : QLatin1Char(' ') + atributos) +
           QLatin1Char('>') + conteudo + QStringLiteral("</") + nome + QLatin1Char('>');
}

QDomElement lerInfo(QDomDocument& documento, const QString& xml, const QString& nome)
{
    if (!documento.setContent(semDeclaracao(xml)) || !documento.doctype().name().isEmpty())
        return {};
    return documento.documentElement().firstChildElement(nome);
}

} // namespace

int digitoChave(const QString& chave43)
{
    return kit::digitoChave(chave43);
}

QString textoQrCode(const QString& chave, int tpAmb, const QByteArray& assinaturaContingencia)
{
    QString texto = kUrlConsulta + QStringLiteral("?chMDFe=") + chave + QStringLiteral("&tpAmb=") + QString::number(tpAmb);
    if (!assinaturaContingencia.isEmpty())
        texto += QStringLiteral("&sign=") + QString::fromLatin1(assinaturaContingencia.toBase64());
    return texto;
}

QString incluirQrCode(const QString& mdfeAssinado, const QString& caminhoPfx, const QString& senha)
{
    // Read from the text as the kit signed it (its schema check follows): a parse into a tree cost
    // more than the signature for three values.
    QString texto = semDeclaracao(mdfeAssinado);
    const qsizetype inicioInfo = texto.indexOf(QStringLiteral("<infMDFe"));
    const QString chave = inicioInfo < 0 ? QString() : chaveDoId(QStringView(texto).mid(inicioInfo), QStringLiteral("MDFe"));
    if (chave.isEmpty() || texto.contains(QStringLiteral("<!DOCTYPE"), Qt::CaseInsensitive))
        throw ErroKit(QStringLiteral("XML inválido: grupo infMDFe ausente"));
    const int tpAmb = textoDoElemento(texto, QStringLiteral("tpAmb")).toInt();
    const bool contingencia = textoDoElemento(texto, QStringLiteral("tpEmis")) == QLatin1String("2");
    const QByteArray assinatura = contingencia ? assinarRsaSha1(chave.toLatin1(), caminhoPfx, senha) : QByteArray();
    // Inserted into the text itself: the signed part stays byte for byte as it was signed.
    const qsizetype anterior = texto.indexOf(QStringLiteral("<infMDFeSupl"));
    if (anterior >= 0) {
        const QString fim = QStringLiteral("</infMDFeSupl>");
        texto.remove(anterior, texto.indexOf(fim, anterior) + fim.size() - anterior);
    }
    const QString fimInfo = QStringLiteral("</infMDFe>");
    const qsizetype posicao = texto.indexOf(fimInfo);
    if (posicao < 0)
        throw ErroKit(QStringLiteral("XML inválido: grupo infMDFe ausente"));
    texto.insert(posicao + fimInfo.size(),
                 grupo(QStringLiteral("infMDFeSupl"),
                       elemento(QStringLiteral("qrCodMDFe"), textoQrCode(chave, tpAmb, assinatura))));
    return texto;
}

QList<FalhaEsquema> validarMDFe(const QString& xml, bool assinado)
{
    QList<FalhaEsquema> falhas;
    for (const FalhaEsquema& falha : validarEsquema(xml, esquema::kMDFe))
        if (assinado || falha.elemento != QLatin1String("MDFe") || !falha.motivo.contains(QLatin1String("Signature")))
            falhas.append(falha);
    if (!falhas.isEmpty())
        return falhas;
    return validarParte(xml, QStringLiteral("rodo"), esquema::kModalRodoviario);
}

QString idEvento(const QString& tpEvento, const QString& chave, int nSeqEvento)
{
    return QStringLiteral("ID") + tpEvento + chave + QStringLiteral("%1").arg(nSeqEvento, 2, 10, QLatin1Char('0'));
}

namespace {

// What the layout names for each event the module registers.
struct TipoEvento
{
    const QString& tpEvento;
    QString descricao;
    QString grupo;
    const QString& esquema;
};

const TipoEvento* tipoEvento(const QString& tpEvento)
{
    static const TipoEvento tipos[] = {
        {kCancelamento, QStringLiteral("Cancelamento"), QStringLiteral("evCancMDFe"), esquema::kEvCancMDFe},
        {kEncerramento, QStringLiteral("Encerramento"), QStringLiteral("evEncMDFe"), esquema::kEvEncMDFe},
        {kInclusaoCondutor, QStringLiteral("Inclusao Condutor"), QStringLiteral("evIncCondutorMDFe"),
         esquema::kEvIncCondutorMDFe},
    };
    for (const TipoEvento& tipo : tipos)
        if (tipo.tpEvento == tpEvento)
            return &tipo;
    return nullptr;
}

} // namespace

QString descricaoEvento(const QString& tpEvento)
{
    const TipoEvento* tipo = tipoEvento(tpEvento);
    return tipo ? tipo->descricao : QString();
}

QString grupoEvento(const QString& tpEvento)
{
    const TipoEvento* tipo = tipoEvento(tpEvento);
    return tipo ? tipo->grupo : QString();
}

QString esquemaEvento(const QString& tpEvento)
{
    const TipoEvento* tipo = tipoEvento(tpEvento);
    return tipo ? tipo->esquema : QString();
}

QString montarEvento(const PedidoEvento& p)
{
    const QString nomeGrupo = grupoEvento(p.tpEvento);
    if (nomeGrupo.isEmpty())
        throw ErroKit(QStringLiteral("Evento de MDF-e desconhecido: %1").arg(p.tpEvento));
    QString detalhe = elemento(QStringLiteral("descEvento"), descricaoEvento(p.tpEvento));
    if (p.tpEvento == kCancelamento) {
        detalhe += elemento(QStringLiteral("nProt"), p.nProt) + elemento(QStringLiteral("xJust"), p.xJust);
    } else if (p.tpEvento == kEncerramento) {
        detalhe += elemento(QStringLiteral("nProt"), p.nProt) + elemento(QStringLiteral("dtEnc"), p.dtEnc) +
                   elemento(QStringLiteral("cUF"), p.cUF) + elemento(QStringLiteral("cMun"), p.cMun);
    } else {
        detalhe += grupo(QStringLiteral("condutor"),
                         elemento(QStringLiteral("xNome"), p.xNome) + elemento(QStringLiteral("CPF"), p.cpf));
    }
    const QString emitente = p.cnpj.size() == 11 ? elemento(QStringLiteral("CPF"), p.cnpj)
                                                 : elemento(QStringLiteral("CNPJ"), p.cnpj);
    const QString info =
        grupo(QStringLiteral("infEvento"),
              elemento(QStringLiteral("cOrgao"), p.chave.left(2)) +
                  elemento(QStringLiteral("tpAmb"), QString::number(p.tpAmb)) + emitente +
                  elemento(QStringLiteral("chMDFe"), p.chave) + elemento(QStringLiteral("dhEvento"), p.dhEvento) +
                  elemento(QStringLiteral("tpEvento"), p.tpEvento) +
                  elemento(QStringLiteral("nSeqEvento"), QString::number(p.nSeqEvento)) +
                  grupo(QStringLiteral("detEvento"), grupo(nomeGrupo, detalhe),
                        QStringLiteral("versaoEvento=\"3.00\"")),
              QStringLiteral("Id=\"%1\"").arg(idEvento(p.tpEvento, p.chave, p.nSeqEvento)));
    return grupo(QStringLiteral("eventoMDFe"), info,
                 QStringLiteral("xmlns=\"%1\" versao=\"3.00\"").arg(kNamespaceMDFe));
}

QList<FalhaEsquema> validarEvento(const QString& xml)
{
    const QList<FalhaEsquema> falhas = validarEsquema(xml, esquema::kEventoMDFe);
    if (!falhas.isEmpty())
        return falhas;
    QDomDocument documento;
    const QString tpEvento =
        lerInfo(documento, xml, QStringLiteral("infEvento")).firstChildElement(QStringLiteral("tpEvento")).text();
    const QString nomeGrupo = grupoEvento(tpEvento);
    if (nomeGrupo.isEmpty())
        return {{QStringLiteral("eventoMDFe/infEvento/tpEvento"),
                 QStringLiteral("tipo de evento \"%1\" não previsto").arg(tpEvento), 0}};
    return validarParte(xml, nomeGrupo, esquemaEvento(tpEvento));
}

QString procEvento(const QString& eventoAssinado, const QString& retEvento)
{
    return grupo(QStringLiteral("procEventoMDFe"), semDeclaracao(eventoAssinado) + semDeclaracao(retEvento),
                 QStringLiteral("xmlns=\"%1\" versao=\"3.00\"").arg(kNamespaceMDFe));
}

QString arquivoProcEvento(const QString& tpEvento, const QString& chave, int nSeqEvento)
{
    return idEvento(tpEvento, chave, nSeqEvento).mid(2) + QStringLiteral("-procEventoMDFe.xml");
}

} // namespace kit::mdfe
