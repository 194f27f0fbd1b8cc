#include "platform/kit/mensagens_sefaz.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/layout_xml.h"

#include <QRegularExpression>

namespace kit {

namespace {

QString el(const QString& nome, const QString& valor)
{
    return QLatin1Char('<') + nome + QLatin1Char('>') + valor.toHtmlEscaped() + QStringLiteral("</") + nome +
           QLatin1Char('>');
}

QString raiz(const QString& nome, const QString& versao, const QString& espacoNomes, const QString& conteudo)
{
    return QStringLiteral("<%1 versao=\"%2\" xmlns=\"%3\">%4</%1>").arg(nome, versao, espacoNomes, conteudo);
}

QString dois(int valor)
{
    return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0'));
}

} // namespace

QString mensagemConsulta(TipoDocumento tipo, int tpAmb, const QString& chave)
{
    const QString corpo = el(QStringLiteral("tpAmb"), QString::number(tpAmb)) + el(QStringLiteral("xServ"), QStringLiteral("CONSULTAR"));
    switch (tipo) {
    case TipoDocumento::MDFe:
        return raiz(QStringLiteral("consSitMDFe"), QStringLiteral("3.00"), kNamespaceMDFe,
                    corpo + el(QStringLiteral("chMDFe"), chave));
    case TipoDocumento::CTe:
        return raiz(QStringLiteral("consSitCTe"), QStringLiteral("4.00"), kNamespaceCTe,
                    corpo + el(QStringLiteral("chCTe"), chave));
    case TipoDocumento::NFe:
        break;
    }
    return raiz(QStringLiteral("consSitNFe"), QStringLiteral("4.00"), kNamespaceNFe, corpo + el(QStringLiteral("chNFe"), chave));
}

QString mensagemStatus(TipoDocumento tipo, int tpAmb, int cUF)
{
    const QString ambiente = el(QStringLiteral("tpAmb"), QString::number(tpAmb));
    const QString servico = el(QStringLiteral("xServ"), QStringLiteral("STATUS"));
    switch (tipo) {
    case TipoDocumento::MDFe:
        return raiz(QStringLiteral("consStatServMDFe"), QStringLiteral("3.00"), kNamespaceMDFe, ambiente + servico);
    case TipoDocumento::CTe:
        return raiz(QStringLiteral("consStatServCTe"), QStringLiteral("4.00"), kNamespaceCTe,
                    ambiente + el(QStringLiteral("cUF"), dois(cUF)) + servico);
    case TipoDocumento::NFe:
        break;
    }
    return raiz(QStringLiteral("consStatServ"), QStringLiteral("4.00"), kNamespaceNFe,
                ambiente + el(QStringLiteral("cUF"), dois(cUF)) + servico);
}

QString mensagemRecibo(int tpAmb, const QString& nRec)
{
    return raiz(QStringLiteral("consReciNFe"), QStringLiteral("4.00"), kNamespaceNFe,
                el(QStringLiteral("tpAmb"), QString::number(tpAmb)) + el(QStringLiteral("nRec"), nRec));
}

QString mensagemNaoEncerrados(int tpAmb, const QString& cnpj)
{
    const QString digitos = somenteDigitos(cnpj);
    return raiz(QStringLiteral("consMDFeNaoEnc"), QStringLiteral("3.00"), kNamespaceMDFe,
                el(QStringLiteral("tpAmb"), QString::number(tpAmb)) +
                    el(QStringLiteral("xServ"), QStringLiteral("CONSULTAR NÃO ENCERRADOS")) +
                    el(digitos.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), digitos));
}

QString mensagemLoteNFe(const QString& idLote, const QString& notasAssinadas)
{
    QString notas;
    static const QRegularExpression nota(QStringLiteral("<NFe[\\s>].*?</NFe>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = nota.globalMatch(notasAssinadas); it.hasNext();)
        notas += it.next().captured(0);
    return raiz(QStringLiteral("enviNFe"), QStringLiteral("4.00"), kNamespaceNFe,
                el(QStringLiteral("idLote"), idLote.trimmed().isEmpty() ? QStringLiteral("1") : idLote.trimmed()) +
                    el(QStringLiteral("indSinc"), QStringLiteral("0")) + notas);
}

QString mensagemCancelamento(const PedidoCancelamento& pedido)
{
    const bool cte = pedido.tipo == TipoDocumento::CTe;
    const QString digitos = somenteDigitos(pedido.cnpj);
    const QString id = QStringLiteral("ID110111") + pedido.chave +
                       QStringLiteral("%1").arg(pedido.nSeqEvento, cte ? 3 : 2, 10, QLatin1Char('0'));
    const QString detalhe = el(QStringLiteral("descEvento"), QStringLiteral("Cancelamento")) +
                            el(QStringLiteral("nProt"), pedido.nProt) + el(QStringLiteral("xJust"), pedido.xJust);
    const QString info =
        el(QStringLiteral("cOrgao"), pedido.chave.left(2)) + el(QStringLiteral("tpAmb"), QString::number(pedido.tpAmb)) +
        el(digitos.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), digitos) +
        el(cte ? QStringLiteral("chCTe") : QStringLiteral("chNFe"), pedido.chave) +
        el(QStringLiteral("dhEvento"), pedido.dhEvento) + el(QStringLiteral("tpEvento"), QStringLiteral("110111")) +
        el(QStringLiteral("nSeqEvento"), QString::number(pedido.nSeqEvento)) +
        (cte ? QStringLiteral("<detEvento versaoEvento=\"4.00\"><evCancCTe>%1</evCancCTe></detEvento>").arg(detalhe)
             : el(QStringLiteral("verEvento"), QStringLiteral("1.00")) +
                   QStringLiteral("<detEvento versao=\"1.00\">%1</detEvento>").arg(detalhe));
    return raiz(cte ? QStringLiteral("eventoCTe") : QStringLiteral("evento"), cte ? QStringLiteral("4.00") : QStringLiteral("1.00"),
                cte ? kNamespaceCTe : kNamespaceNFe, QStringLiteral("<infEvento Id=\"%1\">%2</infEvento>").arg(id, info));
}

QString mensagemLoteEventoNFe(const QString& idLote, const QString& eventoAssinado)
{
    return raiz(QStringLiteral("envEvento"), QStringLiteral("1.00"), kNamespaceNFe,
                el(QStringLiteral("idLote"), idLote.trimmed().isEmpty() ? QStringLiteral("1") : idLote.trimmed()) +
                    semDeclaracao(eventoAssinado));
}

QString arquivoCancelamento(TipoDocumento tipo, const QString& chave, int nSeqEvento)
{
    if (tipo == TipoDocumento::NFe)
        return chave + QStringLiteral("-caneve.xml");
    return QStringLiteral("110111") + chave + dois(nSeqEvento) + QStringLiteral("-procEventoCTe.xml");
}

QString procEventoCancelamento(TipoDocumento tipo, const QString& eventoAssinado, const QString& retEvento)
{
    const bool cte = tipo == TipoDocumento::CTe;
    return raiz(cte ? QStringLiteral("procEventoCTe") : QStringLiteral("procEventoNFe"),
                cte ? QStringLiteral("4.00") : QStringLiteral("1.00"), cte ? kNamespaceCTe : kNamespaceNFe,
                semDeclaracao(eventoAssinado) + semDeclaracao(retEvento));
}

QString mensagemInutilizacaoNFe(int tpAmb, int cUF, const QString& ano, const QString& cnpj, const QString& modelo,
                                const QString& serie, const QString& inicio, const QString& fim,
                                const QString& justificativa)
{
    const QString digitos = somenteDigitos(cnpj);
    const QString id = QStringLiteral("ID") + dois(cUF) + ano.trimmed().right(2) + digitos.rightJustified(14, QLatin1Char('0')) +
                       modelo.trimmed() + QStringLiteral("%1").arg(serie.trimmed().toInt(), 3, 10, QLatin1Char('0')) +
                       QStringLiteral("%1").arg(inicio.trimmed().toInt(), 9, 10, QLatin1Char('0')) +
                       QStringLiteral("%1").arg(fim.trimmed().toInt(), 9, 10, QLatin1Char('0'));
    const QString info =
        el(QStringLiteral("tpAmb"), QString::number(tpAmb)) + el(QStringLiteral("xServ"), QStringLiteral("INUTILIZAR")) +
        el(QStringLiteral("cUF"), dois(cUF)) + el(QStringLiteral("ano"), ano.trimmed()) +
        el(QStringLiteral("CNPJ"), digitos) + el(QStringLiteral("mod"), modelo.trimmed()) +
        el(QStringLiteral("serie"), serie.trimmed()) + el(QStringLiteral("nNFIni"), inicio.trimmed()) +
        el(QStringLiteral("nNFFin"), fim.trimmed()) + el(QStringLiteral("xJust"), justificativa.simplified());
    return raiz(QStringLiteral("inutNFe"), QStringLiteral("4.00"), kNamespaceNFe,
                QStringLiteral("<infInut Id=\"%1\">%2</infInut>").arg(id, info));
}

} // namespace kit
