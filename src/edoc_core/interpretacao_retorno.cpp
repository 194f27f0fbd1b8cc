#include "edoc_core/interpretacao_retorno.h"

#include "edoc_core/leitura_retorno.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

const QString kProblemaDocumento =
    QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! ");
const QString kProblemaNFe = QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! ");
const QString kAguardeEpec = QStringLiteral("Por Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional "
                                            "e Realize a Trasmissão da NFe Novamente.");

int cStatComoInteiro(const QString& cStat)
{
    bool ok = false;
    const int valor = cStat.trimmed().toInt(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("\"%1\" não é um valor inteiro válido.").arg(cStat));
    return valor;
}

[[noreturn]] void relancar(const QString& prefixo, const std::exception& e)
{
    throw platform::Error(prefixo + QLatin1Char('\n') + platform::messageOf(e));
}

} // namespace

bool contingenciaConfirmada(const QString& modo, const QString& texto)
{
    const QString m = modo.toUpper();
    const QString t = texto.toUpper();
    const auto tem = [&t](const char* parte) { return t.contains(QLatin1String(parte)); };
    if (m == QLatin1String("FS-DA"))
        return tem("REGISTRADA") && tem("999");
    if (m == QLatin1String("CONTINGENCIA"))
        return tem("REGISTRADA");
    if (m == QLatin1String("DPEC"))
        return tem("DPEC") && tem("124") && tem("RECEBIDO");
    if (m == QLatin1String("EPEC"))
        return tem("EPEC") && tem("124") && (tem("RECEBIDO") || tem("ENVIAD"));
    return false;
}

void marcarContingencia(TRetornoManager& resultado, const QString& modo, bool confirmada, const QString& quebra)
{
    if (resultado.EPEC && resultado.codigoRetorno == QLatin1String("468"))
        resultado.descricaoRetorno += quebra + kAguardeEpec;
    if (!confirmada)
        return;
    const QString m = modo.toUpper();
    const bool offline = m == QLatin1String("FS-DA") || m == QLatin1String("CONTINGENCIA");
    resultado.codigoRetorno = offline ? QStringLiteral("999") : QStringLiteral("124");
    resultado.situacao = QStringLiteral("P");
    resultado.descricaoSituacao = QStringLiteral("Processamento");
    // The line names the kind the key is of: a CT-e (model 57) is not a note.
    const bool conhecimento = resultado.chaveAcesso.mid(20, 2) == QLatin1String("57");
    resultado.descricaoRetorno = m == QLatin1String("CONTINGENCIA") ? QStringLiteral("MDFe emitido em Contingência")
                                 : conhecimento ? QStringLiteral("CTe emitido em Contingência ") + modo
                                                : QStringLiteral("NFe emitida em Contingência ") + modo;
    resultado.descricaoFormaEmissao = modo;
}

QString descricaoSituacaoNFe(const QString& situacao)
{
    db::Query query;
    query.setSqlText(
        QStringLiteral("SELECT SUBSTR(MERVA_NFE.DESCRICAO_SITUACAO(:SITUACAO), 1, 100) DESCRICAO FROM DUAL"));
    query.paramByName(QStringLiteral("SITUACAO")).setAsString(situacao);
    query.open();
    return query.isEmpty() ? QString() : query.fields(0).asString();
}

void completarRetornoManager(const TRetornoManager& retorno, TRetornoManager& resultado, double id,
                             const DescricaoSituacao& descricao)
{
    resultado = TRetornoManager();
    try {
        resultado.id_documento = id;
        const QString chave = retorno.chaveAcesso;
        resultado.chaveAcesso = chave;
        resultado.digitoChaveAcesso = chave.right(1);
        resultado.numero_documento = chave.mid(25, 9);
        resultado.serie_documento = chave.mid(22, 3);
        resultado.formaEmissao = chave.mid(34, 1);
        resultado.modeloDocumento = chave.mid(20, 2);
        resultado.EPEC = resultado.modeloDocumento == QLatin1String("55") &&
                         (retorno.descricaoSituacao.contains(QLatin1String(" EPEC ")) ||
                          resultado.formaEmissao == QLatin1String("4"));
        resultado.codigoRetorno = retorno.situacao;
        resultado.descricaoRetorno = retorno.descricaoSituacao;
        resultado.dataAutorizacao = retorno.dataAutorizacao;
        resultado.dataCancelamento = retorno.dataCancelamento;
        resultado.dataEncerramento = retorno.dataEncerramento;
        resultado.protocolo = retorno.protocolo;
        resultado.protocoloCancelamento = retorno.protocoloCancelamento;
        resultado.protocoloEncerramento = retorno.protocoloEncerramento;
        resultado.situacao = retornaSituacaoPorCStat(cStatComoInteiro(retorno.situacao));
        resultado.xmlDestinatario = retorno.XML.join(QLatin1Char('\n'));
        if (!resultado.situacao.isEmpty())
            resultado.descricaoSituacao = descricao(resultado.situacao);
    } catch (const std::exception& e) {
        relancar(kProblemaDocumento, e);
    }
}

void interpretarRetornoManager(int id, const TRetornoManager& retorno, TRetornoManager& resultado,
                               const QString& modo, const DescricaoSituacao& descricao)
{
    resultado = TRetornoManager();
    TRetornoManager completo;
    const auto transferir = [&] {
        resultado.protocolo = completo.protocolo;
        resultado.chaveAcesso = completo.chaveAcesso;
        resultado.digitoChaveAcesso = completo.digitoChaveAcesso;
        resultado.codigoRetorno = completo.codigoRetorno;
        resultado.descricaoRetorno = completo.descricaoRetorno;
        resultado.situacao = completo.situacao;
        resultado.descricaoSituacao = completo.descricaoSituacao;
        resultado.eMailEnviado = completo.eMailEnviado;
        resultado.destinatariosEmail = completo.destinatariosEmail;
        resultado.descricaoFormaEmissao = completo.descricaoFormaEmissao;
        resultado.dataCancelamento = completo.dataCancelamento;
        resultado.dataAutorizacao = completo.dataAutorizacao;
        resultado.serie_documento = completo.serie_documento;
        resultado.numero_documento = completo.numero_documento;
        resultado.xmlDestinatario = completo.xmlDestinatario;
        resultado.EPEC = completo.EPEC;
        resultado.id_documento = id;
    };
    try {
        const bool confirmada = contingenciaConfirmada(modo, retorno.descricaoSituacao);
        try {
            completarRetornoManager(retorno, completo, id, descricao);
        } catch (...) {
            transferir();
            throw;
        }
        transferir();
        marcarContingencia(resultado, modo, confirmada, QStringLiteral("\n"));
    } catch (const std::exception& e) {
        relancar(kProblemaNFe, e);
    }
}
