#include "integrations/safetrace/U_IntegracaoSafeTrace.h"

#include "edoc_core/exibir_log.h"
#include "frame/host_settings.h"
#include "frame/sessao.h"
#include "frame/U_MERVA.h"
#include "integrations/consultas_erp.h"
#include "integrations/safetrace/dados_safe_trace.h"
#include "platform/core/error.h"
#include "platform/core/windows1252.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QRegularExpression>

namespace safetrace {
namespace {

using integracoes::abrirConsulta;
using integracoes::executarComando;
using integracoes::Parametro;

struct ParametrosSafeTrace
{
    bool integra = false;
    QString url;
    QString usuario;
    QString senha;
    QString destinatario;
    QVariant idAutoTexto;
};

ParametrosSafeTrace lerParametros(double codigoEmpresa)
{
    const auto q = abrirConsulta(
        QStringLiteral("SELECT /*PRG#6163*/ NVL(INTEGRA_SAFE_TRACE, 0) INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, "
                       "USUARIO_SAFE_TRACE, SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE "
                       "FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        {{QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa}});
    ParametrosSafeTrace p;
    if (q->isEmpty())
        return p;
    const auto texto = [&](const char* coluna) { return q->fieldByName(QLatin1String(coluna)).asString(); };
    p.integra = q->fieldByName(QStringLiteral("INTEGRA_SAFE_TRACE")).asInteger() == 1;
    p.url = texto("URL_SAFE_TRACE");
    p.usuario = texto("USUARIO_SAFE_TRACE").trimmed();
    p.senha = texto("SENHA_SAFE_TRACE").trimmed();
    p.destinatario = texto("DESTINATARIO_SAFE_TRACE");
    p.idAutoTexto = q->fieldByName(QStringLiteral("ID_AUTO_TEXTO_SAFE_TRACE")).value();
    return p;
}

void conferirParametros(const ParametrosSafeTrace& p)
{
    if (p.url.trimmed().isEmpty())
        throw platform::Error(QStringLiteral("URL do webservice não está parametrizado!"));
    if (p.usuario.isEmpty())
        throw platform::Error(QStringLiteral("O Usuário do webservice não está parametrizado!"));
    if (p.senha.isEmpty())
        throw platform::Error(QStringLiteral("A Senha do webservice não está parametrizado!"));
    if (p.destinatario.trimmed().isEmpty())
        throw platform::Error(QStringLiteral("O email do destinatário de Notificação em caso de falha de "
                                             "envio/estrutura não está parametrizado!"));
}

// Updates the row that `existe` finds, or inserts one.
void gravarDocumento(const QString& tabela, const QString& chave, const QString& sequencia, double valorChave,
                     const QString& texto)
{
    const QList<Parametro> parametros = {{QStringLiteral("CHAVE"), valorChave}, {QStringLiteral("XML"), texto, true}};
    const bool existe =
        !abrirConsulta(QStringLiteral("SELECT /*PRG#6163*/ 1 FROM %1 WHERE %2 = :CHAVE").arg(tabela, chave),
                       {parametros.first()})
             ->isEmpty();
    if (existe)
        executarComando(QStringLiteral("UPDATE /*PRG#6163*/ %1 SET XML_REMESSA = :XML, DATA_GERACAO = SYSDATE, "
                                       "USUARIO_GERACAO = USER WHERE %2 = :CHAVE")
                            .arg(tabela, chave),
                        parametros);
    else
        executarComando(QStringLiteral("INSERT /*PRG#6163*/ INTO %1 (ID_%2, %3, XML_REMESSA, DATA_GERACAO, "
                                       "USUARIO_GERACAO, SITUACAO, ENVIADO_MANUAL) VALUES (%4.NEXTVAL, :CHAVE, "
                                       ":XML, SYSDATE, USER, 'E', 0)")
                            .arg(tabela, tabela.section(QLatin1Char('.'), 1), chave, sequencia),
                        parametros);
}

// The romaneio's document and each order's, in one transaction.
void gravarDocumentos(const romaneio& documento, double sequencialRomaneio)
{
    QString texto;
    QList<QPair<double, QString>> pedidos;
    try {
        texto = textoXml(documento);
        for (const pedido& p : documento.pedidos.value_or(QList<pedido>()))
            pedidos.append({p.numeroPedido.toDouble(), textoXml(p)});
    } catch (const std::exception& e) {
        throw platform::Error(
            QStringLiteral("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - ") +
            platform::messageOf(e));
    }
    try {
        integracoes::emTransacao([&] {
            gravarDocumento(QStringLiteral("MERVA_VEN.SAFETRACE"), QStringLiteral("SEQUENCIAL_ROMANEIO"),
                            QStringLiteral("MERVA_VEN.SQ_SAFETRACE"), sequencialRomaneio, texto);
            for (const auto& [numero, textoPedido] : pedidos)
                gravarDocumento(QStringLiteral("MERVA_VEN.SAFETRACE_PEDIDO"), QStringLiteral("SEQUENCIAL_PEDIDO"),
                                QStringLiteral("MERVA_VEN.SQ_SAFETRACE_PEDIDO"), numero, textoPedido);
        });
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") +
                              platform::messageOf(e));
    }
}

QString chamarBiblioteca(const QString& url, const QString& documento, const QString& usuario,
                         const QString& senha)
{
    const BibliotecaSafeTrace biblioteca(frame::hostFolder());
    try {
        return platform::deWindows1252(biblioteca.envioXML(platform::paraWindows1252(url),
                                                           platform::paraWindows1252(documento),
                                                           platform::paraWindows1252(usuario),
                                                           platform::paraWindows1252(senha)));
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Falha na comunicação com o WebService Safe Trace ") +
                              platform::messageOf(e));
    }
}

// The order's stored document read on a connection of its own ("SafeTrace") and handed to the
// library; the replies joined by ", ".
QString enviarPedido(qint64 pedido, double sequencialRomaneio, const QString& url, const QString& usuario,
                     const QString& senha)
{
    const db::Database* compartilhada = db::Database::find(db::kSharedDatabaseName);
    if (!compartilhada)
        throw platform::Error(QStringLiteral("A conexão do módulo com o banco de dados não está aberta."));
    db::Database conexao(QStringLiteral("SafeTrace"));
    conexao.setParams(compartilhada->params() +
                      QStringList{QStringLiteral("BLOB SIZE=32768"), QStringLiteral("BLOBS TO CACHE=32768")});
    conexao.afterConnect = [](db::Database& d) { frame::prepararSessao(d); };
    struct Fechamento
    {
        db::Database& banco;
        ~Fechamento() { banco.close(); }
    } fechamento{conexao};
    conexao.open();

    db::Query q(nullptr, conexao.databaseName());
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG#6163*/ SP.XML_REMESSA FROM MERVA_VEN.SAFETRACE_PEDIDO SP "
        "JOIN MERVA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = SP.SEQUENCIAL_PEDIDO "
        "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = PD.CODIGO_CLIENTE "
        "WHERE SP.SEQUENCIAL_PEDIDO = :PEDIDO AND PD.SEQUENCIAL_ROMANEIO = :ROMANEIO AND C.ATIVO_SAFE_TRACE = 1 "
        "AND SP.XML_REMESSA IS NOT NULL ORDER BY SP.ID_SAFETRACE_PEDIDO"));
    q.paramByName(QStringLiteral("PEDIDO")).setAsInteger(pedido);
    q.paramByName(QStringLiteral("ROMANEIO")).setAsFloat(sequencialRomaneio);
    q.open();
    QStringList respostas;
    for (; !q.eof(); q.next())
        respostas << chamarBiblioteca(url, q.fieldByName(QStringLiteral("XML_REMESSA")).asString(), usuario, senha);
    q.close();
    return respostas.join(QStringLiteral(", "));
}

void notificarFalha(double codigoEmpresa, double sequencialRomaneio, const ParametrosSafeTrace& p,
                    const QString& resposta)
{
    try {
        const auto texto = abrirConsulta(
            QStringLiteral("SELECT /*PRG#6163*/ PN.REMETENTE_DEFAULT, A.ID_PROCESSO_NOTIFICACAO, A.ASSUNTO, A.MENSAGEM "
                           "FROM MERVA.AUTO_TEXTO A LEFT JOIN MERVA.PROCESSO_NOTIFICACAO PN "
                           "ON PN.ID_PROCESSO_NOTIFICACAO = A.ID_PROCESSO_NOTIFICACAO WHERE A.ID_AUTO_TEXTO = :ID"),
            {{QStringLiteral("ID"), p.idAutoTexto}});
        const auto campo = [&](const char* nome) {
            return texto->isEmpty() ? QString() : texto->fieldByName(QLatin1String(nome)).asString();
        };
        const qint64 processo =
            texto->isEmpty() ? 0 : texto->fieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).asInteger();
        const auto linha = abrirConsulta(
            QStringLiteral("SELECT /*PRG#6163*/ ID_SAFETRACE FROM MERVA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
            {{QStringLiteral("ROMANEIO"), sequencialRomaneio}});
        const qint64 idSafeTrace = linha->isEmpty() ? 0 : linha->fieldByName(QStringLiteral("ID_SAFETRACE")).asInteger();

        QString mensagem = campo("MENSAGEM");
        if (mensagem.isEmpty())
            mensagem = QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio "
                                      "<SEQUENCIAL_ROMANEIO>.");
        mensagem += resposta;
        static const QRegularExpression marcador(QStringLiteral("<SEQUENCIAL_ROMANEIO>"),
                                                 QRegularExpression::CaseInsensitiveOption);
        mensagem.replace(marcador, QString::number(qint64(sequencialRomaneio)));
        QString assunto = campo("ASSUNTO");
        if (assunto.isEmpty())
            assunto = QStringLiteral("Falha envio/estrutura Integração Safe Trace");

        const qint64 id = qint64(GeraSequencial(QStringLiteral("MERVA.SQ_NOTIFICACAO")));
        // Committed by the connection's own rule for single statements: the caller's open work, if
        // any, is not committed with it.
        executarComando(QStringLiteral("INSERT /*PRG#6163*/ INTO MERVA.NOTIFICACAO (ID_NOTIFICACAO, "
                                       "ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO, REMETENTE, "
                                       "DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) "
                                       "VALUES (:ID, :PROCESSO, TRUNC(SYSDATE), TRIM(USER), 'E', :REMETENTE, "
                                       ":DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'MERVA_VEN.SAFETRACE', :CHAVE, "
                                       ":EMPRESA)"),
                        {{QStringLiteral("ID"), id},
                         {QStringLiteral("PROCESSO"), processo},
                         {QStringLiteral("REMETENTE"), campo("REMETENTE_DEFAULT")},
                         {QStringLiteral("DESTINATARIO"), p.destinatario},
                         {QStringLiteral("ASSUNTO"), assunto},
                         {QStringLiteral("MENSAGEM"), mensagem, true},
                         {QStringLiteral("CHAVE"), QString::number(idSafeTrace)},
                         {QStringLiteral("EMPRESA"), codigoEmpresa}});
    } catch (const std::exception& e) {
        ui::error(QStringLiteral("Erro ao gerar Notificação. Erro: ") + platform::messageOf(e));
    }
}

} // namespace

void EnviarSafeTrace(QString& xml, bool gravar, double codigoEmpresa, double sequencialRomaneio)
{
    const ParametrosSafeTrace p = lerParametros(codigoEmpresa);
    if (!p.integra)
        return;
    conferirParametros(p);
    QString resposta;
    try {
        for (const qint64 pedido : pedidosSafeTrace(sequencialRomaneio)) {
            const romaneio documento = montarDadosSafeTrace(double(pedido), sequencialRomaneio);
            if (gravar)
                gravarDocumentos(documento, sequencialRomaneio);
            if (documento.pedidos && !documento.pedidos->isEmpty())
                xml = textoXml(documento.pedidos->constLast());
            resposta = enviarPedido(pedido, sequencialRomaneio, p.url, p.usuario, p.senha);
            if (resposta.toUpper().contains(QLatin1String("FALHA")))
                throw platform::Error(resposta + QStringLiteral(" Pedido: ") + QString::number(pedido));
            executarComando(QStringLiteral("UPDATE /*PRG#6163*/ MERVA_VEN.SAFETRACE SET DATA_ENVIO = SYSDATE, "
                                           "USUARIO_ENVIO = USER, SITUACAO = 'E' WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                            {{QStringLiteral("ROMANEIO"), sequencialRomaneio}});
        }
    } catch (const std::exception& e) {
        QString falha = QStringLiteral("Falha no envio do XML. Erro: ") + platform::messageOf(e);
        try {
            executarComando(QStringLiteral("UPDATE /*PRG#6163*/ MERVA_VEN.SAFETRACE SET SITUACAO = 'P' "
                                           "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                            {{QStringLiteral("ROMANEIO"), sequencialRomaneio}});
        } catch (const std::exception& pendente) {
            falha += QStringLiteral(" (o romaneio não pôde ser marcado como pendente: ") +
                     platform::messageOf(pendente) + QLatin1Char(')');
        }
        notificarFalha(codigoEmpresa, sequencialRomaneio, p, resposta);
        throw platform::Error(falha);
    }
}

void RegistrarLogSafeTrace(IExibirLog& log, const QString& texto, const QColor& cor)
{
    log.exibirLog(texto, cor);
}

} // namespace safetrace
