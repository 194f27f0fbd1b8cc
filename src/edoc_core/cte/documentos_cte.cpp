#include "edoc_core/cte/documentos_cte.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_mdfe.h"
#include "edoc_core/email_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

QString texto(db::DataSet& q, const char* campo)
{
    return q.fieldByName(QLatin1String(campo)).asString();
}

int inteiro(db::DataSet& q, const char* campo)
{
    return int(q.fieldByName(QLatin1String(campo)).asInteger());
}

bool autorizadoOuCancelado(const QString& situacao)
{
    return situacao == QLatin1String("A") || situacao == QLatin1String("C");
}

// The numbers of the CT-e neither authorised nor cancelled, joined by ","; an empty selection warns
// and aborts.
QString naoAutorizados(db::DataSet& query)
{
    if (query.isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
        throw platform::Abort();
    }
    QStringList numeros;
    for (query.first(); !query.eof(); query.next())
        if (!autorizadoOuCancelado(texto(query, "SITUACAO")))
            numeros << texto(query, "NUMERO_DOCUMENTO");
    query.first();
    return numeros.join(QLatin1Char(','));
}

void refusar(const QString& mensagem)
{
    avisosUsuario().aviso(mensagem);
    throw platform::Abort();
}

void exigirSelecao(db::DataSet& selecao)
{
    if (selecao.isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        throw platform::Abort();
    }
}

const char* const kSqlEmailTomador =
    "SELECT /*PRG#5243*/ DISTINCT EE.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, "
    "P.SENHA_EMAIL FROM MERVA_VEN.ENTIDADE_EMAIL EE "
    "JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "WHERE EE.ID_ENTIDADE = :ID_ENTIDADE AND EE.TIPO_MAIL = 'FA' ORDER BY EE.EMAIL";

} // namespace

void verificaSelecaoReenviarEmailCTe(db::DataSet& query, bool pEnviandoAposAutorizacao)
{
    if (pEnviandoAposAutorizacao)
        return;
    const QString numeros = naoAutorizados(query);
    if (!numeros.isEmpty())
        refusar(QStringLiteral("Para a(s) cte(s) ") + numeros +
                QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                               "CTes Autorizadas ou Canceladas! "));
}

void verificaSelecaoExportaXMLCTe(db::DataSet& query)
{
    const QString numeros = naoAutorizados(query);
    if (!numeros.isEmpty())
        refusar(QStringLiteral("A(s) CTe(s) ") + numeros +
                QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                               "Autorizadas ou Canceladas! "));
}

bool cteImprimivel(const QString& situacao, int forma_emissao)
{
    return autorizadoOuCancelado(situacao) || forma_emissao != 1;
}

bool cteVisualizavelPdf(const QString& situacao, int forma_emissao)
{
    return autorizadoOuCancelado(situacao) || forma_emissao == 5;
}

TomadorCTe tomadorCTe(db::DataSet& cte)
{
    static const char* const papeis[][2] = {{"REMETENTE_ID_ENTIDADE", "REMETENTE_RAZAO_SOCIAL"},
                                            {"EXPEDIDOR_ID_ENTIDADE", "EXPEDIDOR_RAZAO_SOCIAL"},
                                            {"RECEBEDOR_ID_ENTIDADE", "RECEBEDOR_RAZAO_SOCIAL"},
                                            {"DESTINATARIO_ID_ENTIDADE", "DESTINATARIO_RAZAO_SOCIAL"},
                                            {"TOMADOR_ID_ENTIDADE", "TOMADOR_RAZAO_SOCIAL"}};
    const db::Field& papel = cte.fieldByName(QStringLiteral("TOMADOR_PAPEL"));
    const int indice = papel.isNull() ? -1 : int(papel.asInteger());
    if (indice < 0 || indice > 4)
        return {};
    return {cte.fieldByName(QLatin1String(papeis[indice][0])).asFloat(),
            cte.fieldByName(QLatin1String(papeis[indice][1])).asString()};
}

DocumentosCTe::DocumentosCTe(kit::IKitCTe& spdCTe, IExibirLog& log) : m_spdCTe(spdCTe), m_log(log) {}

void DocumentosCTe::gerenciaReenvioEmailsCte(db::DataSet& query, bool pEnviandoAposAutorizacao)
{
    for (query.first(); !query.eof(); query.next()) {
        if (pEnviandoAposAutorizacao && texto(query, "SITUACAO") != QLatin1String("A"))
            continue;
        const TomadorCTe tomador = tomadorCTe(query);
        enviarEmailCTe(texto(query, "CHAVE_ACESSO"), inteiro(query, "ID_CTE"), !pEnviandoAposAutorizacao,
                       texto(query, "ARQUIVO_CTE").split(QStringLiteral("\r\n")), inteiro(query, "CODIGO_EMPRESA"),
                       tomador.nome, texto(query, "NUMERO_DOCUMENTO"), tomador.id_entidade);
    }
}

void DocumentosCTe::enviarEmailCTe(const QString& chave_acesso, int /*id_cte*/, bool logar, const QStringList& xml,
                                   int codigo_empresa, const QString& nome, const QString& numero_documento,
                                   double id_entidade)
{
    const auto progresso = [&](const QString& linha, const QColor& cor = edoc::cor::progresso()) {
        if (logar)
            m_log.exibirLog(linha, cor);
    };
    try {
        const QString arquivoXml = arquivoTemporarioMDFe(chave_acesso, QStringLiteral(".xml"));
        const QString arquivoPdf = arquivoTemporarioMDFe(chave_acesso, QStringLiteral(".pdf"));
        gravarXmlTemporario(arquivoXml, xml);
        m_spdCTe.ExportarDACTEParaPDF(xml.join(QStringLiteral("\r\n")), QString(), arquivoPdf, 1);
        QFile::setPermissions(arquivoPdf, QFile::ReadOwner | QFile::WriteOwner);
        progresso(QStringLiteral("Configurando envio de email..."));
        progresso(QStringLiteral("Carregando parâmetros..."));
        db::Query enderecos;
        enderecos.setSqlText(QLatin1String(kSqlEmailTomador));
        enderecos.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigo_empresa);
        enderecos.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(id_entidade);
        enderecos.open();
        if (enderecos.isEmpty())
            progresso(QStringLiteral("Não existe email cadastrado para destinatário: ") + nome +
                          QStringLiteral(", cte :") + numero_documento,
                      edoc::cor::falha());
        for (; !enderecos.eof(); enderecos.next()) {
            progresso(QStringLiteral("Enviando email..."));
            configurarEmailKit(m_spdCTe, enderecos,
                               QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero_documento,
                               QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico"));
            m_spdCTe.EnviarConhecimentoTomadorAnexos(arquivoXml, arquivoPdf);
            if (logar) {
                m_log.exibirLog(QStringLiteral("Recuperando retorno..."));
                m_log.exibirLog(QStringLiteral("! CTe: ") + numero_documento + QStringLiteral(" ! Destinatário :") + nome,
                                edoc::cor::sucesso());
            } else {
                m_log.exibirLog(QString());
            }
        }
    } catch (const std::exception& e) {
        progresso(platform::messageOf(e), edoc::cor::falha());
    }
}

void DocumentosCTe::exportarXMLCTe(db::DataSet& selecao, const QString& pasta)
{
    for (selecao.first(); !selecao.eof(); selecao.next())
        salvarXMLDocumento(m_log, texto(selecao, "CHAVE_ACESSO"), pasta, texto(selecao, "ARQUIVO_CTE"));
    m_log.exibirLog(QString(), edoc::cor::sucesso());
    m_log.exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, edoc::cor::sucesso());
}

void DocumentosCTe::imprimirCTe(db::DataSet& selecao, const QString& impressora)
{
    exigirSelecao(selecao);
    QStringList ignorados;
    int impressos = 0;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (!cteImprimivel(texto(selecao, "SITUACAO"), inteiro(selecao, "FORMA_EMISSAO"))) {
            ignorados << texto(selecao, "NUMERO_DOCUMENTO");
            continue;
        }
        // One DACTE that does not print must not keep the others from the printer.
        try {
            m_spdCTe.ImprimirDACTE(texto(selecao, "ARQUIVO_CTE"), QString(), impressora);
            ++impressos;
        } catch (const std::exception& e) {
            m_log.exibirLog(QStringLiteral("CTe ") + texto(selecao, "NUMERO_DOCUMENTO") + QStringLiteral(": ") +
                                platform::messageOf(e),
                            edoc::cor::falha());
        }
    }
    informarImpressao(impressos, ignorados.join(QStringLiteral(", ")));
}

QString DocumentosCTe::previewCTe(db::DataSet& selecao, QList<double>& conferencia, QList<double>& conferenciaManual)
{
    exigirSelecao(selecao);
    QStringList arquivos;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (!cteVisualizavelPdf(texto(selecao, "SITUACAO"), inteiro(selecao, "FORMA_EMISSAO"))) {
            (inteiro(selecao, "DOCUMENTO_MANUAL") != 0 ? conferenciaManual : conferencia)
                << selecao.fieldByName(QStringLiteral("ID_CTE")).asFloat();
            continue;
        }
        try {
            const QString pdf = arquivoTemporarioMDFe(texto(selecao, "CHAVE_ACESSO"), QStringLiteral(".pdf"));
            m_spdCTe.ExportarDACTEParaPDF(texto(selecao, "ARQUIVO_CTE"), QString(), pdf, 1);
            QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner);
            arquivos << pdf;
        } catch (const std::exception& e) {
            m_log.exibirLog(QStringLiteral("CTe ") + texto(selecao, "NUMERO_DOCUMENTO") + QStringLiteral(": ") +
                                platform::messageOf(e),
                            edoc::cor::falha());
        }
    }
    if (arquivos.isEmpty())
        return {};
    const QString mesclado = MesclaPDF(
        arquivos, QStringLiteral("Dactes") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
                      QStringLiteral(".pdf"));
    if (!AbreArquivo(mesclado))
        avisarPdfNaoAberto(m_log, QStringLiteral("DACTE"), mesclado);
    return mesclado;
}
