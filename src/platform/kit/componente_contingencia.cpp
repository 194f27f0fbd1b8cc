#include "platform/kit/componente_base.h"

#include "platform/kit/erro_kit.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/mensagens_sefaz.h"
#include "platform/kit/trechos_xml.h"
#include "platform/kit/validacao_esquema.h"

#include <QDateTime>

namespace kit {

namespace {

QString prefixoIdDoTipo(TipoDocumento tipo)
{
    return tipo == TipoDocumento::CTe ? QStringLiteral("CTe") : QStringLiteral("NFe");
}

QString siglaDoTipo(TipoDocumento tipo)
{
    return tipo == TipoDocumento::CTe ? QStringLiteral("CT-e") : QStringLiteral("NF-e");
}

// The EPEC is registered when the document enters contingency: its dhCont (its issue, when it has
// none), never later than the clock.
QString momentoEpec(const QString& documento, int cUF)
{
    QString momento = textoDoElemento(documento, QStringLiteral("dhCont"));
    if (momento.isEmpty())
        momento = textoDoElemento(documento, QStringLiteral("dhEmi"));
    const QDateTime quando = QDateTime::fromString(momento, Qt::ISODate);
    if (!quando.isValid() || quando > QDateTime::currentDateTimeUtc())
        return agoraNoEstado(cUF);
    return momento;
}

} // namespace

ProtocoloLocal ComponenteBase::registrarFsda(const QString& documento) const
{
    ProtocoloLocal protocolo;
    protocolo.chave = chaveDoId(documento, prefixoIdDoTipo(tipo()));
    arquivos().guardarAssinados(documento);
    arquivos().gravarContingencia(protocolo.chave, documento);
    protocolo.cStat = QStringLiteral("999");
    protocolo.xMotivo = QStringLiteral("%1 REGISTRADA em contingencia FS-DA (999)").arg(siglaDoTipo(tipo()));
    protocolo.dhRecbto = agoraNoEstado(codigoUF(UF()));
    return protocolo;
}

DadosEpec ComponenteBase::exigirDadosEpec(const QString& documento) const
{
    const DadosEpec dados = tipo() == TipoDocumento::CTe ? dadosEpecCTe(documento) : dadosEpecNFe(documento);
    if (!dados.erro.isEmpty())
        throw ErroKit(QStringLiteral("EPEC do %1 %2: %3").arg(siglaDoTipo(tipo()), dados.chave, dados.erro));
    return dados;
}

ProtocoloLocal ComponenteBase::registrarEpec(const QString& documento, QString& excecao)
{
    const bool cte = tipo() == TipoDocumento::CTe;
    const DadosEpec dados = exigirDadosEpec(documento);
    const QString dhEvento = momentoEpec(documento, codigoUF(UF()));
    const QString evento = assinar(cte ? mensagemEpecCTe(dados, tpAmb(), dhEvento) : mensagemEpecNFe(dados, tpAmb(), dhEvento),
                                   QStringLiteral("infEvento"));
    // Nothing leaves that the authority would refuse by its schemas: the event, and the CT-e's
    // own group apart (typed `xs:any` in the event's schema).
    const QString mensagem = cte ? evento : mensagemLoteEventoNFe(QStringLiteral("1"), evento);
    exigirEsquema(mensagem, cte ? esquema::kEventoCTe : esquema::kEnvEpecNFe);
    if (cte) {
        const QList<FalhaEsquema> grupo = validarParte(evento, QStringLiteral("evEPECCTe"), esquema::kEvEpecCTe);
        if (!grupo.isEmpty())
            throw ErroKit(descreverFalhas(grupo));
    }
    const QString resposta = chamarSefaz(OperacaoSefaz::Evento, mensagem);
    ProtocoloLocal protocolo;
    protocolo.chave = dados.chave;
    if (resposta.startsWith(QLatin1String("EXCEPTION"))) {
        excecao = resposta;
        return protocolo;
    }
    const RespostaEpec lida = lerRespostaEpec(resposta);
    if (!lida.registrado) {
        protocolo.cStat = lida.cStat;
        protocolo.xMotivo = lida.xMotivo;
        protocolo.dhRecbto = lida.dhRegEvento.isEmpty() ? agoraNoEstado(codigoUF(UF())) : lida.dhRegEvento;
        return protocolo;
    }
    // The document travels with its DANFE (DACTE) now, and goes to the authority later as it is.
    arquivos().guardarAssinados(documento);
    arquivos().gravarContingencia(dados.chave, documento);
    const QString retorno = trechosDoElemento(resposta, cte ? QStringLiteral("retEventoCTe") : QStringLiteral("retEvento")).value(0);
    arquivos().gravarEvento((cte ? QStringLiteral("110113%1001-procEventoCTe.xml") : QStringLiteral("110140%101-procEventoNFe.xml"))
                                .arg(dados.chave),
                            procEventoCancelamento(tipo(), evento, retorno.isEmpty() ? resposta : retorno));
    protocolo.cStat = QStringLiteral("124");
    protocolo.xMotivo = kMotivoEpecRecebido;
    protocolo.nProt = lida.nProt;
    protocolo.dhRecbto = lida.dhRegEvento;
    return protocolo;
}

ProtocoloLocal ComponenteBase::recusarModo(const QString& chave) const
{
    ProtocoloLocal protocolo;
    protocolo.chave = chave;
    protocolo.cStat = QStringLiteral("570");
    protocolo.xMotivo = QStringLiteral("Rejeicao: tpEmis incompativel com o modo de operacao do componente");
    protocolo.dhRecbto = agoraNoEstado(codigoUF(UF()));
    return protocolo;
}

} // namespace kit
