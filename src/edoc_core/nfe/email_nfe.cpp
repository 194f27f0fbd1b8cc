#include "edoc_core/nfe/email_nfe.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_mdfe.h"
#include "edoc_core/email_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"

#include <QDir>
#include <QFile>
#include <exception>

namespace {

// The numbers of the rows (from the current one) that are neither authorised nor cancelled,
// comma-separated, and whether there was any row.
QString notasNaoPermitidas(db::DataSet& query, bool& algumaLinha)
{
    QStringList numeros;
    algumaLinha = false;
    for (; !query.eof(); query.next()) {
        algumaLinha = true;
        const QString situacao = query.fieldByName(QStringLiteral("SITUACAO")).asString();
        if (!situacao.startsWith(QLatin1Char('A')) && !situacao.startsWith(QLatin1Char('C')))
            numeros << query.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
    }
    return numeros.join(QLatin1Char(','));
}

const QString kSelecione = QStringLiteral("Atenção! Selecione uma nota para prosseguir! ");

} // namespace

QString verificaSelecaoReenviarEmail(db::DataSet& query)
{
    bool algumaLinha = false;
    const QString lista = notasNaoPermitidas(query, algumaLinha);
    if (!lista.isEmpty())
        return QStringLiteral("Para a(s) nota(s) ") + lista +
               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                              "notas fiscais Autorizadas ou Canceladas! ");
    return algumaLinha ? QString() : kSelecione;
}

QString verificaSelecaoExportaXml(db::DataSet& query)
{
    bool algumaLinha = false;
    const QString lista = notasNaoPermitidas(query, algumaLinha);
    if (!lista.isEmpty())
        return QStringLiteral("A(s) nota(s) ") + lista +
               QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
                              "fiscais Autorizadas ou Canceladas! ");
    return algumaLinha ? QString() : kSelecione;
}

QString verificaSelecaoObservacoes(db::DataSet& query)
{
    int linhas = 0;
    int foraDeDigitacao = 0;
    for (query.first(); !query.eof(); query.next()) {
        ++linhas;
        if (query.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("D"))
            ++foraDeDigitacao;
    }
    if (linhas == 0)
        return QStringLiteral("Selecione uma nota para prosseguir!");
    // Only notes in typing may be corrected: one note in any other state keeps the dialog closed.
    if (foraDeDigitacao > 0)
        return QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!");
    return {};
}

EmailNFe::EmailNFe(kit::IKitNFe& spdNFe, IExibirLog& log) : m_spdNFe(spdNFe), m_log(log) {}

void EmailNFe::gerenciaReenvioemails(db::DataSet& query, bool pEnviandoAposAutorizacao)
{
    for (query.first(); !query.eof(); query.next()) {
        if (pEnviandoAposAutorizacao && query.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A"))
            continue;
        enviarEmailNFe(query.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(), !pEnviandoAposAutorizacao,
                       query.fieldByName(QStringLiteral("ARQUIVO_NFE")).asString().split(QStringLiteral("\r\n")),
                       int(query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger()),
                       query.fieldByName(QStringLiteral("NOME_DEST")).asString(),
                       query.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString(),
                       query.fieldByName(QStringLiteral("ID_ENTIDADE_DEST")).asFloat());
    }
}

void EmailNFe::enviarEmailNFe(const QString& chave, bool exibirMensagens, const QStringList& xml, int codigo_empresa,
                              const QString& nome_dest, const QString& numero_documento, double id_entidade_dest)
{
    const auto progresso = [&](const QString& linha, const QColor& cor = edoc::cor::progresso()) {
        if (exibirMensagens)
            m_log.exibirLog(linha, cor);
    };
    try {
        const QString arquivoPdf = arquivoTemporarioMDFe(chave, QStringLiteral(".pdf"));
        const QString arquivoXml = arquivoTemporarioMDFe(chave, QStringLiteral(".xml"));
        if (Caminho_RTM.isEmpty())
            Caminho_RTM = QDir(m_spdNFe.DiretorioTemplates()).filePath(QStringLiteral("Danfe/retrato.rtm"));
        gravarXmlTemporario(arquivoXml, xml);
        m_spdNFe.ExportarDanfe(QStringLiteral("1"), xml.join(QStringLiteral("\r\n")), Caminho_RTM, 1, arquivoPdf, false);
        QFile::setPermissions(arquivoPdf, QFile::ReadOwner | QFile::WriteOwner);

        const QString assunto = QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero_documento;
        const QString mensagem = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
        progresso(QStringLiteral("Configurando envio de email..."));
        progresso(QStringLiteral("Carregando parâmetros..."));
        db::Query enderecos;
        enderecos.setSqlText(QStringLiteral(
            "SELECT /*PRG#5242*/ EE.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, "
            "P.SENHA_EMAIL FROM MERVA_VEN.ENTIDADE_EMAIL EE "
            "JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA "
            "WHERE EE.ID_ENTIDADE = :ID_ENTIDADE AND EE.TIPO_MAIL = 'FA' ORDER BY EE.ID_ENTIDADE_EMAIL"));
        enderecos.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigo_empresa);
        enderecos.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(id_entidade_dest);
        enderecos.open();
        if (enderecos.isEmpty())
            progresso(QStringLiteral("Não  existe email cadastrado para destinatário: ") + nome_dest +
                          QStringLiteral(", nota :") + numero_documento,
                      edoc::cor::falha());
        for (; !enderecos.eof(); enderecos.next()) {
            progresso(QStringLiteral("Enviando email..."));
            configurarEmailKit(m_spdNFe, enderecos, assunto, mensagem);
            m_spdNFe.EnviarNotaDestinatarioAnexos(arquivoPdf, arquivoXml);
            progresso(QStringLiteral("Recuperando retorno..."));
            progresso(QStringLiteral("! Nota: ") + numero_documento + QStringLiteral(" ! Destinatário :") + nome_dest,
                      edoc::cor::sucesso());
        }
    } catch (const std::exception& e) {
        if (aoFalhar)
            aoFalhar();
        progresso(platform::messageOf(e), edoc::cor::falha());
    }
}

void EmailNFe::gerenciaExportacao(db::DataSet& query, const QString& caminho)
{
    for (query.first(); !query.eof(); query.next())
        salvarXMLDocumento(m_log, query.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(), caminho,
                           query.fieldByName(QStringLiteral("ARQUIVO_NFE")).asString());
}
