/*
 * Turns the shipment data of each qualifying note into a file and stores it as notification rows,
 * with ENVIADO 0, for the customer's addresses. enviarArquivoExpedicao filters the notes by
 * customer preference and layout, gerarArquivoLayoutExpedicao queries the data through
 * sqlDadosExpedicao and has the file written, and notificarArquivoExpedicao inserts the rows for
 * one address. Results come back through the public members FcontrolaExibicaoMSGExpedicao and
 * vExisteAutoTexto instead of return values. numeroPedido has to be set before the walk, since it
 * is merged into subject and message.
 */
#include "edoc_core/faturamento/envio_arquivo_expedicao.h"

#include "edoc_core/faturamento/arquivo_expedicao.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Ids travel as double, and QString::number on a double keeps six significant digits: 1234567
// would print as 1.23457e+06. Through qint64 it prints as 1234567; a fraction is cut, not rounded.
QString inteiroTexto(double valor)
{
    return QString::number(qint64(valor));
}

// "A" an inactive layout, "B" an active one that is not for expedition; empty otherwise.
QString verificarLayoutExpedicao(double idLayout)
{
    db::Query q;
    // The CASE has no ELSE, so an active expedition layout yields NULL, which the caller sees as
    // neither "A" nor "B".
    q.setSql({
        QStringLiteral("SELECT /*PRG#5186*/ CASE WHEN ATIVO = 0 THEN 'A'"),
        QStringLiteral("            WHEN ATIVO = 1 AND EXPEDICAO = 0 THEN 'B' END RESULTADO"),
        QStringLiteral("  FROM MERVA_VEN.LAYOUT_ARQUIVO_EXP_REC"),
        QStringLiteral(" WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :id_layout_parameto"),
    });
    q.paramByName(QStringLiteral("id_layout_parameto")).setAsFloat(idLayout);
    q.open();
    // An id without a row gives the same empty text as a usable layout, so the caller does not log
    // it here.
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("RESULTADO")).asString();
}

} // namespace

// The log is kept as a reference and must outlive this object.
EnvioArquivoExpedicao::EnvioArquivoExpedicao(IExibirLog& log, QString pastaTemporaria)
    : m_log(log), m_pasta(std::move(pastaTemporaria))
{
}

QString EnvioArquivoExpedicao::sqlDadosExpedicao(db::DataSet& campos)
{
    // Column names cannot be bound as parameters, so CAMPO is written into the statement itself
    // and has to match this pattern: a letter, then up to 29 letters, digits or _ $ #.
    // PESO_LIQUIDO passes; a name with a dot, blank or quote raises.
    static const QRegularExpression nomeColuna(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    QStringList linhas{QStringLiteral("SELECT /*PRG#5186*/")};
    for (campos.first(); !campos.eof(); campos.next()) {
        const QString campo = campos.fieldByName(QStringLiteral("CAMPO")).asString().trimmed();
        if (!nomeColuna.match(campo).hasMatch())
            throw platform::Error(QStringLiteral("Campo de layout inválido: ") + campo);
        QString descricao = campos.fieldByName(QStringLiteral("DESCRICAO")).asString();
        // A doubled quote stays inside the quoted alias: the description Peso "kg" becomes AS
        // "Peso ""kg""".
        descricao.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // While the list holds just the SELECT line its size is 1, so the first column gets blanks
        // and the later ones a leading comma. Without any field the text would have no column
        // list, so callers must pass a non-empty `campos`.
        linhas << (linhas.size() == 1 ? QStringLiteral("  ") : QStringLiteral(" ,")) + QStringLiteral("TMP.") + campo +
                      QStringLiteral(" AS \"") + descricao + QLatin1Char('"');
    }
    // The note is filtered inside the subquery, so ID_NOTA_FISCAL need not be among the layout's
    // fields; TMP is the prefix used by the columns above.
    linhas << QStringLiteral("  FROM (SELECT * FROM MERVA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC")
           << QStringLiteral("         WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL) TMP");
    return linhas.join(QLatin1Char('\n'));
}

void EnvioArquivoExpedicao::enviarArquivoExpedicao(db::DataSet& notas)
{
    // Keeps the two opening log lines to one appearance per call, and to runs where some note
    // passes the checks below.
    bool primeira = true;
    for (notas.first(); !notas.eof(); notas.next()) {
        FcontrolaExibicaoMSGExpedicao = 0;
        const double entidade = notas.fieldByName(QStringLiteral("ID_ENTIDADE_DEST")).asFloat();
        db::Query preferencia;
        preferencia.setSql({
            QStringLiteral("SELECT /*PRG#5186*/ C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, C.ID_LAYOUT_ARQUIVO_EXP_REC"),
            QStringLiteral("  FROM MERVA_FIN.CLIENTE C"),
            QStringLiteral("  JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE"),
            QStringLiteral(" WHERE C.ID_ENTIDADE = :ID_ENTIDADE"),
        });
        preferencia.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(entidade);
        preferencia.open();
        // A recipient entity with no customer record has no preference to follow, and the note is
        // passed over without a log line.
        if (preferencia.isEmpty())
            continue;
        const double layout = preferencia.fieldByName(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC")).asFloat();
        // The layout is judged before the opt-in flag, so an inactive or non-expedition layout is
        // logged whatever ENVIAR_ARQUIVO_EXPEDICAO_EMAIL holds.
        const QString situacao = verificarLayoutExpedicao(layout);
        if (situacao == QLatin1String("A") || situacao == QLatin1String("B")) {
            m_log.exibirLog(QStringLiteral("Arquivo Expedição não enviado porque o Layout ") + inteiroTexto(layout) +
                                QStringLiteral(" parametrizado nas Preferências do Cliente ") + inteiroTexto(entidade) +
                                (situacao == QLatin1String("A") ? QStringLiteral(" não está Ativo.")
                                                                : QStringLiteral(" não é do tipo Expedição.")),
                            edoc::cor::falha());
            continue;
        }
        if (preferencia.fieldByName(QStringLiteral("ENVIAR_ARQUIVO_EXPEDICAO_EMAIL")).asInteger() != 1)
            continue;
        if (primeira) {
            m_log.exibirLog(QStringLiteral("Configurando Layout Da Expedição para envio de email..."));
            m_log.exibirLog(QStringLiteral("Carregando parâmetros..."));
            primeira = false;
        }
        db::Query campos;
        // ORDEM sets the order of these rows, which sqlDadosExpedicao turns into the column order
        // of the data query.
        campos.setSql({
            QStringLiteral("SELECT /*PRG#5186*/ V.CAMPO, C.DESCRICAO, V.FORMATO"),
            QStringLiteral("  FROM MERVA_VEN.V_ARQUIVO_EXPEDICAO V"),
            QStringLiteral("  JOIN MERVA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP C ON C.CAMPO = V.CAMPO"),
            QStringLiteral(" WHERE V.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT"),
            QStringLiteral(" ORDER BY V.ORDEM"),
        });
        campos.paramByName(QStringLiteral("ID_LAYOUT")).setAsFloat(layout);
        campos.open();
        // A layout without fields is skipped silently; this check also keeps sqlDadosExpedicao
        // from building a statement without columns.
        if (!campos.isEmpty())
            gerarArquivoLayoutExpedicao(campos, notas.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString(),
                                        notas.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), layout,
                                        notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), entidade);
    }
    // FcontrolaExibicaoMSGExpedicao was cleared at the start of each row, so its value here is the
    // one the last note left; vExisteAutoTexto comes from the latest notification.
    if (FcontrolaExibicaoMSGExpedicao == 1 && vExisteAutoTexto)
        m_log.exibirLog(QStringLiteral("Envio de email com o Layout da Expedição finalizado."));
}

void EnvioArquivoExpedicao::gerarArquivoLayoutExpedicao(db::DataSet& campos, const QString& numeroDocumento,
                                                        double codigoEmpresa, double idLayout, double idNotaFiscal,
                                                        double idEntidadeDestinatario)
{
    db::Query Q_email;
    // Only addresses of type 'FA' receive the file, and DISTINCT makes an address recorded twice
    // get one notification. The list is read now, but its being empty is reported after the file
    // step.
    Q_email.setSql({
        QStringLiteral("SELECT /*PRG#5186*/ DISTINCT ID_ENTIDADE, EMAIL, TIPO_MAIL"),
        QStringLiteral("  FROM MERVA_VEN.ENTIDADE_EMAIL"),
        QStringLiteral(" WHERE ID_ENTIDADE = :ID_ENTIDADE AND TIPO_MAIL = 'FA'"),
        QStringLiteral(" ORDER BY EMAIL"),
    });
    Q_email.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(idEntidadeDestinatario);
    Q_email.open();

    // A database error here (a description that is no valid alias) ends the step.
    db::Query dados;
    // This walks `campos` to its end. It stands outside the try below, so an invalid field name
    // also reaches the caller of enviarArquivoExpedicao and the remaining notes are not handled.
    dados.setSqlText(sqlDadosExpedicao(campos));
    dados.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(idNotaFiscal);
    dados.open();
    if (dados.isEmpty()) {
        FcontrolaExibicaoMSGExpedicao = 0;
        m_log.exibirLog(QStringLiteral("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por "
                                       "Leitora para envio do Arquivo por E-mail!"),
                        edoc::cor::falha());
        return;
    }

    try {
        // Set before the work starts; the missing-address branch and the catch below put it back
        // to 0.
        FcontrolaExibicaoMSGExpedicao = 1;
        const QString tipo = buscarFormatoLayoutExpedicao(idLayout);
        const QString extensao = extensaoArquivoExpedicao(tipo);
        // The folder is joined without adding a separator: document 123 gives EXPEDICAO_NF123 plus
        // the extension directly after `m_pasta`.
        const QString caminho = m_pasta + QStringLiteral("EXPEDICAO_NF") + numeroDocumento + extensao;
        // With an empty extension nothing is written or notified, though the address check further
        // down still runs.
        if (!extensao.isEmpty()) {
            // Removes a file of the same name left by an earlier run before the new one is
            // written.
            QFile::remove(caminho);
            gravarArquivoExpedicao(dados, tipo, formatosCamposLayout(idLayout), caminho);
            // Each call reads the file again from `caminho`, so it may be deleted only after the
            // last address. A failed insert is logged inside the call and does not stop the next
            // address.
            for (Q_email.first(); !Q_email.eof(); Q_email.next())
                notificarArquivoExpedicao(caminho, Q_email.fieldByName(QStringLiteral("EMAIL")).asString(), codigoEmpresa,
                                          inteiroTexto(idNotaFiscal));
            QFile::remove(caminho);
        }
        if (Q_email.isEmpty()) {
            FcontrolaExibicaoMSGExpedicao = 0;
            m_log.exibirLog(QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o "
                                           "recebimento do documento ") +
                                numeroDocumento + QStringLiteral("!"),
                            edoc::cor::falha());
        }
    } catch (const std::exception& e) {
        // Errors from the format lookup and the file writing end here as a log line, so the walk
        // goes on with the next note. The field named in the message is whatever
        // campoExpedicaoEmTrabalho() reports at that moment.
        FcontrolaExibicaoMSGExpedicao = 0;
        m_log.exibirLog(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout "
                                       "configurado possui o campo ") +
                            campoExpedicaoEmTrabalho() + QStringLiteral(" com problema de formato.") +
                            QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") +
                            platform::messageOf(e),
                        edoc::cor::falha());
    }
}

void EnvioArquivoExpedicao::notificarArquivoExpedicao(const QString& caminho, const QString& email,
                                                      double codigoEmpresa, const QString& chave)
{
    db::Query texto;
    // The WHERE condition on AT drops the row that the left join would give with nulls, so a
    // company without an auto-text of process 7 returns no row and isEmpty() is a sufficient test.
    texto.setSql({
        QStringLiteral("SELECT /*PRG#5186*/ PN.REMETENTE_DEFAULT, AT.MENSAGEM, AT.ASSUNTO"),
        QStringLiteral("  FROM MERVA_VEN.PARAMETROS P"),
        QStringLiteral("  LEFT JOIN MERVA.AUTO_TEXTO AT ON AT.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL"),
        QStringLiteral("  LEFT JOIN MERVA.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO"),
        QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND AT.ID_PROCESSO_NOTIFICACAO = 7"),
    });
    texto.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    texto.open();
    vExisteAutoTexto = !texto.isEmpty();
    if (!vExisteAutoTexto) {
        m_log.exibirLog(QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não "
                                       "foi configurado! Por favor, verifique os Parâmetros Comerciais, aba Faturamento / "
                                       "Arquivo Expedição!"),
                        edoc::cor::falha());
        return;
    }
    // Matches in any letter case and replaces every occurrence: with numeroPedido 4521, "Pedido
    // <numero_pedido>" becomes "Pedido 4521".
    static const QRegularExpression marcador(QStringLiteral("<NUMERO_PEDIDO>"), QRegularExpression::CaseInsensitiveOption);
    const QString mensagem = texto.fieldByName(QStringLiteral("MENSAGEM")).asString().replace(marcador, numeroPedido);
    const QString assunto = texto.fieldByName(QStringLiteral("ASSUNTO")).asString().replace(marcador, numeroPedido);

    try {
        // Covers both inserts; any exception before commit() leaves the block with neither of them
        // committed.
        db::Transaction transacao(*db::Database::find(QStringLiteral("Data_Base")));
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::ReadOnly))
            throw platform::Error(QStringLiteral("Não foi possível ler o arquivo ") + caminho);
        const QByteArray conteudo = arquivo.readAll();
        // Drawn beforehand because both inserts need it: as the notification's key and as the
        // attachment's reference to it.
        const double id = double(GeraSequencial(QStringLiteral("MERVA.SQ_NOTIFICACAO")));
        db::Query notificacao;
        // Process 7 is the one the auto-text was selected by. TABELA and CHAVE together point back
        // to the invoice, CHAVE holding the note id as whole-number text; creation date and user
        // are the database's own.
        notificacao.setSql({
            QStringLiteral("INSERT /*PRG#5186*/ INTO MERVA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, "
                           "DATA_CRIACAO, USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, TABELA, CHAVE, CODIGO_EMPRESA, "
                           "MENSAGEM, ASSUNTO, ENVIADO)"),
            QStringLiteral("VALUES (:ID_NOTIFICACAO, 7, SYSDATE, USER, 'E', :REMETENTE, :DESTINATARIO, "
                           "'MERVA_NFE.NOTA_FISCAL', :CHAVE, :CODIGO_EMPRESA, :MENSAGEM, :ASSUNTO, 0)"),
        });
        notificacao.paramByName(QStringLiteral("ID_NOTIFICACAO")).setAsFloat(id);
        notificacao.paramByName(QStringLiteral("REMETENTE"))
            .setAsString(texto.fieldByName(QStringLiteral("REMETENTE_DEFAULT")).asString());
        notificacao.paramByName(QStringLiteral("DESTINATARIO")).setAsString(email);
        notificacao.paramByName(QStringLiteral("CHAVE")).setAsString(chave);
        notificacao.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
        notificacao.paramByName(QStringLiteral("MENSAGEM")).setAsMemo(mensagem);
        notificacao.paramByName(QStringLiteral("ASSUNTO")).setAsString(assunto);
        notificacao.execSql();

        // Goes after the notification it refers to. The file's bytes are stored in the row, so the
        // caller can delete the temporary file afterwards; the name is saved without its folder.
        db::Query anexo;
        anexo.setSqlText(QStringLiteral("INSERT /*PRG#5186*/ INTO MERVA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, "
                                        "ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO) VALUES (MERVA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, "
                                        ":ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)"));
        anexo.paramByName(QStringLiteral("ID_NOTIFICACAO")).setAsFloat(id);
        anexo.paramByName(QStringLiteral("ANEXO")).setAsBlob(conteudo);
        anexo.paramByName(QStringLiteral("NOME_ARQUIVO")).setAsString(QFileInfo(caminho).fileName());
        anexo.execSql();
        transacao.commit();
    } catch (const std::exception& e) {
        // Logged and not rethrown, so the caller's loop continues with the next address; neither
        // public member changes here.
        m_log.exibirLog(QStringLiteral("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição "
                                       "Verifique: ") +
                            platform::messageOf(e),
                        edoc::cor::falha());
    }
}
