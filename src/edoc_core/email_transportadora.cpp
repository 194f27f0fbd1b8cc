/*
 * Queues notices to carriers by turning a data set of fiscal notes into rows of MERVA.NOTIFICACAO.
 * The entry point makes two passes: it copies note ids into key list 15, then reads a joined query
 * that selects through that list, so the list must be complete before the query opens. Rows arrive
 * sorted by romaneio, and grouping depends on that order. One Mensagem is reused throughout:
 * iniciar resets and fills it, linhaNota supplies a text block per row, and enviar writes the
 * finished message.
 */
#include "edoc_core/email_transportadora.h"

#include "frame/U_MERVA.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"

#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The authorised notes of key list 15 with their romaneio and carrier, higher romaneio first.
const QString kSqlTransportadora = QStringLiteral(
    "SELECT /*PRG#5068*/ R.SEQUENCIAL_ROMANEIO, R.SEQUENCIAL_TRANSPORTADORA, T.ID_AUTO_TEXTO, E.EMAIL E_MAIL, "
    "NS.SEQUENCIAL_PEDIDO, N.NUMERO_DOCUMENTO NOTA_SAIDA, N.DATA_EMISSAO, N.CHAVE_ACESSO, N.PESO_BRUTO, "
    "N.VALOR_TOTAL, 'Pedido: ' || NS.SEQUENCIAL_PEDIDO || ' Nota: ' || N.NUMERO_DOCUMENTO TEXTO, "
    "R.PLACA_VEICULO, E.NOME RAZAO_SOCIAL "
    "FROM MERVA_VEN.TRANSPORTADORA T "
    "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = T.ID_ENTIDADE "
    "JOIN MERVA_VEN.ROMANEIO R ON R.SEQUENCIAL_TRANSPORTADORA = E.CODIGO_ENTIDADE "
    "JOIN MERVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
    "WHERE T.ENVIAR_EMAIL_TRANSPORTADORA = 1 "
    "AND N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 15) "
    "ORDER BY R.SEQUENCIAL_ROMANEIO DESC, N.NUMERO_DOCUMENTO");

const QString kSqlAutoTexto = QStringLiteral(
    "SELECT /*PRG#5069*/ A.ASSUNTO, A.MENSAGEM, A.ID_PROCESSO_NOTIFICACAO FROM MERVA.AUTO_TEXTO A "
    "WHERE A.ID_AUTO_TEXTO = :ID_AUTO_TEXTO");

// One row per address of the carrier, with the company's billing mailbox. The password is read as
// the register holds it and never leaves this query.
const QString kSqlDadosEmail = QStringLiteral(
    "SELECT DISTINCT /*PRG#5070*/ EE.EMAIL DESTINO, EM.SMTP, EM.POP3, EM.PORTA, "
    "EM.MAIL_FATURAMENTO_SAIDA REMETENTE, EM.SENHA_FATURAMENTO, EM.UTILIZA_AUTENTICACAO_SERVIDOR, "
    "EM.POSSUI_CONEXAO_SEGURA_SSL, EM.RAZAO_SOCIAL "
    "FROM MERVA_FIS.EMPRESA EM "
    "JOIN MERVA_VEN.ENTIDADE ET ON ET.CODIGO_ENTIDADE = :SEQUENCIAL_TRANSPORTADORA "
    "JOIN MERVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = ET.ID_ENTIDADE "
    "WHERE EM.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "ORDER BY EE.EMAIL");

// Insert and COMMIT run in one block, so each address's row is permanent at once and a failure at
// a later address does not undo it. The COMMIT also ends any other work pending in the same
// session.
const QString kSqlNotificacao = QStringLiteral(
    "BEGIN INSERT /*PRG#5071*/ INTO MERVA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
    "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) "
    "VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, TRUNC(SYSDATE), TRIM(USER), 'E', :REMETENTE, "
    ":DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'MERVA_NFE.NOTA_FISCAL', :CHAVE, :CODIGO_EMPRESA); COMMIT; END;");

// The message being built for one romaneio of one carrier.
struct Mensagem
{
    // Compared with the next row's romaneio to decide whether the message goes on.
    QString romaneio;
    QString transportadora;
    // False when ID_AUTO_TEXTO finds no row; processo, assunto and corpo then stay empty and
    // enviar only logs the gap.
    bool temTexto = false;
    QVariant processo;
    QString assunto;
    // Holds the template with the vehicle, romaneio and name markers replaced. The
    // lista_dados_notas marker stays in it until enviar, because the notes are not yet collected
    // when the message starts.
    QString corpo;
    QStringList destinos;
    QString remetente;
    QString notas;
    // Notes in this message, not in the whole romaneio: it restarts from zero after a full one.
    int quantidade = 0;
};

// Applies the pairs in list order, ignoring case, each to the result of the one before, so text
// inserted by an earlier pair is searched for later markers too.
QString substituir(QString texto, const QList<QPair<QString, QString>>& trocas)
{
    for (const auto& [marca, valor] : trocas)
        texto.replace(marca, valor, Qt::CaseInsensitive);
    return texto;
}

// Template and addresses, read when a message starts.
void iniciar(Mensagem& m, db::DataSet& nota, int codigo_empresa)
{
    // The caller reuses the same object, so the notes and the count of the preceding message must
    // be dropped here.
    m = Mensagem();
    m.romaneio = nota.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asString();
    m.transportadora = nota.fieldByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")).asString();

    db::Query dados;
    dados.setSqlText(kSqlDadosEmail);
    dados.paramByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")).setValue(
        nota.fieldByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")).value());
    dados.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigo_empresa);
    dados.open();
    QString empresa;
    // The sender and company name of the last row stand. Without any address row they stay empty
    // along with destinos, and enviar stops on the empty list.
    for (; !dados.eof(); dados.next()) {
        m.destinos.append(dados.fieldByName(QStringLiteral("DESTINO")).asString());
        m.remetente = dados.fieldByName(QStringLiteral("REMETENTE")).asString();
        empresa = dados.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString();
    }

    db::Query texto;
    texto.setSqlText(kSqlAutoTexto);
    texto.paramByName(QStringLiteral("ID_AUTO_TEXTO")).setValue(nota.fieldByName(QStringLiteral("ID_AUTO_TEXTO")).value());
    texto.open();
    m.temTexto = !texto.isEmpty();
    if (!m.temTexto)
        return;
    // RAZAO_SOCIAL means two things here: in nota it is the carrier's name, in the address query
    // the company's.
    const QList<QPair<QString, QString>> trocas{
        {QStringLiteral("<placa_veiculo>"), nota.fieldByName(QStringLiteral("PLACA_VEICULO")).asString()},
        {QStringLiteral("<sequencial_romaneio>"), m.romaneio},
        {QStringLiteral("<razao_social_empresa>"), empresa},
        {QStringLiteral("<razao_social_transportadora>"), nota.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString()},
    };
    m.processo = texto.fieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).value();
    m.assunto = substituir(texto.fieldByName(QStringLiteral("ASSUNTO")).asString(), trocas);
    m.corpo = substituir(texto.fieldByName(QStringLiteral("MENSAGEM")).asString(), trocas);
}

// Formats the current row as six labelled lines and a blank one, so that blocks can simply be
// appended to each other. The cursor is not moved.
QString linhaNota(db::DataSet& nota)
{
    const platform::FormatSettings& formato = platform::FormatSettings::instance();
    return QStringLiteral("     Pedido: ") + nota.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asString() + kCrLf +
           QStringLiteral("     Nota: ") + nota.fieldByName(QStringLiteral("NOTA_SAIDA")).asString() + kCrLf +
           QStringLiteral("     Data: ") +
           nota.fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().toString(QStringLiteral("dd/MM/yyyy")) + kCrLf +
           QStringLiteral("     Chave de Acesso: ") + nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString() +
           kCrLf + QStringLiteral("     Peso Bruto: ") +
           formato.formatFloat(nota.fieldByName(QStringLiteral("PESO_BRUTO")).asFloat()) + QStringLiteral(" Kg ") +
           kCrLf + QStringLiteral("     Valor Total: R$ ") +
           formato.formatFloat(QStringLiteral("#,0.00"), nota.fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat()) +
           kCrLf + kCrLf;
}

// Writes one row per address for a finished message. The template is checked before the addresses,
// so when both are missing only the template is logged.
void enviar(const Mensagem& m, const QVariant& chave, int codigo_empresa, IExibirLog& log)
{
    if (!m.temTexto) {
        log.exibirLog(QStringLiteral("Texto de E-mail da Transportadora (") + m.transportadora +
                      QStringLiteral(") não configurado!"));
        return;
    }
    if (m.destinos.isEmpty()) {
        log.exibirLog(QStringLiteral("Nenhum e-mail da Transportadora (") + m.transportadora +
                      QStringLiteral(") configurado!"));
        return;
    }
    // Done once, outside the loop, since every address gets the same body. A template without this
    // marker goes out without the list of notes.
    const QString corpo = substituir(m.corpo, {{QStringLiteral("<lista_dados_notas>"), m.notas}});
    bool algum = false;
    for (const QString& destino : m.destinos) {
        // The try sits inside the loop so that one failing address is logged and the rest are
        // still queued. Drawing the id from the sequence is covered as well.
        try {
            db::Query inserir;
            inserir.setSqlText(kSqlNotificacao);
            inserir.paramByName(QStringLiteral("ID_NOTIFICACAO")).setValue(GeraSequencial(QStringLiteral("MERVA.SQ_NOTIFICACAO")));
            inserir.paramByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).setValue(m.processo);
            inserir.paramByName(QStringLiteral("REMETENTE")).setAsString(m.remetente);
            inserir.paramByName(QStringLiteral("DESTINATARIO")).setAsString(destino);
            inserir.paramByName(QStringLiteral("ASSUNTO")).setAsString(m.assunto);
            inserir.paramByName(QStringLiteral("MENSAGEM")).setAsMemo(corpo);
            inserir.paramByName(QStringLiteral("CHAVE")).setAsString(chave.toString());
            inserir.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigo_empresa);
            inserir.execSql();
            // Reached only after the insert succeeded; the closing log line therefore appears when
            // at least one address was queued, even if others failed.
            algum = true;
        } catch (const std::exception&) {
            log.exibirLog(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"));
        }
    }
    if (algum)
        log.exibirLog(QStringLiteral("E-mail do Romaneio (") + m.romaneio + QStringLiteral(") enviado para Transportadora (") +
                      m.transportadora + QStringLiteral(")."));
}

} // namespace

// The first pass leaves the caller's cursor past the last row of query. The second looks one row
// ahead to know when a message is complete.
void EnviarEmailTransportadora(db::DataSet& query, IExibirLog& log)
{
    // The joined query picks notes by the list's key alone, so ids left from an earlier run would
    // be mailed again.
    LimpaClausulaIn(15);
    QVariant chave;
    int codigo_empresa = 0;
    for (query.first(); !query.eof(); query.next()) {
        // Only state A enters the list, while chave and codigo_empresa below are taken from every
        // row, whatever its state.
        if (query.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("A"))
            InsereClausulaIn(15, query.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).value());
        // The notification names the last note of the selection, and its company sends.
        chave = query.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).value();
        codigo_empresa = int(query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger());
    }

    db::Query notas;
    notas.setSqlText(kSqlTransportadora);
    notas.open();
    if (notas.isEmpty())
        return;
    log.exibirLog(QStringLiteral("Enviando e-mail para Transportadora ..."));
    Mensagem mensagem;
    // False makes the next row start a new message, whether it opens another romaneio or continues
    // a full one.
    bool emAndamento = false;
    while (!notas.eof()) {
        if (!emAndamento) {
            iniciar(mensagem, notas, codigo_empresa);
            emAndamento = true;
        }
        mensagem.notas += linhaNota(notas);
        ++mensagem.quantidade;
        // Moves on before deciding, so from here the current row belongs to what follows;
        // everything needed from the old row must already be in mensagem.
        notas.next();
        const bool mesmoRomaneio =
            !notas.eof() && notas.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asString() == mensagem.romaneio;
        // Full at the tenth note. A romaneio of 23 notes gives messages of 10, 10 and 3, the first
        // two closed by the continuation mark; one of exactly 10 gives a single message without
        // it, because mesmoRomaneio is then false.
        const bool cheia = mensagem.quantidade > 9;
        if (mesmoRomaneio && !cheia)
            continue;
        if (cheia && mesmoRomaneio)
            mensagem.notas += QStringLiteral("CONTINUE...");
        // Also reached at the end of the data, where mesmoRomaneio is false, so the last message
        // needs no extra call after the loop.
        enviar(mensagem, chave, codigo_empresa, log);
        emAndamento = false;
    }
    log.exibirLog(QStringLiteral("Envio de email para Transportadora finalizado."));
}
