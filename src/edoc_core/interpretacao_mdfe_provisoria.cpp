#include "edoc_core/interpretacao_mdfe_provisoria.h"

#include "edoc_core/leitura_retorno.h"
#include "platform/core/error.h"

#include <QHash>

namespace edoc::provisorio {

namespace {

const QString kProblemaDocumento =
    QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \n");
const QString kProblemaNFe = QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \n");

QString descricaoSituacao(const QString& letra)
{
    static const QHash<QString, QString> descricoes{
        {QStringLiteral("D"), QStringLiteral("Digitação")},  {QStringLiteral("P"), QStringLiteral("Processamento")},
        {QStringLiteral("A"), QStringLiteral("Autorizada")}, {QStringLiteral("G"), QStringLiteral("Denegada")},
        {QStringLiteral("C"), QStringLiteral("Cancelada")},  {QStringLiteral("E"), QStringLiteral("Encerrada")},
    };
    return descricoes.value(letra);
}

TRetornoManager completarRetornoManager(const TRetornoManager& retorno, double id)
{
    TRetornoManager resultado;
    resultado.id_documento = id;
    resultado.chaveAcesso = retorno.chaveAcesso;
    resultado.digitoChaveAcesso = retorno.chaveAcesso.right(1);
    resultado.numero_documento = retorno.chaveAcesso.mid(25, 9);
    resultado.serie_documento = retorno.chaveAcesso.mid(22, 3);
    resultado.formaEmissao = retorno.chaveAcesso.mid(34, 1);
    resultado.modeloDocumento = retorno.chaveAcesso.mid(20, 2);
    resultado.codigoRetorno = retorno.situacao;
    resultado.descricaoRetorno = retorno.descricaoSituacao;
    resultado.dataAutorizacao = retorno.dataAutorizacao;
    resultado.dataCancelamento = retorno.dataCancelamento;
    resultado.dataEncerramento = retorno.dataEncerramento;
    resultado.protocolo = retorno.protocolo;
    resultado.protocoloCancelamento = retorno.protocoloCancelamento;
    resultado.protocoloEncerramento = retorno.protocoloEncerramento;
    resultado.XML = retorno.XML;
    resultado.xmlDestinatario = retorno.XML.join(QStringLiteral("\r\n"));
    bool numero = false;
    const int cStat = retorno.situacao.trimmed().toInt(&numero);
    if (!numero)
        throw platform::Error(kProblemaDocumento + QStringLiteral("'%1' não é um código de retorno válido.")
                                                       .arg(retorno.situacao));
    resultado.situacao = retornaSituacaoPorCStat(cStat);
    resultado.descricaoSituacao = descricaoSituacao(resultado.situacao);
    return resultado;
}

} // namespace

void validaException(const QString& retorno, const QString& delimitador)
{
    if (!retorno.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive))
        return;
    if (delimitador.isEmpty() || !retorno.contains(delimitador))
        throw platform::Error(QLatin1Char(' ') + retorno);
    const QString resto = retorno.section(delimitador, 1);
    const QString primeira = resto.section(delimitador, 0, 0);
    const QString segunda = resto.contains(delimitador) ? resto.section(delimitador, 1) : QString();
    throw platform::Error(primeira + QLatin1Char(' ') + segunda);
}

TRetornoManager interpretarRetornoManager(int id, const TRetornoManager& retorno, const QString& modo)
{
    try {
        const bool contingencia = modo == QLatin1String("CONTINGENCIA") &&
                                  retorno.descricaoSituacao.toUpper().contains(QLatin1String("REGISTRADA"));
        TRetornoManager resultado = completarRetornoManager(retorno, id);
        if (contingencia) {
            resultado.codigoRetorno = QStringLiteral("999");
            resultado.situacao = QStringLiteral("P");
            resultado.descricaoSituacao = QStringLiteral("Processamento");
            resultado.descricaoRetorno = QStringLiteral("MDFe emitido em Contingência");
            resultado.descricaoFormaEmissao = modo;
        }
        return resultado;
    } catch (const std::exception& e) {
        throw platform::Error(kProblemaNFe + platform::messageOf(e));
    }
}

} // namespace edoc::provisorio
